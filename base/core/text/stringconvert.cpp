// Code-page conversion of whole texts and single characters, and the whole-text tests of ConstString.
// The in-place conversions of String live with String itself.
#include "base/core/text/constring.h"

#include "base/core/text/textunits.h"
#include "base/os/system/codepage.h"

namespace Korvane {

bool TextUnits::widenChar(char8 c, char16& unit) {
    if (c == 0) {
        unit = 0;
        return true;
    }
    const char8 source[2] = {c, 0};
    char16 converted[2] = {0, 0};
    if (Os::multiByteToWide(Os::kCodePageAnsi, true, source, -1, converted, 2) != 2) return false;
    unit = converted[0];
    return true;
}

bool TextUnits::narrowChar(char16 c, char8& byte) {
    if (c == 0) {
        byte = 0;
        return true;
    }
    const char16 source[2] = {c, 0};
    char8 converted[8] = {};
    // Exactly one byte and the terminator.
    if (Os::wideToMultiByte(Os::kCodePageAnsi, source, -1, converted, sizeof(converted)) != 2) return false;
    byte = converted[0];
    return true;
}

int32 ConstString::multiByteToWideString(char16* destination, const char8* source, int32 destinationSize,
                                         uint32 codePage) {
    if (!source || destinationSize < 0 || (destinationSize > 0 && !destination)) return 0;
    return Os::multiByteToWide(codePage, true, source, -1, destination, destinationSize);
}

int32 ConstString::wideStringToMultiByte(char8* destination, const char16* source, int32 destinationSize,
                                         uint32 codePage) {
    if (!source || destinationSize < 0 || (destinationSize > 0 && !destination)) return 0;
    return Os::wideToMultiByte(codePage, source, -1, destination, destinationSize);
}

bool ConstString::isAsciiString() const {
    if (isEmpty()) return true;
    for (uint32 i = 0; i < len; ++i) {
        if (wide ? buffer16()[i] >= 128 : (static_cast<uint8>(buffer8()[i]) & 0x80) != 0) return false;
    }
    return true;
}

bool ConstString::isPrecomposed(int32 form) const {
    if (form != 0 || !wide) return false;
    // Composition of an empty text has the empty text's length.
    if (isEmpty()) return true;
    return Os::foldPrecomposed(buffer16(), static_cast<int32>(len), nullptr, 0) == static_cast<int32>(len);
}

} // namespace Korvane

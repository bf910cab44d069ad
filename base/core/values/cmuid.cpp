#include "base/core/values/cmuid.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/text/fstring.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmUID, CmObject)

namespace {

// The value of a hexadecimal digit; any other character counts as 0.
uint8 hexValue(char16 c) {
    if (c >= u'0' && c <= u'9') return static_cast<uint8>(c - u'0');
    if (c >= u'A' && c <= u'F') return static_cast<uint8>(c - u'A' + 10);
    if (c >= u'a' && c <= u'f') return static_cast<uint8>(c - u'a' + 10);
    return 0;
}

} // namespace

CmUID::~CmUID() = default;

String& CmUID::toString(String& string) const {
    char8 text[FUID::kStringSize];
    uid.toString(text);
    string.assignFrom8(text);
    return string;
}

bool CmUID::equals(const CmObject* other) const {
    return other && other->isTypeOf(staticClassName(), true) && static_cast<const CmUID*>(other)->uid == uid;
}

bool CmUID::read(FObjectArchive& archive) {
    String digits;
    if (!digits.readFromStreamer(archive)) return false;
    char8 bytes[16];
    uid.copyBytesTo(bytes);
    uint32 pairs = digits.length() / 2;
    if (pairs > 16) pairs = 16;
    for (uint32 i = 0; i < pairs; ++i) {
        uint8 high = hexValue(digits.getChar16(2 * i));
        uint8 low = hexValue(digits.getChar16(2 * i + 1));
        bytes[i] = static_cast<char8>((high << 4) | low);
    }
    uid.setBytes(bytes);
    return true;
}

bool CmUID::write(FObjectArchive& archive) {
    static constexpr char8 kDigits[] = "0123456789ABCDEF";
    char8 text[33];
    const TUID& bytes = uid.toTUID();
    for (int i = 0; i < 16; ++i) {
        auto byte = static_cast<uint8>(bytes[i]);
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 0x0F];
    }
    text[32] = 0;
    return String(text).writeToStreamer(archive);
}

bool CmUID::storeAttributes(FAttributes& attributes) {
    String text;
    toString(text);
    attributes.setString16("GUID", text.text16(), true);
    return true;
}

bool CmUID::restoreAttributes(FAttributes& attributes) {
    String text;
    if (!attributes.getString("GUID", text)) return false;
    return uid.fromString(text.text8());
}

} // namespace Korvane

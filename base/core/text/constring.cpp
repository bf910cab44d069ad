// ConstString: construction, read access and copy-out.
#include "base/core/text/constring.h"

#include "base/core/attributes/attrvariant.h"
#include "base/core/text/fstring.h"
#include "base/core/text/textunits.h"

#include <algorithm>
#include <cstring>

namespace Korvane {

namespace {
const char8 kEmpty8[1] = {0};
const char16 kEmpty16[1] = {0};
} // namespace

ConstString::ConstString() = default;

ConstString::ConstString(const char8* text) {
    if (text) {
        buffer = const_cast<char8*>(text);
        len = TextUnits::clampLength(std::strlen(text));
    }
}

ConstString::ConstString(const char16* text) {
    wide = 1;
    if (text) {
        buffer = const_cast<char16*>(text);
        len = TextUnits::clampLength(TextUnits::length(text));
    }
}

ConstString::ConstString(const ConstString& other, int32 offset) {
    buffer = other.buffer;
    len = other.len;
    wide = other.wide;
    if (offset <= 0 || buffer == nullptr) return;
    // An offset past the end views the empty text at the other's terminator.
    uint32 skip = std::min(static_cast<uint32>(offset), static_cast<uint32>(other.len));
    buffer = wide ? static_cast<void*>(other.buffer16() + skip) : static_cast<void*>(other.buffer8() + skip);
    len = other.len - skip;
}

ConstString::ConstString(const AttrVariant& value) {
    switch (value.getType()) {
    case AttrVariant::kString8:
        if (value.string8) {
            buffer = const_cast<char8*>(value.string8);
            len = TextUnits::clampLength(std::strlen(value.string8));
        }
        break;
    case AttrVariant::kString16:
        wide = 1;
        if (value.string16) {
            buffer = const_cast<char16*>(value.string16);
            len = TextUnits::clampLength(TextUnits::length(value.string16));
        }
        break;
    default:
        break;
    }
}

ConstString::~ConstString() = default;

uint32 ConstString::length() const {
    return len;
}

const char8* ConstString::text8() const {
    return (wide || !buffer) ? kEmpty8 : buffer8();
}

const char16* ConstString::text16() const {
    return (!wide || !buffer) ? kEmpty16 : buffer16();
}

const char16* ConstString::text() const {
    return text16();
}

const void* ConstString::rawBuffer() const {
    return buffer;
}

char8 ConstString::getChar8(uint32 index) const {
    if (index >= len || !buffer || wide) return 0;
    return buffer8()[index];
}

char16 ConstString::getChar16(uint32 index) const {
    if (index >= len || !buffer || !wide) return 0;
    return buffer16()[index];
}

bool ConstString::testChar8(uint32 index, char8 c) const {
    if (index >= len) return c == 0;
    if (!wide) return buffer8()[index] == c;
    char16 unit = 0;
    if (!TextUnits::widenChar(c, unit)) return false;
    return buffer16()[index] == unit;
}

bool ConstString::testChar16(uint32 index, char16 c) const {
    if (index >= len) return c == 0;
    if (wide) return buffer16()[index] == c;
    char8 byte = 0;
    if (!TextUnits::narrowChar(c, byte)) return false;
    return buffer8()[index] == byte;
}

uint32 ConstString::textLengthWide(const char16* text) {
    return text ? TextUnits::length(text) : 0;
}

bool ConstString::equals8(const char8* text) const {
    return compare(ConstString(text), caseSensitive) == 0;
}

bool ConstString::equalsWide(const char16* text) const {
    return compare(ConstString(text), caseSensitive) == 0;
}

bool ConstString::differsFromWide(const char16* text) const {
    return compare(ConstString(text), caseSensitive) != 0;
}

bool ConstString::extract(String& result, uint32 index, int32 count) const {
    if (isEmpty() || index >= len) return false;
    uint32 n = len - index;
    if (count >= 0 && static_cast<uint32>(count) < n) n = static_cast<uint32>(count);
    // The copy stops at a zero unit met before the count is reached.
    const void* source;
    if (wide) {
        source = buffer16() + index;
        n = TextUnits::length(buffer16() + index, n);
    } else {
        source = buffer8() + index;
        n = TextUnits::length(buffer8() + index, n);
    }
    if (source == result.rawBuffer() && static_cast<bool>(wide) == result.isWide()) {
        // Extracting a string into itself from its start keeps the first n characters.
        if (n < result.length()) result.remove(n);
        return true;
    }
    return result.storeText(source, n, wide != 0);
}

namespace {

// Copies characters [index, index + count) of a text of n units and terminates; returns the count.
template <typename Char> int32 copyUnits(const Char* source, uint32 n, Char* destination, uint32 index, int32 count) {
    if (n == 0 || index >= n) {
        destination[0] = 0;
        return 0;
    }
    uint32 k = n - index;
    if (count >= 0 && static_cast<uint32>(count) < k) k = static_cast<uint32>(count);
    k = TextUnits::length(source + index, k);
    std::memcpy(destination, source + index, k * sizeof(Char));
    destination[k] = 0;
    return static_cast<int32>(k);
}

} // namespace

int32 ConstString::copyTo8(char8* destination, uint32 index, int32 count) const {
    if (!destination) return 0;
    if (!wide) return copyUnits(buffer ? buffer8() : kEmpty8, buffer ? len : 0, destination, index, count);
    String narrowed(*this);
    if (!narrowed.toMultiByte(0) || narrowed.isWide()) return 0;
    return copyUnits(narrowed.text8(), narrowed.length(), destination, index, count);
}

int32 ConstString::copyToWide(char16* destination, uint32 index, int32 count) const {
    if (!destination) return 0;
    if (wide) return copyUnits(buffer ? buffer16() : kEmpty16, buffer ? len : 0, destination, index, count);
    String widened(*this);
    if (!widened.toWideString(0) || !widened.isWide()) return 0;
    return copyUnits(widened.text16(), widened.length(), destination, index, count);
}

int32 ConstString::copyTo(char16* destination, uint32 index, int32 count) const {
    return copyToWide(destination, index, count);
}

void ConstString::toVariant(AttrVariant& value) const {
    value.empty();
    if (wide) {
        value.type = AttrVariant::kString16;
        value.string16 = buffer ? buffer16() : kEmpty16;
    } else {
        value.type = AttrVariant::kString8;
        value.string8 = buffer ? buffer8() : kEmpty8;
    }
}

} // namespace Korvane

#include "base/core/object/fuid.h"

#include "base/os/system/sysinfo.h"

#include <cstdio>

namespace Korvane {

namespace {

// Value of a hexadecimal digit (either case), or -1.
int hexValue(char8 c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Length of a text, counted no further than limit + 1 (enough to tell "exactly limit").
int32 boundedLength(const char8* text, int32 limit) noexcept {
    int32 length = 0;
    while (length <= limit && text[length] != 0)
        ++length;
    return length;
}

// Reads count hexadecimal digits; false when any of them is not one.
bool readHex(const char8* text, int count, uint32& value) noexcept {
    value = 0;
    for (int i = 0; i < count; ++i) {
        int digit = hexValue(text[i]);
        if (digit < 0) return false;
        value = (value << 4) | static_cast<uint32>(digit);
    }
    return true;
}

// Builds an identifier from its fields: Data1, Data2, Data3 and the eight Data4 bytes.
FUID fromFields(uint32 data1, uint32 data2, uint32 data3, const uint32 (&data4)[8]) noexcept {
    uint32 word3 = (data4[0] << 24) | (data4[1] << 16) | (data4[2] << 8) | data4[3];
    uint32 word4 = (data4[4] << 24) | (data4[5] << 16) | (data4[6] << 8) | data4[7];
    return FUID(data1, (data2 << 16) | data3, word3, word4);
}

} // namespace

bool FUID::generate() noexcept {
    TUID bytes;
    if (!Os::randomBytes(bytes, sizeof(bytes))) return false;
    setBytes(bytes);
    return true;
}

void FUID::toString(char8* buffer) const noexcept {
    if (!buffer) return;
    std::snprintf(buffer, kStringSize, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", getWord1(), getWord2() >> 16,
                  getWord2() & 0xFFFF, byteAt(8), byteAt(9), byteAt(10), byteAt(11), byteAt(12), byteAt(13), byteAt(14),
                  byteAt(15));
}

void FUID::toBracedString(char8* buffer) const noexcept {
    if (!buffer) return;
    std::snprintf(buffer, kBracedStringSize, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", getWord1(),
                  getWord2() >> 16, getWord2() & 0xFFFF, byteAt(8), byteAt(9), byteAt(10), byteAt(11), byteAt(12),
                  byteAt(13), byteAt(14), byteAt(15));
}

void FUID::printDeclaration(char8* buffer, int32 style) const noexcept {
    const char8* format = nullptr;
    switch (style) {
    case 0:
        format = "INLINE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)";
        break;
    case 1:
        format = "DECLARE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)";
        break;
    case 2:
        format = "FUID (0x%08X, 0x%08X, 0x%08X, 0x%08X)";
        break;
    default:
        format = "DECLARE_CLASS_IID (Interface, 0x%08X, 0x%08X, 0x%08X, 0x%08X)";
        break;
    }
    char8 line[kDeclarationSize];
    char8* target = buffer ? buffer : line;
    std::snprintf(target, kDeclarationSize, format, getWord1(), getWord2(), getWord3(), getWord4());
    if (!buffer) {
        Os::debugOutput(line);
        Os::debugOutput("\n");
    }
}

bool FUID::fromString(const char8* text) noexcept {
    if (!text || boundedLength(text, 32) != 32) return false;
    uint32 data1 = 0, data2 = 0, data3 = 0;
    uint32 data4[8] = {};
    if (!readHex(text, 8, data1) || !readHex(text + 8, 4, data2) || !readHex(text + 12, 4, data3)) return false;
    for (int i = 0; i < 8; ++i)
        if (!readHex(text + 16 + 2 * i, 2, data4[i])) return false;
    *this = fromFields(data1, data2, data3, data4);
    return true;
}

bool FUID::fromBracedString(const char8* text) noexcept {
    if (!text || boundedLength(text, 38) != 38) return false;
    if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' || text[37] != '}')
        return false;
    static constexpr int pairAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    uint32 data1 = 0, data2 = 0, data3 = 0;
    uint32 data4[8] = {};
    if (!readHex(text + 1, 8, data1) || !readHex(text + 10, 4, data2) || !readHex(text + 15, 4, data3)) return false;
    for (int i = 0; i < 8; ++i)
        if (!readHex(text + pairAt[i], 2, data4[i])) return false;
    *this = fromFields(data1, data2, data3, data4);
    return true;
}

} // namespace Korvane

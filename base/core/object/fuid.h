// The 128-bit identifier of classes and interfaces.
#pragma once

#include "base/core/object/ftypes.h"

#include <cstring>

namespace Korvane {

// A 16-byte identifier in GUID memory layout: bytes 0-3 Data1 (little-endian), 4-5 Data2 and 6-7 Data3
// (little-endian), 8-15 Data4 as stored. The all-zero identifier stands for "no identifier".
//
// Four-word form: word 1 = Data1; word 2 = Data2 << 16 | Data3; words 3 and 4 = Data4 bytes 0-3 and
// 4-7 read big-endian, so the words printed in hexadecimal read like the braced text form.
class FUID {
public:
    static constexpr int32 kStringSize = 33;       // toString: 32 digits and the terminating zero
    static constexpr int32 kBracedStringSize = 39; // toBracedString: 38 characters and the zero
    static constexpr int32 kDeclarationSize = 80;  // printDeclaration: the longest line and the zero

    constexpr FUID() noexcept : data{} {}
    constexpr FUID(uint32 word1, uint32 word2, uint32 word3, uint32 word4) noexcept : data{} {
        setWords(word1, word2, word3, word4);
    }
    // Copies 16 bytes in memory layout; a null pointer gives the zero identifier.
    explicit FUID(const char8* bytes) noexcept : data{} { setBytes(bytes); }
    constexpr FUID(const FUID&) noexcept = default;
    constexpr FUID& operator=(const FUID&) noexcept = default;

    // Copies 16 bytes in; a null pointer gives the zero identifier.
    void setBytes(const char8* bytes) noexcept {
        if (bytes)
            std::memcpy(data, bytes, sizeof(data));
        else
            std::memset(data, 0, sizeof(data));
    }
    // Copies the 16 bytes out; a null pointer writes nothing.
    void copyBytesTo(char8* bytes) const noexcept {
        if (bytes) std::memcpy(bytes, data, sizeof(data));
    }
    // The 16 bytes, as interface queries take them.
    constexpr const TUID& toTUID() const noexcept { return data; }

    constexpr void setWords(uint32 word1, uint32 word2, uint32 word3, uint32 word4) noexcept {
        putLittle(0, word1, 4);
        putLittle(4, word2 >> 16, 2);
        putLittle(6, word2 & 0xFFFF, 2);
        putBig(8, word3);
        putBig(12, word4);
    }
    constexpr uint32 getWord1() const noexcept { return getLittle(0, 4); }
    constexpr uint32 getWord2() const noexcept { return (getLittle(4, 2) << 16) | getLittle(6, 2); }
    constexpr uint32 getWord3() const noexcept { return getBig(8); }
    constexpr uint32 getWord4() const noexcept { return getBig(12); }
    constexpr void toWords(uint32& word1, uint32& word2, uint32& word3, uint32& word4) const noexcept {
        word1 = getWord1();
        word2 = getWord2();
        word3 = getWord3();
        word4 = getWord4();
    }

    // True when any byte is non-zero.
    constexpr bool isValid() const noexcept {
        for (char8 c : data)
            if (c != 0) return true;
        return false;
    }
    constexpr bool equals(const FUID& other) const noexcept {
        for (int i = 0; i < 16; ++i)
            if (data[i] != other.data[i]) return false;
        return true;
    }
    constexpr bool notEquals(const FUID& other) const noexcept { return !equals(other); }
    friend constexpr bool operator==(const FUID& a, const FUID& b) noexcept { return a.equals(b); }

    // Replaces the identifier by 16 random bytes; false (identifier unchanged) when the system refuses.
    bool generate() noexcept;

    // 32 upper-case hexadecimal digits without separators into a buffer of kStringSize characters.
    // A null buffer writes nothing.
    void toString(char8* buffer) const noexcept;
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into a buffer of kBracedStringSize characters.
    // A null buffer writes nothing.
    void toBracedString(char8* buffer) const noexcept;
    // One line of source text declaring the identifier by its four words, into a buffer of
    // kDeclarationSize characters. Styles: 0 INLINE_UID, 1 DECLARE_UID, 2 FUID, any other
    // DECLARE_CLASS_IID. With a null buffer the line goes to the debug output, followed by "\n".
    void printDeclaration(char8* buffer, int32 style) const noexcept;

    // Parses exactly 32 hexadecimal digits (either case). Anything else is refused with false and
    // leaves the identifier unchanged.
    bool fromString(const char8* text) noexcept;
    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters, digits of either case, braces
    // and dashes in place). Anything else is refused with false and leaves the identifier unchanged.
    bool fromBracedString(const char8* text) noexcept;

private:
    constexpr void putLittle(int at, uint32 value, int count) noexcept {
        for (int i = 0; i < count; ++i)
            data[at + i] = static_cast<char8>((value >> (8 * i)) & 0xFF);
    }
    constexpr void putBig(int at, uint32 value) noexcept {
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<char8>((value >> (8 * (3 - i))) & 0xFF);
    }
    constexpr uint32 byteAt(int at) const noexcept { return static_cast<uint8>(data[at]); }
    constexpr uint32 getLittle(int at, int count) const noexcept {
        uint32 value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | byteAt(at + i);
        return value;
    }
    constexpr uint32 getBig(int at) const noexcept {
        return (byteAt(at) << 24) | (byteAt(at + 1) << 16) | (byteAt(at + 2) << 8) | byteAt(at + 3);
    }

    TUID data;
};

// Compares two 16-byte identifiers as interface queries do; a null pointer equals nothing.
inline bool iidEqual(const void* a, const void* b) noexcept {
    return a && b && std::memcmp(a, b, sizeof(TUID)) == 0;
}

} // namespace Korvane

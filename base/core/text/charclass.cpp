// Character classes and single-character case mapping of ConstString. The 8-bit classes are those of
// the C library's default locale (ASCII only); the 16-bit classes and all case mapping beyond A-Z come
// from the platform's character services.
#include "base/core/text/constring.h"

#include "base/os/system/codepage.h"

namespace Korvane {

namespace {
inline bool asciiUpper(char8 c) {
    return c >= 'A' && c <= 'Z';
}
inline bool asciiLower(char8 c) {
    return c >= 'a' && c <= 'z';
}
inline bool asciiDigit(char8 c) {
    return c >= '0' && c <= '9';
}
} // namespace

bool ConstString::isCharSpace(char8 c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool ConstString::isCharSpace(char16 c) {
    // Only the space characters proper: tab, line feed and carriage return are not spaces here.
    return c == 0x0020 || c == 0x00A0 || (c >= 0x2002 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool ConstString::isCharAlpha(char8 c) {
    return asciiUpper(c) || asciiLower(c);
}

bool ConstString::isCharAlpha(char16 c) {
    return Os::isWideAlpha(c);
}

bool ConstString::isCharAlphaNum(char8 c) {
    return isCharAlpha(c) || asciiDigit(c);
}

bool ConstString::isCharAlphaNum(char16 c) {
    return Os::isWideAlpha(c) || Os::isWideDigit(c);
}

bool ConstString::isCharDigit(char8 c) {
    return asciiDigit(c);
}

bool ConstString::isCharDigit(char16 c) {
    return Os::isWideDigit(c);
}

bool ConstString::isCharAscii(char8 c) {
    return (static_cast<uint8>(c) & 0x80) == 0;
}

bool ConstString::isCharAscii(char16 c) {
    return c < 128;
}

// Upper and lower answer whether the case mapping leaves the character unchanged, so characters
// without case (digits, punctuation) are both.
bool ConstString::isCharUpper(char8 c) {
    return !asciiLower(c) && Os::charUpperAnsi(c) == c;
}

bool ConstString::isCharUpper(char16 c) {
    return Os::charUpperWide(c) == c;
}

bool ConstString::isCharLower(char8 c) {
    return !asciiUpper(c) && Os::charLowerAnsi(c) == c;
}

bool ConstString::isCharLower(char16 c) {
    return Os::charLowerWide(c) == c;
}

char8 ConstString::toLower8(char8 c) {
    return asciiUpper(c) ? static_cast<char8>(c + 32) : Os::charLowerAnsi(c);
}

char8 ConstString::toUpper8(char8 c) {
    return asciiLower(c) ? static_cast<char8>(c - 32) : Os::charUpperAnsi(c);
}

char16 ConstString::toLowerWide(char16 c) {
    return Os::charLowerWide(c);
}

char16 ConstString::toUpperWide(char16 c) {
    return Os::charUpperWide(c);
}

} // namespace Korvane

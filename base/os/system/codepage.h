// Text services of the platform: code-page conversion, per-character classes and case mapping
// of 16-bit text, and canonical composition. 8-bit "ANSI" text is Windows-1252.
#pragma once

#include <cstdint>

namespace Korvane::Os {

enum CodePage : uint32_t {
    kCodePageAnsi = 0, // the process's ANSI code page (Windows-1252 here)
    kCodePage1252 = 1252,
    kCodePageLatin1 = 28591,
    kCodePageUtf8 = 65001,
};

// Converts 8-bit text in a code page to UTF-16. srcLength -1 means zero-terminated, the terminator
// included in the conversion and the count. With dstSize 0 only the needed size (in units) is returned.
// Returns the units written, or 0 on failure (unknown code page, destination too small, or invalid
// input when failOnInvalid is set; otherwise invalid input becomes U+FFFD).
int32_t multiByteToWide(uint32_t codePage, bool failOnInvalid, const char* src, int32_t srcLength, char16_t* dst,
                        int32_t dstSize);

// Converts UTF-16 text to 8-bit text in a code page; unmappable characters become '?'.
// Same length, size and result conventions as multiByteToWide. Unpaired surrogates become
// U+FFFD in UTF-8.
int32_t wideToMultiByte(uint32_t codePage, const char16_t* src, int32_t srcLength, char* dst, int32_t dstSize);

// Single-character case mapping and classes of a UTF-16 unit (surrogates are returned unchanged / false).
char16_t charLowerWide(char16_t c);
char16_t charUpperWide(char16_t c);
bool isWideAlpha(char16_t c);
bool isWideDigit(char16_t c);

// Single-byte case mapping in the ANSI code page (Windows-1252 letters with accents included).
char charLowerAnsi(char c);
char charUpperAnsi(char c);

// Canonical composition (precomposed form) of UTF-16 text. Same size conventions as multiByteToWide
// except that srcLength counts units without a terminator (it must be positive) and none is written.
// Returns the units written (or needed when dstSize is 0), 0 on failure.
int32_t foldPrecomposed(const char16_t* src, int32_t srcLength, char16_t* dst, int32_t dstSize);

} // namespace Korvane::Os

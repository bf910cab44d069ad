// Number reading and byte-size texts of the parameter types.
#pragma once

#include "base/core/object/ftypes.h"

#include <string>

namespace Ombrix {

using Korvane::char16;
using Korvane::int32;
using Korvane::int64;

// The length of a zero-terminated wide text (0 for null).
int32 wideLength(const char16* text);

// Reads one decimal floating-point number ("%lf": sign, digits, decimal point, exponent) from the text at
// start. In a text of at most 255 characters the first "," counts as a decimal point. With skip set,
// characters are skipped up to where a number starts (a digit; "." and a digit; "+" or "-" followed by a
// digit or by "." and a digit). False for an empty text, a start at or past the end, no number, or a
// number that is not finite; value is then unchanged. Anything after the number is ignored.
bool readNumberFromText(const char16* text, double& value, int32 start = 0, bool skip = true);

// The same for a decimal 64-bit integer ("%I64d"); with skip set, characters are skipped up to a digit or
// a "+"/"-" directly followed by a digit. Values beyond the 64-bit range saturate.
bool readIntegerFromText(const char16* text, int64& value, int32 start = 0, bool skip = true);

// A byte count as a size with one unit word: "1024 Bytes", "2 KB", "3.00 MB", "1.50 GB". Writes at most
// size characters (zero-filled after the text); true when the text fitted with its terminating zero.
bool formatByteSize(int64 bytes, char16* buffer, int32 size);

// Copies a zero-terminated text into a caller buffer of size characters: at most size characters, the
// rest of the buffer zero-filled; true when the text is shorter than size (it fits with its zero).
bool copyTextToBuffer(const char16* text, int32 length, char16* buffer, int32 size);
// The same for a whole zero-terminated text (null: empty) and for a wide string.
bool copyText(const char16* text, char16* buffer, int32 size);
bool copyText(const std::u16string& text, char16* buffer, int32 size);
// The same for a zero-terminated 8-bit text, each byte becoming one character.
bool copyAsciiText(const char* text, char16* buffer, int32 size);

// True when both texts are there and equal character for character.
bool textsEqual(const char16* a, const char16* b);

// Formats one double with a printf-style wide format ("%.1f", "%4.2f" ...) into out (capacity characters,
// always zero-terminated when capacity > 0); returns the length written.
int32 formatDouble(const char16* format, double value, char16* out, int32 capacity);

// True for the blanks of the core library's space test (space, no-break space, U+2002..U+200B, U+202F,
// U+205F, U+3000); tab and line breaks are not blank.
bool isBlankChar(char16 c);
// The count of blank characters (isBlankChar) at the start of the text.
int32 skipBlanks(const char16* text);

} // namespace Ombrix

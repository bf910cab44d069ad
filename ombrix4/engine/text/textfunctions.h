// General text operations shared across the module: escaping, the longest common part of two texts,
// wildcard search and the absolute value of a 64-bit number. (Fields of a text are ConstString's
// extractField and hasField; numbers are read from 16-bit text with readNumberFromText and
// readIntegerFromText.)
#pragma once

#include "base/core/text/fstring.h"

namespace Ombrix {

// A 16-bit copy of source in which every character found in specials at position k becomes escapeChar
// followed by the character at position k of replacements.
Korvane::String escapeText(const Korvane::ConstString& source, Korvane::char16 escapeChar,
                           const Korvane::char16* specials, const Korvane::char16* replacements);
// The inverse: escapeChar followed by the character at position k of replacements becomes the
// character at position k of specials; other characters are copied.
Korvane::String unescapeText(const Korvane::ConstString& source, Korvane::char16 escapeChar,
                             const Korvane::char16* specials, const Korvane::char16* replacements);

// The start in text of the longest run of characters that also occurs in other (compared in lower case
// unless caseSensitive), or -1 when they share none; of runs of equal length the first found (lowest
// start in text, then in other) wins. The outputs, when given, receive the run, its length and its start
// in other.
Korvane::int32 findLongestCommonPart(const Korvane::ConstString& text, const Korvane::ConstString& other,
                                     bool caseSensitive, Korvane::String* outPart, Korvane::int32* outLength,
                                     Korvane::int32* outPositionInOther);

// Where pattern matches in text, "*" standing for any run of characters; mode 1 compares in lower case.
// The literal parts are found in order, each after the end of the previous one; the answer is the start
// of the first part's match (0 when the pattern begins with "*"), outLength the length from there to the
// end of the last part's match, or to the end of the text when the pattern ends with "*". An empty
// pattern answers 0 with length 0; a part that is not found answers -1.
Korvane::int32 findWildcard(const Korvane::ConstString& text, const Korvane::ConstString& pattern, Korvane::int32 mode,
                            Korvane::int32* outLength);

// The absolute value of a signed 64-bit number (the most negative one stays as it is).
Korvane::int64 absoluteValue64(Korvane::int64 value);

} // namespace Ombrix

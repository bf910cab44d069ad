// ConstString: comparison, sub-string and character search.
//
// Two foldings of case are used on purpose: texts compared as strings fold only A-Z onto a-z (the C
// library's default-locale behaviour), while single-character searches map both sides through the
// system's full case mapping. Code units always compare as unsigned values.
#include "base/core/text/constring.h"

#include "base/core/text/fstring.h"
#include "base/core/text/textunits.h"

#include <algorithm>

namespace Korvane {

namespace {

const char8 kNoText8[1] = {0};
const char16 kNoText16[1] = {0};

// The stored text of a string of the matching width, or the empty text when it has no buffer.
const char8* units8(const ConstString& s) {
    auto p = static_cast<const char8*>(s.rawBuffer());
    return p ? p : kNoText8;
}

const char16* units16(const ConstString& s) {
    auto p = static_cast<const char16*>(s.rawBuffer());
    return p ? p : kNoText16;
}

inline uint32 codeUnit(char8 c) {
    return static_cast<uint8>(c);
}
inline uint32 codeUnit(char16 c) {
    return c;
}

inline uint32 foldAsciiCase(uint32 c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

inline char8 lowerCase(char8 c) {
    return ConstString::toLower8(c);
}
inline char16 lowerCase(char16 c) {
    return ConstString::toLowerWide(c);
}

// Bounded comparison in the manner of strncmp / _strnicmp: at most n units (n < 0: no bound), ending
// after a common terminator. Returns the difference of the first differing (folded) units.
template <typename Char> int32 compareUnits(const Char* a, const Char* b, int64 n, bool ignoreCase) {
    for (int64 i = 0; n < 0 || i < n; ++i) {
        uint32 ca = codeUnit(a[i]);
        uint32 cb = codeUnit(b[i]);
        if (ignoreCase) {
            ca = foldAsciiCase(ca);
            cb = foldAsciiCase(cb);
        }
        if (ca != cb) return static_cast<int32>(ca) - static_cast<int32>(cb);
        if (ca == 0) break;
    }
    return 0;
}

// A 16-bit copy of an 8-bit string's whole text, widened through the ANSI code page.
bool widenedCopy(const ConstString& source, String& copy) {
    copy.assignFrom8(units8(source));
    return copy.toWideString(0);
}

// Calls fn(a, lengthA, b, lengthB) on the two texts in one width. Texts of different widths are
// compared through a widened copy of the 8-bit one; when that copy cannot be made the result is
// `failed`. The operands never change.
template <typename Result, typename Fn>
Result onCommonWidth(const ConstString& a, const ConstString& b, Result failed, Fn&& fn) {
    if (a.isWide() == b.isWide()) {
        if (a.isWide()) return fn(units16(a), a.length(), units16(b), b.length());
        return fn(units8(a), a.length(), units8(b), b.length());
    }
    String copy;
    if (!widenedCopy(a.isWide() ? b : a, copy)) return failed;
    if (a.isWide()) return fn(units16(a), a.length(), units16(copy), copy.length());
    return fn(units16(copy), copy.length(), units16(b), b.length());
}

// Brings a character to a text's width: 8-bit characters are widened through the ANSI code page,
// 16-bit characters narrowed to exactly one byte.
inline bool toTextWidth(char8 c, char16& unit) {
    return TextUnits::widenChar(c, unit);
}
inline bool toTextWidth(char16 c, char8& unit) {
    return TextUnits::narrowChar(c, unit);
}
inline bool toTextWidth(char8 c, char8& unit) {
    unit = c;
    return true;
}
inline bool toTextWidth(char16 c, char16& unit) {
    unit = c;
    return true;
}

template <typename Char>
int32 scanForward(const Char* text, uint32 length, Char c, int32 start, int32 endIndex, bool ignoreCase) {
    uint32 first = start > 0 ? static_cast<uint32>(start) : 0;
    uint32 stop =
        (endIndex < 0 || static_cast<uint32>(endIndex) >= length) ? length : static_cast<uint32>(endIndex) + 1;
    if (ignoreCase) c = lowerCase(c);
    for (uint32 i = first; i < stop; ++i) {
        Char u = ignoreCase ? lowerCase(text[i]) : text[i];
        if (u == c) return static_cast<int32>(i);
    }
    return -1;
}

template <typename Char> int32 scanBackward(const Char* text, uint32 length, Char c, int32 start, bool ignoreCase) {
    // A start outside the text begins on the terminator position.
    int64 i = (start < 0 || static_cast<uint32>(start) > length) ? length : start;
    if (ignoreCase) c = lowerCase(c);
    for (; i >= 0; --i) {
        Char u = ignoreCase ? lowerCase(text[i]) : text[i];
        if (u == c) return static_cast<int32>(i);
    }
    return -1;
}

// Runs fn(text, length, character) with the character brought to the string's width; -1 when it
// cannot be converted.
template <typename InChar, typename Fn> int32 withCharInTextWidth(const ConstString& s, InChar c, Fn&& fn) {
    if (s.isWide()) {
        char16 unit = 0;
        if (!toTextWidth(c, unit)) return -1;
        return fn(units16(s), s.length(), unit);
    }
    char8 unit = 0;
    if (!toTextWidth(c, unit)) return -1;
    return fn(units8(s), s.length(), unit);
}

template <typename InChar>
int32 findNextChar(const ConstString& s, int32 start, InChar c, bool ignoreCase, int32 endIndex) {
    return withCharInTextWidth(s, c, [&](const auto* text, uint32 length, auto unit) {
        return scanForward(text, length, unit, start, endIndex, ignoreCase);
    });
}

template <typename InChar> int32 findPrevChar(const ConstString& s, int32 start, InChar c, bool ignoreCase) {
    if (s.length() == 0) return -1;
    return withCharInTextWidth(s, c, [&](const auto* text, uint32 length, auto unit) {
        return scanBackward(text, length, unit, start, ignoreCase);
    });
}

template <typename InChar> int32 countOccurrences(const ConstString& s, InChar c, int32 start, bool ignoreCase) {
    return withCharInTextWidth(s, c, [&](const auto* text, uint32 length, auto unit) {
        int32 count = 0;
        int32 i = scanForward(text, length, unit, std::max(start, 0), -1, ignoreCase);
        while (i >= 0) {
            ++count;
            i = scanForward(text, length, unit, i + 1, -1, ignoreCase);
        }
        return count;
    });
}

// Mixed-width comparisons whose 8-bit operand cannot be widened report "different".
constexpr int32 kUncomparable = 1;

} // namespace

int32 ConstString::compare(const ConstString& other, CompareMode mode) const {
    if (other.isEmpty()) return isEmpty() ? 0 : 1;
    if (isEmpty()) return -1;
    bool ignoreCase = mode != caseSensitive;
    bool bytes = !isWide() && !other.isWide();
    return onCommonWidth(*this, other, kUncomparable, [&](const auto* a, uint32, const auto* b, uint32) {
        int32 d = compareUnits(a, b, -1, ignoreCase);
        // Case-sensitive 8-bit comparison reports only the order, as strcmp does.
        if (bytes && !ignoreCase && d != 0) return d < 0 ? -1 : 1;
        return d;
    });
}

int32 ConstString::compareN(const ConstString& other, int32 count, CompareMode mode) const {
    if (count == 0) return 0;
    if (count < 0) return compare(other, mode);
    return compareAt(0, other, count, mode);
}

int32 ConstString::compareAt(int32 index, const ConstString& other, int32 count, CompareMode mode) const {
    if (count == 0) return 0;
    if (other.isEmpty()) return isEmpty() ? 0 : 1;
    if (isEmpty()) return -1;
    if (count < 0 && index <= 0) return compare(other, mode);
    bool ignoreCase = mode != caseSensitive;
    return onCommonWidth(*this, other, kUncomparable, [&](const auto* a, uint32 lengthA, const auto* b, uint32) {
        if (index > 0 && static_cast<uint32>(index) >= lengthA) return -1;
        uint32 from = index > 0 ? static_cast<uint32>(index) : 0;
        return compareUnits(a + from, b, count, ignoreCase);
    });
}

int32 ConstString::naturalCompare(const ConstString& other, CompareMode mode) const {
    if (other.isEmpty()) return isEmpty() ? 0 : 1;
    if (isEmpty()) return -1;
    bool caseSensitiveOrder = mode == caseSensitive;
    return onCommonWidth(*this, other, kUncomparable, [&](const auto* a, uint32, const auto* b, uint32) {
        if constexpr (sizeof(*a) == 1)
            return naturalCompare8(a, b, caseSensitiveOrder);
        else
            return naturalCompareWide(a, b, caseSensitiveOrder);
    });
}

bool ConstString::startsWith(const ConstString& other, CompareMode mode) const {
    if (other.isEmpty()) return isEmpty();
    if (isEmpty()) return false;
    bool ignoreCase = mode != caseSensitive;
    return onCommonWidth(*this, other, false, [&](const auto* a, uint32 lengthA, const auto* b, uint32 lengthB) {
        return lengthA >= lengthB && compareUnits(a, b, lengthB, ignoreCase) == 0;
    });
}

bool ConstString::endsWith(const ConstString& other, CompareMode mode) const {
    if (other.isEmpty()) return isEmpty();
    if (isEmpty()) return false;
    bool ignoreCase = mode != caseSensitive;
    return onCommonWidth(*this, other, false, [&](const auto* a, uint32 lengthA, const auto* b, uint32 lengthB) {
        return lengthA >= lengthB && compareUnits(a + (lengthA - lengthB), b, lengthB, ignoreCase) == 0;
    });
}

bool ConstString::contains(const ConstString& other, CompareMode mode) const {
    return findNext(0, other, -1, mode, -1) >= 0;
}

int32 ConstString::findString(const ConstString& other, int32 count, CompareMode mode, int32 endIndex) const {
    return findNext(0, other, count, mode, endIndex);
}

int32 ConstString::findNext(int32 start, const ConstString& other, int32 count, CompareMode mode,
                            int32 endIndex) const {
    bool ignoreCase = mode != caseSensitive;
    return onCommonWidth(*this, other, -1, [&](const auto* a, uint32 lengthA, const auto* b, uint32 lengthB) {
        int64 k = lengthB;
        if (count >= 0 && count < k) k = count;
        // An empty pattern is never found.
        if (k <= 0) return -1;
        uint32 first = start > 0 ? static_cast<uint32>(start) : 0;
        uint32 stop =
            (endIndex < 0 || static_cast<uint32>(endIndex) >= lengthA) ? lengthA : static_cast<uint32>(endIndex) + 1;
        for (uint32 i = first; i < stop; ++i) {
            if (compareUnits(a + i, b, k, ignoreCase) == 0) return static_cast<int32>(i);
        }
        return -1;
    });
}

int32 ConstString::findPrev(int32 start, const ConstString& other, int32 count, CompareMode mode) const {
    bool ignoreCase = mode != caseSensitive;
    return onCommonWidth(*this, other, -1, [&](const auto* a, uint32 lengthA, const auto* b, uint32 lengthB) {
        int64 n = lengthB;
        if (count >= 0 && count < n) n = count;
        if (n <= 0) return -1;
        int64 i = (start < 0 || static_cast<uint32>(start) >= lengthA) ? static_cast<int64>(lengthA) - 1 : start;
        // The comparison ends at the terminator, so a candidate too close to the end does not match.
        for (; i >= 0; --i) {
            if (compareUnits(a + i, b, n, ignoreCase) == 0) return static_cast<int32>(i);
        }
        return -1;
    });
}

int32 ConstString::findNextChar8(int32 start, char8 c, CompareMode mode, int32 endIndex) const {
    return findNextChar(*this, start, c, mode != caseSensitive, endIndex);
}

int32 ConstString::findNextChar16(int32 start, char16 c, CompareMode mode, int32 endIndex) const {
    return findNextChar(*this, start, c, mode != caseSensitive, endIndex);
}

int32 ConstString::findPrevChar8(int32 start, char8 c, CompareMode mode) const {
    return findPrevChar(*this, start, c, mode != caseSensitive);
}

int32 ConstString::findPrevChar16(int32 start, char16 c, CompareMode mode) const {
    return findPrevChar(*this, start, c, mode != caseSensitive);
}

int32 ConstString::countOccurrences8(char8 c, int32 start, CompareMode mode) const {
    return countOccurrences(*this, c, start, mode != caseSensitive);
}

int32 ConstString::countOccurrences16(char16 c, int32 start, CompareMode mode) const {
    return countOccurrences(*this, c, start, mode != caseSensitive);
}

int32 ConstString::getFirstDifferent(const ConstString& other, CompareMode mode) const {
    bool ignoreCase = mode != caseSensitive;
    return onCommonWidth(*this, other, -1, [&](const auto* a, uint32 lengthA, const auto* b, uint32 lengthB) {
        // The terminators take part, so a proper prefix differs at its own length.
        for (uint32 i = 0; i <= lengthA && i <= lengthB; ++i) {
            auto ca = ignoreCase ? lowerCase(a[i]) : a[i];
            auto cb = ignoreCase ? lowerCase(b[i]) : b[i];
            if (ca != cb) return static_cast<int32>(i);
        }
        return -1;
    });
}

} // namespace Korvane

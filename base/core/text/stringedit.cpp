// String: in-place editing (replacing, removing, trimming, case change, composition), and the
// natural-order comparison and text hash on plain zero-terminated texts.
//
// Operands of the other width are converted through the ANSI code page before use; an 8-bit string
// that must take a 16-bit operand is widened in place first. A failed conversion changes nothing.
#include "base/core/text/fstring.h"

#include "base/core/text/textunits.h"
#include "base/os/system/codepage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Korvane {

namespace {

template <typename Char> bool inSet(const Char* set, Char c) {
    for (; *set; ++set) {
        if (*set == c) return true;
    }
    return false;
}

// White space of the C run time's wide classification: the ASCII controls tab to carriage return and
// the Unicode space characters.
bool isWideWhiteSpace(char16 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x1680 || c == 0x2028 || c == 0x2029) return true;
    if (c >= 0x2000 && c <= 0x200B) return true;
    return ConstString::isCharSpace(c);
}

// Whether a character kind selects (removes) the character; an unknown kind selects nothing.
bool isOfKind(char8 c, String::CharKind kind) {
    switch (kind) {
    case String::whiteSpace:
        return ConstString::isCharSpace(c);
    case String::nonAlphaNumeric:
        return !ConstString::isCharAlphaNum(c);
    case String::nonAlphabetic:
        return !ConstString::isCharAlpha(c);
    }
    return false;
}

bool isOfKind(char16 c, String::CharKind kind) {
    switch (kind) {
    case String::whiteSpace:
        return isWideWhiteSpace(c);
    case String::nonAlphaNumeric:
        return !ConstString::isCharAlphaNum(c);
    case String::nonAlphabetic:
        return !ConstString::isCharAlpha(c);
    }
    return false;
}

// Replaces each unit of a text that is found in the zero-terminated set by `by` (0: a space); true
// when something was replaced.
template <typename Char> bool replaceUnitsInSet(Char* text, uint32 length, const Char* set, Char by) {
    if (!set || !*set) return false;
    Char with = by ? by : Char(' ');
    bool replaced = false;
    for (uint32 i = 0; i < length; ++i) {
        if (text[i] != 0 && inSet(set, text[i])) {
            text[i] = with;
            replaced = true;
        }
    }
    return replaced;
}

// Keeps the units for which keep() holds, in order, and terminates; returns the new count.
template <typename Char, typename Keep> uint32 compactUnits(Char* text, uint32 length, Keep keep) {
    uint32 n = 0;
    for (uint32 i = 0; i < length; ++i) {
        if (keep(text[i])) text[n++] = text[i];
    }
    text[n] = 0;
    return n;
}

// Replaces oldCount units at index by k units of text. The block grows to exactly the new size when
// the text gets longer and is kept otherwise. False (nothing changed) when the block cannot grow.
template <typename Char>
bool spliceUnits(String& s, uint32 length, uint32 index, uint32 oldCount, const Char* text, uint32 k) {
    uint32 newLength = length + k - oldCount;
    if (newLength > length && !s.resize(newLength, sizeof(Char) == 2)) return false;
    Char* p = static_cast<Char*>(const_cast<void*>(s.rawBuffer()));
    std::memmove(p + index + k, p + index + oldCount, (length - index - oldCount) * sizeof(Char));
    std::memcpy(p + index, text, k * sizeof(Char));
    p[newLength] = 0;
    return true;
}

// Whether p lies inside a block of the given size (compared as addresses, the block may be absent).
bool pointsInto(const void* p, const void* block, size_t bytes) {
    auto address = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(block);
    return block && address >= start && address < start + bytes;
}

inline char8 upperAscii(char8 c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char8>(c - ('a' - 'A')) : c;
}
inline char16 upperAscii(char16 c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16>(c - (u'a' - u'A')) : c;
}

// 8-bit characters take part as signed bytes, 16-bit ones as unsigned units.
inline int32 orderValue(char8 c) {
    return static_cast<signed char>(c);
}
inline int32 orderValue(char16 c) {
    return c;
}

inline bool isDecimalDigit(char8 c) {
    return c >= '0' && c <= '9';
}
inline bool isDecimalDigit(char16 c) {
    return ConstString::isCharDigit(c);
}

template <typename Char> int32 naturalOrder(const Char* a, const Char* b, bool caseSensitive) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    while (*a) {
        if (!*b) return 1;
        if (isDecimalDigit(*a) && isDecimalDigit(*b)) {
            // Numbers compare by value: leading zeros are skipped, a longer run is larger, and among
            // equal values the one with fewer leading zeros comes first.
            int32 zerosA = 0;
            int32 zerosB = 0;
            while (*a == '0') {
                ++a;
                ++zerosA;
            }
            while (*b == '0') {
                ++b;
                ++zerosB;
            }
            int32 digitsA = 0;
            int32 digitsB = 0;
            while (isDecimalDigit(a[digitsA]))
                ++digitsA;
            while (isDecimalDigit(b[digitsB]))
                ++digitsB;
            if (digitsA != digitsB) return digitsA - digitsB;
            for (int32 i = 0; i < digitsA; ++i) {
                if (a[i] != b[i]) return orderValue(a[i]) - orderValue(b[i]);
            }
            if (zerosA != zerosB) return zerosA - zerosB;
            a += digitsA;
            b += digitsB;
            continue;
        }
        Char ca = caseSensitive ? *a : upperAscii(*a);
        Char cb = caseSensitive ? *b : upperAscii(*b);
        if (ca != cb) return orderValue(ca) - orderValue(cb);
        ++a;
        ++b;
    }
    return *b ? -1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Replacing

String& String::replace(uint32 index, int32 oldCount, const ConstString& other, int32 newCount) {
    // The text of a string without buffer is the empty text.
    if (other.isWide()) {
        auto text = static_cast<const char16*>(other.rawBuffer());
        return replaceFromWide(index, oldCount, text ? text : u"", newCount);
    }
    auto text = static_cast<const char8*>(other.rawBuffer());
    return replaceFrom8(index, oldCount, text ? text : "", newCount);
}

// The replace itself, once the string has the text's width and index is within it.
template <typename Char> void String::replaceRange(uint32 index, int32 oldCount, const Char* text, int32 newCount) {
    // A text inside this string's own block must survive the block growing.
    String kept;
    if (pointsInto(text, buffer, (len + 1) * sizeof(Char))) {
        if constexpr (sizeof(Char) == 1) {
            kept.assignFrom8(text);
            text = kept.text8();
        } else {
            kept.assignFromWide(text);
            text = kept.text16();
        }
    }
    uint32 length = len;
    uint32 old = (oldCount < 0 || static_cast<uint64>(index) + static_cast<uint32>(oldCount) > length)
                     ? length - index
                     : static_cast<uint32>(oldCount);
    // A replace never inserts.
    if (old == 0) return;
    uint32 textLength = TextUnits::length(text);
    uint32 k =
        (newCount >= 0 && static_cast<uint32>(newCount) < textLength) ? static_cast<uint32>(newCount) : textLength;
    if (static_cast<uint64>(length) + k - old > kMaxLength) return;
    if (spliceUnits(*this, length, index, old, text, k)) len = length + k - old;
}

String& String::replaceFrom8(uint32 index, int32 oldCount, const char8* text, int32 newCount) {
    if (index > len || !text) return *this;
    if (wide) {
        String converted;
        converted.assignFrom8(text);
        if (!converted.toWideString(0)) return *this;
        return replaceFromWide(index, oldCount, converted.text16(), newCount);
    }
    replaceRange(index, oldCount, text, newCount);
    return *this;
}

String& String::replaceFromWide(uint32 index, int32 oldCount, const char16* text, int32 newCount) {
    if (index > len || !text) return *this;
    if (!wide && !toWideString(0)) return *this;
    replaceRange(index, oldCount, text, newCount);
    return *this;
}

namespace {

// Replaces occurrences of find by `by` (both of one width) in s; the search goes on behind each
// inserted text, so a replacement that contains the searched text does not loop.
template <typename Char, typename Replace>
int32 replaceOccurrences(String& s, const Char* find, const Char* by, bool all, Replace replaceAt) {
    if (!find || !by) return 0;
    // Texts inside the string's own block would move or change under the edits: work on copies.
    String findCopy(find);
    String byCopy(by);
    int32 findLength = static_cast<int32>(findCopy.length());
    int32 byLength = static_cast<int32>(byCopy.length());
    const Char* byText;
    if constexpr (sizeof(Char) == 1)
        byText = byCopy.text8();
    else
        byText = byCopy.text16();
    int32 count = 0;
    int32 i = s.findNext(0, findCopy, -1, ConstString::caseSensitive, -1);
    while (i >= 0) {
        replaceAt(static_cast<uint32>(i), findLength, byText, byLength);
        ++count;
        if (!all) break;
        i = s.findNext(i + byLength, findCopy, -1, ConstString::caseSensitive, -1);
    }
    return count;
}

} // namespace

int32 String::replaceText8(const char8* find, const char8* by, bool all) {
    return replaceOccurrences(*this, find, by, all,
                              [this](uint32 i, int32 n, const char8* t, int32 k) { replaceFrom8(i, n, t, k); });
}

int32 String::replaceTextWide(const char16* find, const char16* by, bool all) {
    return replaceOccurrences(*this, find, by, all,
                              [this](uint32 i, int32 n, const char16* t, int32 k) { replaceFromWide(i, n, t, k); });
}

bool String::replaceChars8(const char8* set, char8 by) {
    if (!buffer || len == 0) return false;
    if (wide) {
        String wideSet;
        wideSet.assignFrom8(set);
        if (!wideSet.toWideString(0)) return false;
        char16 wideBy = 0;
        if (!TextUnits::widenChar(by, wideBy)) return false;
        return replaceChars16(wideSet.text16(), wideBy);
    }
    return replaceUnitsInSet(buffer8(), len, set, by);
}

bool String::replaceChars16(const char16* set, char16 by) {
    if (!buffer || len == 0) return false;
    if (!wide) {
        String narrowSet;
        narrowSet.assignFromWide(set);
        if (!narrowSet.toMultiByte(0)) return false;
        // Only a set of one character can be applied to an 8-bit text.
        if (narrowSet.length() > 1) return false;
        char8 narrowBy = 0;
        if (by != 0 && !TextUnits::narrowChar(by, narrowBy)) return false;
        return replaceChars8(narrowSet.text8(), narrowBy);
    }
    return replaceUnitsInSet(buffer16(), len, set, by);
}

bool String::replaceChar8(char8 c, char8 by) {
    const char8 set[2] = {c, 0};
    return replaceChars8(set, by);
}

// ---------------------------------------------------------------------------------------------------
// Removing and trimming

bool String::removeChars8(const char8* set) {
    if (!buffer || len == 0 || !set) return true;
    if (wide) {
        String wideSet;
        wideSet.assignFrom8(set);
        if (!wideSet.toWideString(0)) return false;
        return removeChars16(wideSet.text16());
    }
    uint32 n = compactUnits(buffer8(), len, [set](char8 c) { return c == 0 || !inSet(set, c); });
    if (n != len) {
        // A failed shrink keeps the larger block holding the shortened text.
        resize(n, false);
        len = n;
    }
    return true;
}

bool String::removeChars16(const char16* set) {
    if (!buffer || len == 0 || !set) return true;
    if (!wide) {
        String narrowSet;
        narrowSet.assignFromWide(set);
        if (!narrowSet.toMultiByte(0)) return false;
        return removeChars8(narrowSet.text8());
    }
    uint32 n = compactUnits(buffer16(), len, [set](char16 c) { return c == 0 || !inSet(set, c); });
    if (n != len) {
        resize(n, true);
        len = n;
    }
    return true;
}

void String::removeCharsOfKind(CharKind kind) {
    if (!buffer || len == 0) return;
    uint32 n = wide ? compactUnits(buffer16(), len, [kind](char16 c) { return !isOfKind(c, kind); })
                    : compactUnits(buffer8(), len, [kind](char8 c) { return !isOfKind(c, kind); });
    if (n != len) {
        resize(n, wide);
        len = n;
    }
}

bool String::trim(CharKind kind) {
    if (!buffer || len == 0) return false;
    auto keptRange = [&](const auto* p, uint32& first, uint32& end) {
        first = 0;
        end = len;
        while (first < end && isOfKind(p[first], kind))
            ++first;
        while (end > first && isOfKind(p[end - 1], kind))
            --end;
    };
    uint32 first = 0;
    uint32 end = 0;
    if (wide)
        keptRange(buffer16(), first, end);
    else
        keptRange(buffer8(), first, end);
    uint32 n = end - first;
    if (n == len) return false;
    size_t unit = wide ? sizeof(char16) : sizeof(char8);
    char8* bytes = static_cast<char8*>(buffer);
    std::memmove(bytes, bytes + first * unit, n * unit);
    if (wide)
        buffer16()[n] = 0;
    else
        buffer8()[n] = 0;
    // Length 0 frees the block; a failed shrink keeps the larger block holding the shortened text.
    resize(n, wide);
    len = n;
    return true;
}

bool String::removeAllOccurrences(const ConstString& other) {
    // The pattern may be this string or a view into it; the removals below would change it.
    String pattern(other);
    uint32 n = pattern.length();
    bool removed = false;
    // Each search starts again at the beginning, so occurrences joined by a removal go too.
    for (int32 i = findNext(0, pattern, -1, caseSensitive, -1); i >= 0;
         i = findNext(0, pattern, -1, caseSensitive, -1)) {
        remove(static_cast<uint32>(i), static_cast<int32>(n));
        removed = true;
    }
    return removed;
}

// ---------------------------------------------------------------------------------------------------
// Case and composition

void String::toLower() {
    if (!buffer) return;
    for (uint32 i = 0; i < len; ++i)
        toLowerAt(i);
}

void String::toUpper() {
    if (!buffer) return;
    for (uint32 i = 0; i < len; ++i)
        toUpperAt(i);
}

void String::toLowerAt(uint32 index) {
    if (!buffer || index >= len) return;
    if (wide)
        buffer16()[index] = toLowerWide(buffer16()[index]);
    else
        buffer8()[index] = toLower8(buffer8()[index]);
}

void String::toUpperAt(uint32 index) {
    if (!buffer || index >= len) return;
    if (wide)
        buffer16()[index] = toUpperWide(buffer16()[index]);
    else
        buffer8()[index] = toUpper8(buffer8()[index]);
}

bool String::toPrecomposed(int32 form) {
    if (!wide) return false;
    if (!buffer) return true;
    if (form != 0) return false;
    int32 size = Os::foldPrecomposed(buffer16(), static_cast<int32>(len), nullptr, 0);
    if (size == static_cast<int32>(len)) return true;
    if (size <= 0) return false;
    auto* block = static_cast<char16*>(std::malloc((static_cast<size_t>(size) + 1) * sizeof(char16)));
    if (!block) return false;
    if (Os::foldPrecomposed(buffer16(), static_cast<int32>(len), block, size) != size) {
        std::free(block);
        return false;
    }
    block[size] = 0;
    adoptBuffer(block, true);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Natural order and hashing

int32 naturalCompare8(const char8* a, const char8* b, bool caseSensitive) {
    return naturalOrder(a, b, caseSensitive);
}

int32 naturalCompareWide(const char16* a, const char16* b, bool caseSensitive) {
    return naturalOrder(a, b, caseSensitive);
}

uint32 hashString8(const char8* text, uint32 m) {
    if (!text || m == 0) return 0;
    uint32 h = 0;
    // Bytes count as signed values, wrapping in 32 bits.
    for (; *text; ++text)
        h = (h * 64u + static_cast<uint32>(static_cast<int32>(static_cast<signed char>(*text)))) % m;
    return h;
}

uint32 hashStringWide(const char16* text, uint32 m) {
    if (!text || m == 0) return 0;
    uint32 h = 0;
    for (; *text; ++text)
        h = (h * 64u + *text) % m;
    return h;
}

} // namespace Korvane

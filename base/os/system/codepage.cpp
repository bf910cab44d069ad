// Code-page conversion, case mapping, character classes and canonical composition.
//
// Windows-1252, Latin-1 and UTF-8 are converted by our own code. Case mapping and the alphabetic and
// digit classes of 16-bit units come from the C library's "C.UTF-8" locale, used through a locale
// object of its own so the process's global locale is never touched. Composition uses the generated
// tables of unicodetables.cpp.
#include "base/os/system/codepage.h"

#include "base/os/system/unicodetables.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <locale.h>
#include <wctype.h>

namespace Korvane::Os {

namespace UnicodeTables {

uint8_t combiningClass(uint32_t codePoint) {
    if (codePoint < kCombiningClassRanges[0].first) return 0;
    const CombiningClassRange* end = kCombiningClassRanges + kCombiningClassRangeCount;
    // The first range whose last code point is not below codePoint.
    const CombiningClassRange* it = std::lower_bound(
        kCombiningClassRanges, end, codePoint, [](const CombiningClassRange& r, uint32_t cp) { return r.last < cp; });
    if (it == end || it->first > codePoint) return 0;
    return it->combiningClass;
}

namespace {
constexpr uint32_t kHangulSBase = 0xAC00;
constexpr uint32_t kHangulLBase = 0x1100;
constexpr uint32_t kHangulVBase = 0x1161;
constexpr uint32_t kHangulTBase = 0x11A7;
constexpr uint32_t kHangulLCount = 19;
constexpr uint32_t kHangulVCount = 21;
constexpr uint32_t kHangulTCount = 28;
constexpr uint32_t kHangulSCount = kHangulLCount * kHangulVCount * kHangulTCount;
} // namespace

uint32_t composePair(uint32_t first, uint32_t second) {
    // Hangul: leading consonant + vowel, then (LV syllable) + trailing consonant.
    if (first >= kHangulLBase && first < kHangulLBase + kHangulLCount && second >= kHangulVBase &&
        second < kHangulVBase + kHangulVCount)
        return kHangulSBase + ((first - kHangulLBase) * kHangulVCount + (second - kHangulVBase)) * kHangulTCount;
    if (first >= kHangulSBase && first < kHangulSBase + kHangulSCount && (first - kHangulSBase) % kHangulTCount == 0 &&
        second > kHangulTBase && second < kHangulTBase + kHangulTCount)
        return first + (second - kHangulTBase);

    const CompositionPair* end = kCompositionPairs + kCompositionPairCount;
    const CompositionPair* it =
        std::lower_bound(kCompositionPairs, end, CompositionPair{first, second, 0},
                         [](const CompositionPair& a, const CompositionPair& b) {
                             return a.first != b.first ? a.first < b.first : a.second < b.second;
                         });
    if (it != end && it->first == first && it->second == second) return it->composite;
    return 0;
}

} // namespace UnicodeTables

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char kDefaultChar = '?';

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control of the same value, both ways, as Windows maps them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t decode1252(uint8_t b) {
    return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int encode1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return 0x80 + i;
    return -1;
}

bool isSurrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}
bool isHighSurrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Output of a conversion: counts units, and writes them while the destination has room. Without a
// destination (size query) it only counts.
template <typename Unit> class Sink {
public:
    Sink(Unit* target, int32_t targetSize) : dst(targetSize > 0 ? target : nullptr), capacity(targetSize) {}

    // False once the destination is full (or the count no longer fits the result type).
    bool put(Unit u) {
        if (dst) {
            if (count >= capacity) return false;
            dst[count] = u;
        } else if (count >= std::numeric_limits<int32_t>::max()) {
            return false;
        }
        ++count;
        return true;
    }

    int32_t result() const { return static_cast<int32_t>(count); }

private:
    Unit* dst;
    int64_t capacity;
    int64_t count = 0;
};

bool putUtf16(Sink<char16_t>& out, uint32_t cp) {
    if (cp < 0x10000) return out.put(static_cast<char16_t>(cp));
    cp -= 0x10000;
    return out.put(static_cast<char16_t>(0xD800 + (cp >> 10))) && out.put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

bool putUtf8(Sink<char>& out, uint32_t cp) {
    auto byte = [&](uint32_t v) { return out.put(static_cast<char>(static_cast<uint8_t>(v))); };
    if (cp < 0x80) return byte(cp);
    if (cp < 0x800) return byte(0xC0 | (cp >> 6)) && byte(0x80 | (cp & 0x3F));
    if (cp < 0x10000) return byte(0xE0 | (cp >> 12)) && byte(0x80 | ((cp >> 6) & 0x3F)) && byte(0x80 | (cp & 0x3F));
    return byte(0xF0 | (cp >> 18)) && byte(0x80 | ((cp >> 12) & 0x3F)) && byte(0x80 | ((cp >> 6) & 0x3F)) &&
           byte(0x80 | (cp & 0x3F));
}

// Strict UTF-8 decoding. An ill-formed sequence is replaced by one U+FFFD per maximal subpart (the
// lead byte and the continuation bytes that were still valid for it), or fails the whole conversion.
bool decodeUtf8(const uint8_t* s, size_t n, bool failOnInvalid, Sink<char16_t>& out) {
    size_t i = 0;
    while (i < n) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            if (!out.put(b)) return false;
            ++i;
            continue;
        }
        int need = 0;
        uint32_t cp = 0;
        uint8_t lo = 0x80, hi = 0xBF; // allowed range of the next continuation byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0; // no overlongs
            if (b == 0xED) hi = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0) lo = 0x90; // no overlongs
            if (b == 0xF4) hi = 0x8F; // nothing above U+10FFFF
        }
        size_t j = i + 1;
        bool valid = need > 0;
        for (int k = 0; valid && k < need; ++k, ++j) {
            if (j >= n || s[j] < lo || s[j] > hi) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        if (!valid) {
            if (failOnInvalid || !out.put(kReplacement)) return false;
            i = j;
            continue;
        }
        if (!putUtf16(out, cp)) return false;
        i = j;
    }
    return true;
}

// Walks UTF-16 text by code point; an unpaired surrogate comes out as itself.
template <typename F> bool forEachCodePoint(const char16_t* s, size_t n, F&& f) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (isHighSurrogate(cp) && i + 1 < n && isLowSurrogate(s[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (!f(cp)) return false;
    }
    return true;
}

bool isKnownCodePage(uint32_t codePage) {
    return codePage == kCodePageAnsi || codePage == kCodePage1252 || codePage == kCodePageLatin1 ||
           codePage == kCodePageUtf8;
}

// The locale whose character tables answer the 16-bit class and case questions; null if the C
// library has none, in which case only ASCII is handled.
locale_t unicodeLocale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

struct AnsiCaseTables {
    char lower[256];
    char upper[256];
};

// Case mapping of each Windows-1252 byte through the 16-bit mapping; a byte whose mapped
// character the code page cannot hold stays as it is.
const AnsiCaseTables& ansiCaseTables() {
    static const AnsiCaseTables tables = [] {
        AnsiCaseTables t{};
        for (int b = 0; b < 256; ++b) {
            const char16_t c = decode1252(static_cast<uint8_t>(b));
            const int lower = encode1252(charLowerWide(c));
            const int upper = encode1252(charUpperWide(c));
            t.lower[b] = static_cast<char>(lower >= 0 ? lower : b);
            t.upper[b] = static_cast<char>(upper >= 0 ? upper : b);
        }
        return t;
    }();
    return tables;
}

char16_t mapWide(char16_t c, wint_t (*mapping)(wint_t, locale_t), char16_t (*ascii)(char16_t)) {
    if (isSurrogate(c)) return c;
    const locale_t locale = unicodeLocale();
    if (!locale) return ascii(c);
    const wint_t mapped = mapping(c, locale);
    // A mapping that would leave the 16-bit range (none is known) leaves the unit unchanged.
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

} // namespace

int32_t multiByteToWide(uint32_t codePage, bool failOnInvalid, const char* src, int32_t srcLength, char16_t* dst,
                        int32_t dstSize) {
    if (!isKnownCodePage(codePage) || !src || srcLength == 0 || srcLength < -1 || dstSize < 0 || (dstSize > 0 && !dst))
        return 0;
    const size_t n = srcLength == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLength);
    const auto* s = reinterpret_cast<const uint8_t*>(src);
    Sink<char16_t> out(dst, dstSize);
    bool ok = true;
    switch (codePage) {
    case kCodePageUtf8:
        ok = decodeUtf8(s, n, failOnInvalid, out);
        break;
    case kCodePageLatin1:
        for (size_t i = 0; ok && i < n; ++i)
            ok = out.put(s[i]);
        break;
    default: // the ANSI code page and 1252
        for (size_t i = 0; ok && i < n; ++i)
            ok = out.put(decode1252(s[i]));
        break;
    }
    return ok ? out.result() : 0;
}

int32_t wideToMultiByte(uint32_t codePage, const char16_t* src, int32_t srcLength, char* dst, int32_t dstSize) {
    if (!isKnownCodePage(codePage) || !src || srcLength == 0 || srcLength < -1 || dstSize < 0 || (dstSize > 0 && !dst))
        return 0;
    const size_t n = srcLength == -1 ? std::char_traits<char16_t>::length(src) + 1 : static_cast<size_t>(srcLength);
    Sink<char> out(dst, dstSize);
    bool ok;
    if (codePage == kCodePageUtf8) {
        ok = forEachCodePoint(src, n, [&](uint32_t cp) { return putUtf8(out, isSurrogate(cp) ? kReplacement : cp); });
    } else {
        const bool latin1 = codePage == kCodePageLatin1;
        ok = forEachCodePoint(src, n, [&](uint32_t cp) {
            const int b = latin1 ? (cp <= 0xFF ? static_cast<int>(cp) : -1) : encode1252(cp);
            return out.put(b >= 0 ? static_cast<char>(static_cast<uint8_t>(b)) : kDefaultChar);
        });
    }
    return ok ? out.result() : 0;
}

char16_t charLowerWide(char16_t c) {
    return mapWide(c, towlower_l, [](char16_t u) { return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u; });
}

char16_t charUpperWide(char16_t c) {
    return mapWide(c, towupper_l, [](char16_t u) { return u >= 'a' && u <= 'z' ? char16_t(u - 32) : u; });
}

bool isWideAlpha(char16_t c) {
    if (isSurrogate(c)) return false;
    const locale_t locale = unicodeLocale();
    if (!locale) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return iswalpha_l(c, locale) != 0;
}

bool isWideDigit(char16_t c) {
    if (isSurrogate(c)) return false;
    const locale_t locale = unicodeLocale();
    if (!locale) return c >= '0' && c <= '9';
    return iswdigit_l(c, locale) != 0;
}

char charLowerAnsi(char c) {
    return ansiCaseTables().lower[static_cast<uint8_t>(c)];
}

char charUpperAnsi(char c) {
    return ansiCaseTables().upper[static_cast<uint8_t>(c)];
}

int32_t foldPrecomposed(const char16_t* src, int32_t srcLength, char16_t* dst, int32_t dstSize) {
    if (!src || srcLength <= 0 || dstSize < 0 || (dstSize > 0 && !dst)) return 0;
    std::vector<uint32_t> text;
    try {
        text.reserve(static_cast<size_t>(srcLength));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    forEachCodePoint(src, static_cast<size_t>(srcLength), [&](uint32_t cp) {
        text.push_back(cp);
        return true;
    });

    // Canonical composition: each character is combined with the last starter when a primary
    // composite exists and no character between them blocks it (a starter, or one whose combining
    // class is not below the character's own).
    size_t starter = 0;
    int lastClass = UnicodeTables::combiningClass(text[0]);
    if (lastClass != 0) lastClass = 256; // no starter yet: nothing may combine
    size_t kept = 1;
    for (size_t i = 1; i < text.size(); ++i) {
        const uint32_t c = text[i];
        const int cls = UnicodeTables::combiningClass(c);
        const uint32_t composite = UnicodeTables::composePair(text[starter], c);
        if (composite != 0 && (lastClass < cls || lastClass == 0)) {
            text[starter] = composite;
            continue;
        }
        if (cls == 0) starter = kept;
        lastClass = cls;
        text[kept++] = c;
    }

    Sink<char16_t> out(dst, dstSize);
    for (size_t i = 0; i < kept; ++i)
        if (!putUtf16(out, text[i])) return 0;
    return out.result();
}

} // namespace Korvane::Os

// Number scanning of ConstString: decimal integers, hexadecimal bytes and floating-point values read
// at an offset or at the first later place where one can be read. The accepted syntax is that of the
// C library's formatted input ("%I64d", "%I64u", "%x", "%lf"); it is parsed here so that the result
// does not depend on the process locale. The 32-bit and 8-bit forms keep the low bits of the value read.
#include "base/core/text/constring.h"

#include "base/core/text/fstring.h"

#include <charconv>
#include <limits>

namespace Korvane {

namespace {

inline bool isSpace(char8 c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool isDecimal(char8 c) {
    return c >= '0' && c <= '9';
}

inline int hexValue(char8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Skips white space and reads an optional sign; returns true for a minus.
bool skipSpaceAndSign(const char8*& p) {
    while (isSpace(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    return negative;
}

// Reads the digits of a number in a base; true when there was at least one. A magnitude beyond
// limit reports overflow.
template <typename Digit>
bool readMagnitude(const char8*& p, uint64 base, uint64 limit, Digit digit, uint64& magnitude, bool& overflow) {
    if (digit(*p) < 0) return false;
    magnitude = 0;
    overflow = false;
    for (int d; (d = digit(*p)) >= 0; ++p) {
        if (overflow) continue;
        if (magnitude > (limit - static_cast<uint64>(d)) / base)
            overflow = true;
        else
            magnitude = magnitude * base + static_cast<uint64>(d);
    }
    return true;
}

int decimalDigit(char8 c) {
    return isDecimal(c) ? c - '0' : -1;
}

// "%I64d": optional white space and sign, then decimal digits. Values beyond the 64-bit range give
// its nearest end, as the C library does.
bool parseSigned(const char8* p, int64& value) {
    bool negative = skipSpaceAndSign(p);
    uint64 magnitude;
    bool overflow;
    if (!readMagnitude(p, 10, UINT64_MAX, decimalDigit, magnitude, overflow)) return false;
    if (negative)
        value = (overflow || magnitude > static_cast<uint64>(INT64_MAX) + 1) ? INT64_MIN
                                                                             : static_cast<int64>(~magnitude + 1);
    else
        value = (overflow || magnitude > static_cast<uint64>(INT64_MAX)) ? INT64_MAX : static_cast<int64>(magnitude);
    return true;
}

// "%I64u": the same syntax; a minus negates modulo 2^64, a magnitude beyond 64 bits gives the maximum.
bool parseUnsigned(const char8* p, uint64& value) {
    bool negative = skipSpaceAndSign(p);
    uint64 magnitude;
    bool overflow;
    if (!readMagnitude(p, 10, UINT64_MAX, decimalDigit, magnitude, overflow)) return false;
    value = overflow ? UINT64_MAX : (negative ? ~magnitude + 1 : magnitude);
    return true;
}

// "%x": optional white space and sign, an optional 0x or 0X prefix, then hexadecimal digits of a 32-bit
// unsigned value (a magnitude beyond 32 bits gives the maximum).
bool parseHex(const char8* p, uint32& value) {
    bool negative = skipSpaceAndSign(p);
    // A prefix without digits behind it leaves its 0 as the number.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexValue(p[2]) >= 0) p += 2;
    uint64 magnitude;
    bool overflow;
    if (!readMagnitude(p, 16, UINT32_MAX, hexValue, magnitude, overflow)) return false;
    uint32 v = static_cast<uint32>(magnitude);
    value = overflow ? UINT32_MAX : (negative ? ~v + 1 : v);
    return true;
}

// "%lf": optional white space and sign, digits with an optional fraction after a point, and an optional
// exponent. An exponent mark without digits behind it ends the number before it.
bool parseFloat(const char8* p, double& value) {
    bool negative = skipSpaceAndSign(p);
    const char8* start = p;
    int64 integerDigits = 0;
    int64 fractionDigits = 0;
    // Decimal power of the first significant digit, to tell overflow from underflow.
    int64 leadPower = 0;
    bool significant = false;
    for (; isDecimal(*p); ++p, ++integerDigits) {
        if (!significant && *p != '0') {
            significant = true;
            leadPower = -integerDigits; // completed below, once the count of integer digits is known
        }
    }
    if (significant) leadPower += integerDigits - 1;
    if (*p == '.') {
        for (++p; isDecimal(*p); ++p) {
            ++fractionDigits;
            if (!significant && *p != '0') {
                significant = true;
                leadPower = -fractionDigits;
            }
        }
    }
    if (integerDigits + fractionDigits == 0) return false;
    int64 exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char8* e = p + 1;
        bool negativeExponent = *e == '-';
        if (*e == '-' || *e == '+') ++e;
        if (isDecimal(*e)) {
            for (; isDecimal(*e); ++e)
                if (exponent < 1000000) exponent = exponent * 10 + (*e - '0');
            if (negativeExponent) exponent = -exponent;
            p = e;
        }
    }
    double v = 0.0;
    auto result = std::from_chars(start, p, v, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero, as the C library does.
        v = (significant && leadPower + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

// Parsers that store what they read into a caller's variable, for the member and static forms.
auto int64Parser(int64& value) {
    return [&value](const char8* p) { return parseSigned(p, value); };
}
auto uint64Parser(uint64& value) {
    return [&value](const char8* p) { return parseUnsigned(p, value); };
}
auto hexParser(uint8& value) {
    return [&value](const char8* p) {
        uint32 v;
        if (!parseHex(p, v)) return false;
        value = static_cast<uint8>(v);
        return true;
    };
}

// Tries the parser at p and, with scanToEnd, at each following character until one succeeds.
template <typename Parse> bool scanLoop(const char8* p, bool scanToEnd, Parse parse) {
    for (; *p; ++p) {
        if (parse(p)) return true;
        if (!scanToEnd) return false;
    }
    return false;
}

// Runs the scan on the 8-bit text of a string from an offset; 16-bit text is narrowed to ANSI first.
template <typename Parse> bool scanMember(const ConstString& s, uint32 offset, bool scanToEnd, Parse parse) {
    if (s.isEmpty() || offset >= s.length()) return false;
    if (!s.isWide()) return scanLoop(static_cast<const char8*>(s.rawBuffer()) + offset, scanToEnd, parse);
    String narrowed(ConstString(s, static_cast<int32>(offset)));
    if (!narrowed.toMultiByte(0)) return false;
    return scanLoop(narrowed.text8(), scanToEnd, parse);
}

template <typename Parse> bool scanStatic8(const char8* text, bool scanToEnd, Parse parse) {
    if (!text || !*text) return false;
    return scanLoop(text, scanToEnd, parse);
}

template <typename Parse> bool scanStatic16(const char16* text, bool scanToEnd, Parse parse) {
    if (!text || !*text) return false;
    String narrowed(text);
    if (!narrowed.toMultiByte(0)) return false;
    return scanLoop(narrowed.text8(), scanToEnd, parse);
}

} // namespace

//------------------------------------------------------------------------------------------------
// Member forms
//------------------------------------------------------------------------------------------------

bool ConstString::scanInt64(int64& value, uint32 offset, bool scanToEnd) const {
    return scanMember(*this, offset, scanToEnd, int64Parser(value));
}

bool ConstString::scanUInt64(uint64& value, uint32 offset, bool scanToEnd) const {
    return scanMember(*this, offset, scanToEnd, uint64Parser(value));
}

bool ConstString::scanInt32(int32& value, uint32 offset, bool scanToEnd) const {
    return scanMember(*this, offset, scanToEnd, [&](const char8* p) {
        int64 v;
        if (!parseSigned(p, v)) return false;
        value = static_cast<int32>(static_cast<uint32>(v));
        return true;
    });
}

bool ConstString::scanUInt32(uint32& value, uint32 offset, bool scanToEnd) const {
    return scanMember(*this, offset, scanToEnd, [&](const char8* p) {
        uint64 v;
        if (!parseUnsigned(p, v)) return false;
        value = static_cast<uint32>(v);
        return true;
    });
}

bool ConstString::scanHex(uint8& value, uint32 offset, bool scanToEnd) const {
    return scanMember(*this, offset, scanToEnd, hexParser(value));
}

bool ConstString::scanFloat(double& value, uint32 offset, bool scanToEnd) const {
    if (isEmpty() || offset >= len) return false;
    String copy(*this);
    if (offset >= copy.length()) return false;
    // A decimal comma reads as a point: only the first comma at or after the offset.
    for (uint32 i = offset; i < copy.length(); ++i) {
        bool comma = copy.isWide() ? copy.getChar16(i) == u',' : copy.getChar8(i) == ',';
        if (comma) {
            if (copy.isWide())
                copy.setChar16(i, u'.');
            else
                copy.setChar8(i, '.');
            break;
        }
    }
    if (!copy.toMultiByte(0) || offset >= copy.length()) return false;
    return scanLoop(copy.text8() + offset, scanToEnd, [&](const char8* p) { return parseFloat(p, value); });
}

//------------------------------------------------------------------------------------------------
// Static forms
//------------------------------------------------------------------------------------------------

bool ConstString::scanInt64_8(const char8* text, int64& value, bool scanToEnd) {
    return scanStatic8(text, scanToEnd, int64Parser(value));
}

bool ConstString::scanUInt64_8(const char8* text, uint64& value, bool scanToEnd) {
    return scanStatic8(text, scanToEnd, uint64Parser(value));
}

bool ConstString::scanHex_8(const char8* text, uint8& value, bool scanToEnd) {
    return scanStatic8(text, scanToEnd, hexParser(value));
}

bool ConstString::scanInt64_16(const char16* text, int64& value, bool scanToEnd) {
    return scanStatic16(text, scanToEnd, int64Parser(value));
}

bool ConstString::scanUInt64_16(const char16* text, uint64& value, bool scanToEnd) {
    return scanStatic16(text, scanToEnd, uint64Parser(value));
}

bool ConstString::scanHex_16(const char16* text, uint8& value, bool scanToEnd) {
    return scanStatic16(text, scanToEnd, hexParser(value));
}

bool ConstString::scanInt64Platform(const char16* text, int64& value, bool scanToEnd) {
    return scanInt64_16(text, value, scanToEnd);
}

bool ConstString::scanUInt64Platform(const char16* text, uint64& value, bool scanToEnd) {
    return scanUInt64_16(text, value, scanToEnd);
}

bool ConstString::scanHexPlatform(const char16* text, uint8& value, bool scanToEnd) {
    return scanHex_16(text, value, scanToEnd);
}

//------------------------------------------------------------------------------------------------
// Digits
//------------------------------------------------------------------------------------------------

bool ConstString::isDigit(uint32 index) const {
    if (index >= len || !buffer) return false;
    return wide ? isCharDigit(buffer16()[index]) : isCharDigit(buffer8()[index]);
}

int32 ConstString::getTrailingNumberIndex(uint32 digitCount) const {
    if (isEmpty()) return -1;
    int64 i = static_cast<int64>(len) - 1;
    while (i >= 0 && isDigit(static_cast<uint32>(i)))
        --i;
    uint32 first = static_cast<uint32>(i + 1);
    if (first == len) return -1;
    if (digitCount != 0 && len - first != digitCount) return -1;
    return static_cast<int32>(first);
}

int64 ConstString::getTrailingNumber(int64 fallback) const {
    int32 first = getTrailingNumberIndex(0);
    if (first < 0) return fallback;
    int64 value = fallback;
    if (!scanInt64(value, static_cast<uint32>(first), false)) return fallback;
    return value;
}

} // namespace Korvane

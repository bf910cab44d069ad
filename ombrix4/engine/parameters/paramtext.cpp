#include "ombrix4/engine/parameters/paramtext.h"

#include "base/core/text/constring.h"
#include "base/core/text/textunits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace Ombrix {

namespace {

constexpr int32 kCommaAsPointLimit = 255;

bool isDigit(char16 c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

int32 wideLength(const char16* text) {
    return text ? static_cast<int32>(Korvane::TextUnits::length(text, std::numeric_limits<int32>::max())) : 0;
}

bool isBlankChar(char16 c) {
    return Korvane::ConstString::isCharSpace(c);
}

int32 skipBlanks(const char16* text) {
    int32 i = 0;
    while (text[i] != 0 && isBlankChar(text[i]))
        ++i;
    return i;
}

bool textsEqual(const char16* a, const char16* b) {
    if (!a || !b) return false;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool readNumberFromText(const char16* text, double& value, int32 start, bool skip) {
    int32 length = wideLength(text);
    if (length == 0 || start < 0 || start >= length) return false;
    // The one comma that counts as a decimal point (only in texts of at most 255 characters).
    int32 commaAt = -1;
    if (length <= kCommaAsPointLimit) {
        for (int32 i = 0; i < length; ++i)
            if (text[i] == u',') {
                commaAt = i;
                break;
            }
    }
    auto unit = [&](int32 k) -> char16 {
        if (k >= length) return 0;
        return k == commaAt ? char16(u'.') : text[k];
    };
    int32 i = start;
    if (skip) {
        // A comma that is not the decimal point never starts a number.
        while (i < length) {
            char16 c = unit(i);
            if (isDigit(c)) break;
            if (c == u'.' && isDigit(unit(i + 1))) break;
            if ((c == u'+' || c == u'-') && (isDigit(unit(i + 1)) || (unit(i + 1) == u'.' && isDigit(unit(i + 2)))))
                break;
            ++i;
        }
        if (i >= length) return false;
    } else {
        // "%lf" skips leading white space.
        while (i < length && (unit(i) == u' ' || unit(i) == u'\t' || unit(i) == u'\n' || unit(i) == u'\r'))
            ++i;
    }
    // Collect the longest run of number characters as ASCII; from_chars reads the longest valid prefix.
    char buffer[128];
    int32 n = 0;
    bool negative = false;
    if (unit(i) == u'+' || unit(i) == u'-') {
        negative = unit(i) == u'-';
        ++i;
    }
    while (i < length && n < static_cast<int32>(sizeof(buffer)) - 1) {
        char16 c = unit(i);
        if (!(isDigit(c) || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-')) break;
        buffer[n++] = static_cast<char>(c);
        ++i;
    }
    buffer[n] = 0;
    if (n == 0) return false;
    double result = 0;
    auto [end, error] = std::from_chars(buffer, buffer + n, result, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Underflow reads as 0, overflow is no usable number.
        return false;
    }
    if (error != std::errc() || end == buffer) return false;
    if (!std::isfinite(result)) return false;
    value = negative ? -result : result;
    return true;
}

bool readIntegerFromText(const char16* text, int64& value, int32 start, bool skip) {
    int32 length = wideLength(text);
    if (length == 0 || start < 0 || start >= length) return false;
    int32 i = start;
    if (skip) {
        while (i < length) {
            char16 c = text[i];
            if (isDigit(c)) break;
            if ((c == u'+' || c == u'-') && i + 1 < length && isDigit(text[i + 1])) break;
            ++i;
        }
        if (i >= length) return false;
    } else {
        while (i < length && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
            ++i;
    }
    bool negative = false;
    if (i < length && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= length || !isDigit(text[i])) return false;
    // Accumulated as a negative number so that the most negative value is reachable; saturates.
    constexpr int64 kMin = std::numeric_limits<int64>::min();
    int64 acc = 0;
    bool saturated = false;
    for (; i < length && isDigit(text[i]); ++i) {
        int64 digit = text[i] - u'0';
        if (!saturated) {
            if (acc < (kMin + digit) / 10) {
                saturated = true;
            } else {
                acc = acc * 10 - digit;
            }
        }
    }
    if (saturated)
        value = negative ? kMin : std::numeric_limits<int64>::max();
    else if (negative)
        value = acc;
    else
        value = acc == kMin ? std::numeric_limits<int64>::max() : -acc;
    return true;
}

bool copyTextToBuffer(const char16* text, int32 length, char16* buffer, int32 size) {
    if (!buffer || size <= 0) return false;
    int32 n = length < size ? length : size;
    if (n > 0) std::memcpy(buffer, text, static_cast<size_t>(n) * sizeof(char16));
    for (int32 i = n; i < size; ++i)
        buffer[i] = 0;
    return length < size;
}

bool copyText(const char16* text, char16* buffer, int32 size) {
    return copyTextToBuffer(text, wideLength(text), buffer, size);
}

bool copyText(const std::u16string& text, char16* buffer, int32 size) {
    return copyTextToBuffer(text.c_str(), static_cast<int32>(text.size()), buffer, size);
}

bool copyAsciiText(const char* text, char16* buffer, int32 size) {
    if (!buffer || size <= 0) return false;
    const auto length = static_cast<int32>(std::strlen(text));
    int32 i = 0;
    for (; i < length && i < size; ++i)
        buffer[i] = static_cast<unsigned char>(text[i]);
    for (; i < size; ++i)
        buffer[i] = 0;
    return length < size;
}

int32 formatDouble(const char16* format, double value, char16* out, int32 capacity) {
    if (!out || capacity <= 0) return 0;
    // The format is narrowed and checked: exactly one floating-point conversion (flags, width and
    // precision as digits) and "%%"; anything else formats as "%g" so that no argument is misread.
    char narrow[64];
    bool valid = format != nullptr;
    int32 conversions = 0;
    int32 n = 0;
    constexpr int32 kRoom = static_cast<int32>(sizeof(narrow)) - 8;
    for (int32 i = 0; valid && format[i] != 0; ++i) {
        char16 c = format[i];
        if (c >= 0x80 || n >= kRoom) {
            valid = false;
            break;
        }
        narrow[n++] = static_cast<char>(c);
        if (c != u'%') continue;
        ++i;
        if (format[i] == u'%') {
            narrow[n++] = '%';
            continue;
        }
        while (format[i] != 0 && format[i] < 0x80 && std::strchr("-+ #0123456789.l", static_cast<char>(format[i])) &&
               n < kRoom) {
            if (format[i] != u'l') narrow[n++] = static_cast<char>(format[i]);
            ++i;
        }
        char16 conv = format[i];
        if (conv == u'f' || conv == u'F' || conv == u'e' || conv == u'E' || conv == u'g' || conv == u'G') {
            narrow[n++] = static_cast<char>(conv);
            ++conversions;
        } else {
            valid = false;
        }
    }
    if (!valid || conversions != 1) {
        std::strcpy(narrow, "%g");
        n = 2;
    }
    narrow[n] = 0;
    char text[512];
    int written = std::snprintf(text, sizeof(text), narrow, value);
    if (written < 0) written = 0;
    if (written >= static_cast<int>(sizeof(text))) written = sizeof(text) - 1;
    int32 count = written < capacity - 1 ? written : capacity - 1;
    for (int32 i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    out[count] = 0;
    return count;
}

bool formatByteSize(int64 bytes, char16* buffer, int32 size) {
    char text[64];
    if (bytes <= 1024)
        std::snprintf(text, sizeof(text), "%.0f %s", static_cast<double>(bytes), "Bytes");
    else if (bytes <= 1048576)
        std::snprintf(text, sizeof(text), "%.0f %s", static_cast<double>(bytes) / 1024.0, "KB");
    else if (bytes <= 1073741824)
        std::snprintf(text, sizeof(text), "%.2f %s", static_cast<double>(bytes) / 1048576.0, "MB");
    else
        std::snprintf(text, sizeof(text), "%.2f %s", static_cast<double>(bytes) / 1073741824.0, "GB");
    return copyAsciiText(text, buffer, size);
}

} // namespace Ombrix

// String: printf-style formatting, the decimal forms of 64-bit integers and doubles, exchange with a
// tagged value, and the numbering of names ("Macro" -> "Macro 01" -> "Macro 02").
//
// Format texts follow the Microsoft conventions the rest of the program is written against:
// "%I64d" / "%I64u" / "%I64x" for 64-bit integers, "%I32d" and "%ld" for 32-bit ones, "%Id" for
// pointer-sized ones. In the 8-bit forms "%s" and "%c" take 8-bit text and "%S", "%ls", "%ws", "%C",
// "%lc" 16-bit text; in the 16-bit forms it is the other way round ("%S", "%hs", "%C", "%hc" take
// 8-bit text). Each number is converted by the C library's snprintf in its standard form. "%n" is
// refused (it consumes its argument and writes nothing), and an unknown conversion ends the output.
#include "base/core/text/fstring.h"

#include "base/core/attributes/attrvariant.h"
#include "base/core/attributes/iattributes.h"
#include "base/core/text/textunits.h"

#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Korvane {

namespace {

// Local formatting buffers: 4096 characters, of which at most 4095 are kept.
constexpr size_t kFormatBufferSize = 4096;
// Widths and precisions larger than this cannot show in a cut result anyway.
constexpr int kMaxFieldWidth = 65536;

// Destination of the formatter: keeps at most capacity - 1 units and is terminated by finish().
template <typename Char> struct Output {
    Char* text;
    size_t capacity;
    size_t count = 0;

    void put(Char c) {
        if (count + 1 < capacity) text[count++] = c;
    }
    void finish() { text[count] = 0; }
};

// A character of an argument text brought to the output's width.
inline char8 outputUnit(char8 c, char8*) {
    return c;
}
inline char16 outputUnit(char16 c, char16*) {
    return c;
}
inline char16 outputUnit(char8 c, char16*) {
    char16 unit = 0;
    return TextUnits::widenChar(c, unit) ? unit : char16(0xFFFD);
}
inline char8 outputUnit(char16 c, char8*) {
    char8 byte = 0;
    return TextUnits::narrowChar(c, byte) ? byte : '?';
}

template <typename Char> void pad(Output<Char>& out, int count) {
    for (int i = 0; i < count; ++i)
        out.put(Char(' '));
}

// Writes up to maxCount characters of a zero-terminated argument text, padded to width.
template <typename Char, typename ArgChar>
void putText(Output<Char>& out, const ArgChar* text, int maxCount, int width, bool leftAlign) {
    static const ArgChar kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!text) text = kNull;
    int n = 0;
    while ((maxCount < 0 || n < maxCount) && text[n] != 0)
        ++n;
    if (!leftAlign) pad(out, width - n);
    for (int i = 0; i < n; ++i)
        out.put(outputUnit(text[i], static_cast<Char*>(nullptr)));
    if (leftAlign) pad(out, width - n);
}

// Copies the ASCII result of snprintf into the output.
template <typename Char> void putAscii(Output<Char>& out, const char* text, int n) {
    if (n < 0) return;
    if (static_cast<size_t>(n) >= kFormatBufferSize) n = static_cast<int>(kFormatBufferSize - 1);
    for (int i = 0; i < n; ++i)
        out.put(static_cast<Char>(static_cast<unsigned char>(text[i])));
}

// Size of an integer argument as the length modifier says.
enum class ArgSize { normal, charSize, shortSize, longSize, int64Size, pointerSize, longDouble, wideText };

template <typename Char> bool isChar(Char c, char ascii) {
    return c == static_cast<Char>(ascii);
}

// The formatter shared by the 8-bit and 16-bit forms: format and output have one width. Every
// argument is read here, in order, by the type its conversion names.
template <typename Char> void formatText(Output<Char>& out, const Char* format, va_list args) {
    const Char* f = format;
    while (*f) {
        if (!isChar(*f, '%')) {
            out.put(*f++);
            continue;
        }
        ++f;
        if (isChar(*f, '%')) {
            out.put(*f++);
            continue;
        }

        // Flags, width, precision.
        char flags[8];
        int flagCount = 0;
        bool leftAlign = false;
        for (;; ++f) {
            char flag = 0;
            if (isChar(*f, '-') || isChar(*f, '+') || isChar(*f, ' ') || isChar(*f, '#') || isChar(*f, '0'))
                flag = static_cast<char>(*f);
            if (!flag) break;
            if (flag == '-') leftAlign = true;
            if (flagCount < 5 && !std::memchr(flags, flag, static_cast<size_t>(flagCount))) flags[flagCount++] = flag;
        }
        int width = 0;
        if (isChar(*f, '*')) {
            int w = va_arg(args, int);
            if (w < 0) {
                leftAlign = true;
                if (!std::memchr(flags, '-', static_cast<size_t>(flagCount))) flags[flagCount++] = '-';
                w = (w == INT32_MIN) ? kMaxFieldWidth : -w;
            }
            width = w;
            ++f;
        } else {
            while (*f >= Char('0') && *f <= Char('9')) {
                if (width < kMaxFieldWidth) width = width * 10 + static_cast<int>(*f - Char('0'));
                ++f;
            }
        }
        if (width > kMaxFieldWidth) width = kMaxFieldWidth;
        int precision = -1;
        if (isChar(*f, '.')) {
            ++f;
            precision = 0;
            if (isChar(*f, '*')) {
                precision = va_arg(args, int);
                if (precision < 0) precision = -1;
                ++f;
            } else {
                while (*f >= Char('0') && *f <= Char('9')) {
                    if (precision < kMaxFieldWidth) precision = precision * 10 + static_cast<int>(*f - Char('0'));
                    ++f;
                }
            }
            if (precision > kMaxFieldWidth) precision = kMaxFieldWidth;
        }
        flags[flagCount] = 0;

        // Length modifier, Microsoft style: long is 32 bits.
        ArgSize size = ArgSize::normal;
        bool narrowText = false;
        if (isChar(f[0], 'I') && isChar(f[1], '6') && isChar(f[2], '4')) {
            size = ArgSize::int64Size;
            f += 3;
        } else if (isChar(f[0], 'I') && isChar(f[1], '3') && isChar(f[2], '2')) {
            size = ArgSize::longSize;
            f += 3;
        } else if (isChar(f[0], 'I')) {
            size = ArgSize::pointerSize;
            ++f;
        } else if (isChar(f[0], 'h')) {
            narrowText = true;
            size = ArgSize::shortSize;
            ++f;
            if (isChar(*f, 'h')) {
                size = ArgSize::charSize;
                ++f;
            }
        } else if (isChar(f[0], 'l')) {
            size = ArgSize::longSize;
            ++f;
            if (isChar(*f, 'l')) {
                size = ArgSize::int64Size;
                ++f;
            }
        } else if (isChar(f[0], 'w')) {
            size = ArgSize::wideText;
            ++f;
        } else if (isChar(f[0], 'L')) {
            size = ArgSize::longDouble;
            ++f;
        } else if (isChar(f[0], 'j') || isChar(f[0], 'z') || isChar(f[0], 't')) {
            size = ArgSize::pointerSize;
            ++f;
        }

        Char conversion = *f;
        if (conversion == 0) break;
        ++f;
        // Conversions are ASCII letters; anything else is unknown.
        char conversionLetter = (conversion > 0 && conversion < 0x80) ? static_cast<char>(conversion) : '?';
        char spec[32];
        char number[kFormatBufferSize];
        int written = -1;
        switch (conversionLetter) {
        case 'd':
        case 'i': {
            long long value;
            switch (size) {
            case ArgSize::charSize:
                value = static_cast<signed char>(va_arg(args, int));
                break;
            case ArgSize::shortSize:
                value = static_cast<short>(va_arg(args, int));
                break;
            case ArgSize::int64Size:
            case ArgSize::longDouble:
                value = va_arg(args, int64);
                break;
            case ArgSize::pointerSize:
                value = va_arg(args, ptrdiff_t);
                break;
            default:
                value = va_arg(args, int32);
                break;
            }
            std::snprintf(spec, sizeof spec, "%%%s*.*lld", flags);
            written = std::snprintf(number, sizeof number, spec, width, precision, value);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            unsigned long long value;
            switch (size) {
            case ArgSize::charSize:
                value = static_cast<unsigned char>(va_arg(args, unsigned int));
                break;
            case ArgSize::shortSize:
                value = static_cast<unsigned short>(va_arg(args, unsigned int));
                break;
            case ArgSize::int64Size:
            case ArgSize::longDouble:
                value = va_arg(args, uint64);
                break;
            case ArgSize::pointerSize:
                value = va_arg(args, size_t);
                break;
            default:
                value = va_arg(args, uint32);
                break;
            }
            std::snprintf(spec, sizeof spec, "%%%s*.*ll%c", flags, conversionLetter);
            written = std::snprintf(number, sizeof number, spec, width, precision, value);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (size == ArgSize::longDouble) {
                long double value = va_arg(args, long double);
                std::snprintf(spec, sizeof spec, "%%%s*.*L%c", flags, conversionLetter);
                written = std::snprintf(number, sizeof number, spec, width, precision, value);
            } else {
                double value = va_arg(args, double);
                std::snprintf(spec, sizeof spec, "%%%s*.*%c", flags, conversionLetter);
                written = std::snprintf(number, sizeof number, spec, width, precision, value);
            }
            break;
        case 'p': {
            // Pointers print as 16 upper-case hexadecimal digits.
            auto value = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            std::snprintf(spec, sizeof spec, "%%%s*.16" PRIXPTR, leftAlign ? "-" : "");
            written = std::snprintf(number, sizeof number, spec, width, value);
            break;
        }
        case 'c':
        case 'C': {
            // The character's width: that of the form, switched by C, forced by h or l/w.
            bool wideArg = sizeof(Char) == 2;
            if (isChar(conversion, 'C')) wideArg = !wideArg;
            if (narrowText) wideArg = false;
            if (size == ArgSize::longSize || size == ArgSize::wideText) wideArg = true;
            int value = va_arg(args, int);
            // A zero character is written too (and ends the measured result).
            if (!leftAlign) pad(out, width - 1);
            if (wideArg)
                out.put(outputUnit(static_cast<char16>(value), static_cast<Char*>(nullptr)));
            else
                out.put(outputUnit(static_cast<char8>(value), static_cast<Char*>(nullptr)));
            if (leftAlign) pad(out, width - 1);
            break;
        }
        case 's':
        case 'S': {
            bool wideArg = sizeof(Char) == 2;
            if (isChar(conversion, 'S')) wideArg = !wideArg;
            if (narrowText) wideArg = false;
            if (size == ArgSize::longSize || size == ArgSize::wideText) wideArg = true;
            const void* text = va_arg(args, const void*);
            if (wideArg)
                putText(out, static_cast<const char16*>(text), precision, width, leftAlign);
            else
                putText(out, static_cast<const char8*>(text), precision, width, leftAlign);
            break;
        }
        case 'n':
            // Writing through an argument pointer is refused.
            (void)va_arg(args, void*);
            break;
        default:
            // Unknown conversion: its argument type is unknown too, so nothing after it can be read.
            out.finish();
            return;
        }
        putAscii(out, number, written);
    }
}

template <typename Char> size_t formatInto(Char* buffer, size_t capacity, const Char* format, va_list args) {
    Output<Char> out{buffer, capacity};
    if (format) formatText(out, format, args);
    out.finish();
    // The result is measured up to its first zero.
    return TextUnits::length(buffer);
}

// The "%lf" form of a double with trailing zeros cut, keeping at least one digit after the point.
int formatDouble(double value, char8 (&text)[512]) {
    int n = std::snprintf(text, sizeof text, "%lf", value);
    if (n < 0) {
        text[0] = 0;
        return 0;
    }
    if (static_cast<size_t>(n) >= sizeof text) n = static_cast<int>(sizeof text - 1);
    if (const char8* dot = std::strchr(text, '.')) {
        int point = static_cast<int>(dot - text);
        while (n - 1 > point + 1 && text[n - 1] == '0')
            text[--n] = 0;
    }
    return n;
}

} // namespace

String& String::vprintf8(const char8* format, va_list args) {
    char8 text[kFormatBufferSize];
    size_t n = formatInto(text, kFormatBufferSize, format, args);
    return assignFrom8(text, static_cast<int32>(n));
}

String& String::vprintfWide(const char16* format, va_list args) {
    char16 text[kFormatBufferSize];
    size_t n = formatInto(text, kFormatBufferSize, format, args);
    return assignFromWide(text, static_cast<int32>(n));
}

String& String::printf8(const char8* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf8(format, args);
    va_end(args);
    return *this;
}

String& String::printfWide(const char16* format, ...) {
    va_list args;
    va_start(args, format);
    vprintfWide(format, args);
    va_end(args);
    return *this;
}

int32 String::sprintfWide(char16* buffer, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = formatInto(buffer, SIZE_MAX, format, args);
    va_end(args);
    return static_cast<int32>(n);
}

String& String::printInt64(int64 value) {
    if (isWide()) return printfWide(u"%I64d", value);
    return printf8("%I64d", value);
}

String& String::printDouble(double value) {
    char8 text[512];
    int n = formatDouble(value, text);
    if (!isWide()) return assignFrom8(text, n);
    char16 wideText[512];
    for (int i = 0; i <= n; ++i)
        wideText[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
    return assignFromWide(wideText, n);
}

bool String::fromVariant(const AttrVariant& value) {
    switch (value.getType()) {
    case AttrVariant::kString8:
        assignFrom8(value.string8);
        return true;
    case AttrVariant::kString16:
        assignFromWide(value.string16);
        return true;
    case AttrVariant::kFloat:
        printDouble(value.floatValue);
        return true;
    case AttrVariant::kInteger:
        printInt64(value.intValue);
        return true;
    default:
        remove(0, -1);
        return false;
    }
}

void String::moveToVariant(AttrVariant& value) {
    bool wideText = isWide();
    void* block = passBuffer();
    value.empty();
    if (block) {
        // The value owns the block from now on and frees it when emptied.
        if (wideText) {
            value.string16 = static_cast<const char16*>(block);
            value.type = AttrVariant::kString16 | AttrVariant::kOwner;
        } else {
            value.string8 = static_cast<const char8*>(block);
            value.type = AttrVariant::kString8 | AttrVariant::kOwner;
        }
    } else if (wideText) {
        value.setString16(ConstString().text16());
    } else {
        value.setString8(ConstString().text8());
    }
}

bool String::readFromAttributes(IAttributes* attributes, const char8* id) {
    if (!attributes) return false;
    AttrVariant value;
    if (attributes->getValue(id, value) != kResultOk) return false;
    return fromVariant(value); // the local value frees what it owns when it goes
}

bool String::writeToAttributes(IAttributes* attributes, const char8* id) {
    if (!attributes) return false;
    // The value only points at this text; the list stores its own copy.
    AttrVariant value;
    toVariant(value);
    return attributes->setValue(id, value) == kResultOk;
}

bool String::bumpTrailingNumber(uint32 width, char16 separator, int64 minNumber, bool applyOnlyFormat) {
    if (width > 32) return false;
    int64 number = 1;
    int32 digits = getTrailingNumberIndex(0);
    if (digits >= 0) {
        int64 value = 0;
        if (scanInt64(value, static_cast<uint32>(digits), true))
            number = applyOnlyFormat ? value : static_cast<int64>(static_cast<uint64>(value) + 1);
        // A separator right before the digits goes with them.
        uint32 cut = static_cast<uint32>(digits);
        if (separator != 0 && digits > 0 && testChar16(cut - 1, separator)) --cut;
        remove(cut, -1);
    }
    if (number < minNumber) number = minNumber;
    auto printed = static_cast<uint32>(number);

    char8 digitsText[48];
    int n = std::snprintf(digitsText, sizeof digitsText, "%0*u", static_cast<int>(width), printed);
    bool withSeparator = separator != 0 && !isEmpty();
    if (isWide()) {
        char16 text[50];
        int k = 0;
        if (withSeparator) text[k++] = separator;
        for (int i = 0; i <= n; ++i)
            text[k++] = static_cast<char16>(digitsText[i]);
        appendFromWide(text);
    } else {
        char8 text[50];
        int k = 0;
        if (withSeparator) {
            // The separator in the ANSI code page, as it was compared above.
            char8 byte = 0;
            text[k++] = TextUnits::narrowChar(separator, byte) ? byte : static_cast<char8>(separator & 0xFF);
        }
        for (int i = 0; i <= n; ++i)
            text[k++] = digitsText[i];
        appendFrom8(text);
    }
    return true;
}

} // namespace Korvane

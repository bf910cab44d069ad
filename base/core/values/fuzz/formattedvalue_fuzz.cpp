// The value texts a user types back: sizes, plain numbers and version numbers (formattedvalue.h). The first
// byte chooses the reader (bits 0-1) and the text form (bit 2: UTF-16 units of two bytes, else one character
// a byte); the rest is the text.
// - A refused text leaves the output as it was.
// - A size read, written by formatSize and read again, comes back within the rounding of its two decimals.
// - A number read, written and read again is the same number.
// - A version read, written by formatVersion and read again gives the same three numbers; the version
//   number agrees with the pieces.
#include "base/core/text/fstring.h"
#include "base/core/values/formattedvalue.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Korvane;

namespace {

constexpr size_t kMaxText = 200;

void check(bool condition) {
    if (!condition) std::abort();
}

std::u16string decode(const uint8_t* data, size_t size, bool wide) {
    std::u16string text;
    if (wide) {
        for (size_t i = 0; i + 1 < size && text.size() < kMaxText; i += 2) {
            const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (unit == 0) break;
            text.push_back(unit);
        }
    } else {
        for (size_t i = 0; i < size && text.size() < kMaxText && data[i] != 0; ++i)
            text.push_back(static_cast<char16_t>(data[i]));
    }
    return text;
}

void sizeText(const ConstString& text) {
    int64 value = -7;
    if (!parseSize(text, value)) {
        check(value == -7);
        return;
    }
    // formatSize shows whole bytes up to 1024 and two decimals of the unit above; negative sizes below
    // the 32-bit range and sizes near the 64-bit limit have no text that reads back.
    if (value < INT32_MIN || value >= (int64(1) << 62)) return;
    String written;
    formatSize(written, static_cast<double>(value));
    int64 back = 0;
    check(parseSize(written, back));
    // Above 1024 bytes the two decimals round; a negative size may come back one byte nearer to zero, as
    // the reader rounds by adding half a byte and cutting the fraction.
    const double tolerance = value > 1024 ? static_cast<double>(value) * 0.0051 + 2 : (value < 0 ? 1 : 0);
    check(std::fabs(static_cast<double>(back) - static_cast<double>(value)) <= tolerance);
}

void numberText(const ConstString& text, int32 kind) {
    int64 value = -7;
    if (!parseValue(text, value, kind)) {
        check(value == -7);
        return;
    }
    String written;
    formatValue(written, value, kValuePlainNumber);
    int64 back = 0;
    check(parseValue(written, back, kind));
    check(back == value);
}

void versionText(const ConstString& text) {
    int32 major = -9, minor = -9, patch = -9;
    const int32 pieces = parseVersion(text, major, minor, patch);
    float number = -1;
    const bool ok = parseVersionNumber(text, number);
    if (pieces <= 0) {
        check(pieces == -1 && major == 0 && minor == 0 && patch == 0);
        check(!ok && number == -1);
        return;
    }
    // The version number from the pieces, when they are in range.
    const bool inRange =
        major >= 0 && (pieces < 2 || (minor >= 0 && minor <= 9)) && (pieces < 3 || (patch >= 0 && patch <= 99));
    check(ok == inRange);
    if (ok) {
        double expected = major;
        if (pieces >= 2) expected += minor / 10.0;
        if (pieces >= 3) expected += patch / 1000.0;
        check(number == static_cast<float>(expected));
    }
    String written;
    formatVersion(written, major, minor, patch);
    int32 a = -1, b = -1, c = -1;
    check(parseVersion(written, a, b, c) == 3);
    check(a == major && b == minor && c == patch);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const std::u16string wide = decode(data + 1, size - 1, flags & 4);
    // The 8-bit form as callers holding ANSI texts pass it, when every character fits.
    std::string narrow;
    bool fits = true;
    for (char16_t c : wide) {
        if (c >= 0x80) fits = false;
        narrow.push_back(static_cast<char>(c));
    }
    const String text = (fits && !(flags & 8)) ? String(narrow.c_str()) : String(wide.c_str());
    switch (flags & 3) {
    case 0:
        sizeText(text);
        break;
    case 1: {
        // Every kind but size and date reads a plain number.
        const int32 kind = (flags >> 4) % 9 - 1;
        numberText(text, kind == kValueSize || kind == kValueDateTime ? kValuePlainNumber : kind);
        break;
    }
    default:
        versionText(text);
        break;
    }
    return 0;
}

#include "base/platform/values/urationalvalue.h"

#include "base/core/text/constring.h"
#include "base/core/text/fstring.h"
#include "base/core/values/truncation.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(URationalValue, UValue)

namespace {

constexpr int32 kValueChanged = 1;

// The first number in the text, 0 when there is none.
int32 firstNumber(const std::u16string& text) {
    double number = 0.0;
    if (text.empty() || !ConstString(text.c_str()).scanFloat(number, 0, true)) return 0;
    return truncateToInt32(number);
}

uint32 magnitude(int32 v) {
    return v < 0 ? 0u - static_cast<uint32>(v) : static_cast<uint32>(v);
}

} // namespace

URationalValue::URationalValue() noexcept {
    flags = 0x202;
}

URationalValue::~URationalValue() = default;

int32 URationalValue::normalizeRational(int32& n, int32& d) {
    if (d == 0) d = 1;
    if (n == 0) n = 1;
    if ((options & kPositiveOnly) != 0) {
        if (d < 0)
            d = 1;
        else if (n < 0)
            n = 1;
    }
    return d;
}

void URationalValue::setRational(int32 newNumerator, int32 newDenominator) {
    normalizeRational(newNumerator, newDenominator);
    if (newNumerator == numerator && newDenominator == denominator) return;
    numerator = newNumerator;
    denominator = newDenominator;
    changed(kValueChanged);
}

void URationalValue::getRational(int32& outNumerator, int32& outDenominator) const {
    outNumerator = numerator;
    outDenominator = denominator;
}

void URationalValue::setRationalAndPerform(int32 newNumerator, int32 newDenominator) {
    setRational(newNumerator, newDenominator);
    notifyEdit();
}

void URationalValue::setValue(int32 value) {
    setRational(value >> 16, value & 0x7FFF);
}

int32 URationalValue::getValue() const {
    return static_cast<int32>((static_cast<uint32>(numerator) << 16) | static_cast<uint32>(denominator));
}

void URationalValue::toString(String& string) const {
    char8 buffer[40];
    bool negative = (numerator < 0) != (denominator < 0);
    std::snprintf(buffer, sizeof(buffer), negative ? "-%lu/%lu" : "%lu/%lu",
                  static_cast<unsigned long>(magnitude(numerator)), static_cast<unsigned long>(magnitude(denominator)));
    string.assignFrom8(buffer);
}

void URationalValue::setString(const char16* text) {
    if (!text) return;
    std::u16string copy(text);
    size_t comma = copy.rfind(u',');
    if (comma != std::u16string::npos) copy[comma] = u'.';
    size_t slash = copy.find(u'/');
    int32 n = 0;
    int32 d = 1;
    if (slash != std::u16string::npos) {
        n = firstNumber(copy.substr(0, slash));
        d = firstNumber(copy.substr(slash + 1));
    } else {
        n = firstNumber(copy);
    }
    setRationalAndPerform(n, d);
}

} // namespace Korvane

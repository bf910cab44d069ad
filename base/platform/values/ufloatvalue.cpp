#include "base/platform/values/ufloatvalue.h"

#include "base/core/text/fstring.h"

#include <cmath>
#include <cstdio>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UFloatValue, UValue)
KR_IMPLEMENT_CMOBJECT(UFloatDefValue, UFloatValue)

namespace {

int32 roundToInt32(double x) {
    if (std::isnan(x)) return 0;
    x = std::floor(x + 0.5);
    if (x <= -2147483648.0) return INT32_MIN;
    if (x >= 2147483647.0) return INT32_MAX;
    return static_cast<int32>(x);
}

} // namespace

UFloatValue::UFloatValue(double minimum, double maximum) noexcept : value(minimum), minimum(minimum), maximum(maximum) {
    setValueKind(2);
}

UFloatValue::~UFloatValue() = default;
UFloatDefValue::~UFloatDefValue() = default;

void UFloatValue::setFloatValue(double newValue) {
    if (std::isnan(newValue)) return;
    if (newValue < minimum) newValue = minimum;
    if (newValue > maximum) newValue = maximum;
    if (newValue == value) return;
    value = newValue;
    changed(1);
}

void UFloatValue::setFloatRange(double newMinimum, double newMaximum) {
    minimum = newMinimum;
    maximum = newMaximum < newMinimum ? newMinimum : newMaximum;
    double held = value < minimum ? minimum : (value > maximum ? maximum : value);
    value = held;
    changed(1);
}

int32 UFloatValue::getValue() const {
    return roundToInt32(value);
}

int32 UFloatValue::getMin() const {
    return roundToInt32(minimum);
}

int32 UFloatValue::getMax() const {
    return roundToInt32(maximum);
}

double UFloatValue::getNormalized() const {
    double range = maximum - minimum;
    return range > 0. ? (value - minimum) / range : 0.;
}

void UFloatValue::setNormalized(double normalized) {
    setFloatValue(minimum + (maximum - minimum) * normalized);
}

double UFloatValue::getStep() const {
    if (step != 0.) return step;
    return precision > 0 ? std::pow(10., -precision) : 1.;
}

void UFloatValue::toString(String& string) const {
    char text[64];
    int32 decimals = precision < 0 ? 0 : (precision > 15 ? 15 : precision);
    std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(decimals), value);
    string.assign8(text);
}

void UFloatValue::setString(const char16* text) {
    if (!text) return;
    FString copy(text);
    copy.replaceChar8(',', '.');
    double number = 0.;
    if (copy.scanFloat(number, 0, true)) setFloatValue(number);
}

} // namespace Korvane

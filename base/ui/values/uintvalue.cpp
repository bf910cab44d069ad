#include "base/ui/values/uintvalue.h"

#include "base/core/text/fstring.h"

#include <cmath>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UIntValue, UValue)

namespace {

constexpr int32 kValueChanged = 1;

// A double truncated toward zero into the 32-bit range (NaN gives 0).
int32 toInt32(double x) {
    if (std::isnan(x)) return 0;
    if (x <= -2147483648.0) return INT32_MIN;
    if (x >= 2147483647.0) return INT32_MAX;
    return static_cast<int32>(x);
}

} // namespace

UIntValue::UIntValue(int32 minimum, int32 maximum) noexcept : value(minimum), minimum(minimum), maximum(maximum) {
    setValueKind(2);
}

UIntValue::~UIntValue() = default;

void UIntValue::setValue(int32 newValue) {
    newValue = constrain(newValue);
    if (newValue == value) return;
    value = newValue;
    changed(kValueChanged);
}

void UIntValue::setMin(int32 newMinimum) {
    if (newMinimum == minimum) return;
    minimum = newMinimum;
    if (maximum < newMinimum) maximum = newMinimum;
    if (value < newMinimum)
        setValue(newMinimum);
    else
        changed(kValueChanged);
}

void UIntValue::setMax(int32 newMaximum) {
    if (newMaximum == maximum) return;
    maximum = newMaximum;
    if (newMaximum < value)
        setValue(newMaximum);
    else
        changed(kValueChanged);
}

void UIntValue::toString(String& string) const {
    string.printf8("%d", value);
}

void UIntValue::setString(const char16* text) {
    String entry(text ? text : u"");
    char16 last = entry.isEmpty() ? 0 : entry.getChar16(entry.length() - 1);
    int32 comma = entry.findPrevChar16(-1, u',');
    if (comma >= 0) entry.setChar16(static_cast<uint32>(comma), u'.');
    double x = 0;
    if (!entry.scanFloat(x, 0, true)) x = 0;
    double current = value;
    int32 result;
    switch (last) {
    case u'-':
        result = toInt32(current - std::trunc(x));
        break;
    case u'+':
        result = toInt32(current + std::trunc(x));
        break;
    case u'*':
        result = toInt32(current * x);
        break;
    case u'/':
        result = x != 0 ? toInt32(current / x) : value;
        break;
    default:
        result = toInt32(x);
        break;
    }
    setValue(result);
}

} // namespace Korvane

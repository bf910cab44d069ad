#include "base/platform/values/uintvalue.h"

#include "base/core/text/fstring.h"
#include "base/core/values/truncation.h"

#include <cmath>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UIntValue, UValue)

namespace {

constexpr int32 kValueChanged = 1;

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
        result = truncateToInt32(current - std::trunc(x));
        break;
    case u'+':
        result = truncateToInt32(current + std::trunc(x));
        break;
    case u'*':
        result = truncateToInt32(current * x);
        break;
    case u'/':
        result = x != 0 ? truncateToInt32(current / x) : value;
        break;
    default:
        result = truncateToInt32(x);
        break;
    }
    setValue(result);
}

} // namespace Korvane

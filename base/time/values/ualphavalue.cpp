#include "base/time/values/ualphavalue.h"

#include <algorithm>
#include <limits>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UAlphaValue, UIntValue)

namespace {

// The steps by an amount compute in 64 bits so that large amounts cannot overflow.
int32 toInt32(int64 v) {
    v = std::clamp<int64>(v, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max());
    return static_cast<int32>(v);
}

} // namespace

UAlphaValue::~UAlphaValue() = default;

void UAlphaValue::setValueAndNotify(int32 newValue) {
    setValue(newValue);
    notifyEdit();
}

void UAlphaValue::stepDown() {
    int32 v = getValue();
    setValueAndNotify(v == getMin() ? getMax() : v - 1);
}

void UAlphaValue::stepUp() {
    int32 v = getValue();
    setValueAndNotify(v == getMax() ? getMin() : v + 1);
}

void UAlphaValue::stepDownBy(int32 amount) {
    int64 minimum = getMin();
    int64 maximum = getMax();
    int64 r = static_cast<int64>(getValue()) - amount;
    if (r < minimum) {
        r += maximum - minimum;
        if (r < minimum) r = minimum;
    }
    setValueAndNotify(toInt32(r));
}

void UAlphaValue::stepUpBy(int32 amount) {
    int64 minimum = getMin();
    int64 maximum = getMax();
    int64 r = static_cast<int64>(getValue()) + amount;
    if (r > maximum) {
        r -= maximum - minimum;
        if (r > maximum) r = maximum;
    }
    setValueAndNotify(toInt32(r));
}

} // namespace Korvane

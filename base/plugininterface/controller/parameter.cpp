#include "base/plugininterface/controller/parameter.h"

#include "base/core/text/constring.h"
#include "base/core/text/textunits.h"
#include "base/platform/text/widetextbuffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Korvane::Qev {

namespace {

constexpr int32 kTextCapacity = 128;
// Change message that tells dependents about a new value.
constexpr int32 kChanged = 1;

void copyText(String128 destination, const TChar* text) {
    WideTextBuffer(destination, kTextCapacity).assign(text);
}

// The step index of a normalized value: the integer part of value x (steps + 1), at most steps. Kept as a
// floating-point number so that values outside [0, 1] never overflow a conversion.
ParamValue stepIndex(ParamValue valueNormalized, int32 steps) {
    const ParamValue index = std::trunc(valueNormalized * (static_cast<ParamValue>(steps) + 1.));
    return index > steps ? static_cast<ParamValue>(steps) : index;
}

// The integer part of a value as the 32-bit integer "%d" prints, held within the range of that type.
int64 toInt32Range(ParamValue value) {
    if (std::isnan(value)) return 0;
    constexpr ParamValue low = std::numeric_limits<int32>::min();
    constexpr ParamValue high = std::numeric_limits<int32>::max();
    if (value <= low) return std::numeric_limits<int32>::min();
    if (value >= high) return std::numeric_limits<int32>::max();
    return static_cast<int64>(value);
}

} // namespace

// --- Parameter ---

Parameter::Parameter() {
    std::memset(&info, 0, sizeof info);
}

Parameter::Parameter(const ParameterInfo& paramInfo)
    : info(paramInfo), valueNormalized(paramInfo.defaultNormalizedValue) {}

Parameter::Parameter(const TChar* title, ParamID id, const TChar* units, ParamValue defaultValueNormalized,
                     int32 stepCount, int32 flags, UnitID unitID) {
    std::memset(&info, 0, sizeof info);
    copyText(info.title, title);
    copyText(info.units, units);
    info.id = id;
    info.defaultNormalizedValue = defaultValueNormalized;
    info.stepCount = stepCount;
    info.flags = flags;
    info.unitID = unitID;
    valueNormalized = defaultValueNormalized;
}

Parameter::~Parameter() = default;

bool Parameter::setNormalized(ParamValue value) {
    if (std::isnan(value)) return false;
    if (value > 1.)
        value = 1.;
    else if (value < 0.)
        value = 0.;
    if (value == valueNormalized) return false;
    valueNormalized = value;
    changed(kChanged);
    return true;
}

void Parameter::toString(ParamValue value, String128 text) const {
    WideTextBuffer buffer(text, kTextCapacity);
    if (info.stepCount == 1) {
        buffer.assignFrom8(value > 0.5 ? "On" : "Off");
    } else {
        buffer.printFloat(value, precision);
    }
}

bool Parameter::fromString(const TChar* text, ParamValue& value) const {
    if (!text) return false;
    double number = 0.;
    if (!ConstString(text).scanFloat(number, 0, true)) return false;
    value = number;
    return true;
}

ParamValue Parameter::toPlain(ParamValue value) const {
    return value;
}

ParamValue Parameter::toNormalized(ParamValue plain) const {
    return plain;
}

// --- RangeParameter ---

RangeParameter::RangeParameter() = default;

RangeParameter::RangeParameter(const ParameterInfo& paramInfo, ParamValue min, ParamValue max)
    : Parameter(paramInfo), minPlain(min), maxPlain(max) {}

RangeParameter::RangeParameter(const TChar* title, ParamID id, const TChar* units, ParamValue min, ParamValue max,
                               ParamValue defaultValuePlain, int32 stepCount, int32 flags, UnitID unitID)
    : minPlain(min), maxPlain(max) {
    copyText(info.title, title);
    copyText(info.units, units);
    info.stepCount = stepCount;
    info.defaultNormalizedValue = rangeToNormalized(defaultValuePlain);
    info.flags = flags;
    info.id = id;
    info.unitID = unitID;
}

ParamValue RangeParameter::getMin() const {
    return minPlain;
}

void RangeParameter::setMin(ParamValue value) {
    minPlain = value;
}

ParamValue RangeParameter::getMax() const {
    return maxPlain;
}

void RangeParameter::setMax(ParamValue value) {
    maxPlain = value;
}

ParamValue RangeParameter::toPlain(ParamValue value) const {
    const int32 steps = info.stepCount;
    if (steps > 1) return getMin() + stepIndex(value, steps);
    return getMin() + value * (getMax() - getMin());
}

ParamValue RangeParameter::rangeToNormalized(ParamValue plain) const {
    const int32 steps = info.stepCount;
    if (steps > 1) return (plain - getMin()) / steps;
    return (plain - getMin()) / (getMax() - getMin());
}

ParamValue RangeParameter::toNormalized(ParamValue plain) const {
    return rangeToNormalized(plain);
}

void RangeParameter::toString(ParamValue value, String128 text) const {
    if (info.stepCount > 1) {
        WideTextBuffer(text, kTextCapacity).printInt64(toInt32Range(toPlain(value)));
        return;
    }
    Parameter::toString(toPlain(value), text);
}

bool RangeParameter::fromString(const TChar* text, ParamValue& value) const {
    if (!text) return false;
    const ConstString string(text);
    if (info.stepCount > 1) {
        int64 number = 0;
        if (!string.scanInt64(number, 0, true)) return false;
        value = toNormalized(static_cast<ParamValue>(number));
        return true;
    }
    double number = 0.;
    if (!string.scanFloat(number, 0, true)) return false;
    if (number < getMin()) number = getMin();
    if (number > getMax()) number = getMax();
    value = toNormalized(number);
    return true;
}

// --- StringListParameter ---

StringListParameter::StringListParameter(const TChar* title, ParamID id, const TChar* units, int32 flags, UnitID unitID)
    : Parameter(title, id, units, 0., -1, flags, unitID) {}

StringListParameter::StringListParameter(const ParameterInfo& paramInfo) : Parameter(paramInfo) {}

StringListParameter::~StringListParameter() {
    for (int32 i = 0; i < strings.count(); ++i)
        delete[] strings.at(i);
    strings.removeAll();
}

bool StringListParameter::appendString(const TChar* text) {
    const uint32 length = text ? TextUnits::length(text) : 0;
    TChar* copy = new (std::nothrow) TChar[static_cast<size_t>(length) + 1];
    if (!copy) return false;
    if (length > 0) std::memcpy(copy, text, sizeof(TChar) * static_cast<size_t>(length));
    copy[length] = 0;
    if (!strings.add(copy)) {
        delete[] copy;
        return false;
    }
    info.stepCount++;
    return true;
}

ParamValue StringListParameter::toPlain(ParamValue value) const {
    const int32 steps = info.stepCount;
    if (steps < 1) return 0.;
    return stepIndex(value, steps);
}

ParamValue StringListParameter::toNormalized(ParamValue plain) const {
    const int32 steps = info.stepCount;
    if (steps <= 0) return 0.;
    return plain / steps;
}

void StringListParameter::toString(ParamValue value, String128 text) const {
    WideTextBuffer buffer(text, kTextCapacity);
    const ParamValue index = toPlain(value);
    const auto& list = strings;
    // Comparing before converting keeps NaN and out-of-range indexes away from the conversion.
    if (index >= 0. && index < static_cast<ParamValue>(list.count())) {
        buffer.assign(list.at(static_cast<int32>(index)));
    } else {
        buffer.assign(nullptr);
    }
}

bool StringListParameter::fromString(const TChar* text, ParamValue& value) const {
    if (!text) return false;
    const auto& list = strings;
    const ConstString wanted(text);
    for (int32 i = 0; i < list.count(); ++i) {
        if (wanted.equalsWide(list.at(i))) {
            value = toNormalized(i);
            return true;
        }
    }
    return false;
}

} // namespace Korvane::Qev

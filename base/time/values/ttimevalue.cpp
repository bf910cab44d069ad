#include "base/time/values/ttimevalue.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/text/fstring.h"
#include "base/core/values/truncation.h"
#include "base/time/components/timedisplayoptions.h"
#include "base/time/components/ttimecomponents.h"
#include "base/time/values/timevaluecontext.h"
#include "base/time/values/ttimedomainvalue.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(TTimeValue, TTimeValueBase)

namespace {

constexpr int32 kValueChanged = 1;

} // namespace

TTimeValue::TTimeValue(const TimeDomain& domain, bool signedRange) : time(domain, 0.0) {
    initRange(signedRange);
}

TTimeValue::TTimeValue(const TTime& other, bool signedRange) : time(other) {
    initRange(signedRange);
}

TTimeValue::TTimeValue(const TTimeValue& other)
    : TTimeValueBase(other), ITimeValue(), time(other.time), minimum(other.minimum), maximum(other.maximum) {}

TTimeValue::~TTimeValue() = default;

void TTimeValue::initRange(bool signedRange) {
    maximum = TimeDomain::convert(secondsTimeDomain(), time.domain, kMaximumSeconds);
    minimum = 0.0;
    if (signedRange) {
        timeFlags |= kSignedRange;
        minimum = -maximum;
    }
}

tresult TTimeValue::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, ITimeValue)
    return TTimeValueBase::queryInterface(queryIid, obj);
}

// ---- Archive and attribute forms

bool TTimeValue::read(FObjectArchive& archive) {
    TimeDomain before = time.domain;
    bool readOk = time.read(archive);
    if (readOk && time.domain.differs(before)) {
        minimum = TimeDomain::convert(before, time.domain, minimum);
        maximum = TimeDomain::convert(before, time.domain, maximum);
    }
    changed(kValueChanged);
    return readOk && archive.getArchiveStatus() == 0;
}

bool TTimeValue::write(FObjectArchive& archive) {
    return time.write(archive) && archive.getArchiveStatus() == 0;
}

bool TTimeValue::storeAttributes(FAttributes& attributes) {
    return time.storeAttributes(attributes);
}

bool TTimeValue::restoreAttributes(FAttributes& attributes) {
    TTime restored(time);
    if (!restored.restoreAttributes(attributes)) return false;
    TimeDomain before = time.domain;
    time = restored;
    if (time.domain.differs(before)) {
        minimum = TimeDomain::convert(before, time.domain, minimum);
        maximum = TimeDomain::convert(before, time.domain, maximum);
    }
    changed(kValueChanged);
    return true;
}

// ---- Integer and float faces

double TTimeValue::clamp(double value) const {
    // The maximum wins when a lowered maximum lies below the minimum.
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    return value;
}

void TTimeValue::setValue(int32 value) {
    setValueClamped(static_cast<double>(value));
}

int32 TTimeValue::getValue() const {
    return truncateToInt32(time.value);
}

int32 TTimeValue::getMin() const {
    return truncateToInt32(minimum);
}

int32 TTimeValue::getMax() const {
    return truncateToInt32(maximum);
}

void TTimeValue::setMin(int32 newMinimum) {
    TTime limit(time.domain, static_cast<double>(newMinimum));
    if (limit.value == minimum) return;
    minimum = limit.value;
    if (minimum > maximum) maximum = minimum;
    if (time.isLess(limit))
        assignClamped(limit);
    else
        changed(kValueChanged);
}

void TTimeValue::setMax(int32 newMaximum) {
    double limit = static_cast<double>(newMaximum);
    if (limit == maximum) return;
    maximum = limit;
    if (time.isGreater(TTime(time.domain, limit)))
        assignClamped(TTime(time.domain, limit));
    else
        changed(kValueChanged);
}

void TTimeValue::stepDown() {
    TTime moved(time);
    moved.value -= time.domain.getKind() == kTimeTicks ? 480.0 : 1.0;
    assignClampedAndNotify(moved);
}

void TTimeValue::stepUp() {
    TTime moved(time);
    moved.value += time.domain.getKind() == kTimeTicks ? 480.0 : 1.0;
    assignClampedAndNotify(moved);
}

void TTimeValue::setValueAndNotify(int32 value) {
    setValue(value);
    notifyEdit();
}

void TTimeValue::setFloatValue(float value, bool notify) {
    setValueClamped(static_cast<double>(value));
    if (notify) notifyEdit();
}

// ---- Assignments

void TTimeValue::assignClamped(const TTime& other) {
    setValueClamped(time.domain.valueOf(other));
}

void TTimeValue::assignClampedAndNotify(const TTime& other) {
    assignClamped(other);
    notifyEdit();
}

void TTimeValue::setValueClamped(double value) {
    value = clamp(value);
    if (value == time.value) return;
    time.value = value;
    changed(kValueChanged);
}

void TTimeValue::setDomainKeepingLimits(const TimeDomain& domain) {
    if (isFollowingProjectFormat() || !domain.differs(time.domain)) return;
    minimum = TimeDomain::convert(time.domain, domain, minimum);
    maximum = TimeDomain::convert(time.domain, domain, maximum);
    time.setDomain(domain);
    changed(kValueChanged);
}

void TTimeValue::appendCompactText(String& text) {
    int32 saved = timeFlags;
    timeFlags |= kCompact;
    appendValueText(text);
    timeFlags = saved;
}

// ---- ITimeValue

void TTimeValue::setSeconds(double seconds, bool notify) {
    assignClamped(TTime(secondsTimeDomain(), seconds));
    if (notify) notifyEdit();
}

double TTimeValue::getSeconds() {
    return time.valueIn(secondsTimeDomain());
}

void TTimeValue::setFollowsProjectFormat(bool state) {
    changeFollowsProjectFormat(state);
}

bool TTimeValue::adoptDomainOf(FUnknown* object) {
    CmObject* candidate = CmObject::fromUnknown(object);
    if (!candidate || !candidate->isTypeOf("TTimeDomainValue", true)) return false;
    setDomainKeepingLimits(static_cast<TTimeDomainValue*>(candidate)->getDomain());
    return true;
}

// ---- Components

TimeDomain TTimeValue::getDomain() const {
    return isFollowingProjectFormat() ? projectTimeDomain() : time.domain;
}

void TTimeValue::toComponents(TTimeComponents& components) const {
    if (isFollowingProjectFormat()) {
        TTimeValue standIn(projectTimeDomain(), false);
        standIn.time.assign(time);
        standIn.timeFlags = timeFlags & kComponentFlags;
        standIn.toComponents(components);
        return;
    }
    TTime shown(time);
    int32 kind = time.domain.getKind();
    if (usesDisplayOffset(kind)) shown.add(projectTimeDisplayOffset());
    prepareComponents(components);
    decomposeTime(components, shown);
    if ((isTimecodeKind(kind) || kind == kTimeFeet35mm) && !hasTimeDisplayOption(kShowTimecodeSubframes))
        components.setComponent(components.lastComponentIndex(), 0);
    if (usesBarOffset(kind)) components.offsetComponent(0, projectBarDisplayOffset());
}

void TTimeValue::fromComponents(const TTimeComponents& components, bool notify) {
    if (isFollowingProjectFormat()) {
        TTimeValue standIn(projectTimeDomain(), false);
        standIn.timeFlags = timeFlags & kComponentFlags;
        standIn.fromComponents(components, false);
        if (notify)
            assignClampedAndNotify(standIn.time);
        else
            assignClamped(standIn.time);
        return;
    }
    int32 kind = time.domain.getKind();
    TTimeComponents record(components);
    prepareComponents(record);
    if (usesBarOffset(kind)) record.offsetComponent(0, -projectBarDisplayOffset());
    TTime result(time.domain, 0.0);
    composeTime(record, result);
    if (usesDisplayOffset(kind)) result.subtract(projectTimeDisplayOffset());
    if (notify)
        assignClampedAndNotify(result);
    else
        assignClamped(result);
}

} // namespace Korvane

#include "base/time/values/tdifftimevalue.h"

#include "base/time/components/ttimecomponents.h"
#include "base/time/tempo/itempotrack.h"
#include "base/time/values/ttimedomainvalue.h"

#include <cmath>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(TDiffTimeValue, TTimeValueBase)

namespace {

constexpr int32 kValueChanged = 1;
constexpr double kTicksPerBeat = 480.0;
constexpr int64 kTicksPerSixteenth = 120;

// A tick position as a whole tick, held within the 64-bit range (NaN gives 0).
double wholeTick(double ticks) {
    if (ticks != ticks) return 0.0;
    return std::trunc(ticks);
}

} // namespace

TDiffTimeValue::TDiffTimeValue() : start(secondsTimeDomain(), 0.0), end(secondsTimeDomain(), 0.0) {}

TDiffTimeValue::TDiffTimeValue(const TimeDomain& domain, double startValue, double endValue)
    : start(domain, startValue), end(domain, endValue) {}

TDiffTimeValue::TDiffTimeValue(const TTime& newStart, const TTime& newEnd) : start(newStart), end(newEnd) {}

TDiffTimeValue::TDiffTimeValue(const TDiffTimeValue& other)
    : TTimeValueBase(other), ITimeValue(), start(other.start), end(other.end) {}

TDiffTimeValue::~TDiffTimeValue() = default;

tresult TDiffTimeValue::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, ITimeValue)
    return TTimeValueBase::queryInterface(queryIid, obj);
}

void TDiffTimeValue::setTimes(const TTime& newStart, const TTime& newEnd) {
    if (start.isEqual(newStart) && end.isEqual(newEnd)) return;
    start.assign(newStart);
    end.assign(newEnd);
    changed(kValueChanged);
}

void TDiffTimeValue::setValues(double startValue, double endValue) {
    if (start.value == startValue && end.value == endValue) return;
    start.value = startValue;
    end.value = endValue;
    changed(kValueChanged);
}

void TDiffTimeValue::getTimes(TTime& outStart, TTime& outEnd) const {
    outStart.assign(start);
    outEnd.assign(end);
}

void TDiffTimeValue::setDomain(const TimeDomain& domain) {
    if (!domain.differs(getDomain())) return;
    start.setDomain(domain);
    end.setDomain(domain);
    changed(kValueChanged);
}

void TDiffTimeValue::stepBy(double direction) {
    int32 kind = end.domain.getKind();
    double step = kind == kTimeTicks ? kTicksPerBeat : (kind == kTimeSeconds ? 0.001 : 1.0);
    TTime moved(end);
    moved.value += direction * step;
    end.assign(moved);
    notifyEdit();
    changed(kValueChanged);
}

void TDiffTimeValue::stepDown() {
    stepBy(-1.0);
}

void TDiffTimeValue::stepUp() {
    stepBy(1.0);
}

void TDiffTimeValue::setSeconds(double seconds, bool notify) {
    TTime target(secondsTimeDomain(), start.valueIn(secondsTimeDomain()) + seconds);
    if (!end.isNotEqual(target)) return;
    end.assign(target);
    changed(kValueChanged);
    if (notify) notifyEdit();
}

double TDiffTimeValue::getSeconds() {
    return end.valueIn(secondsTimeDomain()) - start.valueIn(secondsTimeDomain());
}

void TDiffTimeValue::setFollowsProjectFormat(bool state) {
    changeFollowsProjectFormat(state);
}

bool TDiffTimeValue::adoptDomainOf(FUnknown* object) {
    CmObject* candidate = CmObject::fromUnknown(object);
    if (!candidate || !candidate->isTypeOf("TTimeDomainValue", true)) return false;
    const TimeDomain& domain = static_cast<TTimeDomainValue*>(candidate)->getDomain();
    if (domain.differs(getDomain())) {
        start.setDomain(domain);
        end.setDomain(domain);
        changed(kValueChanged);
    }
    return true;
}

void TDiffTimeValue::toComponents(TTimeComponents& components) const {
    prepareComponents(components);
    components.setRelative(true);
    int32 kind = start.domain.getKind();
    if (!isMusicalKind(kind)) {
        decomposeTime(components, TTime(start.domain, end.minus(start)));
        return;
    }
    if (kind != kTimeTicks) return;
    double lo = std::fmin(start.value, end.value);
    double hi = std::fmax(start.value, end.value);
    bool swapped = start.value > end.value;
    int64 a[7] = {};
    int64 b[7] = {};
    TTime(start.domain, lo).getComponents(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    TTime(start.domain, hi).getComponents(b[0], b[1], b[2], b[3], b[4], b[5], b[6]);
    int64 bar = b[0] - a[0];
    int64 beat = b[1] - a[1];
    int64 sixteenth = b[2] - a[2];
    int64 tick = b[3] - a[3];
    if (tick < 0) {
        tick += kTicksPerSixteenth;
        --sixteenth;
    }
    if (sixteenth < 0) {
        sixteenth += 4;
        --beat;
    }
    if (beat < 0) {
        // Without a signature track the beat stays negative.
        if (ISignatureTrack* signature = start.domain.getSignatureTrack()) {
            BarPosition position;
            signature->ticksToBarPosition(lo, position);
            beat += position.numerator;
            --bar;
        }
    }
    components.setKind(kTimeTicks);
    components.setComponent(0, bar);
    components.setComponent(1, beat);
    components.setComponent(2, sixteenth);
    components.setComponent(3, tick);
    components.setNegative(swapped && (bar != 0 || beat != 0 || sixteenth != 0 || tick != 0));
}

void TDiffTimeValue::fromComponents(const TTimeComponents& components, bool notify) {
    int32 kind = start.domain.getKind();
    if (!isMusicalKind(kind)) {
        TTime length(start.domain, 0.0);
        composeTime(components, length);
        end.value = start.plus(length);
    } else {
        ISignatureTrack* signature = start.domain.getSignatureTrack();
        if (kind != kTimeTicks || !signature) return;
        BarPosition position;
        signature->ticksToBarPosition(wholeTick(start.value), position);
        double ticks = static_cast<double>(components.component(2) * kTicksPerSixteenth + components.component(3)) +
                       position.ticksInBeat;
        int64 beat = components.component(1) + position.beat;
        int64 bar = components.component(0) + position.bar;
        if (ticks > kTicksPerBeat) {
            ticks -= kTicksPerBeat;
            ++beat;
        }
        if (beat > position.numerator) {
            beat -= position.numerator;
            ++bar;
        }
        double result = signature->barPositionToTicks(bar, static_cast<int32>(beat), ticks);
        end.value = result < 0.0 ? 0.0 : result;
    }
    if (notify && owner) notifyEdit();
    changed(kValueChanged);
}

} // namespace Korvane

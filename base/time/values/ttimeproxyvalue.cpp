#include "base/time/values/ttimeproxyvalue.h"

#include <cmath>

namespace Korvane {

namespace {
constexpr int32 kValueChanged = 1;
constexpr int32 kGoingAway = 2;
constexpr uint32 kNoWriteBack = 0x810;
} // namespace

TTimeProxyValue::TTimeProxyValue(TTimeValue* newSource) : TTimeValue(TimeDomain(kTimeSeconds, 1.0), false) {
    flags |= kImmediateChanges;
    setSource(newSource);
}

TTimeProxyValue::~TTimeProxyValue() {
    if (source) {
        source->removeDependent(this);
        source->release();
        source = nullptr;
    }
}

void TTimeProxyValue::setSource(TTimeValue* newSource) {
    if (newSource == source) return;
    if (source) {
        source->removeDependent(this);
        source->release();
    }
    source = newSource;
    if (!source) return;
    source->addRef();
    source->addDependent(this);
    update(source, kValueChanged);
}

void TTimeProxyValue::update(CmObject* changedObject, int32 message) {
    // Other watched objects (the project's format value) are the time value's business.
    if (!source || changedObject != static_cast<CmObject*>(source)) {
        TTimeValue::update(changedObject, message);
        return;
    }
    if (message == kGoingAway) {
        source->removeDependent(this);
        // The source is being destroyed: its last reference is not ours to give back.
        source = nullptr;
        return;
    }
    time.assign(source->getTime());
    minimum = TimeDomain::convert(source->getTime().domain, time.domain, source->getMinimum());
    maximum = TimeDomain::convert(source->getTime().domain, time.domain, source->getMaximum());
    changed(kValueChanged);
}

double TTimeProxyValue::tolerance() const {
    return time.domain.getKind() == kTimeSamples ? 0.5 : 0.0001;
}

void TTimeProxyValue::changed(int32 message) {
    if ((flags & kNoWriteBack) != 0) return;
    if (message == kValueChanged && source) {
        double sourceHere = time.domain.valueOf(source->getTime());
        if (std::fabs(sourceHere - time.value) >= tolerance()) {
            // The source's own change report comes back here through update and finds the two in step.
            source->assignClamped(time);
            source->notifyEdit();
        }
    }
    deferUpdate(message);
}

} // namespace Korvane

#include "base/time/position/timedomain.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/streamer/fstreamer.h"
#include "base/time/position/ttime.h"
#include "base/time/tempo/itempotrack.h"

#include <cmath>

namespace Korvane {

namespace {

template <class Interface> Interface* queryTrack(FUnknown* object) {
    if (!object) return nullptr;
    void* result = nullptr;
    if (object->queryInterface(Interface::iid.toTUID(), &result) != kResultOk) return nullptr;
    return static_cast<Interface*>(result);
}

template <class Interface> void releaseTrack(Interface*& track) {
    if (track) track->release();
    track = nullptr;
}

// The bar index of the position record for a tick position.
double barOfTicks(ISignatureTrack* track, double ticks) {
    BarPosition position;
    track->ticksToBarPosition(ticks, position);
    return static_cast<double>(position.bar);
}

// x truncated toward zero as a 64-bit bar number (values beyond the range are clamped).
int64 truncateBar(double x) {
    constexpr double kLimit = 9.2e18;
    if (x != x) return 0;
    if (x > kLimit) x = kLimit;
    if (x < -kLimit) x = -kLimit;
    return static_cast<int64>(x);
}

// An object of a stored list as a track: the sub-list's entry, else the parent's, else a new instance
// of the class registered under the interface's identifier. With one reference, or null.
template <class Interface> Interface* restoreTrack(FAttributes& subList, FAttributes& parent, const char8* name) {
    for (FAttributes* list : {&subList, &parent}) {
        CmObject* object = list->getObjectOfType(name);
        if (!object) continue;
        Interface* track = queryTrack<Interface>(object);
        object->release();
        return track;
    }
    ClassFactory* factory = ClassFactory::instance(true);
    if (!factory) return nullptr;
    FObject* object = factory->createInstance(Interface::iid.toTUID());
    if (!object) return nullptr;
    Interface* track = queryTrack<Interface>(object);
    object->release();
    return track;
}

} // namespace

TimeDomain::TimeDomain(int32 kind, double rate) {
    setKind(kind, rate);
}

TimeDomain::TimeDomain(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, int32 kind) {
    bindTracks(tempoTrack, signatureTrack, kind);
}

TimeDomain::TimeDomain(const TimeDomain& other) : kind(other.kind), period(other.period) {
    if (other.isMusical()) {
        tempoTrack = other.tempoTrack;
        signatureTrack = other.signatureTrack;
        if (tempoTrack) tempoTrack->addRef();
        if (signatureTrack) signatureTrack->addRef();
    }
}

TimeDomain& TimeDomain::operator=(const TimeDomain& other) {
    if (this == &other) return *this;
    if (other.isMusical()) {
        // Take the new references before giving up the old ones: the tracks may be the same objects.
        if (other.tempoTrack) other.tempoTrack->addRef();
        if (other.signatureTrack) other.signatureTrack->addRef();
        releaseTimeValueReferences();
        tempoTrack = other.tempoTrack;
        signatureTrack = other.signatureTrack;
    } else {
        releaseTimeValueReferences();
    }
    kind = other.kind;
    period = other.period;
    return *this;
}

void TimeDomain::releaseTimeValueReferences() {
    releaseTrack(tempoTrack);
    releaseTrack(signatureTrack);
}

void TimeDomain::becomeSeconds() {
    releaseTimeValueReferences();
    kind = kTimeSeconds;
    period = 1.0;
}

void TimeDomain::setKind(int32 newKind, double rate) {
    releaseTimeValueReferences();
    if (isMusicalKind(newKind)) {
        becomeSeconds();
        return;
    }
    kind = newKind;
    if (newKind == kTimeSamples)
        period = 1.0 / rate;
    else if ((newKind >= 2 && newKind <= 9) || (newKind >= 11 && newKind <= 15))
        period = 1.0 / frameRateOfKind(newKind);
    else
        period = 1.0;
}

void TimeDomain::bindTracks(ITempoTrack* newTempo, ISignatureTrack* newSignature, int32 newKind) {
    // Without both tracks no musical domain can be made: the domain stays as it is.
    if (!newTempo || !newSignature) return;
    newTempo->addRef();
    newSignature->addRef();
    releaseTimeValueReferences();
    tempoTrack = newTempo;
    signatureTrack = newSignature;
    kind = newKind == kTimeBars ? kTimeBars : kTimeTicks;
    period = 0.0;
}

bool TimeDomain::differs(const TimeDomain& other) const {
    if (kind != other.kind) return true;
    if (isMusical()) return tempoTrack != other.tempoTrack;
    return period != other.period;
}

double TimeDomain::valueOf(const TTime& time) const {
    return convert(time.domain, *this, time.value);
}

double TimeDomain::convert(const TimeDomain& from, const TimeDomain& to, double x) {
    if (x == 0.0) return 0.0;
    if (!from.differs(to)) return x;
    if (from.kind == kTimeTicks) {
        if (to.kind == kTimeTicks) return to.tempoTrack->secondsToTicks(from.tempoTrack->ticksToSeconds(x));
        if (to.kind == kTimeBars) return barOfTicks(from.signatureTrack, x);
        return from.tempoTrack->ticksToSeconds(x) / to.period;
    }
    if (from.kind == kTimeBars) {
        if (to.kind == kTimeTicks) return from.signatureTrack->barPositionToTicks(truncateBar(x), 0, 0.0);
        if (to.kind == kTimeBars) return x;
        int64 bar = truncateBar(x < 0 ? x - 0.5 : x + 0.5);
        double ticks = from.signatureTrack->barPositionToTicks(bar, 0, 0.0);
        return from.tempoTrack->ticksToSeconds(ticks) / to.period;
    }
    if (to.kind == kTimeTicks) return to.tempoTrack->secondsToTicks(x * from.period);
    if (to.kind == kTimeBars) return barOfTicks(to.signatureTrack, to.tempoTrack->secondsToTicks(x * from.period));
    return x * from.period / to.period;
}

bool TimeDomain::write(FObjectArchive& archive) const {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer || !streamer->writeInt32(kind)) return false;
    if (!isMusical()) return streamer->writeDouble(period);
    if (!archive.writeObject(CmObject::fromUnknown(tempoTrack))) return false;
    return archive.writeObject(CmObject::fromUnknown(signatureTrack));
}

bool TimeDomain::read(FObjectArchive& archive) {
    releaseTimeValueReferences();
    FStreamer* streamer = archive.getStreamer();
    int32 newKind = 0;
    if (!streamer || !streamer->readInt32(newKind)) {
        becomeSeconds();
        return false;
    }
    kind = newKind;
    if (!isMusicalKind(newKind)) {
        double newPeriod = 1.0;
        if (!streamer->readDouble(newPeriod)) {
            period = 1.0;
            return false;
        }
        period = newPeriod;
        return true;
    }
    bool ok = true;
    CmObject* object = archive.readObject(nullptr);
    tempoTrack = queryTrack<ITempoTrack>(object);
    if (object) object->release();
    if (!tempoTrack) {
        ok = false;
    } else {
        object = archive.readObject(nullptr);
        signatureTrack = queryTrack<ISignatureTrack>(object);
        if (object) object->release();
        if (!signatureTrack) ok = false;
    }
    if (!ok)
        becomeSeconds();
    else
        period = 0.0;
    return ok;
}

bool TimeDomain::storeAttributes(FAttributes& attributes, const char8* key) const {
    FAttributes* subList = new (std::nothrow) FAttributes;
    if (!subList) return false;
    subList->setInt("Type", kind);
    if (!isMusical()) {
        subList->setFloat("Period", period);
    } else if ((getEditStorageOptions() & 1) == 0) {
        // Shared tracks: the list holds a reference of its own, so that it may outlive the domain.
        auto& entries = subList->getAttributeList();
        if (CmObject* tempo = CmObject::fromUnknown(tempoTrack))
            entries.setObject("Tempo Track", tempo, FAttributes::EntryList::kAddReference);
        if (CmObject* signature = CmObject::fromUnknown(signatureTrack))
            entries.setObject("Signature Track", signature, FAttributes::EntryList::kAddReference);
    }
    return attributes.setObject(key, subList, true);
}

bool TimeDomain::restoreAttributes(FAttributes& attributes, const char8* key) {
    FAttributes* subList = attributes.getAttributes(key);
    int32 newKind = 0;
    if (!subList || !subList->getInt32("Type", newKind)) return false;
    releaseTimeValueReferences();
    kind = newKind;
    if (!isMusicalKind(newKind)) {
        double newPeriod = 0.0;
        // Without "Period" the period stays; after a musical kind there was none: seconds then.
        if (subList->getDouble("Period", newPeriod))
            period = newPeriod;
        else if (period == 0.0)
            period = 1.0;
        return true;
    }
    ITempoTrack* tempo = restoreTrack<ITempoTrack>(*subList, attributes, "Tempo Track");
    ISignatureTrack* signature = restoreTrack<ISignatureTrack>(*subList, attributes, "Signature Track");
    if (!tempo || !signature) {
        releaseTrack(tempo);
        releaseTrack(signature);
        becomeSeconds();
        return false;
    }
    tempoTrack = tempo;
    signatureTrack = signature;
    period = 0.0;
    return true;
}

const TimeDomain& secondsTimeDomain() {
    static const TimeDomain domain;
    return domain;
}

namespace {
// Built during static initialisation, as the time values expect.
[[maybe_unused]] const TimeDomain& secondsDomainAtStart = secondsTimeDomain();
} // namespace

} // namespace Korvane

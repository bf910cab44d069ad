#include "base/time/position/ttime.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"
#include "base/time/components/ttimecomponents.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(TTime, CmObject)

TTime::~TTime() = default;

double TTime::assign(const TTime& other) {
    value = domain.valueOf(other);
    return value;
}

double TTime::plus(const TTime& other) const {
    return value + domain.valueOf(other);
}

double TTime::minus(const TTime& other) const {
    return value - domain.valueOf(other);
}

double TTime::add(const TTime& other) {
    value = plus(other);
    return value;
}

double TTime::subtract(const TTime& other) {
    value = minus(other);
    return value;
}

bool TTime::isEqual(const TTime& other) const {
    return value == domain.valueOf(other);
}

bool TTime::isNotEqual(const TTime& other) const {
    return value != domain.valueOf(other);
}

bool TTime::isLess(const TTime& other) const {
    return value < domain.valueOf(other);
}

bool TTime::isLessOrEqual(const TTime& other) const {
    return value <= domain.valueOf(other);
}

bool TTime::isGreater(const TTime& other) const {
    return value > domain.valueOf(other);
}

bool TTime::isGreaterOrEqual(const TTime& other) const {
    return value >= domain.valueOf(other);
}

void TTime::setDomain(const TimeDomain& newDomain) {
    value = TimeDomain::convert(domain, newDomain, value);
    domain = newDomain;
}

void TTime::getComponents(int64& c0, int64& c1, int64& c2, int64& c3, int64& c4, int64& c5, int64& c6) const {
    TTimeComponents components(domain.getKind());
    decomposeTime(components, *this);
    c0 = components.component(0);
    c1 = components.component(1);
    c2 = components.component(2);
    c3 = components.component(3);
    c4 = components.component(4);
    c5 = components.component(5);
    c6 = components.component(6);
}

bool TTime::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer || !streamer->writeDouble(value)) return false;
    return domain.write(archive);
}

// A record cut short leaves the time unchanged and answers false.
bool TTime::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    double newValue = 0.0;
    if (!streamer || !streamer->readDouble(newValue)) return false;
    TimeDomain newDomain;
    if (!newDomain.read(archive)) return false;
    value = newValue;
    domain = newDomain;
    return true;
}

bool TTime::storeAttributes(FAttributes& attributes) {
    attributes.setFloat("Time", value);
    return domain.storeAttributes(attributes, "Domain");
}

bool TTime::restoreAttributes(FAttributes& attributes) {
    attributes.getDouble("Time", value);
    return domain.restoreAttributes(attributes, "Domain");
}

} // namespace Korvane

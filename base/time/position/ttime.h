// TTime: a time position (or length) as a number in the units of a time domain.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/time/position/timedomain.h"

namespace Korvane {

// Every operation with another time first expresses the other's value in this time's domain, then
// stores, adds, subtracts or compares it (exactly, as doubles). equals and compare keep the object
// model's identity order: positions compare with the operations below.
class TTime : public CmObject {
public:
    KR_DECLARE_CMOBJECT(TTime, CmObject)

    // 0 seconds.
    TTime() noexcept = default;
    TTime(const TTime& other) : CmObject(other), value(other.value), domain(other.domain) {}
    TTime(const TimeDomain& domain, double value) : value(value), domain(domain) {}
    TTime(int32 kind, double rate, double value) : value(value), domain(kind, rate) {}
    // The other time expressed in the domain.
    TTime(const TimeDomain& domain, const TTime& other) : value(domain.valueOf(other)), domain(domain) {}
    // Copies value and domain (not the reference count).
    TTime& operator=(const TTime& other) {
        if (this != &other) {
            value = other.value;
            domain = other.domain;
        }
        return *this;
    }
    ~TTime() override;

    double valueIn(const TimeDomain& other) const { return TimeDomain::convert(domain, other, value); }
    // Own value := the other's value in own domain; answers it.
    double assign(const TTime& other);
    double plus(const TTime& other) const;
    double minus(const TTime& other) const;
    double add(const TTime& other);
    double subtract(const TTime& other);
    bool isEqual(const TTime& other) const;
    bool isNotEqual(const TTime& other) const;
    bool isLess(const TTime& other) const;
    bool isLessOrEqual(const TTime& other) const;
    bool isGreater(const TTime& other) const;
    bool isGreaterOrEqual(const TTime& other) const;
    // Converts the value into the new domain, then takes the domain.
    void setDomain(const TimeDomain& newDomain);

    // The fields of the time in its domain's layout (see TTimeComponents), most significant first.
    void getComponents(int64& c0, int64& c1, int64& c2, int64& c3, int64& c4, int64& c5, int64& c6) const;

    // Binary form: value (double), then the domain. False when the record cannot be read or written.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // "Time" (float) and "Domain" (sub-list).
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    double value = 0.0;
    TimeDomain domain;
};

} // namespace Korvane

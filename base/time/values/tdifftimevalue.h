// TDiffTimeValue: a length between a start and an end, as a value that controls edit.
#pragma once

#include "base/time/position/ttime.h"
#include "base/time/values/itimevalue.h"
#include "base/time/values/ttimevaluebase.h"

namespace Korvane {

// The value is the length from start to end; edits move the end. A musical length is shown as bars,
// beats, sixteenths and ticks counted along the signature.
class TDiffTimeValue : public TTimeValueBase, public ITimeValue {
public:
    KR_DECLARE_CMOBJECT(TDiffTimeValue, TTimeValueBase)

    // Start and end 0 seconds (the class record's creator).
    TDiffTimeValue();
    TDiffTimeValue(const TimeDomain& domain, double startValue, double endValue);
    TDiffTimeValue(const TTime& start, const TTime& end);
    TDiffTimeValue(const TDiffTimeValue& other);
    ~TDiffTimeValue() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(TTimeValueBase)

    // Both take the given times (each in its own domain); announced unless both were equal already.
    void setTimes(const TTime& newStart, const TTime& newEnd);
    void setValues(double startValue, double endValue);
    // The outputs take start and end, each expressed in the output's domain.
    void getTimes(TTime& outStart, TTime& outEnd) const;
    // Moves start and end into the domain (nothing when it does not differ from getDomain).
    void setDomain(const TimeDomain& domain);
    const TTime& getStart() const { return start; }
    const TTime& getEnd() const { return end; }

    // One step of the end: a quarter note for ticks, a millisecond for seconds, else one unit; an edit.
    virtual void stepDown();
    virtual void stepUp();

    // --- TTimeValueBase
    TimeDomain getDomain() const override { return start.domain; }
    void toComponents(TTimeComponents& components) const override;
    void fromComponents(const TTimeComponents& components, bool notify) override;
    bool isCompact() override { return TTimeValueBase::isCompact(); }
    void setCompact(bool state) override { TTimeValueBase::setCompact(state); }

    // --- ITimeValue
    // The end := start plus the length.
    void setSeconds(double seconds, bool notify) override;
    double getSeconds() override;
    // As a time value: the flag, with the project's format value watched while it is set.
    void setFollowsProjectFormat(bool state) override;
    bool followsProjectFormat() override { return isFollowingProjectFormat(); }
    bool adoptDomainOf(FUnknown* object) override;

private:
    void stepBy(double direction);

    TTime start;
    TTime end;
};

} // namespace Korvane

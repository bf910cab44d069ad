// TTimeValue: a time position within a range, as a value that controls edit.
#pragma once

#include "base/time/position/ttime.h"
#include "base/time/values/itimevalue.h"
#include "base/time/values/ttimevaluebase.h"

namespace Korvane {

// The limits are in units of the time's domain. The integer face reads the time and limits truncated
// (and held within the 32-bit range); the float face reads and sets the time's value itself.
class TTimeValue : public TTimeValueBase, public ITimeValue {
public:
    KR_DECLARE_CMOBJECT(TTimeValue, TTimeValueBase)

    // 365 days: the default maximum.
    static constexpr double kMaximumSeconds = 31536000.0;

    // 0 seconds, unsigned (the class record's creator).
    TTimeValue() : TTimeValue(TimeDomain(kTimeSeconds, 1.0), false) {}
    // 0 in a copy of the domain, range [0, 365 days]; signed: [-365 days, 365 days].
    TTimeValue(const TimeDomain& domain, bool signedRange);
    // A copy of the time, with the same range in the time's domain.
    TTimeValue(const TTime& time, bool signedRange);
    TTimeValue(const TTimeValue& other);
    ~TTimeValue() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(TTimeValueBase)

    // Archive form: the time. Limits follow a changed domain.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    // False (value unchanged) when the time cannot be restored.
    bool restoreAttributes(FAttributes& attributes) override;

    // --- Integer face
    // Clamped to the range; a different value is stored and announced.
    void setValue(int32 value) override;
    int32 getValue() const override;
    int32 getMin() const override;
    // A new minimum raises the maximum when above it, and the time when below it.
    void setMin(int32 minimum) override;
    int32 getMax() const override;
    // A new maximum lowers the time when below it; the minimum stays.
    void setMax(int32 maximum) override;
    // One step: a quarter note (480 ticks) for musical ticks, else one unit of the domain; an edit.
    virtual void stepDown();
    virtual void stepUp();
    // The integer setter of the value interface: setValue, then an edit report.
    virtual void setValueAndNotify(int32 value);
    // The float face of the value interface: the time's value.
    virtual float getFloatValue() const { return static_cast<float>(time.value); }
    virtual void setFloatValue(float value, bool notify);

    // --- TTimeValueBase
    TimeDomain getDomain() const override;
    void toComponents(TTimeComponents& components) const override;
    void fromComponents(const TTimeComponents& components, bool notify) override;
    bool isCompact() override { return TTimeValueBase::isCompact(); }
    void setCompact(bool state) override { TTimeValueBase::setCompact(state); }

    // --- ITimeValue
    void setSeconds(double seconds, bool notify) override;
    double getSeconds() override;
    void setFollowsProjectFormat(bool state) override;
    bool followsProjectFormat() override { return isFollowingProjectFormat(); }
    bool adoptDomainOf(FUnknown* object) override;

    // The other time in this time's domain, clamped to the range; announced when the value changed.
    void assignClamped(const TTime& other);
    // assignClamped, then an edit report.
    void assignClampedAndNotify(const TTime& other);
    void setValueClamped(double value);
    // Moves time and limits into the domain (not while following the project format).
    void setDomainKeepingLimits(const TimeDomain& domain);
    // The value's text as compact text.
    void appendCompactText(String& text);

    const TTime& getTime() const { return time; }
    double getMinimum() const { return minimum; }
    double getMaximum() const { return maximum; }

protected:
    double clamp(double value) const;
    void initRange(bool signedRange);

    TTime time;
    double minimum = 0.0;
    double maximum = 0.0;
};

} // namespace Korvane

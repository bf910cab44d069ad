// TTimeDomainValue and TTimeFormatValue: the choice of the time format in which times are shown.
#pragma once

#include "base/platform/values/uvalue.h"
#include "base/time/position/timedomain.h"
#include "base/time/values/itimevalue.h"

namespace Korvane {

// The kinds a domain value chooses from (set by the "TTimeDomainValue" start-up procedure) and those a
// format value chooses from; in the format choices kTimeProjectFrameRate stands for the project's frame
// rate.
constexpr int32 kTimeProjectFrameRate = kTime24fps;
int32 countTimeDomainChoices();
int32 timeDomainChoice(int32 index);
int32 countTimeFormatChoices();
int32 timeFormatChoice(int32 index);
// Fills the domain choices; isFeatureOff answers the application's "HDTV_FRAMERATES" feature (null:
// off). Both lists hold seconds and samples.
void setupTimeDomainChoices(bool (*isFeatureOff)(const char8* name));

// A choice among time domains whose integer value is the index of the held domain's kind among the
// domain choices. Its text is the name of the kind.
class TTimeDomainValue : public UValue, public ITimeFormat {
public:
    KR_DECLARE_CMOBJECT(TTimeDomainValue, UValue)

    // Seconds (the class record's creator).
    TTimeDomainValue() : TTimeDomainValue(kTimeSeconds, 1.0) {}
    // The domain as setKind (kind, rate) builds it.
    TTimeDomainValue(int32 kind, double rate);
    TTimeDomainValue(const TTimeDomainValue& other);
    ~TTimeDomainValue() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(UValue)

    // The index clamped to [0, getMax]; takes the kind of that choice from the project.
    void setValue(int32 index) override;
    // The index of the held kind among the choices; 0 when it is none of them.
    int32 getValue() const override;
    int32 getMin() const override { return 0; }
    void setMin(int32) override {}
    int32 getMax() const override { return countTimeDomainChoices() - 1; }
    void setMax(int32) override {}
    void toString(String& string) const override;
    void setString(const char16* text) override { setValueText(text); }

    // Appends the name of the held kind.
    virtual void appendValueText(String& text) const;
    // Typed text: the first kind (0 to 16) whose name equals the text exactly selects the index of that
    // kind among the choices (0 when it is none), as an edit; no match changes nothing. True when matched.
    virtual bool setValueText(const char16* text);
    // The held domain.
    virtual const TimeDomain& getDomain() { return domain; }

    // --- ITimeFormat, on the held domain
    int32 getFormatClass() override;
    ITempoTrack* getTempoTrack() override;
    ISignatureTrack* getSignatureTrack() override;
    int32 getFrameRateInfo(FrameRateInfo& info) override;
    int32 getFilmGauge(int32& gauge) override;

    // Builds the domain of the kind from the project (musical: the shared transport's musical domain;
    // samples: its sample rate); a change of kind or period is taken and announced.
    void setKindFromProject(int32 kind);

protected:
    TimeDomain domain;
};

// The format choice, where a timecode format follows the project's frame rate.
class TTimeFormatValue : public TTimeDomainValue {
public:
    KR_DECLARE_CMOBJECT(TTimeFormatValue, TTimeDomainValue)

    TTimeFormatValue() : TTimeFormatValue(kTimeSeconds, 1.0) {}
    TTimeFormatValue(int32 kind, double rate) : TTimeDomainValue(kind, rate) {}
    TTimeFormatValue(const TTimeFormatValue& other) = default;
    ~TTimeFormatValue() override;

    void setValue(int32 index) override;
    // Every timecode kind but the user rate counts as the project-rate choice.
    int32 getValue() const override;
    int32 getMax() const override { return countTimeFormatChoices() - 1; }
    // "Timecode" for the timecode kinds bar the user rate; else the name of the kind.
    void appendValueText(String& text) const override;
    // Matches the text with the text of each choice.
    bool setValueText(const char16* text) override;
    // Brings the held domain in line with the project's frame rate and sample rate, then answers it.
    const TimeDomain& getDomain() override;
};

} // namespace Korvane

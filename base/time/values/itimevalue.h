// The interfaces through which controls reach time values and time formats.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class ITempoTrack;
class ISignatureTrack;

// A value holding a time position or length, read and set in seconds.
class ITimeValue : public FUnknown {
public:
    static constexpr FUID iid{0xA9FAB308, 0x00A2474B, 0x9CCBC999, 0xB84836E4};

    virtual void setSeconds(double seconds, bool notify) = 0;
    virtual double getSeconds() = 0;
    // On: the value is shown in the project's time format and follows its changes.
    virtual void setFollowsProjectFormat(bool state) = 0;
    virtual bool followsProjectFormat() = 0;
    // Compact text: leading zero fields skipped, musical fields not filled with zeros.
    virtual void setCompact(bool state) = 0;
    virtual bool isCompact() = 0;
    // Takes the domain of a time domain value; false for any other object.
    virtual bool adoptDomainOf(FUnknown* object) = 0;

protected:
    ~ITimeValue() = default;
};

// The frame rate of a timecode format.
struct FrameRateInfo {
    enum Flags : int32 {
        kPulledDown = 0x1, // 1000/1001 of the whole rate
        kDropFrame = 0x2,
    };
    int32 wholeRate = 0; // the rate rounded to whole frames
    double rate = 0.0;
    int32 flags = 0;
};

// A chosen time format.
class ITimeFormat : public FUnknown {
public:
    static constexpr FUID iid{0x034E6B8A, 0xE0034F77, 0x8A93784A, 0xDD522B81};

    enum FormatClass : int32 {
        kMusicalFormat = 0,
        kSecondsFormat = 1,
        kTimecodeFormat = 2,
        kFeetAndFramesFormat = 3,
        kSamplesFormat = 4,
    };

    virtual int32 getFormatClass() = 0;
    // The tracks of a musical format; null for the other formats (no reference added).
    virtual ITempoTrack* getTempoTrack() = 0;
    virtual ISignatureTrack* getSignatureTrack() = 0;
    // Timecode formats fill the record and answer 0; the others answer 1 and leave it.
    virtual int32 getFrameRateInfo(FrameRateInfo& info) = 0;
    // Film formats write the gauge (0 16 mm, 1 35 mm) and answer 0; the others answer 1.
    virtual int32 getFilmGauge(int32& gauge) = 0;

protected:
    ~ITimeFormat() = default;
};

} // namespace Korvane

// The interfaces through which musical time converts: seconds <-> ticks (tempo) and ticks <-> bars and
// beats (signature). Musical time counts 480 ticks per quarter note.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// The place of a tick position in the signature map.
struct BarPosition {
    int64 barStart = 0;     // ticks
    int64 nextBarStart = 0; // ticks
    int64 bar = 0;          // counted from 0
    int32 beat = 0;         // counted from 0 within the bar
    double ticksInBeat = 0.0;
    int64 validFrom = 0;  // ticks
    int64 validUntil = 0; // ticks
    int16 numerator = 0;
    int16 denominator = 0;
};

// The tempo map.
class ITempoTrack : public FUnknown {
public:
    static constexpr FUID iid{0x0B690540, 0xC24D11D5, 0xBECC00A0, 0xC9A636BC};

    // Tempo in quarter notes per minute at a tick position / at a sample-exact position.
    virtual double getTempoAt(double ticks) = 0;
    virtual double getTempoAt(int64 position) = 0;
    virtual double secondsToTicks(double seconds) = 0;
    virtual double ticksToSeconds(double ticks) = 0;
    virtual void setTempo(float tempo) = 0;
    virtual float getTempo() = 0;
    virtual void setTrackOption(bool state) = 0;
    virtual bool getTrackOption() = 0;
    // The list of tempo events of a full tempo map; null when the map has none.
    virtual FUnknown* getTempoEvents() = 0;

protected:
    ~ITempoTrack() = default;
};

// The signature map, first generation.
class ISignatureTrackObsolete : public FUnknown {
public:
    // The list of signature events; null when the map has none.
    virtual FUnknown* getSignatureEvents() = 0;
    // The position of the first signature change, in ticks.
    virtual double getFirstChange() = 0;
    // Recomputes cached bar positions after an edit.
    virtual void updateSignatures() = 0;
    // The signature event in force at a tick position; null when the map has none.
    virtual FUnknown* getSignatureAt(double ticks) = 0;
    // The tempo map the signatures are laid over (as the tempo map answers it).
    virtual FUnknown* getTempoEvents() = 0;

protected:
    ~ISignatureTrackObsolete() = default;
};

// The signature map.
class ISignatureTrack : public ISignatureTrackObsolete {
public:
    static constexpr FUID iid{0x563A1D42, 0x6C144D83, 0xA7DB1CDB, 0x979367F5};

    // Fills the record for a tick position; true.
    virtual bool ticksToBarPosition(double ticks, BarPosition& position) = 0;
    // The tick position of a bar, a beat within it and ticks within the beat.
    virtual double barPositionToTicks(int64 bar, int32 beat, double ticks) = 0;
    virtual void setSignatureOption(bool state) = 0;
    virtual int32 getSignatureCount() = 0;
    virtual FUnknown* getSignatureEvent(int32 index) = 0;

protected:
    ~ISignatureTrack() = default;
};

} // namespace Korvane

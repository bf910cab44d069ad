// TempoTrack: one tempo and one time signature that hold for the whole timeline.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/time/tempo/itempotrack.h"

namespace Korvane {

// Both maps in their simplest form: a tempo (quarter notes per minute, 120 at first) and the signature
// 4/4, which nothing changes. The track holds no lock: it is read and written on one thread.
class TempoTrack : public CmObject, public ITempoTrack, public ISignatureTrack {
public:
    KR_DECLARE_CMOBJECT(TempoTrack, CmObject)

    static constexpr double kTicksPerQuarter = 480.0;

    TempoTrack() noexcept = default;
    TempoTrack(const TempoTrack& other) noexcept
        : CmObject(other), ITempoTrack(), ISignatureTrack(), tempo(other.tempo), trackOption(other.trackOption),
          numerator(other.numerator), denominator(other.denominator) {}
    ~TempoTrack() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // --- ITempoTrack
    double getTempoAt(double) override { return tempo; }
    double getTempoAt(int64) override { return tempo; }
    // seconds * 480 * tempo / 60.
    double secondsToTicks(double seconds) override;
    // ticks * 60 / (480 * tempo), the divisor formed in single precision.
    double ticksToSeconds(double ticks) override;
    void setTempo(float newTempo) override { tempo = newTempo; }
    float getTempo() override { return tempo; }
    void setTrackOption(bool state) override { trackOption = state; }
    bool getTrackOption() override { return trackOption; }
    FUnknown* getTempoEvents() override { return nullptr; }

    // --- ISignatureTrack
    FUnknown* getSignatureEvents() override { return nullptr; }
    double getFirstChange() override { return 0.0; }
    void updateSignatures() override {}
    FUnknown* getSignatureAt(double) override { return nullptr; }
    bool ticksToBarPosition(double ticks, BarPosition& position) override;
    double barPositionToTicks(int64 bar, int32 beat, double ticks) override;
    void setSignatureOption(bool) override {}
    int32 getSignatureCount() override { return 0; }
    FUnknown* getSignatureEvent(int32) override { return nullptr; }

    int32 getNumerator() const { return numerator; }
    int32 getDenominator() const { return denominator; }

private:
    float tempo = 120.0f;
    bool trackOption = false;
    int32 numerator = 4;
    int32 denominator = 4;
};

// The shared track's interfaces; the first call of either makes the track, which lives until exit. No
// reference is added for the caller.
ITempoTrack* sharedTempoTrackInterface();
ISignatureTrack* sharedSignatureTrackInterface();

} // namespace Korvane

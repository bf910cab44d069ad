#include "base/time/tempo/tempotrack.h"

#include "base/core/object/iptr.h"

#include <limits>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(TempoTrack, CmObject)

namespace {

// The shared track: one reference, released when the program ends.
IPtr<FObject>& sharedTrack() {
    static IPtr<FObject> track;
    return track;
}

TempoTrack* sharedTempoTrack() {
    IPtr<FObject>& track = sharedTrack();
    if (!track) track = IPtr<FObject>(new (std::nothrow) TempoTrack, false);
    return static_cast<TempoTrack*>(track.get());
}

} // namespace

TempoTrack::~TempoTrack() = default;

tresult TempoTrack::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, ITempoTrack)
    KR_QUERY_INTERFACE(queryIid, obj, ISignatureTrack)
    return CmObject::queryInterface(queryIid, obj);
}

double TempoTrack::secondsToTicks(double seconds) {
    return seconds * 480.0 * static_cast<double>(tempo) / 60.0;
}

double TempoTrack::ticksToSeconds(double ticks) {
    float divisor = 480.0f * tempo;
    return ticks * 60.0 / static_cast<double>(divisor);
}

// Positions below zero are truncated toward zero; the bar start and the offset then lie below zero too,
// and only bar and beat are corrected so that the beat stays within the bar.
bool TempoTrack::ticksToBarPosition(double ticks, BarPosition& position) {
    int32 beatLength = 1920 / (denominator != 0 ? denominator : 4);
    int64 barLength = static_cast<int64>(numerator) * beatLength;
    if (barLength <= 0) barLength = 1920, beatLength = 480;
    // Values outside the 64-bit range would make the conversion undefined: clamp them.
    constexpr double kLimit = 9.2e18;
    double clamped = ticks != ticks ? 0.0 : (ticks > kLimit ? kLimit : (ticks < -kLimit ? -kLimit : ticks));
    int64 p = static_cast<int64>(clamped);
    int64 offset = p % barLength;
    position.barStart = static_cast<int64>(clamped - static_cast<double>(offset));
    position.nextBarStart = position.barStart + barLength;
    position.bar = static_cast<int64>(clamped / static_cast<double>(barLength));
    int32 beat = static_cast<int32>(offset / beatLength);
    if (beat < 0) {
        position.bar -= 1;
        beat += numerator;
    }
    position.beat = beat;
    position.ticksInBeat = static_cast<double>(offset % beatLength);
    position.validFrom = 0;
    position.validUntil = std::numeric_limits<int64>::max();
    position.numerator = static_cast<int16>(numerator);
    position.denominator = static_cast<int16>(denominator);
    return true;
}

double TempoTrack::barPositionToTicks(int64 bar, int32 beat, double ticks) {
    int32 beatLength = 1920 / (denominator != 0 ? denominator : 4);
    int64 barLength = static_cast<int64>(numerator) * beatLength;
    // Products wrap instead of overflowing on absurd bar numbers.
    int32 beatTicks = static_cast<int32>(static_cast<uint32>(beat) * static_cast<uint32>(beatLength));
    int64 barTicks = static_cast<int64>(static_cast<uint64>(bar) * static_cast<uint64>(barLength));
    return static_cast<double>(beatTicks) + (ticks + static_cast<double>(barTicks));
}

ITempoTrack* sharedTempoTrackInterface() {
    return static_cast<ITempoTrack*>(sharedTempoTrack());
}

ISignatureTrack* sharedSignatureTrackInterface() {
    return static_cast<ISignatureTrack*>(sharedTempoTrack());
}

} // namespace Korvane

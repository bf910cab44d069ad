// TimeDomain: the unit of a time value (seconds, samples, frames, film, musical ticks or bars).
#pragma once

#include "base/time/position/timekinds.h"

namespace Korvane {

class FAttributes;
class FObjectArchive;
class ITempoTrack;
class ISignatureTrack;
class TTime;

// A kind with, for the linear kinds, the seconds per unit (period), and for the musical kinds 0 and 16
// the tempo and signature tracks, one reference held on each. A musical domain always holds both tracks.
// Copied by value; copies take their own references.
class TimeDomain {
public:
    // Kind 1, period 1.0.
    TimeDomain() noexcept = default;
    // As setKind on a seconds domain; the rate is read for kind 10 (samples) only.
    TimeDomain(int32 kind, double rate);
    // Musical: kind 16 stays 16, any other gives 0. Both tracks must be given.
    TimeDomain(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, int32 kind);
    TimeDomain(const TimeDomain& other);
    TimeDomain& operator=(const TimeDomain& other);
    ~TimeDomain() { releaseTimeValueReferences(); }

    // Gives up the tracks of a musical domain (the domain keeps its kind: callers set a new one).
    void releaseTimeValueReferences();
    // Kinds 0 and 16 give seconds (musical domains are made with bindTracks); 10: 1/rate; the frame and
    // film kinds: 1/frame rate; 1 and unknown kinds: period 1.0.
    void setKind(int32 kind, double rate);
    // Makes the domain musical on these tracks (kind 16 stays 16, else 0). Both tracks must be given.
    void bindTracks(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, int32 kind);
    // Different kind, or a different period (musical kinds: a different tempo-track object).
    bool differs(const TimeDomain& other) const;
    // A time's value expressed in this domain.
    double valueOf(const TTime& time) const;
    // A value in domain from converted into domain to.
    static double convert(const TimeDomain& from, const TimeDomain& to, double value);

    // Binary form: kind, then period or the two track objects. False when a track does not come through.
    bool read(FObjectArchive& archive);
    bool write(FObjectArchive& archive) const;
    // Attribute form: a sub-list under the key with "Type" and "Period" or the tracks.
    bool storeAttributes(FAttributes& attributes, const char8* key) const;
    bool restoreAttributes(FAttributes& attributes, const char8* key);

    int32 getKind() const { return kind; }
    // Seconds per unit; 0 for the musical kinds.
    double getPeriod() const { return isMusicalKind(kind) ? 0.0 : period; }
    ITempoTrack* getTempoTrack() const { return isMusicalKind(kind) ? tempoTrack : nullptr; }
    ISignatureTrack* getSignatureTrack() const { return isMusicalKind(kind) ? signatureTrack : nullptr; }
    bool isMusical() const { return isMusicalKind(kind); }

private:
    // Sets the kind without touching the tracks or the period (the caller keeps the invariant).
    void becomeSeconds();

    int32 kind = kTimeSeconds;
    double period = 1.0;
    ITempoTrack* tempoTrack = nullptr;
    ISignatureTrack* signatureTrack = nullptr;
};

// The shared domain of kind 1 with period 1.0; it exists from static initialisation to exit.
const TimeDomain& secondsTimeDomain();

} // namespace Korvane

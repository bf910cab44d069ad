// The pitch component of a synthesis zone (transposition, pitch envelope depth, random spread per note, key
// follow around a centre key, pitch-bend ranges) with the transposition held as a ready frequency ratio, the
// per-voice record that turns it into the ratio a note plays, and the shared key ratio table.
#pragma once

#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/moduleparams/moduleparameterdefinition.h"

#include <cstdint>

namespace Ombrix {

// Component id of the pitch in the synthesis zone's component list.
constexpr int32 kPitchComponentId = 51;
constexpr int32 kPitchParameterRowCount = 10;

// The pitch's parameter rows in list order, with local ids (the layout adds the component id).
const ModuleParameterDefinition* pitchParameterRows();

// keyRatio[k] = 2^((k - 60) / 12) and its inverse, for every MIDI key; filled at start-up.
extern const double* const keyRatio;
extern const double* const inverseKeyRatio;
bool keyRatioTableReady();

class Pitch : public Component<Pitch> {
public:
    enum ParamId : int32 {
        kOctave = 1,
        kCoarse = 2,
        kFine = 3,
        kEnvelopeAmount = 10,
        kBypassEnvelope = 11,
        kRandom = 12,
        kKeyFollow = 20,
        kCenterKey = 21,
        kPitchBendUp = 30,
        kPitchBendDown = 31,
    };

    ~Pitch() override = default;
    // x normalized, converted with the row's type; ids outside the table change nothing.
    void setParameter(Korvane::int32 id, double x) override;
    void setKeyFollowOff(bool off);
    // 2^(octave + (coarse + fine / 100 + external transposition when used) / 12).
    double recomputeRatio();
    // The next value of the note random generator, 0..32767.
    int32 nextRandom();

    double octave = 0.0;
    double coarse = 0.0;
    double fine = 0.0;
    double envelopeAmount = 1.0; // octaves
    double randomAmount = 0.0;
    double keyFollow = 0.0; // 1 = 100 %
    int32 centerKey = 60;
    int32 bendUp = 2;
    int32 bendDown = 2;
    float externalBendUp = 2.0f;
    float externalBendDown = 2.0f;
    float externalTranspose = 0.0f;
    uint8_t useExternalBendUp = 0;
    uint8_t useExternalBendDown = 0;
    uint8_t useExternalTranspose = 0;
    int32 changeCount = 0;
    double ratio = 1.0;
    uint8_t keyFollowOff = 0;
    uint8_t bypassEnvelope = 0;
    uint32_t randomState = 0x9E3779B9u;
};

class VoicePitch {
public:
    void init(Pitch& zonePitch);
    // At a note start, and at a restart for a new key.
    void start(int32 noteKey);
    // Once per block: takes changes of the zone's pitch, keeping the note's random factor.
    void update();
    // Once per block: the channel's pitch-bend position, -1 (full down) to +1 (full up).
    void setBend(double position);
    // At every control tick: the pitch envelope's value; recomputes finalRatio when the offset changed.
    void applyEnvelope(float envelopeValue);

    Pitch* pitch = nullptr;
    int32 key = 0;
    int32 seenChangeCount = 0;
    double randomFactor = 1.0;
    double baseRatio = 1.0;
    double bendOctaves = 0.0;
    double finalRatio = 1.0;
    double transposeSemitones = 0.0;
    double lastBend = 0.0;
    float cachedEnvelopeOffset = 0.0f;
    double processFactor = 1.0;

private:
    void applyKeyFollow();
    void markStale() { cachedEnvelopeOffset += 999.999f; }
};

} // namespace Ombrix

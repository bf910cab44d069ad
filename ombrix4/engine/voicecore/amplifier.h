// The synthesis zone's output stage: level with key follow, key and velocity crossfades with shaped fades,
// pan with random, alternating and key-follow offsets, pan law, headroom and the expression switch. Each
// voice keeps an AmplifierVoice that turns these settings, the note, the amplitude envelope's value and the
// owner's modulation into per-channel gains ramping over 32-sample blocks.
#pragma once

#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/moduleparams/moduleparameterdefinition.h"
#include "ombrix4/engine/voicecore/pangains.h"

#include <cstdint>

namespace Ombrix {

// Component id of the amplifier in the synthesis zone's component list.
constexpr int32 kAmplifierComponentId = 50;
constexpr int32 kAmplifierParameterRowCount = 26;

// The amplifier's parameter rows in list order, with local ids (the layout adds the component id).
const ModuleParameterDefinition* amplifierParameterRows();

class Amplifier : public Component<Amplifier> {
public:
    enum ParamId : int32 {
        kLevel = 1,
        kBypassEnvelope = 4,
        kLevelKeyFollow = 10,
        kLevelCenterKey = 11,
        kPan = 20,
        kPanRandom = 21,
        kPanAlternate = 22,
        kPanAlternateReset = 23,
        kPanLaw = 24,
        kPanKeyFollow = 30,
        kPanCenterKey = 31,
        kNormalizedVelocity = 32,
        kHeadroom = 33,
        kExpression = 34,
        kCrossfadePitch = 40,
        kCrossfadeVelocity = 41,
        kCrossfadeKeyLow = 42,
        kCrossfadeKeyHigh = 43,
        kCrossfadeVelocityLow = 44,
        kCrossfadeVelocityHigh = 45,
        kCrossfadeCurveKeyLow = 46,
        kCrossfadeCurveKeyHigh = 47,
        kCrossfadeCurveVelocityLow = 48,
        kCrossfadeCurveVelocityHigh = 49,
        kCrossfadeVelocityLowOuter = 50,
        kCrossfadeVelocityHighOuter = 51,
    };

    Amplifier();

    // x normalized; ids outside the table only move the change counter.
    void setParameter(Korvane::int32 id, double x) override;
    // The gain of a normalized level: +12 dB at 1, unity at 0.5, both scaled by the headroom gain.
    float levelGain(float level) const;
    // Selects headroom 0 "12dB", 1 "6dB" or 2 "0dB".
    void setHeadroom(int32 index);
    // The next uniform value in 0..1 for "Pan Random" (15-bit resolution).
    float nextRandom();

    double level = 0.5;
    double levelKeyFollow = 0.0; // -2..2
    int32 levelCenterKey = 60;
    PanGains panGains;         // the pan position and law
    double panRandom = 0.0;    // 0..1
    double panAlternate = 0.0; // -1..1
    double panKeyFollow = 0.0; // -2..2
    int32 panCenterKey = 60;
    int32 crossfadeKeyLow = 0;
    int32 crossfadeKeyHigh = 0;
    int32 crossfadeVelocityLow = 0;
    int32 crossfadeVelocityHigh = 0;
    int32 crossfadeVelocityLowOuter = 0;
    int32 crossfadeVelocityHighOuter = 0;
    float crossfadeCurveKeyLow = 0.0f; // -1..1
    float crossfadeCurveKeyHigh = 0.0f;
    float crossfadeCurveVelocityLow = 0.0f;
    float crossfadeCurveVelocityHigh = 0.0f;
    int32 headroomIndex = 0;
    float headroomFactor = 0.25f;
    float headroomGain = 0.0f;
    float scaledHeadroomGain = 0.0f;
    float levelExponent = 3.9863138f; // 1.2 x log2(10)
    int32 changeCounter = 0;
    uint8_t crossfadeByPitch = 0;
    uint8_t crossfadeByVelocity = 1;
    uint8_t bypassEnvelope = 0;
    uint8_t panAlternateReset = 0;
    uint8_t alternateSide = 0; // toggles on every alternating note; shared by the zone's voices
    uint8_t useNormalizedVelocity = 0;
    uint8_t expression = 1;
    uint32_t randomState = 0x12345678u;
};

// Fade shape of the crossfades: position x (clamped to 0..1) bent by curve c: linear at 0, towards a sine
// below 0, towards one minus cosine above 0.
float crossfadeShape(float x, float curve);

// What the owner of a voice hands to its amplifier at the note start; null pointers mean "none".
struct AmplifierContext {
    const float* mixGain = nullptr;
    const float* mixPan = nullptr;
    const float* expression = nullptr; // the controller expression value
};

class AmplifierVoice {
public:
    static constexpr int32 kMaxChannels = 6;
    static constexpr int32 kBlock = 32;

    explicit AmplifierVoice(Amplifier* amplifier);

    void start(int32 key, int32 zoneKeyLow, int32 zoneKeyHigh, float velocity, int32 zoneVelocityLow,
               int32 zoneVelocityHigh, int32 channels, double pitchOffset, bool ignoreVelocityCrossfade,
               const AmplifierContext* context);
    void setVelocity(float velocity, int32 zoneVelocityLow, int32 zoneVelocityHigh);
    // Recomputes crossfade gain, level key follow and pan; a new note also draws new pan offsets and jumps
    // to the targets. Returns the target pan.
    float update(bool newNote);
    // Targets and increments of every channel for the next block.
    void blockGains(float amplitude, float levelModulation, float panModulation, bool mono);
    void advanceBlock();

    Amplifier* amplifier;
    float targetGain = 1.0f;
    float gain = 1.0f;
    float targetPan = 0.0f;
    float pan = 0.0f;
    float keyGainLow = 1.0f;
    float keyGainHigh = 1.0f;
    float velocityGainLow = 1.0f;
    float velocityGainHigh = 1.0f;
    float crossfadeGain = 1.0f;
    float panOffset = 0.0f;
    PanGains panGains;
    float lastLevel = 0.5f;
    float lastLevelGain;
    float ownerFactor1 = 1.0f;
    float ownerFactor2 = 1.0f;
    float expressionValue = 1.0f;
    double mixGainTarget = 1.0;
    double mixGain = 1.0;
    double mixPanTarget = 0.0;
    double mixPan = 0.0;
    double mixGainStep;
    double mixPanStep;
    int32 key = 60;
    double pitchOffset = 0.0;
    int32 changeCounterSeen = -1;
    int32 requestedChannels = 2;
    int32 usedChannels = 2;
    float channelGain[kMaxChannels] = {};
    float channelIncrement[kMaxChannels] = {};
    float channelAux1[kMaxChannels] = {};
    float channelAux2[kMaxChannels] = {};
    uint8_t ignoreVelocityCrossfade = 0;
};

} // namespace Ombrix

// The per-voice filter of a zone's voice. It reads the zone's filter settings once per control block of at
// most 32 frames, turns them into kernel coefficients that glide across the next block, and offers eight
// processing entry points chosen when the type or mode changes. Ladder types run one or two stages on the
// kernel table of base/dsp; "Ombrix 3" runs the compatibility filters. Built in place in the voice's data
// block; only the audio thread rendering the voice touches it, and nothing in it allocates or locks.
#pragma once

#include "base/dsp/filterkernels/filterkernelstate.h"
#include "ombrix4/engine/filters/compatfilter.h"
#include "ombrix4/engine/filters/voicecomponentbase.h"

#include <cstdint>

namespace Ombrix {

class Filter;
class Type8Filter;

// The switch that lets the filter component's clip and gain parameters act; set once at start-up from the
// application settings, before any voice plays.
void setVoiceFilterExperimental(bool on);
bool voiceFilterExperimental();
// Sets the switch from the application settings (group "Filter", key "Experimental": on when not 0; off
// when absent). Runs as the start-up procedure "VoiceFilterExperimental". True.
bool readVoiceFilterExperimentalSetting();

// Frames handled by one call of a dual-mode block entry point before it goes on with the next part.
constexpr int32_t kVoiceFilterControlBlock = 32;

template <int N> class VoiceFilter : public VoiceComponentBase {
public:
    static_assert(N >= 1 && N <= 6);
    static constexpr int32_t kChannelCapacity = N;

    // The processing entry points; all work in place on 32-bit float samples. A null entry point means the
    // voice passes its samples unfiltered.
    struct EntryPoints {
        void (*processChannelSample)(VoiceFilter&, int32_t channel, float* sample);
        void (*processChannelBlock)(VoiceFilter&, int32_t channel, float* samples, int32_t count);
        void (*processMonoSample)(VoiceFilter&, float* sample);
        void (*processStereoSample)(VoiceFilter&, float* left, float* right);
        void (*processFrame)(VoiceFilter&, float* frame);
        void (*processMonoBlock)(VoiceFilter&, float* samples, int32_t count);
        void (*processStereoBlock)(VoiceFilter&, float* left, float* right, int32_t count);
        void (*processInterleavedBlock)(VoiceFilter&, float* samples, int32_t frameCount);
    };

    // `spareType8Filter`: the object the "Zezurad" type attaches on first use (may be null).
    VoiceFilter(const Filter* settings, int32_t channels, Type8Filter* spareType8Filter = nullptr);

    // Builds the filter in `storage` when its first word is null (storage never built), else re-points the
    // settings of the filter already there.
    static VoiceFilter* attachOrConstruct(void* storage, const Filter* settings, int32_t channels,
                                          Type8Filter* spareType8Filter = nullptr);

    virtual void noteOn(int32_t key, double velocity);
    virtual void noteOff() {}

    // Once per control block, after the envelope target and the modulation inputs have been written.
    void controlUpdate();
    // Notices type, mode and shape changes of the settings.
    void setUp();
    // Ladder coefficients of the used stages for the current settings and inputs.
    void updateLadderCoefficients();

    EntryPoints entryPoints = {};
    const Filter* settings;
    int32_t lastType = -1;
    int32_t lastMode = -1;
    double cachedCutoff = -1.0;
    double cachedResonance = -1.0;
    int32_t lastShapeCounter;
    int32_t lastChangeCounter;

    SlewedValue cutoff;
    SlewedValue cutoffOffset;
    SlewedValue distortion;
    SlewedValue envelope;
    SlewedValue morphX;
    SlewedValue morphY;

    double normalizedCutoff = 0.0;

    double cutoffMod = 0.0;
    double keyFollowTerm = 0.0;
    double velocityTerm = 0.0;
    double resonanceMod = 0.0;
    double resonanceOffsetMod = 0.0;
    double distortionMod = 0.0;
    double pitchOctaves = 0.0;
    double morphXMod = 0.0;
    double morphYMod = 0.0;
    double cutoffOffsetMod = 0.0;

    double inputGain = 1.0;
    double outputGain = 1.0;
    double serialGain = 1.0;

    int32_t channels;
    CompatFilter compat;
    Type8Filter* type8Filter = nullptr;
    Type8Filter* spareType8Filter;
    DSP::FilterKernelState stages[2];
    int32_t stageCount = 1;
    int32_t key = 0;
    double pitchSemitones = 0.0;
    DSP::FilterKernelFunc kernel = nullptr;
    // The settings' rate the rate-dependent values were made for.
    double sampleRate;

private:
    void resetStage(int32_t index);
    void setSlewSteps();
    void setUpUnits(int32_t index);
    void mapDistortionAmount();
    void updateStage(int32_t index, double frequency, double resonance);
    void loadSlot(int32_t index, int32_t slot, int32_t shape);
    void updateCompatCoefficients();
    void setLadderEntryPoints(int32_t newStageCount);
    void setCompatEntryPoints();
    void setType8EntryPoints();
    void selectType8Shape(int32_t shape);
    void updateType8Coefficients();
};

extern template class VoiceFilter<6>;

} // namespace Ombrix

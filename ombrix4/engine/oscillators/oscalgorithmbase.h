// The base of the synthesis zones' oscillator algorithms (the waveforms): the phase as a 32-bit fixed-point
// accumulator kept in step with a float phase, the normalized frequency turned into a phase increment,
// block rendering by accumulated phases, and the start of a note with a small random detune and a start
// phase derived from the note and the running time. A waveform implements one of the two rendering
// entries; the base converts between integer and float phases for the other.
//
// One algorithm object belongs to one voice and is used by the thread that renders it; rendering allocates
// nothing. The detune generator is shared by all algorithms of all threads.
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;
using Korvane::uint32;
using Korvane::uint8;

// What a voice hands its oscillator algorithm, one record per unison voice: the running time in samples,
// the waveform setting with its modulation (0..1), two values of the oscillator component, whether the
// saw, triangle and square apply their level factors, whether composites render at double rate, and the
// unison voice's index.
struct OscRenderContext {
    int64 time = 0;
    float waveform = 0.0f;
    float componentValue1 = 0.5f;
    float componentValue2 = 0.1f;
    bool levelCompensation = false;
    bool highQuality = false;
    int32 oscillatorIndex = 0;
};
using OscAlgorithmState = OscRenderContext;

// Writes the initial values of a record.
OscAlgorithmState* initOscAlgorithmState(OscAlgorithmState* state);

class OscAlgorithmBase {
public:
    static constexpr int32 kMaxRenderFrames = 64;
    static constexpr uint32 kDetuneSeed = 75643668u;

    OscAlgorithmBase() = default;
    virtual ~OscAlgorithmBase() = default;

    // Renders count samples for integer phases (units of 2^-32 cycle). The base converts them to float
    // phases and calls renderFloatPhases.
    virtual void renderPhases(const uint32* phases, float* out, int32 count, OscRenderContext* context);
    // Renders count samples for float phases (0 <= phase < 1). The base converts them to integer phases and
    // calls renderPhases.
    virtual void renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext* context);
    // The next count samples (at most 64) at the current frequency.
    virtual void render(float* out, int32 count, OscRenderContext* context);
    // Sets the normalized frequency (cycles per sample); true when it changed.
    virtual bool setFrequency(float frequency, OscRenderContext* context);
    // Prepares a new note: a fresh detune, the frequency, and the start phase.
    virtual void startNote(int32 key, float frequency, OscRenderContext* context);
    // Sets the float phase and the matching accumulator.
    virtual void setPhase(float phase);
    // Starts the phase again at the given value (through setPhase).
    virtual void restartPhase(float phase);

    static uint32 toIntegerPhase(float phase) {
        return static_cast<uint32>(static_cast<int32>(phase * 2147483648.0f)) * 2u;
    }
    static float toFloatPhase(uint32 phase) { return static_cast<float>(phase >> 1) * (1.0f / 2147483648.0f); }

    // The shared detune generator: its next state (one indivisible update, no lock).
    static uint32 nextDetuneState();
    static void setDetuneState(uint32 state);

    float getSampleRate() const { return sampleRate; }
    float getPhase() const { return phase; }
    float getFrequency() const { return frequency; }
    float getPeriod() const { return period; }
    float getDetune() const { return detune; }
    void setDetune(float value) { detune = value; }
    uint32 getAccumulator() const { return accumulator; }
    uint32 getIncrement() const { return increment; }
    int32 getPeriodSamples() const { return periodSamples; }
    bool isStarted() const { return started != 0; }
    // Advances the phase by count samples without rendering.
    void skipSamples(int32 count) {
        accumulator += increment * static_cast<uint32>(count);
        phase = toFloatPhase(accumulator);
    }
    // The factory kind of the object (-1 in the base).
    int32 getKind() const { return waveformState; }

protected:
    float sampleRate = 44100.0f;
    float phase = 0.0f;
    float frequency = 0.0f;
    float period = 0.0f;
    float detune = 0.0f;
    uint32 accumulator = 0;
    uint32 increment = 0;
    int32 periodSamples = 0;
    uint8 started = 0;
    int32 waveformState = -1; // for the waveforms
};

} // namespace Ombrix

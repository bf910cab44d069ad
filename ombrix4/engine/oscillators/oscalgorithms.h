// The single waveforms of the synthesis oscillators, built in place by createOscAlgorithm from a kind
// number: sine, noise, silence, the naive ("hard") triangle, saw and square, the band-limited saw and
// triangle (step and ramp corrections from the band-limited step tables at low pitch, a few additive
// partials near the top of the range, a cross-fade in between), the square and pulse made of two saws,
// and a random spline waveform. Every object fits in a slot of kOscAlgorithmSlotSize bytes; rendering
// allocates nothing and asks for at most 32 samples per call.
#pragma once

#include "ombrix4/engine/oscillators/oscalgorithmbase.h"
#include "ombrix4/engine/parameters/parametertype.h"

#include <cstddef>

namespace Ombrix {

// Bytes an owner reserves per unison voice for one algorithm (inner algorithms included).
inline constexpr size_t kOscAlgorithmSlotSize = 440;

// Constructs the algorithm of a kind in memory (at least kOscAlgorithmSlotSize bytes, suitably aligned);
// null, constructing nothing, for null memory and for kinds without an algorithm.
OscAlgorithmBase* createOscAlgorithm(uint32 kind, void* memory);

// The parameter types the unison parameters of the voice-control and oscillator components share:
// "Unison Delay" (0 to 100 ms), "Unison Voices" (2 to 8), "NumUnison" (1 to 8 in tenths) and "Unison
// Detune"/"UnisonDetune" (0 to 100 cent).
const ParameterTypeInt& unisonDelayType();
const ParameterTypeInt& unisonVoicesType();
const ParameterTypeFloat& numUnisonType();
const ParameterTypeFloat& unisonDetuneType();

enum OscAlgorithmKind : int32 {
    kOscSine = 0,
    kOscTriangle = 1,
    kOscHardTriangle = 2,
    kOscSaw = 3,
    kOscHardSaw = 4,
    kOscSquare = 5,
    kOscHardSquare = 6,
    kOscSquarePWM = 7,
    kOscNoise = 20,
    kOscSilence = 21,
    kOscHermite = 23,
};

class OscAlgorithmSine : public OscAlgorithmBase {
public:
    OscAlgorithmSine() { waveformState = kOscSine; }
    void renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext* context) override;
    void render(float* out, int32 count, OscRenderContext* context) override;
    bool setFrequency(float frequency, OscRenderContext* context) override;
    void startNote(int32 key, float frequency, OscRenderContext* context) override;
    float getGain() const { return gain; }

private:
    float gain = 1.0f; // fades the sine out towards the band edge
};

// Adds uniform noise in [-1, 1) to what the buffer holds.
class OscAlgorithmNoise : public OscAlgorithmBase {
public:
    OscAlgorithmNoise() { waveformState = kOscNoise; }
    void renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext* context) override;
    void render(float* out, int32 count, OscRenderContext* context) override;
};

// Writes nothing.
class OscAlgorithmSilence : public OscAlgorithmBase {
public:
    OscAlgorithmSilence() { waveformState = kOscSilence; }
    void renderFloatPhases(const float*, float*, int32, OscRenderContext*) override {}
    void render(float*, int32, OscRenderContext*) override {}
};

// Naive waveforms without band limiting; Shape gives the sample at a phase.
template <int32 Kind, float (*Shape)(float)> class OscAlgorithmHard : public OscAlgorithmBase {
public:
    OscAlgorithmHard() { waveformState = Kind; }
    void renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext*) override {
        for (int32 i = 0; i < count; ++i) {
            phase = phases[i];
            out[i] = Shape(phase);
        }
    }
    void render(float* out, int32 count, OscRenderContext*) override {
        for (int32 i = 0; i < count; ++i) {
            accumulator += increment;
            phase = toFloatPhase(accumulator);
            out[i] = Shape(phase);
        }
    }
};

float hardTriangleAt(float phase);
float hardSawAt(float phase);
float hardSquareAt(float phase);
using OscAlgorithmHardTriangle = OscAlgorithmHard<kOscHardTriangle, hardTriangleAt>;
using OscAlgorithmHardSaw = OscAlgorithmHard<kOscHardSaw, hardSawAt>;
using OscAlgorithmHardSquare = OscAlgorithmHard<kOscHardSquare, hardSquareAt>;

// Band-limited saw: +1 after the wrap falling to -1.
class OscAlgorithmSaw : public OscAlgorithmBase {
public:
    static constexpr float kLevelCompensation = 1.2324f;

    OscAlgorithmSaw() { waveformState = kOscSaw; }
    void renderPhases(const uint32* phases, float* out, int32 count, OscRenderContext* context) override;
    bool setFrequency(float frequency, OscRenderContext* context) override;
    void startNote(int32 key, float frequency, OscRenderContext* context) override;
    float getAdditiveGain() const { return additiveGain; }

private:
    float naivePlusStep(uint32 a, int span) const;
    float partials(float phaseValue) const;

    uint32 periodFixed = 0;
    float additiveGain = 1.0f;
    float levelGain = 1.0f;
};

// Band-limited triangle: 0 at phase 0, -1 at 0.25, +1 at 0.75.
class OscAlgorithmTriangle : public OscAlgorithmBase {
public:
    OscAlgorithmTriangle() { waveformState = kOscTriangle; }
    void renderPhases(const uint32* phases, float* out, int32 count, OscRenderContext* context) override;
    bool setFrequency(float frequency, OscRenderContext* context) override;
    void startNote(int32 key, float frequency, OscRenderContext* context) override;
    float getMixAmount() const { return mixAmount; }

private:
    float naivePlusRamp(uint32 a, int span) const;
    float partials(float phaseValue) const;

    uint32 periodFixed = 0;
    float rampScale = 0.0f;
    float mixAmount = 0.0f;
    float levelGain = 1.0f;
};

// Pulse of width 0.02..0.98 (from the waveform setting) as the difference of two saws.
class OscAlgorithmSquarePWM : public OscAlgorithmBase {
public:
    static constexpr float kDifferenceGain = 0.7098f;

    OscAlgorithmSquarePWM();
    void renderPhases(const uint32* phases, float* out, int32 count, OscRenderContext* context) override;
    bool setFrequency(float frequency, OscRenderContext* context) override;
    void startNote(int32 key, float frequency, OscRenderContext* context) override;

    static float pulseWidth(const OscRenderContext* context);
    OscAlgorithmSaw* innerSaw() const { return saw; }

protected:
    alignas(OscAlgorithmSaw) unsigned char sawStorage[sizeof(OscAlgorithmSaw)];
    float squareGain = 1.0f;
    OscAlgorithmSaw* saw;
};

// The square renders free-running through its inner saw and re-centres narrow pulses.
class OscAlgorithmSquare : public OscAlgorithmSquarePWM {
public:
    OscAlgorithmSquare() { waveformState = kOscSquare; }
    void renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext* context) override;
    void render(float* out, int32 count, OscRenderContext* context) override;
};

// A random cardinal spline through alternating control values, one segment per period; the waveform
// setting sets its tension and the size of its occasional larger peaks.
class OscAlgorithmHermite : public OscAlgorithmBase {
public:
    OscAlgorithmHermite() { waveformState = kOscHermite; }
    void renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext* context) override;
    void render(float* out, int32 count, OscRenderContext* context) override;
    void startNote(int32 key, float frequency, OscRenderContext* context) override;

private:
    float valueAt(float t, float s) const;

    int32 segmentCount = 0;
    float controls[8] = {};
    bool negativeNext = true;
    bool newSegment = false;
};

} // namespace Ombrix

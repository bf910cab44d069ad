#include "ombrix4/engine/oscillators/oscalgorithms.h"

#include "ombrix4/engine/oscillators/compositealgorithms.h"

#include "ombrix4/engine/steptables/bandlimitedsteps.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Ombrix {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32 kHalfCycle = 0x80000000u;
constexpr uint32 kQuarterCycle = 0x40000000u;

// Harmonic weights: 1/n for the saw, 1/(2n-1)^2 for the triangle. The partial loops start at the second.
constexpr float kSawWeights[9] = {1.0f, 1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 5, 1.0f / 6, 1.0f / 7, 1.0f / 8, 1.0f / 9};
constexpr float kTriangleWeights[9] = {1.0f,       1.0f / 9,   1.0f / 25,  1.0f / 49, 1.0f / 81,
                                       1.0f / 121, 1.0f / 169, 1.0f / 225, 1.0f / 289};
constexpr float kTrianglePartialScale = static_cast<float>((2.0 / kPi) * (2.0 / kPi) * 15.16);

// The calling thread's generator for the noise and the spline: uniform integers 0..999999.
thread_local uint32 noiseState = 22222u;
float uniformMillionth() {
    noiseState = noiseState * 1664525u + 1013904223u;
    return static_cast<float>((noiseState >> 8) % 1000000u) / 1000000.0f;
}

int spanOfWidth(int width) {
    return width == 4 ? 2 : width == 8 ? 3 : width == 16 ? 4 : 5;
}

// Table index of a distance d (accumulator units) from the discontinuity: 1024 x W minus 1024 times the
// samples between, kept inside the table when rounding would put it one entry before its start.
uint32 tableIndex(uint32 distance, uint32 periodFixed, uint32 length) {
    const Korvane::uint64 scaled = (static_cast<Korvane::uint64>(distance) * periodFixed) >> 38;
    return scaled >= length ? 0u : length - static_cast<uint32>(scaled);
}

// The naive saw: +1 just after the wrap, falling to -1 at the end of the cycle. Exactly at the wrap it
// takes the value after it, where the step correction that follows the wrap applies.
float naiveSaw(uint32 a) {
    if (a == 0) return 1.0f;
    return static_cast<float>(static_cast<int32>(kHalfCycle - a)) * (1.0f / 2147483648.0f);
}

float naiveTriangle(uint32 a) {
    const double p = static_cast<double>(a) * (1.0 / 4294967296.0);
    if (p < 0.25) return static_cast<float>(-4.0 * p);
    if (p < 0.75) return static_cast<float>(4.0 * p - 2.0);
    return static_cast<float>(4.0 - 4.0 * p);
}

} // namespace

//------------------------------------------------------------------------------------------------------
float hardTriangleAt(float p) {
    float y = 1.0f - 4.0f * p;
    if (y < -1.0f) y = std::fabs(y) - 2.0f;
    return y;
}
float hardSawAt(float p) {
    return 1.0f - 2.0f * p;
}
float hardSquareAt(float p) {
    return p > 0.5f ? 1.0f : -1.0f;
}

//------------------------------------------------------------------------------------------------------
bool OscAlgorithmSine::setFrequency(float requested, OscRenderContext* context) {
    if (!OscAlgorithmBase::setFrequency(requested, context)) return false;
    if (frequency > 0.48f)
        gain = 0.0f;
    else if (frequency > 0.43f)
        gain = 1.0f - (frequency - 0.43f) * 20.0f;
    else
        gain = 1.0f;
    return true;
}

void OscAlgorithmSine::startNote(int32 key, float requested, OscRenderContext* context) {
    OscAlgorithmBase::startNote(key, requested, context);
}

void OscAlgorithmSine::render(float* out, int32 count, OscRenderContext*) {
    for (int32 i = 0; i < count; ++i) {
        accumulator += increment;
        phase = toFloatPhase(accumulator);
        out[i] = static_cast<float>(std::sin(2.0 * kPi * phase - kPi) * gain);
    }
}

void OscAlgorithmSine::renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext*) {
    for (int32 i = 0; i < count; ++i) {
        phase = phases[i];
        out[i] = static_cast<float>(std::sin(2.0 * kPi * phase - kPi) * gain);
    }
}

//------------------------------------------------------------------------------------------------------
void OscAlgorithmNoise::render(float* out, int32 count, OscRenderContext*) {
    for (int32 i = 0; i < count; ++i) {
        accumulator += increment;
        phase = toFloatPhase(accumulator);
        out[i] += uniformMillionth() * 2.0f - 1.0f;
    }
}

void OscAlgorithmNoise::renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext*) {
    for (int32 i = 0; i < count; ++i) {
        phase = phases[i];
        out[i] += uniformMillionth() * 2.0f - 1.0f;
    }
}

//------------------------------------------------------------------------------------------------------
bool OscAlgorithmSaw::setFrequency(float requested, OscRenderContext* context) {
    if (!OscAlgorithmBase::setFrequency(requested, context)) return false;
    if (periodSamples <= 6) {
        const float b = frequency > 0.08f ? 1.0f - (frequency - 0.08f) * 2.9239767f : 1.0f;
        additiveGain = 1.0f / (0.4f * b + 1.0f);
    }
    periodFixed = static_cast<uint32>(period * 65536.0f);
    return true;
}

void OscAlgorithmSaw::startNote(int32 key, float requested, OscRenderContext* context) {
    levelGain = context && context->levelCompensation ? kLevelCompensation : 1.0f;
    OscAlgorithmBase::startNote(key, requested, context);
    accumulator += kHalfCycle;
    phase = toFloatPhase(accumulator);
}

float OscAlgorithmSaw::naivePlusStep(uint32 a, int width) const {
    const float* table = stepResidualTables[spanOfWidth(width)];
    const uint32 length = static_cast<uint32>(kBandLimitedResolution * width);
    const int shift = spanOfWidth(width);
    float c = 0.0f;
    if ((a >> shift) <= increment) c -= table[tableIndex(a, periodFixed, length)];
    if (increment >= 0xFFFFFFFFu / static_cast<uint32>(width) + 1u - (a >> shift)) {
        const uint32 b = 0u - a;
        c += table[tableIndex(b, periodFixed, length)];
    }
    return naiveSaw(a) + c;
}

float OscAlgorithmSaw::partials(float phaseValue) const {
    const float theta = 2.0f * static_cast<float>(kPi) * phaseValue;
    float argument = theta;
    float sum = 0.0f;
    float fade = 1.0f;
    for (int k = 1; k < 9; ++k, argument += theta) {
        const float h = static_cast<float>(k) * frequency;
        if (h > 0.44f) break;
        if (h >= 0.4f) fade = (0.44f - h) * 25.0f;
        sum += std::sin(argument) * kSawWeights[k] * fade;
    }
    return sum;
}

void OscAlgorithmSaw::renderPhases(const uint32* phases, float* out, int32 count, OscRenderContext*) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 a = phases[i];
        float y;
        if (periodSamples >= 65)
            y = naivePlusStep(a, 32);
        else if (periodSamples >= 33)
            y = naivePlusStep(a, 16);
        else if (periodSamples >= 17)
            y = naivePlusStep(a, 8);
        else if (periodSamples >= 7)
            y = naivePlusStep(a, 4);
        else if (periodSamples >= 5) {
            const float m = (period - 4.0f) * 0.5f;
            y = m * naivePlusStep(a, 4) + (1.0f - m) * additiveGain * partials(toFloatPhase(a));
        } else {
            y = additiveGain * partials(toFloatPhase(a));
        }
        out[i] = y * levelGain;
    }
}

//------------------------------------------------------------------------------------------------------
bool OscAlgorithmTriangle::setFrequency(float requested, OscRenderContext* context) {
    if (!OscAlgorithmBase::setFrequency(requested, context)) return false;
    periodFixed = static_cast<uint32>(65536.0f * period);
    rampScale = frequency * 0.9416919f;
    mixAmount = (period - 9.0f) * (1.0f / 3.0f);
    return true;
}

void OscAlgorithmTriangle::startNote(int32 key, float requested, OscRenderContext* context) {
    levelGain = context && context->levelCompensation ? OscAlgorithmSaw::kLevelCompensation : 1.0f;
    OscAlgorithmBase::startNote(key, requested, context);
}

float OscAlgorithmTriangle::naivePlusRamp(uint32 a, int width) const {
    const float* table = rampResidualTables[spanOfWidth(width)];
    const uint32 length = static_cast<uint32>(kBandLimitedResolution * width);
    const int shift = spanOfWidth(width);
    auto corner = [&](uint32 d) {
        float e = 0.0f;
        if ((d >> shift) <= increment) e += table[tableIndex(d, periodFixed, length)];
        if (increment >= 0xFFFFFFFFu / static_cast<uint32>(width) + 1u - (d >> shift))
            e += table[tableIndex(0u - d, periodFixed, length)];
        return e;
    };
    const float eu = corner(a + kQuarterCycle);
    const float ev = corner(a - kQuarterCycle);
    return naiveTriangle(a) + rampScale * (ev - eu);
}

float OscAlgorithmTriangle::partials(float phaseValue) const {
    const float theta = 2.0f * static_cast<float>(kPi) * phaseValue;
    float argument = theta;
    float sum = 0.0f;
    float fade = 1.0f;
    float sign = -1.0f;
    for (int j = 1; j < 9; ++j, argument += 2.0f * theta, sign = -sign) {
        const float h = static_cast<float>(2 * j - 1) * frequency;
        if (h > 0.48f) break;
        if (h >= 0.43f) fade = (0.48f - h) * (1.0f / (0.48f - 0.43f));
        sum += sign * std::sin(argument) * kTriangleWeights[j] * fade;
    }
    return sum;
}

void OscAlgorithmTriangle::renderPhases(const uint32* phases, float* out, int32 count, OscRenderContext*) {
    if (periodSamples <= 0) return;
    for (int32 i = 0; i < count; ++i) {
        const uint32 a = phases[i];
        float y;
        if (periodSamples >= 65)
            y = naivePlusRamp(a, 16);
        else if (periodSamples >= 33)
            y = naivePlusRamp(a, 8);
        else if (periodSamples >= 13)
            y = naivePlusRamp(a, 4);
        else if (periodSamples >= 10)
            y = naivePlusRamp(a, 4) * mixAmount +
                kTrianglePartialScale * partials(toFloatPhase(a)) * (1.0f - mixAmount);
        else
            y = kTrianglePartialScale * partials(toFloatPhase(a));
        out[i] = y * levelGain;
    }
}

//------------------------------------------------------------------------------------------------------
OscAlgorithmSquarePWM::OscAlgorithmSquarePWM() : saw(new (sawStorage) OscAlgorithmSaw) {
    waveformState = kOscSquarePWM;
}

float OscAlgorithmSquarePWM::pulseWidth(const OscRenderContext* context) {
    const float waveform = context ? context->waveform : 0.0f;
    return 0.02f + std::clamp(waveform, 0.0f, 1.0f) * (0.98f - 0.02f);
}

bool OscAlgorithmSquarePWM::setFrequency(float requested, OscRenderContext* context) {
    if (!OscAlgorithmBase::setFrequency(requested, context)) return false;
    saw->setFrequency(frequency, context);
    return true;
}

void OscAlgorithmSquarePWM::startNote(int32 key, float requested, OscRenderContext* context) {
    squareGain = context && context->levelCompensation ? kDifferenceGain : 1.0f;
    OscAlgorithmBase::startNote(key, requested, context);
    saw->startNote(key, requested, context);
    accumulator += kHalfCycle;
    phase = toFloatPhase(accumulator);
}

void OscAlgorithmSquarePWM::renderPhases(const uint32* phases, float* out, int32 count, OscRenderContext* context) {
    count = std::clamp(count, 0, kMaxRenderFrames);
    if (count == 0) return;
    const uint32 shift = toIntegerPhase(pulseWidth(context));
    uint32 shifted[kMaxRenderFrames];
    float second[kMaxRenderFrames];
    for (int32 i = 0; i < count; ++i)
        shifted[i] = phases[i] + shift;
    saw->renderPhases(phases, out, count, context);
    saw->renderPhases(shifted, second, count, context);
    for (int32 i = 0; i < count; ++i)
        out[i] = (out[i] - second[i]) * kDifferenceGain;
    setPhase(toFloatPhase(phases[count - 1]));
}

void OscAlgorithmSquare::render(float* out, int32 count, OscRenderContext* context) {
    count = std::clamp(count, 0, kMaxRenderFrames);
    if (count == 0) return;
    const float w = pulseWidth(context);
    float second[kMaxRenderFrames];
    saw->setFrequency(frequency, context);
    saw->setPhase(phase);
    saw->render(out, count, context);
    float shifted = phase + w;
    if (shifted >= 1.0f) shifted -= 1.0f;
    saw->setPhase(shifted);
    saw->render(second, count, context);
    const float offset = (w - 0.5f) * 2.3f;
    for (int32 i = 0; i < count; ++i) {
        accumulator += increment;
        out[i] = (out[i] - second[i] - offset) * squareGain;
    }
    phase = toFloatPhase(accumulator);
}

void OscAlgorithmSquare::renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext* context) {
    count = std::clamp(count, 0, kMaxRenderFrames);
    if (count == 0) return;
    const float w = pulseWidth(context);
    float shiftedPhases[kMaxRenderFrames];
    float second[kMaxRenderFrames];
    for (int32 i = 0; i < count; ++i) {
        float p = phases[i] + w;
        if (p >= 1.0f) p -= 1.0f;
        shiftedPhases[i] = p;
    }
    saw->renderFloatPhases(phases, out, count, context);
    setPhase(phases[count - 1]);
    saw->renderFloatPhases(shiftedPhases, second, count, context);
    const float offset = (w - 0.5f) * 2.3f;
    for (int32 i = 0; i < count; ++i)
        out[i] = (out[i] - second[i] - offset) * squareGain;
}

//------------------------------------------------------------------------------------------------------
void OscAlgorithmHermite::startNote(int32 key, float requested, OscRenderContext* context) {
    for (float& value : controls) {
        const float u = uniformMillionth();
        value = negativeNext ? u : -u;
        negativeNext = !negativeNext;
    }
    OscAlgorithmBase::startNote(key, requested, context);
}

float OscAlgorithmHermite::valueAt(float t, float s) const {
    const float y0 = controls[2], y1 = controls[3], y2 = controls[4], y3 = controls[5];
    const float t2 = t * t, t3 = t2 * t;
    return ((y3 - y1) * (t3 - t2) + (t3 - 2.0f * t2 + t) * (y2 - y0)) * (1.0f - s) * 0.5f +
           (2.0f * t3 - 3.0f * t2 + 1.0f) * y1 + (3.0f * t2 - 2.0f * t3) * y2;
}

void OscAlgorithmHermite::render(float* out, int32 count, OscRenderContext* context) {
    const float s = context ? context->waveform : 0.0f;
    for (int32 i = 0; i < count; ++i) {
        phase += frequency;
        newSegment = phase >= 1.0f;
        if (newSegment) {
            phase -= 1.0f;
            for (int k = 0; k < 7; ++k)
                controls[k] = controls[k + 1];
            const int32 c = ++segmentCount;
            const double sd = s;
            double h = (c % 4 == 0) ? 0.8 + 1.2 * sd * sd * sd : 0.8;
            if (c % 6 == 0) h += 0.8 * sd * sd;
            if (c % 8 == 0) h += 0.6 * sd;
            if (c % 12 == 0) h += 0.4 * sd;
            controls[7] = static_cast<float>(negativeNext ? -h : h);
            negativeNext = !negativeNext;
        }
        out[i] = valueAt(phase, s);
    }
}

void OscAlgorithmHermite::renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext* context) {
    // Driven from outside, the curve is the current segment evaluated at each phase.
    const float s = context ? context->waveform : 0.0f;
    for (int32 i = 0; i < count; ++i) {
        phase = phases[i];
        out[i] = valueAt(phase, s);
    }
}

//------------------------------------------------------------------------------------------------------
OscAlgorithmBase* createOscAlgorithm(uint32 kind, void* memory) {
    if (!memory) return nullptr;
    switch (kind) {
    case kOscSine:
        return new (memory) OscAlgorithmSine;
    case kOscTriangle:
        return new (memory) OscAlgorithmTriangle;
    case kOscHardTriangle:
        return new (memory) OscAlgorithmHardTriangle;
    case kOscSaw:
        return new (memory) OscAlgorithmSaw;
    case kOscHardSaw:
        return new (memory) OscAlgorithmHardSaw;
    case kOscSquare:
        return new (memory) OscAlgorithmSquare;
    case kOscHardSquare:
        return new (memory) OscAlgorithmHardSquare;
    case kOscSquarePWM:
        return new (memory) OscAlgorithmSquarePWM;
    case kOscNoise:
        return new (memory) OscAlgorithmNoise;
    case kOscSilence:
        return new (memory) OscAlgorithmSilence;
    case kOscHermite:
        return new (memory) OscAlgorithmHermite;
    case kOscSawSync:
    case kOscTriangleSync:
    case kOscSineSync:
    case kOscSquareSync:
        return new (memory) OscAlgorithmSyncMaster(static_cast<int32>(kind));
    case kOscSineXOR:
    case kOscTriangleXOR:
    case kOscSawXOR:
    case kOscSquareXOR:
        return new (memory) OscAlgorithmXORModulation(static_cast<int32>(kind));
    case kOscSineCM:
    case kOscTriangleCM:
    case kOscSawCM:
    case kOscSquareCM:
        return new (memory) OscAlgorithmCrossModulation(static_cast<int32>(kind));
    default:
        return nullptr;
    }
}

static_assert(sizeof(OscAlgorithmSquare) <= kOscAlgorithmSlotSize, "an algorithm fits its slot");
static_assert(sizeof(OscAlgorithmHermite) <= kOscAlgorithmSlotSize, "an algorithm fits its slot");
static_assert(sizeof(OscAlgorithmTriangle) <= kOscAlgorithmSlotSize, "an algorithm fits its slot");

const ParameterTypeInt& unisonDelayType() {
    static const ParameterTypeInt type(0, 100, u"ms", u"%.0f", 1);
    return type;
}

const ParameterTypeInt& unisonVoicesType() {
    static const ParameterTypeInt type(2, 8, kParamTextEmpty, u"%.0f", 1);
    return type;
}

const ParameterTypeFloat& numUnisonType() {
    static const ParameterTypeFloat type(1.0, 8.0, kParamTextEmpty, u"%.1f", 2, 0.1f);
    return type;
}

const ParameterTypeFloat& unisonDetuneType() {
    static const ParameterTypeFloat type(0.0, 100.0, u"cent", u"%.0f", 1, 1.0f);
    return type;
}

} // namespace Ombrix

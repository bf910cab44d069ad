#include "ombrix4/engine/oscillators/compositealgorithms.h"

#include <cmath>

namespace Ombrix {

namespace {

constexpr uint32 kHalfCycle = 0x80000000u;
constexpr uint32 kSquareEdgeMask = 0x3FFFFFFFu;

double fraction(double v) {
    return v - std::trunc(v);
}

float smoothStep(float x) {
    return 3.0f * x * x - 2.0f * x * x * x;
}

// A float phase or width below one cycle in accumulator units; larger values are kept just below a cycle.
uint32 accumulatorOf(float value) {
    return OscAlgorithmBase::toIntegerPhase(std::clamp(value, 0.0f, 0.99999f));
}

void initInnerState(OscAlgorithmState& state, bool levelCompensation) {
    initOscAlgorithmState(&state);
    state.waveform = 0.5f;
    state.componentValue1 = 0.0f;
    state.levelCompensation = levelCompensation;
}

int32 innerKind(int32 kind, const int32 (&map)[4], int32 first) {
    return kind >= first && kind < first + 4 ? map[kind - first] : -1;
}

} // namespace

void HalfBandDecimator::process(const float* in, float* out, int32 n) {
    constexpr float a1 = 0.23647103f;
    constexpr float a2 = 0.71454215f;
    for (int32 i = 0; i < n; ++i) {
        const float x0 = in[2 * i];
        const float x1 = in[2 * i + 1];
        const float y1 = previousOdd + a1 * (x1 - previousFirst);
        const float y2 = previousEven + a2 * (x0 - previousSecond);
        out[i] = (y1 + y2) * 0.5f;
        previousOdd = x1;
        previousEven = x0;
        previousFirst = y1;
        previousSecond = y2;
    }
}

//------------------------------------------------------------------------------------------------------
OscAlgorithmSyncMaster::OscAlgorithmSyncMaster(int32 kind) {
    static constexpr int32 slaves[4] = {kOscSaw, kOscTriangle, kOscSine, kOscSquare};
    const int32 slaveKind = innerKind(kind, slaves, kOscSawSync);
    slave = createOscAlgorithm(static_cast<uint32>(slaveKind < 0 ? kOscSaw : slaveKind), slaveStorage);
    waveformState = slaveKind < 0 ? kOscSawSync : kind;
    initInnerState(slaveState, true);
}

void OscAlgorithmSyncMaster::startNote(int32 key, float requested, OscRenderContext* context) {
    ratioExponent = -1.0f;
    slave->startNote(key, requested, context);
    OscAlgorithmBase::startNote(key, requested, context);
    if (waveformState == kOscSawSync || waveformState == kOscSquareSync) {
        setPhase(static_cast<float>(fraction(static_cast<double>(phase) + 0.5)));
    }
}

bool OscAlgorithmSyncMaster::setFrequency(float requested, OscRenderContext* context) {
    const bool high = context && context->highQuality;
    oversampling = high ? 2 : 1;
    oversamplingInverse = high ? 0.5f : 1.0f;
    if (high) requested *= 0.5f;
    const float r = (context ? context->waveform : 0.0f) * 5.0f;
    bool ratioChanged = false;
    if (r != ratioExponent) {
        ratio = std::exp2(r);
        ratioChanged = true;
    }
    const bool changed = OscAlgorithmBase::setFrequency(requested, context);
    if (!changed && !ratioChanged) return false;
    slave->setFrequency(frequency * ratio, &slaveState);
    if (ratioExponent < 0.0f) {
        const double position = context ? static_cast<double>(context->time) : 0.0;
        const double e = fraction(position * frequency * oversamplingInverse);
        slavePhase = accumulatorOf(static_cast<float>(fraction(e * ratio * oversampling)));
    }
    ratioExponent = r;
    const float v = slave->getFrequency() * static_cast<float>(oversampling);
    float g = v < 0.1f ? 1.0f : (v - 0.1f) * 10.0f + 1.0f;
    g = std::min(2.0f, g);
    const float h = std::min(4.0f, std::max(g, v * frequency / 6.0f));
    const float t = v * period;
    if (t * 0.0000001f > std::fabs(t - std::trunc(t + 0.5f))) {
        fadeWidth = 0;
    } else {
        const float width = frequency * h * static_cast<float>(oversampling);
        fadeWidth = accumulatorOf(width);
        fadeScale = 1.0f / width;
    }
    return true;
}

void OscAlgorithmSyncMaster::render(float* out, int32 count, OscRenderContext*) {
    count = std::clamp(count, 0, kMaxRenderFrames / oversampling);
    if (count == 0) return;
    const int32 n = count * oversampling;
    uint32 slavePhases[kMaxRenderFrames];
    uint32 masterPhases[kMaxRenderFrames];
    float wide[kMaxRenderFrames];
    const uint32 slaveIncrement = slave->getIncrement();
    const float slaveFrequency = slave->getFrequency();
    for (int32 i = 0; i < n; ++i) {
        const uint32 old = accumulator;
        accumulator += increment;
        const uint32 m = accumulator;
        if (m < old)
            slavePhase = accumulatorOf(
                static_cast<float>(fraction(static_cast<double>(slaveFrequency) * toFloatPhase(m) * period)));
        else
            slavePhase += slaveIncrement;
        slavePhases[i] = slavePhase;
        masterPhases[i] = m;
    }
    float* target = oversampling == 2 ? wide : out;
    slave->renderPhases(slavePhases, target, n, &slaveState);
    if (fadeWidth != 0) {
        for (int32 i = 0; i < n; ++i) {
            const uint32 m = masterPhases[i];
            const uint32 d = std::min(m, ~m);
            if (d < fadeWidth) target[i] *= smoothStep(toFloatPhase(d) * fadeScale);
        }
    }
    if (oversampling == 2) decimator.process(wide, out, count);
}

//------------------------------------------------------------------------------------------------------
OscAlgorithmCrossModulation::OscAlgorithmCrossModulation(int32 kind) {
    static constexpr int32 carriers[4] = {kOscSine, kOscTriangle, kOscSaw, kOscSquare};
    const int32 carrierKind = innerKind(kind, carriers, kOscSineCM);
    modulator = createOscAlgorithm(kOscTriangle, modulatorStorage);
    carrier = createOscAlgorithm(static_cast<uint32>(carrierKind < 0 ? kOscSine : carrierKind), carrierStorage);
    waveformState = carrierKind < 0 ? kOscSineCM : kind;
    initInnerState(modulatorState, false);
    initInnerState(carrierState, true);
}

bool OscAlgorithmCrossModulation::setFrequency(float requested, OscRenderContext* context) {
    const bool changed = OscAlgorithmBase::setFrequency(requested, context);
    const float waveform = context ? context->waveform : 0.0f;
    if (waveform != lastWaveform) {
        lastWaveform = waveform;
        depth = std::max(0.0f, 5.0f * waveform);
    } else if (!changed) {
        return false;
    }
    const double d = frequency;
    carrierBase = static_cast<float>(0.85414327405 * d * d / std::sinh(0.92419872 * d));
    modulator->setFrequency(carrierBase * 1.0820184f, &modulatorState);
    return true;
}

void OscAlgorithmCrossModulation::render(float* out, int32 count, OscRenderContext* context) {
    count = std::clamp(count, 0, kMaxRenderFrames);
    if (count == 0) return;
    if (context && context->highQuality) {
        float values[kMaxRenderFrames];
        modulator->render(values, count, &modulatorState);
        for (int32 i = 0; i < count; ++i) {
            carrier->setFrequency(static_cast<float>(std::exp2(static_cast<double>(values[i]) + depth) * carrierBase),
                                  &carrierState);
            carrier->render(out + i, 1, &carrierState);
        }
    } else {
        int32 done = 0;
        while (done < count) {
            const int32 step = count - done > 4 ? 4 : count - done;
            float v = 0.0f;
            modulator->render(&v, 1, &modulatorState);
            modulator->skipSamples(step - 1);
            carrier->setFrequency(std::exp2(v + depth) * carrierBase, &carrierState);
            carrier->render(out + done, step, &carrierState);
            done += step;
        }
    }
    phase = modulator->getPhase();
}

void OscAlgorithmCrossModulation::renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext*) {
    count = std::clamp(count, 0, kMaxRenderFrames);
    if (count == 0) return;
    float values[kMaxRenderFrames];
    modulator->renderFloatPhases(phases, values, count, &modulatorState);
    for (int32 i = 0; i < count; ++i) {
        carrier->setFrequency(std::exp2(depth + values[i]) * carrierBase, &carrierState);
        carrier->render(out + i, 1, &carrierState);
    }
    phase = phases[count - 1];
}

void OscAlgorithmCrossModulation::startNote(int32 key, float requested, OscRenderContext* context) {
    const int64 position = context ? context->time : 0;
    modulatorState.time = position;
    carrierState.time = position;
    if (!(context && context->highQuality)) {
        modulator->~OscAlgorithmBase();
        modulator = createOscAlgorithm(kOscHardTriangle, modulatorStorage);
    }
    modulator->startNote(key, requested, &modulatorState);
    carrier->startNote(key, requested, &carrierState);
    OscAlgorithmBase::startNote(key, requested, context);
}

//------------------------------------------------------------------------------------------------------
OscAlgorithmXORModulation::OscAlgorithmXORModulation(int32 kind) {
    static constexpr int32 operands[4] = {kOscSine, kOscTriangle, kOscSaw, kOscSquare};
    const int32 operandKind = innerKind(kind, operands, kOscSineXOR);
    operand = operandKind < 0 ? nullptr : createOscAlgorithm(static_cast<uint32>(operandKind), operandStorage);
    waveformState = operandKind < 0 ? -1 : kind;
    initInnerState(operandState, true);
}

void OscAlgorithmXORModulation::startNote(int32 key, float requested, OscRenderContext* context) {
    OscAlgorithmBase::startNote(key, requested, context);
    const int64 position = context ? context->time : 0;
    operandState.time = position;
    if (operand) operand->startNote(key, requested, &operandState);
    setFrequency(requested, context);
    const double p = static_cast<double>(position);
    const double dA = fraction(p * rateA);
    const double dB = fraction(p * rateB);
    counterA = static_cast<uint32>(2147483648.0 * dA);
    counterB = static_cast<uint32>(2147483648.0 * dB);
    const double tA = dA > 0.5 ? (dA - 0.5) / rateA : dA / rateA;
    const double tB = dB > 0.5 ? (dB - 0.5) / rateB : dB / rateB;
    double m = tB > tA ? dA : dB;
    const double agree = (dA - 0.5) * (dB - 0.5);
    if (agree > 0.0 && m < 0.5)
        m += 0.5;
    else if (agree <= 0.0 && m > 0.5)
        m -= 0.5;
    while (m >= 1.0)
        m -= 1.0;
    operandPhase = accumulatorOf(static_cast<float>(m));
    lastWaveform = -999.0f;
}

bool OscAlgorithmXORModulation::setFrequency(float requested, OscRenderContext* context) {
    const bool high = context && context->highQuality;
    const float x = high ? requested : 2.0f * requested;
    const float waveform = context ? context->waveform : 0.0f;
    if (waveform != lastWaveform) {
        ratio = static_cast<float>(std::exp2(static_cast<double>(std::clamp(waveform, 0.0f, 1.0f)) * 60.0 / 12.0));
    } else if (x == frequency) {
        if (operand) operand->setFrequency(rateA, &operandState);
        return false;
    }
    frequency = x;
    rateA = std::min(0.9f, 2.0f * x * ratio);
    rateB = std::min(0.9f, 0.5f * x);
    lastWaveform = waveform;
    incrementA = static_cast<uint32>(2147483648.0f * rateA);
    incrementB = static_cast<uint32>(2147483648.0f * rateB);
    const float f = high ? 2.0f : 1.0f;
    inverseA = 1.0f / (rateA * f);
    inverseB = 1.0f / (rateB * f);
    fadeWidth = 4.0f * rateA * f + 1.0f;
    fadeInverse = 1.0f / fadeWidth;
    if (operand) operand->setFrequency(rateA, &operandState);
    return true;
}

void OscAlgorithmXORModulation::render(float* out, int32 count, OscRenderContext* context) {
    const bool high = context && context->highQuality;
    count = std::clamp(count, 0, high ? kMaxRenderFrames / 2 : kMaxRenderFrames);
    if (count == 0 || !operand) return;
    const int32 n = high ? 2 * count : count;
    uint32 phases[kMaxRenderFrames];
    float gains[kMaxRenderFrames];
    float values[kMaxRenderFrames];
    for (int32 i = 0; i < n; ++i) {
        const uint32 a = counterA + incrementA;
        const uint32 b = counterB + incrementB;
        const bool crossedA = (a >> 30) != (counterA >> 30);
        const bool crossedB = (b >> 30) != (counterB >> 30);
        if (!crossedA && !crossedB) {
            operandPhase += 2u * incrementA;
        } else {
            const uint32 v = crossedB ? b : a;
            const uint32 differ = ((a ^ b) >> 30) & 1u;
            operandPhase = 2u * (v & kSquareEdgeMask) + (differ == 0 ? kHalfCycle : 0u);
        }
        const uint32 ra = a & kSquareEdgeMask;
        const uint32 rb = b & kSquareEdgeMask;
        const float eA = static_cast<float>(std::min(ra, kSquareEdgeMask - ra)) * inverseA * (1.0f / 2147483648.0f);
        const float eB = static_cast<float>(std::min(rb, kSquareEdgeMask - rb)) * inverseB * (1.0f / 2147483648.0f);
        const float e = std::min(eA, eB);
        gains[i] = e >= fadeWidth ? 1.0f : smoothStep(e * fadeInverse);
        phases[i] = operandPhase;
        counterA = a;
        counterB = b;
    }
    operand->renderPhases(phases, values, n, &operandState);
    if (high) {
        for (int32 i = 0; i < n; ++i)
            values[i] *= gains[i];
        decimator.process(values, out, count);
    } else {
        for (int32 i = 0; i < n; ++i)
            out[i] = gains[i] * values[i];
    }
}

static_assert(sizeof(OscAlgorithmSyncMaster) <= kOscAlgorithmSlotSize, "a composite fits its slot");
static_assert(sizeof(OscAlgorithmCrossModulation) <= kOscAlgorithmSlotSize, "a composite fits its slot");
static_assert(sizeof(OscAlgorithmXORModulation) <= kOscAlgorithmSlotSize, "a composite fits its slot");

} // namespace Ombrix

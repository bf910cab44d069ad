#include "ombrix4/engine/oscillators/oscalgorithmbase.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Ombrix {

namespace {
std::atomic<uint32> detuneState{OscAlgorithmBase::kDetuneSeed};
}

OscAlgorithmState* initOscAlgorithmState(OscAlgorithmState* state) {
    if (state) *state = OscAlgorithmState{};
    return state;
}

uint32 OscAlgorithmBase::nextDetuneState() {
    uint32 current = detuneState.load(std::memory_order_relaxed);
    uint32 next;
    do {
        next = current * 1664525u + 1013904223u;
    } while (!detuneState.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

void OscAlgorithmBase::setDetuneState(uint32 state) {
    detuneState.store(state, std::memory_order_relaxed);
}

void OscAlgorithmBase::renderPhases(const uint32* phases, float* out, int32 count, OscRenderContext* context) {
    float converted[kMaxRenderFrames];
    for (int32 done = 0; done < count;) {
        const int32 n = std::min(count - done, kMaxRenderFrames);
        for (int32 i = 0; i < n; ++i)
            converted[i] = toFloatPhase(phases[done + i]);
        renderFloatPhases(converted, out + done, n, context);
        done += n;
    }
}

void OscAlgorithmBase::renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext* context) {
    uint32 converted[kMaxRenderFrames];
    for (int32 done = 0; done < count;) {
        const int32 n = std::min(count - done, kMaxRenderFrames);
        for (int32 i = 0; i < n; ++i)
            converted[i] = toIntegerPhase(phases[done + i]);
        renderPhases(converted, out + done, n, context);
        done += n;
    }
}

void OscAlgorithmBase::render(float* out, int32 count, OscRenderContext* context) {
    uint32 phases[kMaxRenderFrames];
    count = std::clamp(count, 0, kMaxRenderFrames);
    for (int32 i = 0; i < count; ++i) {
        accumulator += increment;
        phases[i] = accumulator;
    }
    phase = toFloatPhase(accumulator);
    renderPhases(phases, out, count, context);
}

bool OscAlgorithmBase::setFrequency(float requested, OscRenderContext*) {
    const float d = detune;
    detune = d * 0.97f;
    const float f = std::min(requested, 0.9f) * (1.0f + d);
    if (f == frequency) return false;
    frequency = f;
    period = 1.0f / f;
    increment = toIntegerPhase(f);
    periodSamples = static_cast<int32>(1.0f / f + 0.9999f);
    return true;
}

void OscAlgorithmBase::startNote(int32 key, float requested, OscRenderContext* context) {
    detune = static_cast<float>(static_cast<double>(nextDetuneState()) * (1.0 / 4294967296.0) * 5e-5);
    setFrequency(requested, context);
    double s = static_cast<double>(key) / 12.0 * 0.191;
    if (std::abs(s - std::trunc(s)) < 0.05) s += 0.162;
    const int32 index = context ? context->oscillatorIndex : 0;
    const float time = context ? static_cast<float>(context->time) : 0.0f;
    float g = static_cast<float>(index * 0.288 + s);
    g += time * requested;
    phase = g - std::trunc(g);
    accumulator = toIntegerPhase(phase);
    started = 1;
}

void OscAlgorithmBase::setPhase(float value) {
    phase = value;
    accumulator = toIntegerPhase(value);
}

void OscAlgorithmBase::restartPhase(float value) {
    setPhase(value);
}

} // namespace Ombrix

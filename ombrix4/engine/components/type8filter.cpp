#include "ombrix4/engine/components/type8filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ombrix {

namespace {

constexpr float kOwnVoicing[7] = {0.252f, 1.4125f, 0.5f, 0.5f, 0.5623f, 1.4125f, 1.4125f};

} // namespace

Type8Filter::Type8Filter() {
    setCharacter(0);
    reset();
}

void Type8Filter::reset() {
    response = kLowPass;
    slope = 0;
    coefficient = coefficientTarget;
    std::memset(ic1, 0, sizeof ic1);
    std::memset(ic2, 0, sizeof ic2);
    clearDelays();
    recompute = true;
}

void Type8Filter::clearDelays() {
    std::memset(comb, 0, sizeof comb);
    std::memset(ic1, 0, sizeof ic1);
    std::memset(ic2, 0, sizeof ic2);
    combWrite = 0;
}

void Type8Filter::setSampleRate(float rate, float inverseRate) {
    sampleRate = rate;
    piOverRate = 3.14159265f * inverseRate;
    recompute = true;
}

void Type8Filter::setCharacter(int32_t flag) {
    for (int32_t i = 0; i < 7; ++i)
        voicing[i] = flag == 1 ? kOwnVoicing[i] : 1.0f;
    recompute = true;
}

void Type8Filter::setCutoff(float hertz) {
    cutoff = std::clamp(hertz, 0.0f, 0.41f * sampleRate);
    const float target = std::tan(piOverRate * std::max(cutoff, 1.0f));
    const float change = target - coefficientTarget;
    coefficientTarget = target;
    glideSpeed = std::min(1.0f, 0.1f * change * change + 0.008f);
    recompute = true;
}

void Type8Filter::setResonance(float r) {
    resonance = std::clamp(r, 0.0f, 1.0f);
    recompute = true;
}

void Type8Filter::commit() {
    coefficient = coefficientTarget;
    recompute = true;
}

void Type8Filter::setResponse(int32_t r) {
    response = std::clamp(r, 0, 5);
    clearDelays();
    recompute = true;
}

void Type8Filter::setSlope(int32_t s) {
    slope = std::clamp(s, 0, 2);
    clearDelays();
    recompute = true;
}

void Type8Filter::updateDerived() {
    // The coefficient glides toward its target once per processing call.
    coefficient += (coefficientTarget - coefficient) * glideSpeed;
    const float g = coefficient;
    // Voicing: the own set lowers the damping of the first section and boosts the later ones' resonance.
    damping = std::max(0.05f, 2.0f - 1.9f * resonance * voicing[1] / 1.4125f);
    a1 = 1.0f / (1.0f + g * (g + damping));
    a2 = g * a1;
    a3 = g * a2;
    if (response >= kCombPlus) {
        const float delay = cutoff > 0.0f ? sampleRate / cutoff : static_cast<float>(kCombLength);
        combDelay = std::clamp(static_cast<int32_t>(delay), 1, kCombLength - 1);
        combFeedback = (response == kCombPlus ? 0.95f : -0.95f) * resonance;
    }
    recompute = false;
}

float Type8Filter::step(int32_t c, float x) {
    if (response >= kCombPlus) {
        float* line = comb[c];
        const int32_t read = (combWrite - combDelay + kCombLength) % kCombLength;
        const float y = x + combFeedback * line[read];
        line[combWrite] = y;
        return 0.5f * y;
    }
    float v = x;
    for (int32_t s = 0; s <= slope; ++s) {
        // One trapezoidal state-variable section.
        const float v3 = v - ic2[s][c];
        const float v1 = a1 * ic1[s][c] + a2 * v3;
        const float v2 = ic2[s][c] + a2 * ic1[s][c] + a3 * v3;
        ic1[s][c] = 2.0f * v1 - ic1[s][c];
        ic2[s][c] = 2.0f * v2 - ic2[s][c];
        switch (response) {
        case kLowPass:
            v = v2;
            break;
        case kHighPass:
            v = v - damping * v1 - v2;
            break;
        case kBandPass:
            v = v1;
            break;
        default:
            v = v - damping * v1;
            break;
        }
    }
    return v;
}

void Type8Filter::processSample(float* sample) {
    processBlock(sample, 1);
}

void Type8Filter::processStereoSample(float* left, float* right) {
    processStereoBlock(left, right, 1);
}

void Type8Filter::processFrame(float* frame, int32_t channels) {
    processInterleaved(frame, 1, channels);
}

void Type8Filter::processBlock(float* samples, int32_t count) {
    updateDerived();
    for (int32_t i = 0; i < count; ++i) {
        samples[i] = step(0, samples[i]);
        combWrite = (combWrite + 1) % kCombLength;
    }
}

void Type8Filter::processStereoBlock(float* left, float* right, int32_t count) {
    updateDerived();
    for (int32_t i = 0; i < count; ++i) {
        left[i] = step(0, left[i]);
        right[i] = step(1, right[i]);
        combWrite = (combWrite + 1) % kCombLength;
    }
}

void Type8Filter::processInterleaved(float* samples, int32_t frameCount, int32_t channels) {
    channels = std::clamp(channels, 1, kMaxChannels);
    updateDerived();
    for (int32_t i = 0; i < frameCount; ++i, samples += channels) {
        for (int32_t c = 0; c < channels; ++c)
            samples[c] = step(c, samples[c]);
        combWrite = (combWrite + 1) % kCombLength;
    }
}

} // namespace Ombrix

// The previous generation's filters, kept for the "Ombrix 3" filter type: a state-variable filter for the
// 12 dB shapes and a four-pole low-pass for "LP24". Plain data inside the voice filter; one audio thread.
#pragma once

#include <cstdint>

namespace Ombrix {

// 2^t through the exponent table (steps of 3/16384 octave, |t| below 12 octaves; beyond, the last entry).
float exponentTable(float t);

class CompatFilter {
public:
    static constexpr int32_t kMaxChannels = 6;

    // Filter kinds; 0 before a shape has been chosen.
    enum Kind : int32_t { kNone = -1, kLP12 = 1, kHP12 = 2, kBP12 = 3, kBR12 = 4, kLP24 = 5 };

    explicit CompatFilter(double sampleRate);

    // Picks the kind for a shape id of the filter's shape list; shapes the type cannot play change nothing.
    // Answers true when the kind changed.
    bool selectShape(int32_t shape);
    void setSampleRate(double sampleRate);

    // In place, on 32-bit float samples; channel indexes and counts are 0..5 and 1..6.
    void (*channelSample)(CompatFilter&, int32_t channel, float* sample) = ignoreSample;
    void (*stereoSample)(CompatFilter&, float* left, float* right) = ignoreStereo;
    void (*frame)(CompatFilter&, float* frame, int32_t channels) = ignoreFrame;
    void (*channelBlock)(CompatFilter&, int32_t channel, float* samples, int32_t count) = ignoreBlock;
    void (*stereoBlock)(CompatFilter&, float* left, float* right, int32_t count) = ignoreStereoBlock;
    void (*interleavedBlock)(CompatFilter&, float* samples, int32_t frameCount, int32_t channels) = ignoreInterleaved;

    // State-variable kinds: notch, high, band, low per channel; four-pole kind: each section's previous input.
    float stateA[4][kMaxChannels] = {};
    const float* outputOf[kMaxChannels] = {};
    // Four-pole kind: input (after feedback), y1 to y4 and the feedback value per channel.
    float stateB[6][kMaxChannels] = {};

    float pole = 0.0f;
    float gain = 0.0f;
    float feedbackAmount = 0.0f;
    float frequency = 0.0f;
    float damping = 0.0f;
    float outputLevel = 1.0f;
    float frequencyScale = 0.0f; // pi / (2 x sample rate)
    int32_t kind = kNone;

private:
    static void ignoreSample(CompatFilter&, int32_t, float*) {}
    static void ignoreStereo(CompatFilter&, float*, float*) {}
    static void ignoreFrame(CompatFilter&, float*, int32_t) {}
    static void ignoreBlock(CompatFilter&, int32_t, float*, int32_t) {}
    static void ignoreStereoBlock(CompatFilter&, float*, float*, int32_t) {}
    static void ignoreInterleaved(CompatFilter&, float*, int32_t, int32_t) {}
};

} // namespace Ombrix

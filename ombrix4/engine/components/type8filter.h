// The filter object of the "Zezurad" filter type: cascaded state-variable sections (12, 24 or 36 dB) in four
// responses, or a feedback comb. Built by the voice processor in the voice's data block; plain data, used by
// one audio thread, no allocation.
#pragma once

#include <cstdint>

namespace Ombrix {

class Type8Filter {
public:
    static constexpr int32_t kMaxChannels = 6;
    static constexpr int32_t kCombLength = 2048; // longest comb delay in samples

    enum Response : int32_t {
        kLowPass = 0,
        kHighPass = 1,
        kBandPass = 2,
        kBandReject = 3,
        kCombPlus = 4,
        kCombMinus = 5
    };

    Type8Filter();

    // Clears state, delays and the coefficient glide, and restores the low-pass 12 dB response.
    void reset();
    void setSampleRate(float rate, float inverseRate);
    // 1 selects the object's own voicing, 0 a neutral one.
    void setCharacter(int32_t flag);
    // Hertz, limited to 0..0.41 x rate; the coefficient glides to it.
    void setCutoff(float hertz);
    void setResonance(float resonance);
    // Makes the new coefficient current at once.
    void commit();
    void setResponse(int32_t response);
    // 0, 1, 2 for 12, 24, 36 dB.
    void setSlope(int32_t slope);

    // All in place on 32-bit floats.
    void processSample(float* sample);
    void processStereoSample(float* left, float* right);
    void processFrame(float* frame, int32_t channels);
    void processBlock(float* samples, int32_t count);
    void processStereoBlock(float* left, float* right, int32_t count);
    void processInterleaved(float* samples, int32_t frameCount, int32_t channels);

    int32_t response = kLowPass;
    int32_t slope = 0;
    float voicing[7];
    float sampleRate = 44100.0f;
    float piOverRate = 3.14159265f / 44100.0f;
    float cutoff = 1000.0f; // hertz
    float resonance = 0.0f;
    float coefficient = 0.0f;       // current tan(pi fc / rate)
    float coefficientTarget = 0.0f; // where the glide goes
    float glideSpeed = 0.008f;
    bool recompute = true;

private:
    float step(int32_t channel, float x);
    void updateDerived();
    void clearDelays();

    float damping = 2.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f; // state-variable section coefficients
    float combFeedback = 0.0f;
    int32_t combDelay = 1;
    float ic1[3][kMaxChannels] = {};
    float ic2[3][kMaxChannels] = {};
    float comb[kMaxChannels][kCombLength] = {};
    int32_t combWrite = 0;
};

} // namespace Ombrix

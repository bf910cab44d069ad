// Oscillator algorithms that drive single waveforms built in place inside them: hard sync (a slave
// restarted by the master phase), cross modulation (a carrier whose frequency follows a triangle
// modulator exponentially) and XOR modulation (a waveform playing the first or second half of its cycle
// as the exclusive-or of two square waves decides). The state's waveform value is their single control;
// sync and XOR can run at twice the rate through a 2:1 decimator in high quality.
#pragma once

#include "ombrix4/engine/oscillators/oscalgorithms.h"

#include <algorithm>

namespace Ombrix {

// Room for one single waveform (the largest is the square with its inner saw).
inline constexpr size_t kSingleOscAlgorithmSize =
    std::max({sizeof(OscAlgorithmSine), sizeof(OscAlgorithmTriangle), sizeof(OscAlgorithmSaw),
              sizeof(OscAlgorithmSquare), sizeof(OscAlgorithmHardTriangle)});

enum OscCompositeKind : int32 {
    kOscSawSync = 8,
    kOscTriangleSync = 9,
    kOscSineSync = 10,
    kOscSquareSync = 11,
    kOscSineXOR = 12,
    kOscTriangleXOR = 13,
    kOscSawXOR = 14,
    kOscSquareXOR = 15,
    kOscSineCM = 16,
    kOscTriangleCM = 17,
    kOscSawCM = 18,
    kOscSquareCM = 19,
};

// The 2:1 decimator: two first-order allpass sections at the output rate.
struct HalfBandDecimator {
    float previousEven = 0.0f;
    float previousOdd = 0.0f;
    float previousFirst = 0.0f;
    float previousSecond = 0.0f;

    // n outputs from 2n inputs.
    void process(const float* in, float* out, int32 n);
};

class OscAlgorithmSyncMaster : public OscAlgorithmBase {
public:
    explicit OscAlgorithmSyncMaster(int32 kind);

    void renderFloatPhases(const float*, float*, int32, OscRenderContext*) override {}
    void render(float* out, int32 count, OscRenderContext* context) override;
    bool setFrequency(float frequency, OscRenderContext* context) override;
    void startNote(int32 key, float frequency, OscRenderContext* context) override;

    OscAlgorithmBase* getSlave() const { return slave; }
    float getRatio() const { return ratio; }
    uint32 getFadeWidth() const { return fadeWidth; }

private:
    alignas(16) unsigned char slaveStorage[kSingleOscAlgorithmSize];
    OscAlgorithmBase* slave;
    OscAlgorithmState slaveState;
    float ratioExponent = 0.0f;
    float ratio = 1.0f;
    float fadeScale = 0.0f;
    uint32 fadeWidth = 0;
    uint32 slavePhase = 0;
    int32 oversampling = 1;
    float oversamplingInverse = 1.0f;
    HalfBandDecimator decimator;
};

class OscAlgorithmCrossModulation : public OscAlgorithmBase {
public:
    explicit OscAlgorithmCrossModulation(int32 kind);

    void renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext* context) override;
    void render(float* out, int32 count, OscRenderContext* context) override;
    bool setFrequency(float frequency, OscRenderContext* context) override;
    void startNote(int32 key, float frequency, OscRenderContext* context) override;

    OscAlgorithmBase* getModulator() const { return modulator; }
    OscAlgorithmBase* getCarrier() const { return carrier; }
    float getDepth() const { return depth; }
    float getCarrierBase() const { return carrierBase; }

private:
    alignas(16) unsigned char modulatorStorage[kSingleOscAlgorithmSize];
    alignas(16) unsigned char carrierStorage[kSingleOscAlgorithmSize];
    OscAlgorithmBase* modulator;
    OscAlgorithmBase* carrier;
    OscAlgorithmState modulatorState;
    OscAlgorithmState carrierState;
    float depth = 0.0f;
    float lastWaveform = -999.0f;
    float carrierBase = 0.0f;
};

class OscAlgorithmXORModulation : public OscAlgorithmBase {
public:
    explicit OscAlgorithmXORModulation(int32 kind);

    void renderFloatPhases(const float*, float*, int32, OscRenderContext*) override {}
    void render(float* out, int32 count, OscRenderContext* context) override;
    bool setFrequency(float frequency, OscRenderContext* context) override;
    void startNote(int32 key, float frequency, OscRenderContext* context) override;

    OscAlgorithmBase* getOperand() const { return operand; }
    float getRatio() const { return ratio; }
    float getRateA() const { return rateA; }
    float getRateB() const { return rateB; }

private:
    alignas(16) unsigned char operandStorage[kSingleOscAlgorithmSize];
    OscAlgorithmBase* operand;
    OscAlgorithmState operandState;
    float rateA = 0.0f;
    float inverseA = 1.0f;
    float rateB = 0.0f;
    float inverseB = 1.0f;
    uint32 counterA = 0;
    uint32 incrementA = 0;
    uint32 counterB = 0;
    uint32 incrementB = 0;
    uint32 operandPhase = 0;
    float lastWaveform = -999.0f;
    float ratio = 1.0f;
    float fadeWidth = 0.0f;
    float fadeInverse = 1.0f;
    HalfBandDecimator decimator;
};

} // namespace Ombrix

// The state record every filter kernel works on: the memories and settings of one filter of a voice or of the
// morph filter effect, plain data owned by that filter and used by one audio thread at a time.
#pragma once

#include <cstdint>

namespace DSP {

// Channels a kernel frame may hold; every per-channel array keeps one entry for each of them.
constexpr int32_t kFilterKernelMaxChannels = 8;

// A coefficient that moves linearly over a block: the kernel adds `step` to `value` once per frame and stores
// the advanced `value` back; `target` is the owner's and never read by a kernel.
struct RampedCoefficient {
    float target = 0.0f;
    float value = 0.0f;
    float step = 0.0f;
};

// Memories and settings of one drive shaper (band-limit, drive, shape, high-pass, mix). The kernels and shaper
// routines change only the six per-channel arrays; the owner writes the coefficients.
struct DriveShaperState {
    float shaperIn[kFilterKernelMaxChannels] = {};  // last input plus inputOffset
    float highPass[kFilterKernelMaxChannels] = {};  // last input high-pass output
    float lowPassIn[kFilterKernelMaxChannels] = {}; // last low-pass input (the previous high-pass output)
    float lowPass[kFilterKernelMaxChannels] = {};   // last low-pass output
    float shaped[kFilterKernelMaxChannels] = {};    // last shaped value
    float dcBlock[kFilterKernelMaxChannels] = {};   // last output high-pass output

    float hpGain = 0.0f;
    float hpPole = 0.0f;
    float lpGain = 0.0f;
    float lpPole = 0.0f;
    float dcGain = 0.0f;
    float dcPole = 0.0f;
    float drive = 0.0f;
    float driveBias = 0.0f;
    float mixHigh = 0.0f;
    float mixLow = 0.0f;
    float mixShaped = 0.0f;
    float clipLevel = 1.0f;
    float shapeLinear = 0.75f;
    float shapeCubic = -0.0625f; // with shapeLinear: reaches 1 with zero slope where the clip sets in
    float shapeOffset = 0.0f;
    float inputOffset = 1e-10f;

    float ownerOffset = 1e-18f; // kept by the owner, never read by the kernels
};

// One filter's record. Fields the kernels do not read are the owner's set-up; they keep their place so the
// record stays one block of memory for both the voice filter and the morph filter effect.
struct FilterKernelState {
    DriveShaperState tubeShaper; // used by the tube-drive kernels
    DriveShaperState clipShaper; // used by the hard-clip kernels

    // Owner values of the hard clip: the drive amount its coefficients were made for, a blend, the sample rate.
    float clipDriveAmount = 0.1f;
    float clipBlend = 1.0f;
    float clipSampleRate = 44100.0f;

    // Bit reduction: on while bitDepth is below 32; levels are multiples of 1 / bitScale, output bitStep each.
    float bitDepth = 32.0f;
    float bitScale = 0.0f;
    float bitScaleInverse = 0.0f; // the owner's, not read by the kernels
    float bitStep = 1.0f;

    // Rate reduction: a sample-and-hold over whole frames, on while holdPeriod is above 1.
    float heldSample[kFilterKernelMaxChannels] = {};
    float holdCounter = 0.0f;
    float holdSampleRate = 44100.0f;    // the owner's
    float holdFixedPeriod = 1.0f;       // the owner's
    float holdRateFrequency = 44100.0f; // the owner's
    float holdPeriod = 1.0f;
    float holdKeyFactor = 1.0f;     // the owner's
    uint8_t holdUseFixedPeriod = 1; // the owner's

    float excitation = 1e-5f; // added to the feedback of the first frame of the next call, then cleared
    float inputBias = 1e-10f; // added to every gained input sample; the owner flips its sign every block

    // Owner set-up, not read by the kernels.
    float ownerOffset = 1e-18f;
    float doubleSamplePeriod = 0.0f;
    float cutoffKnee = 0.0f;
    float cutoffSlope = 0.0f;
    float rampFactor = 0.0f;
    int32_t noiseSeed = 0;
    int32_t noiseMultiplier = 1664525;
    int32_t noiseIncrement = 32767;
    float noiseScale = 4.656612e-15f;
    float shapeCoefficients[4][5] = {};
    int32_t shapeIndex[4] = {};
    int32_t morphMode = 0;

    // Twelve ramped coefficients:
    // mixRamp[0..3]   output weights of the input node and of stages 1 to 3;
    // stageRamp[0]    output weight of stage 4; stageRamp[1] stage gain; stageRamp[2] stage pole;
    // stageRamp[3]    resonance;
    // feedRamp[0]     input weight; feedRamp[1..3] feedback weights of the input node and stages 1 and 2.
    RampedCoefficient mixRamp[4];
    RampedCoefficient stageRamp[4] = {{}, {}, {}, {0.084f, 0.084f, 0.0f}};
    RampedCoefficient feedRamp[4];

    float inputGain = 1.0f;  // multiplies every input sample before inputBias is added
    float outputGain = 1.0f; // multiplies every output sample at the end of a call

    // The owner's, from which it derives levelBias.
    float levelThreshold = 0.0f;
    float levelSlope = 0.0f;

    float levelBias = 0.001f; // added to the squared feedback in the level follower

    float level[kFilterKernelMaxChannels] = {}; // level follower of the feedback
    float node[kFilterKernelMaxChannels] = {};  // input node: weighted input plus feedback
    float stage1[kFilterKernelMaxChannels] = {};
    float stage2[kFilterKernelMaxChannels] = {};
    float stage3[kFilterKernelMaxChannels] = {}; // three- and four-stage ladders
    float stage4[kFilterKernelMaxChannels] = {}; // four-stage ladders
};

// A dispatcher: filters frameCount frames of channels interleaved samples (frame i, channel c at
// i * channels + c) in place. Channel counts outside 1 to 8 and frame counts below 1 change nothing.
using FilterKernelFunc = void (*)(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);

} // namespace DSP

// Small loops over float buffers (scaling with peak, copies and sums with a gain, a ring-buffer
// transfer, alternating fills and offsets against denormal numbers, a threshold test), in the form
// chosen for the processor.
#pragma once

#include "base/optimaudio/processor/basemodule.h"

namespace Korvane {

// Argument lists of the operations, then the same names as passed on.
#define KR_OAP_PARAMS_SCALE_PEAK int32 count, const float *source, float *destination, float *peak, float gain
#define KR_OAP_ARGS_SCALE_PEAK count, source, destination, peak, gain
#define KR_OAP_PARAMS_RING                                                                                             \
    int32 count, const float *input, float *output, float *ring, int32 ringLength, int32 writePosition,                \
        int32 readPosition
#define KR_OAP_ARGS_RING count, input, output, ring, ringLength, writePosition, readPosition
#define KR_OAP_PARAMS_FILL int32 count, float *buffer, float value
#define KR_OAP_ARGS_FILL count, buffer, value
#define KR_OAP_PARAMS_COPY_GAIN int32 count, const float *source, float *destination, float gain
#define KR_OAP_ARGS_COPY_GAIN count, source, destination, gain
#define KR_OAP_PARAMS_TO_MANY int32 count, const float *source, float *const *destinations, int32 n, float gain
#define KR_OAP_ARGS_TO_MANY count, source, destinations, n, gain
#define KR_OAP_PARAMS_FROM_MANY int32 count, const float *const *sources, float *destination, int32 n, float gain
#define KR_OAP_ARGS_FROM_MANY count, sources, destination, n, gain
#define KR_OAP_PARAMS_TEST int32 count, const float *buffer, float threshold
#define KR_OAP_ARGS_TEST count, buffer, threshold
#define KR_OAP_PARAMS_COPY int32 count, const float *source, float *destination
#define KR_OAP_ARGS_COPY count, source, destination

// The operations in slot order (slots 3 to 14): name, argument family. Each answers an int32.
#define KR_AUDIO_PRIMITIVE_OPERATIONS(X)                                                                               \
    X(scaleWithPeak, SCALE_PEAK)                                                                                       \
    X(ringBufferTransfer, RING)                                                                                        \
    X(fillAlternating, FILL)                                                                                           \
    X(copyScaled, COPY_GAIN)                                                                                           \
    X(copyScaledToMany, TO_MANY)                                                                                       \
    X(sumScaled, FROM_MANY)                                                                                            \
    X(addScaled, COPY_GAIN)                                                                                            \
    X(addScaledToMany, TO_MANY)                                                                                        \
    X(addSumScaled, FROM_MANY)                                                                                         \
    X(addAlternating, FILL)                                                                                            \
    X(exceeds, TEST)                                                                                                   \
    X(copy, COPY)

// The operations with vector code in the SSE2 and AVX2 forms.
#define KR_AUDIO_PRIMITIVE_VECTOR_OPERATIONS(X)                                                                        \
    X(scaleWithPeak, SCALE_PEAK)                                                                                       \
    X(fillAlternating, FILL)                                                                                           \
    X(copyScaled, COPY_GAIN)                                                                                           \
    X(copyScaledToMany, TO_MANY)                                                                                       \
    X(sumScaled, FROM_MANY)                                                                                            \
    X(addScaled, COPY_GAIN)                                                                                            \
    X(addScaledToMany, TO_MANY)                                                                                        \
    X(addSumScaled, FROM_MANY)                                                                                         \
    X(addAlternating, FILL)                                                                                            \
    X(exceeds, TEST)

#define KR_OAP_DECLARE_PURE(name, family) virtual int32 name(KR_OAP_PARAMS_##family) = 0;
#define KR_OAP_DECLARE_OVERRIDE(name, family) int32 name(KR_OAP_PARAMS_##family) override;

// The loops, all in single precision from the first sample to the last; every operation but exceeds
// answers 1. Counts are samples and must not be negative; "n" buffers are arrays of n pointers.
// - scaleWithPeak: destination = source * gain; *peak is raised to the largest |destination| (NaN never
//   raises it).
// - ringBufferTransfer: a first-in first-out delay in a ring of ringLength floats: count input samples
//   are written at the write position while count samples are read from the read position into the
//   output, in chunks that never let the writing pass the reading or the end of the ring. The positions
//   are passed by value; the caller advances its own by count. Equal positions mean no delay (the output
//   is the input); positions outside the ring do nothing.
// - fillAlternating: x, -x, x, ... (an odd count ends with x); zero bytes when x == 0.
// - copyScaled: destination = source * gain; a gain of exactly 1 copies the bytes.
// - copyScaledToMany: each of n destinations = source * gain (the bytes copied for n == 1 and gain 1).
// - sumScaled: destination = (first + second + ...) * gain (the bytes copied for n == 1 and gain 1).
// - addScaled: destination = source * gain + destination, also at gain 1.
// - addScaledToMany: the same into each of n destinations.
// - addSumScaled: destination = (first + second + ...) * gain + destination.
// - addAlternating: destination + x at even indexes and destination + (-x) at odd ones; nothing when
//   x == 0.
// - exceeds: 1 when some |sample| > threshold (NaN never is), else 0.
// - copy: the floats unchanged.
// n of 0 or less does nothing. No operation allocates or locks; any thread may call them.
//
// The forms (getVariant): 0 OptAudioprimitivesGeneric; 1 OptAudioprimitivesPIII (SSE2 vector code); 2
// OptAudioprimitivesPrescott (the same loops, chosen where SSE3 is present); 3 OptAudioprimitivesAVX2
// (AVX2 vector code). All give exactly the generic results, bit for bit, for any input and any buffer
// alignment; only a NaN made from two NaNs may carry either one's payload, as IEEE arithmetic leaves open.
class OptAudioprimitives : public BaseModule {
public:
    void destroy() override {}
    int32 getVariant() override { return 0; }
    int32 getFlags() override { return 0; }

    KR_AUDIO_PRIMITIVE_OPERATIONS(KR_OAP_DECLARE_PURE)
};

class OptAudioprimitivesGeneric : public OptAudioprimitives {
public:
    OptAudioprimitivesGeneric() = default;

    void destroy() override;
    int32 getVariant() override { return 0; }

    KR_AUDIO_PRIMITIVE_OPERATIONS(KR_OAP_DECLARE_OVERRIDE)
};

// Vector code for the scaling, copying, summing, alternating and threshold loops; the ring transfer and
// the plain copy go to the inner generic object, which it owns.
class OptAudioprimitivesPIII : public OptAudioprimitives {
public:
    explicit OptAudioprimitivesPIII(OptAudioprimitivesGeneric* inner) : inner(inner) {}

    // Destroys the inner object, then itself.
    void destroy() override;
    int32 getVariant() override { return 1; }

    int32 ringBufferTransfer(KR_OAP_PARAMS_RING) override;
    int32 copy(KR_OAP_PARAMS_COPY) override;
    KR_AUDIO_PRIMITIVE_VECTOR_OPERATIONS(KR_OAP_DECLARE_OVERRIDE)

protected:
    OptAudioprimitivesGeneric* inner;
};

// Chosen where the processor has SSE3; its copies are the block copies of the generic ones.
class OptAudioprimitivesPrescott : public OptAudioprimitivesPIII {
public:
    explicit OptAudioprimitivesPrescott(OptAudioprimitivesGeneric* inner) : OptAudioprimitivesPIII(inner) {}

    int32 getVariant() override { return 2; }
};

class OptAudioprimitivesAVX2 : public OptAudioprimitivesPrescott {
public:
    explicit OptAudioprimitivesAVX2(OptAudioprimitivesGeneric* inner) : OptAudioprimitivesPrescott(inner) {}

    int32 getVariant() override { return 3; }

    KR_AUDIO_PRIMITIVE_VECTOR_OPERATIONS(KR_OAP_DECLARE_OVERRIDE)
};

// The installed primitives: null before start-up and after shut-down; written only then, read without a
// lock.
extern OptAudioprimitives* sAudioPrimitives;

// New primitives of the variant (0 generic, 1 PIII, 2 Prescott, 3 AVX2) when the processor can run it,
// else null. The caller destroys them.
OptAudioprimitives* makeOptAudioprimitives(int32 variant);
// AVX2, else SSE3 (Prescott), else SSE2 or SSE (PIII), else generic.
int32 bestOptAudioprimitivesVariant();

// Destroys any installed primitives and installs the form that suits the processor.
void createOptAudioprimitives();
// Destroys the installed primitives, if any, and clears sAudioPrimitives.
void releaseOptAudioprimitives();

// The installed primitives; before start-up (or after shut-down) primitives of the best variant that the
// process keeps for such callers (made on first use).
OptAudioprimitives& getAudioPrimitives();

// The start-up and shut-down procedures named "OptimAudio" (priorities 0 and 50): both shared objects,
// the sample converter and the primitives, are created and released together.
bool startOptimAudio();
bool stopOptimAudio();

} // namespace Korvane

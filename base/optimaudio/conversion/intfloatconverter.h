// Conversion of samples between the integer and float formats of audio files and devices and the
// engine's 32-bit floats, in the form chosen for the processor.
#pragma once

#include "base/optimaudio/processor/basemodule.h"

namespace Korvane {

// Argument lists of the operation families (names, then the same names as passed on).
// One channel to float: (source, destination floats, count, gain).
#define KR_IFC_PARAMS_ONE const void *source, float *destination, int32 count, float gain
#define KR_IFC_ARGS_ONE source, destination, count, gain
// Interleaved pairs to two float planes: the first sample of pair k goes to left[k].
#define KR_IFC_PARAMS_PAIR const void *source, float *left, float *right, int32 count, float leftGain, float rightGain
#define KR_IFC_ARGS_PAIR source, left, right, count, leftGain, rightGain
// The same for 32-bit words moved up by shift bits (0 to 31) before conversion.
#define KR_IFC_PARAMS_ONE_SHIFT KR_IFC_PARAMS_ONE, int32 shift
#define KR_IFC_ARGS_ONE_SHIFT KR_IFC_ARGS_ONE, shift
#define KR_IFC_PARAMS_PAIR_SHIFT KR_IFC_PARAMS_PAIR, int32 shift
#define KR_IFC_ARGS_PAIR_SHIFT KR_IFC_ARGS_PAIR, shift
// Floats to one output, with a gain ramp ending at endGain, the peak carried in and answered, and the
// source cleared on request.
#define KR_IFC_PARAMS_OUT                                                                                              \
    float *source, void *destination, int32 count, float endGain, float gainStep, float peak, bool clearSource
#define KR_IFC_ARGS_OUT source, destination, count, endGain, gainStep, peak, clearSource
#define KR_IFC_PARAMS_OUT_SHIFT KR_IFC_PARAMS_OUT, int32 shift
#define KR_IFC_ARGS_OUT_SHIFT KR_IFC_ARGS_OUT, shift
// Two sources mixed, the same code written into both destinations.
#define KR_IFC_PARAMS_MIX2                                                                                             \
    float *source1, float *source2, void *destination1, void *destination2, int32 count, float endGain1,               \
        float endGain2, float gainStep1, float gainStep2, float peak, bool clearSources
#define KR_IFC_ARGS_MIX2                                                                                               \
    source1, source2, destination1, destination2, count, endGain1, endGain2, gainStep1, gainStep2, peak, clearSources
#define KR_IFC_PARAMS_MIX2_SHIFT KR_IFC_PARAMS_MIX2, int32 shift
#define KR_IFC_ARGS_MIX2_SHIFT KR_IFC_ARGS_MIX2, shift
// Two sources mixed into one destination.
#define KR_IFC_PARAMS_MIX1                                                                                             \
    float *source1, float *source2, void *destination, int32 count, float endGain1, float endGain2, float gainStep1,   \
        float gainStep2, float peak, bool clearSources
#define KR_IFC_ARGS_MIX1                                                                                               \
    source1, source2, destination, count, endGain1, endGain2, gainStep1, gainStep2, peak, clearSources
// Two float planes to interleaved pairs; each peak pointer may be null, else it carries its channel's
// peak in and out.
#define KR_IFC_PARAMS_STEREO                                                                                           \
    float *left, float *right, void *destination, int32 count, float leftEndGain, float rightEndGain,                  \
        float leftGainStep, float rightGainStep, float *leftPeak, float *rightPeak, bool clearSources
#define KR_IFC_ARGS_STEREO                                                                                             \
    left, right, destination, count, leftEndGain, rightEndGain, leftGainStep, rightGainStep, leftPeak, rightPeak,      \
        clearSources

// The conversion operations in slot order (slots 3 to 54): result type, name, argument family.
#define KR_INT_FLOAT_OPERATIONS(X)                                                                                     \
    X(void, int8ToFloat, ONE)                                                                                          \
    X(void, int8StereoToFloat, PAIR)                                                                                   \
    X(void, uint8ToFloat, ONE)                                                                                         \
    X(void, uint8StereoToFloat, PAIR)                                                                                  \
    X(void, int16LEToFloat, ONE)                                                                                       \
    X(void, int16LEStereoToFloat, PAIR)                                                                                \
    X(void, int16BEToFloat, ONE)                                                                                       \
    X(void, int16BEStereoToFloat, PAIR)                                                                                \
    X(void, int24LEToFloat, ONE)                                                                                       \
    X(void, int24LEStereoToFloat, PAIR)                                                                                \
    X(void, int24BEToFloat, ONE)                                                                                       \
    X(void, int24BEStereoToFloat, PAIR)                                                                                \
    X(void, int32LEToFloat, ONE_SHIFT)                                                                                 \
    X(void, int32LEStereoToFloat, PAIR_SHIFT)                                                                          \
    X(void, int32BEToFloat, ONE_SHIFT)                                                                                 \
    X(void, int32BEStereoToFloat, PAIR_SHIFT)                                                                          \
    X(void, floatLEToFloat, ONE)                                                                                       \
    X(void, floatLEStereoToFloat, PAIR)                                                                                \
    X(void, floatBEToFloat, ONE)                                                                                       \
    X(void, floatBEStereoToFloat, PAIR)                                                                                \
    X(float, floatToFloatClipped, OUT)                                                                                 \
    X(float, floatToFloatBEClipped, OUT)                                                                               \
    X(float, floatMixToFloatClipped, MIX2)                                                                             \
    X(float, floatMixToFloatBEClipped, MIX2)                                                                           \
    X(float, floatToInt8, OUT)                                                                                         \
    X(float, floatMixToInt8, MIX2)                                                                                     \
    X(float, floatToUint8, OUT)                                                                                        \
    X(float, floatMixToUint8, MIX2)                                                                                    \
    X(float, floatToInt16LE, OUT)                                                                                      \
    X(float, floatToInt16BE, OUT)                                                                                      \
    X(float, floatMixToInt16LE, MIX2)                                                                                  \
    X(float, floatMixToInt16BE, MIX2)                                                                                  \
    X(float, floatToInt24LE, OUT)                                                                                      \
    X(float, floatToInt24BE, OUT)                                                                                      \
    X(float, floatMixToInt24LE, MIX2)                                                                                  \
    X(float, floatMixToInt24BE, MIX2)                                                                                  \
    X(float, floatToInt32LE, OUT_SHIFT)                                                                                \
    X(float, floatToInt32BE, OUT_SHIFT)                                                                                \
    X(float, floatMixToInt32LE, MIX2_SHIFT)                                                                            \
    X(float, floatMixToInt32BE, MIX2_SHIFT)                                                                            \
    X(void, floatStereoToInt8, STEREO)                                                                                 \
    X(void, floatStereoToUint8, STEREO)                                                                                \
    X(void, floatStereoToInt16LE, STEREO)                                                                              \
    X(void, floatStereoToInt16BE, STEREO)                                                                              \
    X(void, floatStereoToInt24LE, STEREO)                                                                              \
    X(void, floatStereoToInt24BE, STEREO)                                                                              \
    X(void, floatStereoToFloatLE, STEREO)                                                                              \
    X(void, floatStereoToFloatBE, STEREO)                                                                              \
    X(float, floatMixToFloat, MIX1)                                                                                    \
    X(float, floatMixToFloatBE, MIX1)                                                                                  \
    X(float, floatToFloatScaled, OUT)                                                                                  \
    X(float, floatToFloatBE, OUT)

#define KR_IFC_DECLARE_PURE(result, name, family) virtual result name(KR_IFC_PARAMS_##family) = 0;
#define KR_IFC_DECLARE_OVERRIDE(result, name, family) result name(KR_IFC_PARAMS_##family) override;

// The one place where samples change between integer (8, 16, packed 24 and 32 bits, signed, unsigned
// 8-bit with silence at 128, either byte order) or foreign float and the engine's native 32-bit floats.
// Stateless; every operation is one loop over the count and may run on any thread, audio threads
// included (no allocation, no lock).
//
// Full scale: 128, 32768, 2^23 (produced through 2^31), 2^31; a float of 1.0 is full scale. Integer to
// float divides by it (times the gain). Float to integer multiplies by it and by a gain that ramps
// linearly to the end gain (the first sample weighted with endGain - (count - 1) * gainStep, the last
// with endGain), then clips to the integer range: out-of-range values and infinities give the nearest
// limit, NaN gives silence. 8-bit codes truncate toward zero, 16- and 32-bit round to nearest with ties
// away from zero (the half added in single precision), 24-bit codes are the upper three bytes of the
// 32-bit code rounded exactly. The peak is the largest |value| before clipping, started from the peak
// passed in and answered at the same scale (NaN values leave it alone). Clearing sets the source
// floats to 0 after the conversion. A count of 0 (or less) does nothing and answers the peak passed in.
//
// The forms (getVariant): 0 IntFloatConverterGeneric, which defines every result; 1 IntFloatConverterPIII
// (forwards to an inner generic object); 2 IntFloatConverterPIV (SSE2 vector code); 3
// IntFloatConverterAVX2 (AVX2 vector code). Every form gives exactly the generic results, bit for bit,
// for any input and alignment; only a NaN made from two NaNs (a NaN sample times a NaN gain) may carry
// either one's payload, as IEEE arithmetic leaves open.
class IntFloatConverter : public BaseModule {
public:
    void destroy() override {}
    int32 getVariant() override { return 0; }
    int32 getFlags() override { return 0; }

    KR_INT_FLOAT_OPERATIONS(KR_IFC_DECLARE_PURE)
};

// The portable form; no state.
class IntFloatConverterGeneric : public IntFloatConverter {
public:
    IntFloatConverterGeneric() = default;

    void destroy() override;
    int32 getVariant() override { return 0; }

    KR_INT_FLOAT_OPERATIONS(KR_IFC_DECLARE_OVERRIDE)
};

// The wrapper of the vector forms: owns an inner generic converter and hands it every operation.
class IntFloatConverterPIII : public IntFloatConverter {
public:
    // Takes ownership of the inner converter.
    explicit IntFloatConverterPIII(IntFloatConverterGeneric* inner) : inner(inner) {}

    // Destroys the inner converter, then itself.
    void destroy() override;
    int32 getVariant() override { return 1; }

    KR_INT_FLOAT_OPERATIONS(KR_IFC_DECLARE_OVERRIDE)

protected:
    IntFloatConverterGeneric* inner;
};

// The operations that have vector code in the SSE2 and AVX2 forms (all but 8-bit samples to float, which
// the generic loops do as fast). Float to integer or float runs vector code only without a gain ramp
// (step 0); a ramp goes to the generic loop.
#define KR_INT_FLOAT_VECTOR_OPERATIONS(X)                                                                              \
    X(void, int16LEToFloat, ONE)                                                                                       \
    X(void, int16LEStereoToFloat, PAIR)                                                                                \
    X(void, int16BEToFloat, ONE)                                                                                       \
    X(void, int16BEStereoToFloat, PAIR)                                                                                \
    X(void, int24LEToFloat, ONE)                                                                                       \
    X(void, int24LEStereoToFloat, PAIR)                                                                                \
    X(void, int24BEToFloat, ONE)                                                                                       \
    X(void, int24BEStereoToFloat, PAIR)                                                                                \
    X(void, int32LEToFloat, ONE_SHIFT)                                                                                 \
    X(void, int32LEStereoToFloat, PAIR_SHIFT)                                                                          \
    X(void, int32BEToFloat, ONE_SHIFT)                                                                                 \
    X(void, int32BEStereoToFloat, PAIR_SHIFT)                                                                          \
    X(void, floatLEToFloat, ONE)                                                                                       \
    X(void, floatLEStereoToFloat, PAIR)                                                                                \
    X(void, floatBEToFloat, ONE)                                                                                       \
    X(void, floatBEStereoToFloat, PAIR)                                                                                \
    X(float, floatToInt8, OUT)                                                                                         \
    X(float, floatMixToInt8, MIX2)                                                                                     \
    X(float, floatToUint8, OUT)                                                                                        \
    X(float, floatMixToUint8, MIX2)                                                                                    \
    X(void, floatStereoToInt8, STEREO)                                                                                 \
    X(void, floatStereoToUint8, STEREO)                                                                                \
    X(float, floatToFloatClipped, OUT)                                                                                 \
    X(float, floatToFloatBEClipped, OUT)                                                                               \
    X(float, floatMixToFloatClipped, MIX2)                                                                             \
    X(float, floatMixToFloatBEClipped, MIX2)                                                                           \
    X(float, floatToInt16LE, OUT)                                                                                      \
    X(float, floatToInt16BE, OUT)                                                                                      \
    X(float, floatMixToInt16LE, MIX2)                                                                                  \
    X(float, floatMixToInt16BE, MIX2)                                                                                  \
    X(float, floatToInt24LE, OUT)                                                                                      \
    X(float, floatToInt24BE, OUT)                                                                                      \
    X(float, floatMixToInt24LE, MIX2)                                                                                  \
    X(float, floatMixToInt24BE, MIX2)                                                                                  \
    X(float, floatToInt32LE, OUT_SHIFT)                                                                                \
    X(float, floatToInt32BE, OUT_SHIFT)                                                                                \
    X(float, floatMixToInt32LE, MIX2_SHIFT)                                                                            \
    X(float, floatMixToInt32BE, MIX2_SHIFT)                                                                            \
    X(void, floatStereoToInt16LE, STEREO)                                                                              \
    X(void, floatStereoToInt16BE, STEREO)                                                                              \
    X(void, floatStereoToInt24LE, STEREO)                                                                              \
    X(void, floatStereoToInt24BE, STEREO)                                                                              \
    X(void, floatStereoToFloatLE, STEREO)                                                                              \
    X(void, floatStereoToFloatBE, STEREO)                                                                              \
    X(float, floatMixToFloat, MIX1)                                                                                    \
    X(float, floatMixToFloatBE, MIX1)                                                                                  \
    X(float, floatToFloatScaled, OUT)                                                                                  \
    X(float, floatToFloatBE, OUT)

// SSE2 vector code (the processor's SSE2 feature); every result equals the generic one.
class IntFloatConverterPIV : public IntFloatConverterPIII {
public:
    explicit IntFloatConverterPIV(IntFloatConverterGeneric* inner) : IntFloatConverterPIII(inner) {}

    int32 getVariant() override { return 2; }

    KR_INT_FLOAT_VECTOR_OPERATIONS(KR_IFC_DECLARE_OVERRIDE)
};

// AVX2 vector code (the processor's AVX2 feature, with the operating system keeping its registers); every
// result equals the generic one.
class IntFloatConverterAVX2 : public IntFloatConverterPIV {
public:
    explicit IntFloatConverterAVX2(IntFloatConverterGeneric* inner) : IntFloatConverterPIV(inner) {}

    int32 getVariant() override { return 3; }

    KR_INT_FLOAT_VECTOR_OPERATIONS(KR_IFC_DECLARE_OVERRIDE)
};

// The installed converter: null before createIntFloatConverter and after releaseIntFloatConverter. It
// is written only while nothing converts (start-up and shut-down) and read without a lock.
extern IntFloatConverter* sIntFloatConverter;

// A new converter of the given variant (0 generic, 1 PIII, 2 PIV, 3 AVX2), whichever the processor can
// run; null for a variant it cannot run or an unknown one. The caller destroys it.
IntFloatConverter* makeIntFloatConverter(int32 variant);
// The variant that suits this processor: AVX2, else SSE2 (PIV), else SSE (PIII), else generic.
int32 bestIntFloatConverterVariant();

// Destroys any installed converter, then installs a new one of the variant that suits the processor.
void createIntFloatConverter();
// Destroys the installed converter, if any, and clears sIntFloatConverter.
void releaseIntFloatConverter();

// The installed converter; before start-up (or after shut-down) a converter of the best variant that the
// process keeps for such callers (made on first use).
IntFloatConverter& getIntFloatConverter();

} // namespace Korvane

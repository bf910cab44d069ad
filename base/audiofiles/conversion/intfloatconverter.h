// Conversions between integer sample formats and 32-bit float, with gain.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

// Turns blocks of integer samples (8-bit signed/unsigned, 16-bit, packed 24-bit, 32-bit; little- or
// big-endian, "Swapped" meaning big-endian) into native floats and back. Integer to float divides by the
// full-scale value (128, 32768, 2^23, 2^31); float to integer multiplies by it and clips. Every variant
// computes the same results; get() answers the shared one.
class IntFloatConverter {
public:
    static const IntFloatConverter& get();

    // --- integer to float: destination = x * gain / full scale ---
    void int8ToFloat(const void* source, float* destination, int32 count, float gain) const;
    // (x - 128) * gain / 128.
    void uint8ToFloat(const void* source, float* destination, int32 count, float gain) const;
    void int16ToFloat(const void* source, float* destination, int32 count, float gain) const;
    void int16SwappedToFloat(const void* source, float* destination, int32 count, float gain) const;
    void int24ToFloat(const void* source, float* destination, int32 count, float gain) const;
    void int24SwappedToFloat(const void* source, float* destination, int32 count, float gain) const;
    // (x << shift) * gain / 2^31.
    void int32ToFloat(const void* source, float* destination, int32 count, float gain, int32 shift) const;
    void int32SwappedToFloat(const void* source, float* destination, int32 count, float gain, int32 shift) const;
    // x * gain; a plain copy when the gain is exactly 1.
    void scaleFloat(const float* source, float* destination, int32 count, float gain) const;
    void floatSwappedToFloat(const void* source, float* destination, int32 count, float gain) const;

    // Interleaved stereo to two float channels, each sample as by the single-channel operation.
    void deinterleaveInt8(const void* source, float* left, float* right, int32 frames, float leftGain,
                          float rightGain) const;
    void deinterleaveUInt8(const void* source, float* left, float* right, int32 frames, float leftGain,
                           float rightGain) const;
    void deinterleaveInt16(const void* source, float* left, float* right, int32 frames, float leftGain,
                           float rightGain) const;
    void deinterleaveInt16Swapped(const void* source, float* left, float* right, int32 frames, float leftGain,
                                  float rightGain) const;
    void deinterleaveInt24(const void* source, float* left, float* right, int32 frames, float leftGain,
                           float rightGain) const;
    void deinterleaveInt24Swapped(const void* source, float* left, float* right, int32 frames, float leftGain,
                                  float rightGain) const;
    void deinterleaveFloat(const void* source, float* left, float* right, int32 frames, float leftGain,
                           float rightGain) const;
    void deinterleaveFloatSwapped(const void* source, float* left, float* right, int32 frames, float leftGain,
                                  float rightGain) const;

    // --- float to integer: the gain grows by gainStep after every sample ---
    // x * gain * 128: 127 and above gives 127, below -128 gives -128, else truncated toward zero.
    void floatToInt8(const float* source, void* destination, int32 count, float gain, float gainStep = 0.0f) const;
    // (x + 1) * gain * 128: 255 and above gives 255, below 0 gives 0, else truncated.
    void floatToUInt8(const float* source, void* destination, int32 count, float gain, float gainStep = 0.0f) const;
    // x * gain * 32768, clipped to -32768 ... 32767, else rounded to nearest (ties away from zero).
    void floatToInt16(const float* source, void* destination, int32 count, float gain, float gainStep = 0.0f) const;
    void floatToInt16Swapped(const float* source, void* destination, int32 count, float gain,
                             float gainStep = 0.0f) const;
    // v = x * gain * 2^31: 2147483392 and above gives 8388607, below -2^31 gives -8388608, else v rounded
    // to 32 bits and shifted right by 8; three bytes.
    void floatToInt24(const float* source, void* destination, int32 count, float gain, float gainStep = 0.0f) const;
    void floatToInt24Swapped(const float* source, void* destination, int32 count, float gain,
                             float gainStep = 0.0f) const;
    // v = x * gain * 2^(31 - shift), clipped to the range of 31 - shift bits, rounded (ties away from zero).
    void floatToInt32(const float* source, void* destination, int32 count, float gain, float gainStep = 0.0f,
                      int32 shift = 0) const;
    // x * gain stored as a big-endian float.
    void floatToFloatSwapped(const float* source, void* destination, int32 count, float gain,
                             float gainStep = 0.0f) const;

    // Two float channels to interleaved stereo, each sample as by the single-channel operation.
    void interleaveToInt8(const float* left, const float* right, void* destination, int32 frames, float leftGain,
                          float rightGain) const;
    void interleaveToUInt8(const float* left, const float* right, void* destination, int32 frames, float leftGain,
                           float rightGain) const;
    void interleaveToInt16(const float* left, const float* right, void* destination, int32 frames, float leftGain,
                           float rightGain) const;
    void interleaveToInt16Swapped(const float* left, const float* right, void* destination, int32 frames,
                                  float leftGain, float rightGain) const;
    void interleaveToInt24(const float* left, const float* right, void* destination, int32 frames, float leftGain,
                           float rightGain) const;
    void interleaveToInt24Swapped(const float* left, const float* right, void* destination, int32 frames,
                                  float leftGain, float rightGain) const;
    void interleaveToFloat(const float* left, const float* right, void* destination, int32 frames, float leftGain,
                           float rightGain) const;
    void interleaveToFloatSwapped(const float* left, const float* right, void* destination, int32 frames,
                                  float leftGain, float rightGain) const;

    // Single-sample forms of the float-to-integer rules (also used by the format converter).
    static int8 toInt8(float value);
    static uint8 toUInt8(float value);
    static int16 toInt16(float value);
    static int32 toInt24(float value);
    static int32 toInt32(float value, int32 shift = 0);
};

} // namespace Korvane

// The per-sample rules of the sample converter, shared by the generic loops and by the head and tail
// loops of the vector forms, so that every form computes each sample the same way.
#pragma once

#include "base/core/object/ftypes.h"

#include <cmath>
#include <cstring>

namespace Korvane::IntFloatRules {

// ---- Integer codes read from bytes ----

inline int32 loadInt8(const uint8* p) {
    return static_cast<int8>(p[0]);
}
inline int32 loadUint8(const uint8* p) {
    return static_cast<int32>(p[0]) - 128;
}
inline int32 loadInt16LE(const uint8* p) {
    return static_cast<int16>(static_cast<uint16>(p[0] | (p[1] << 8)));
}
inline int32 loadInt16BE(const uint8* p) {
    return static_cast<int16>(static_cast<uint16>(p[1] | (p[0] << 8)));
}
// The byte that carries the sign is read as signed.
inline int32 loadInt24LE(const uint8* p) {
    return static_cast<int32>(static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) |
                              static_cast<uint32>(static_cast<int32>(static_cast<int8>(p[2])) * 65536));
}
inline int32 loadInt24BE(const uint8* p) {
    return static_cast<int32>(static_cast<uint32>(p[2]) | (static_cast<uint32>(p[1]) << 8) |
                              static_cast<uint32>(static_cast<int32>(static_cast<int8>(p[0])) * 65536));
}
inline uint32 loadWordLE(const uint8* p) {
    uint32 w;
    std::memcpy(&w, p, 4);
    return w;
}
inline uint32 loadWordBE(const uint8* p) {
    return __builtin_bswap32(loadWordLE(p));
}
// A 32-bit word moved up by shift bits (the bits moved out at the top are lost).
inline int32 shiftedCode(uint32 word, uint32 shift) {
    return static_cast<int32>(word << shift);
}
inline float loadFloatLE(const uint8* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
inline float loadFloatBE(const uint8* p) {
    const uint32 w = loadWordBE(p);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// ---- Bytes written ----

inline void storeInt16LE(uint8* p, int32 code) {
    p[0] = static_cast<uint8>(code);
    p[1] = static_cast<uint8>(code >> 8);
}
inline void storeInt16BE(uint8* p, int32 code) {
    p[0] = static_cast<uint8>(code >> 8);
    p[1] = static_cast<uint8>(code);
}
// The upper three bytes of a 32-bit code.
inline void storeInt24LE(uint8* p, int32 word) {
    const uint32 w = static_cast<uint32>(word);
    p[0] = static_cast<uint8>(w >> 8);
    p[1] = static_cast<uint8>(w >> 16);
    p[2] = static_cast<uint8>(w >> 24);
}
inline void storeInt24BE(uint8* p, int32 word) {
    const uint32 w = static_cast<uint32>(word);
    p[0] = static_cast<uint8>(w >> 24);
    p[1] = static_cast<uint8>(w >> 16);
    p[2] = static_cast<uint8>(w >> 8);
}
inline void storeWordLE(uint8* p, uint32 w) {
    std::memcpy(p, &w, 4);
}
inline void storeWordBE(uint8* p, uint32 w) {
    storeWordLE(p, __builtin_bswap32(w));
}
inline void storeFloatLE(uint8* p, float v) {
    std::memcpy(p, &v, 4);
}
inline void storeFloatBE(uint8* p, float v) {
    uint32 w;
    std::memcpy(&w, &v, 4);
    storeWordBE(p, w);
}

// ---- Scales of integer to float (gain over full scale) ----

inline float scale8(float gain) {
    return gain * (1.0f / 128.0f);
}
inline float scale16(float gain) {
    return gain * (1.0f / 32768.0f);
}
inline float scale24(float gain) {
    return gain * (1.0f / 8388608.0f);
}
// 2^(31 - shift) * 2^shift is 2^31 for every shift.
inline float scale32(float gain) {
    return gain / 2147483648.0f;
}
// Shifts outside 0 to 31 count as 0.
inline uint32 validShift(int32 shift) {
    return shift < 0 || shift > 31 ? 0u : static_cast<uint32>(shift);
}

// ---- Codes of float values already scaled to full scale (v = x * gain * S) ----

// The clamps are written as the processor's minimum and maximum work (the second operand when either is
// NaN), so that a NaN reaches no conversion and the loops need no branches.
inline float atLeast(float v, float low) {
    return v > low ? v : low;
}
inline float atMost(float v, float high) {
    return v < high ? v : high;
}

// Truncated toward zero: 127 and above give 127, below -128 gives -128, NaN 0.
inline int32 int8Code(float v) {
    const int32 code = static_cast<int32>(atMost(atLeast(v, -128.0f), 127.0f));
    return v != v ? 0 : code;
}
// v is the offset value (x + 1) * gain * 128; truncated: 255 and above give 255, below 0 gives 0, NaN 128.
inline int32 uint8Code(float v) {
    const int32 code = static_cast<int32>(atMost(atLeast(v, 0.0f), 255.0f));
    return v != v ? 128 : code;
}
// Nearest, ties away from zero, the half added in single precision: 32767 and above give 32767, below
// -32768 gives -32768, NaN 0.
inline int32 int16Code(float v) {
    const float c = atMost(atLeast(v, -32768.0f), 32767.0f);
    const int32 code = static_cast<int32>(c + std::copysign(0.5f, c)); // -0 gives -0.5: code 0 all the same
    return v != v ? 0 : code;
}
// The 32-bit code at scale 2^31, rounded exactly to nearest with ties away from zero (2147483392, the
// largest float below 2^31, and above give 0x7FFFFF00; below -2^31 gives 0x80000000; NaN 0); the 24-bit
// sample is its upper three bytes.
inline int32 int24Word(float v) {
    const double c = atMost(atLeast(v, -2147483648.0f), 2147483392.0f);
    const int32 code = static_cast<int32>(c + std::copysign(0.5, c));
    return v != v ? 0 : code;
}
// The full scale of a 32-bit destination with shift: 2^(31 - shift).
inline float scaleOfShift(uint32 shift) {
    return static_cast<float>(std::ldexp(1.0, 31 - static_cast<int32>(shift)));
}
inline int32 int32Largest(uint32 shift) {
    return static_cast<int32>(0x7FFFFFFFu >> shift);
}
inline int32 int32Smallest(uint32 shift) {
    return static_cast<int32>(0x80000000u) >> shift;
}
// Nearest, ties away from zero (the half added in single precision), within the range of 32 - shift bits:
// a value that rounds up to full scale gives the largest code instead of wrapping.
inline int32 int32Code(float v, float fullScale, uint32 shift) {
    if (v >= fullScale) return int32Largest(shift);
    if (v < -fullScale) return int32Smallest(shift);
    if (v != v) return 0;
    const int32 code = static_cast<int32>(v + std::copysign(0.5f, v));
    return code > int32Largest(shift) ? int32Largest(shift) : code;
}
inline float clipUnit(float v) {
    if (v > 1.0f) return 1.0f;
    if (v < -1.0f) return -1.0f;
    return v;
}

// The peak rule: a larger magnitude replaces the peak; NaN never does.
inline float raisePeak(float peak, float v) {
    const float a = std::fabs(v);
    return a > peak ? a : peak;
}

// The gain of the first sample of a ramp at full scale S: (endGain - count * step) * S; every sample adds
// step * S before it is used.
inline float rampStart(int32 count, float endGain, float step, float fullScale) {
    return (endGain - static_cast<float>(count) * step) * fullScale;
}

inline void clearFloats(float* source, int32 count) {
    std::memset(source, 0, static_cast<size_t>(count) * sizeof(float));
}

} // namespace Korvane::IntFloatRules

namespace Korvane::IntFloatRules {

// ---- Destinations of float to integer (or float): full scale, value, code and peak ----
// S is the full scale; value() weighs a source sample with the running gain (which includes S), mix()
// two of them; store() writes the code of a value; peakStart() and peakResult() move a peak between the
// callers' scale and S.

struct Int8Out {
    static constexpr int32 bytes = 1;
    float S = 128.0f;
    float peakStart(float peak) const { return peak * S; }
    float peakResult(float p) const { return p / S; }
    static float value(float x, float g) { return x * g; }
    static float mix(float x1, float g1, float x2, float g2) { return x1 * g1 + x2 * g2; }
    static void store(uint8* p, float v) { p[0] = static_cast<uint8>(int8Code(v)); }
};

// The gain weighs the offset too (silence becomes 128 * gain) in the one-source form; the mix adds the
// offset unscaled.
struct Uint8Out {
    static constexpr int32 bytes = 1;
    float S = 128.0f;
    float peakStart(float peak) const { return (peak + 1.0f) * 128.0f; }
    float peakResult(float p) const { return p / 128.0f - 1.0f; }
    static float value(float x, float g) { return (x + 1.0f) * g; }
    static float mix(float x1, float g1, float x2, float g2) { return x1 * g1 + 128.0f + x2 * g2; }
    static void store(uint8* p, float v) { p[0] = static_cast<uint8>(uint8Code(v)); }
};

template <bool bigEndian> struct Int16Out {
    static constexpr int32 bytes = 2;
    float S = 32768.0f;
    float peakStart(float peak) const { return peak * S; }
    float peakResult(float p) const { return p / S; }
    static float value(float x, float g) { return x * g; }
    static float mix(float x1, float g1, float x2, float g2) { return x1 * g1 + x2 * g2; }
    static void store(uint8* p, float v) {
        if constexpr (bigEndian)
            storeInt16BE(p, int16Code(v));
        else
            storeInt16LE(p, int16Code(v));
    }
};

template <bool bigEndian> struct Int24Out {
    static constexpr int32 bytes = 3;
    float S = 2147483648.0f;
    float peakStart(float peak) const { return peak * S; }
    float peakResult(float p) const { return p / S; }
    static float value(float x, float g) { return x * g; }
    static float mix(float x1, float g1, float x2, float g2) { return x1 * g1 + x2 * g2; }
    static void store(uint8* p, float v) {
        if constexpr (bigEndian)
            storeInt24BE(p, int24Word(v));
        else
            storeInt24LE(p, int24Word(v));
    }
};

template <bool bigEndian> struct Int32Out {
    static constexpr int32 bytes = 4;
    explicit Int32Out(int32 requestedShift) : shift(validShift(requestedShift)), S(scaleOfShift(shift)) {}
    uint32 shift;
    float S;
    float peakStart(float peak) const { return peak * S; }
    float peakResult(float p) const { return p / S; }
    static float value(float x, float g) { return x * g; }
    static float mix(float x1, float g1, float x2, float g2) { return x1 * g1 + x2 * g2; }
    void store(uint8* p, float v) const {
        const uint32 code = static_cast<uint32>(int32Code(v, S, shift));
        if constexpr (bigEndian)
            storeWordBE(p, code);
        else
            storeWordLE(p, code);
    }
};

template <bool bigEndian, bool clipped> struct FloatOut {
    static constexpr int32 bytes = 4;
    float S = 1.0f;
    float peakStart(float peak) const { return peak * S; }
    float peakResult(float p) const { return p / S; }
    static float value(float x, float g) { return x * g; }
    static float mix(float x1, float g1, float x2, float g2) { return x1 * g1 + x2 * g2; }
    static void store(uint8* p, float v) {
        const float out = clipped ? clipUnit(v) : v;
        if constexpr (bigEndian)
            storeFloatBE(p, out);
        else
            storeFloatLE(p, out);
    }
};
using FloatClippedLEOut = FloatOut<false, true>;
using FloatClippedBEOut = FloatOut<true, true>;
using FloatLEOut = FloatOut<false, false>;
using FloatBEOut = FloatOut<true, false>;

} // namespace Korvane::IntFloatRules

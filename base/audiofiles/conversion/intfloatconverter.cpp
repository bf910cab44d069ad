// Conversions between integer sample formats and 32-bit float, with gain.
#include "base/audiofiles/conversion/intfloatconverter.h"

#include <cmath>
#include <cstring>

namespace Korvane {

namespace {

constexpr float kScale8 = 1.0f / 128.0f;
constexpr float kScale16 = 1.0f / 32768.0f;
constexpr float kScale24 = 1.0f / 8388608.0f;
constexpr float kScale31 = 1.0f / 2147483648.0f;

inline int32 load16(const uint8* p) {
    return static_cast<int16>(static_cast<uint16>(p[0] | (p[1] << 8)));
}
inline int32 load16Swapped(const uint8* p) {
    return static_cast<int16>(static_cast<uint16>(p[1] | (p[0] << 8)));
}
inline int32 load24(const uint8* p) {
    uint32 u = static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16);
    return static_cast<int32>(u << 8) >> 8;
}
inline int32 load24Swapped(const uint8* p) {
    uint32 u = static_cast<uint32>(p[2]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[0]) << 16);
    return static_cast<int32>(u << 8) >> 8;
}
inline uint32 load32(const uint8* p) {
    return static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16) |
           (static_cast<uint32>(p[3]) << 24);
}
inline uint32 load32Swapped(const uint8* p) {
    return static_cast<uint32>(p[3]) | (static_cast<uint32>(p[2]) << 8) | (static_cast<uint32>(p[1]) << 16) |
           (static_cast<uint32>(p[0]) << 24);
}
inline float loadFloatSwapped(const uint8* p) {
    uint32 u = load32Swapped(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline void store16(uint8* p, int32 v) {
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
}
inline void store16Swapped(uint8* p, int32 v) {
    p[1] = static_cast<uint8>(v);
    p[0] = static_cast<uint8>(v >> 8);
}
inline void store24(uint8* p, int32 v) {
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
    p[2] = static_cast<uint8>(v >> 16);
}
inline void store24Swapped(uint8* p, int32 v) {
    p[2] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
    p[0] = static_cast<uint8>(v >> 16);
}
inline void store32(uint8* p, uint32 v) {
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
    p[2] = static_cast<uint8>(v >> 16);
    p[3] = static_cast<uint8>(v >> 24);
}
inline void store32Swapped(uint8* p, uint32 v) {
    p[3] = static_cast<uint8>(v);
    p[2] = static_cast<uint8>(v >> 8);
    p[1] = static_cast<uint8>(v >> 16);
    p[0] = static_cast<uint8>(v >> 24);
}
inline void storeFloatSwapped(uint8* p, float f) {
    uint32 u;
    std::memcpy(&u, &f, 4);
    store32Swapped(p, u);
}

// Nearest integer, ties away from zero, of a value known to lie in range.
inline int32 roundAway(float v) {
    return static_cast<int32>(std::round(static_cast<double>(v)));
}

// Integer samples of stride bytes to floats.
template <typename Load>
void toFloat(const void* source, float* destination, int32 count, int32 stride, float scale, Load load) {
    const uint8* s = static_cast<const uint8*>(source);
    for (int32 i = 0; i < count; ++i)
        destination[i] = load(s + static_cast<size_t>(i) * stride) * scale;
}

// Interleaved stereo to two channels.
template <typename Load>
void deinterleave(const void* source, float* left, float* right, int32 frames, int32 stride, float leftScale,
                  float rightScale, Load load) {
    const uint8* s = static_cast<const uint8*>(source);
    for (int32 i = 0; i < frames; ++i) {
        left[i] = load(s + static_cast<size_t>(2 * i) * stride) * leftScale;
        right[i] = load(s + static_cast<size_t>(2 * i + 1) * stride) * rightScale;
    }
}

// Floats to samples of stride bytes; the gain grows by step after every sample.
template <typename Store>
void fromFloat(const float* source, void* destination, int32 count, int32 stride, float gain, float step, Store store) {
    uint8* d = static_cast<uint8*>(destination);
    for (int32 i = 0; i < count; ++i) {
        store(d + static_cast<size_t>(i) * stride, source[i] * gain);
        gain += step;
    }
}

template <typename Store>
void interleave(const float* left, const float* right, void* destination, int32 frames, int32 stride, float leftGain,
                float rightGain, Store store) {
    uint8* d = static_cast<uint8*>(destination);
    for (int32 i = 0; i < frames; ++i) {
        store(d + static_cast<size_t>(2 * i) * stride, left[i] * leftGain);
        store(d + static_cast<size_t>(2 * i + 1) * stride, right[i] * rightGain);
    }
}

const auto kLoadInt8 = [](const uint8* p) { return static_cast<float>(static_cast<int8>(*p)); };
const auto kLoadUInt8 = [](const uint8* p) { return static_cast<float>(static_cast<int32>(*p) - 128); };
const auto kLoad16 = [](const uint8* p) { return static_cast<float>(load16(p)); };
const auto kLoad16Swapped = [](const uint8* p) { return static_cast<float>(load16Swapped(p)); };
const auto kLoad24 = [](const uint8* p) { return static_cast<float>(load24(p)); };
const auto kLoad24Swapped = [](const uint8* p) { return static_cast<float>(load24Swapped(p)); };
const auto kLoadFloat = [](const uint8* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
};
const auto kLoadFloatSwapped = [](const uint8* p) { return loadFloatSwapped(p); };

const auto kStoreInt8 = [](uint8* p, float v) { *p = static_cast<uint8>(IntFloatConverter::toInt8(v)); };
const auto kStoreUInt8 = [](uint8* p, float v) { *p = IntFloatConverter::toUInt8(v); };
const auto kStore16 = [](uint8* p, float v) { store16(p, IntFloatConverter::toInt16(v)); };
const auto kStore16Swapped = [](uint8* p, float v) { store16Swapped(p, IntFloatConverter::toInt16(v)); };
const auto kStore24 = [](uint8* p, float v) { store24(p, IntFloatConverter::toInt24(v)); };
const auto kStore24Swapped = [](uint8* p, float v) { store24Swapped(p, IntFloatConverter::toInt24(v)); };
const auto kStoreFloat = [](uint8* p, float v) { std::memcpy(p, &v, 4); };
const auto kStoreFloatSwapped = [](uint8* p, float v) { storeFloatSwapped(p, v); };

} // namespace

const IntFloatConverter& IntFloatConverter::get() {
    static const IntFloatConverter shared;
    return shared;
}

int8 IntFloatConverter::toInt8(float value) {
    float v = value * 128.0f;
    if (v >= 127.0f) return 127;
    if (v < -128.0f) return -128;
    if (std::isnan(v)) return 0;
    return static_cast<int8>(static_cast<int32>(v));
}

uint8 IntFloatConverter::toUInt8(float value) {
    float v = (value + 1.0f) * 128.0f;
    if (v >= 255.0f) return 255;
    if (v < 0.0f) return 0;
    if (std::isnan(v)) return 128;
    return static_cast<uint8>(static_cast<int32>(v));
}

int16 IntFloatConverter::toInt16(float value) {
    float v = value * 32768.0f;
    if (v >= 32767.0f) return 32767;
    if (v < -32768.0f) return -32768;
    if (std::isnan(v)) return 0;
    return static_cast<int16>(roundAway(v));
}

int32 IntFloatConverter::toInt24(float value) {
    float v = value * 2147483648.0f;
    if (v >= 2147483392.0f) return 8388607;
    if (v < -2147483648.0f) return -8388608;
    if (std::isnan(v)) return 0;
    return roundAway(v) >> 8;
}

namespace {

// The 32-bit rule for one shift, its full-scale value worked out once for a whole block.
struct Int32Rule {
    int32 shift;
    double limit;

    explicit Int32Rule(int32 requested)
        : shift(requested < 0 || requested > 31 ? 0 : requested), limit(std::ldexp(1.0, 31 - shift)) {}

    int32 operator()(float value) const {
        double v = static_cast<double>(static_cast<float>(value * static_cast<float>(limit)));
        if (v >= limit) return static_cast<int32>(0x7FFFFFFF) >> shift;
        if (v < -limit) return static_cast<int32>(0x80000000u) >> shift;
        if (std::isnan(v)) return 0;
        return static_cast<int32>(std::round(v));
    }
};

// (x + 1) * gain * 128 as an unsigned 8-bit sample: the gain applies to the offset value.
inline uint8 offsetToUInt8(float x, float gain) {
    float v = (x + 1.0f) * gain * 128.0f;
    return v >= 255.0f ? uint8(255) : (v < 0.0f || std::isnan(v) ? uint8(0) : static_cast<uint8>(int32(v)));
}

} // namespace

int32 IntFloatConverter::toInt32(float value, int32 shift) {
    return Int32Rule(shift)(value);
}

void IntFloatConverter::int8ToFloat(const void* s, float* d, int32 count, float gain) const {
    toFloat(s, d, count, 1, gain * kScale8, kLoadInt8);
}
void IntFloatConverter::uint8ToFloat(const void* s, float* d, int32 count, float gain) const {
    toFloat(s, d, count, 1, gain * kScale8, kLoadUInt8);
}
void IntFloatConverter::int16ToFloat(const void* s, float* d, int32 count, float gain) const {
    toFloat(s, d, count, 2, gain * kScale16, kLoad16);
}
void IntFloatConverter::int16SwappedToFloat(const void* s, float* d, int32 count, float gain) const {
    toFloat(s, d, count, 2, gain * kScale16, kLoad16Swapped);
}
void IntFloatConverter::int24ToFloat(const void* s, float* d, int32 count, float gain) const {
    toFloat(s, d, count, 3, gain * kScale24, kLoad24);
}
void IntFloatConverter::int24SwappedToFloat(const void* s, float* d, int32 count, float gain) const {
    toFloat(s, d, count, 3, gain * kScale24, kLoad24Swapped);
}
void IntFloatConverter::int32ToFloat(const void* s, float* d, int32 count, float gain, int32 shift) const {
    uint32 sh = static_cast<uint32>(shift) & 31u;
    toFloat(s, d, count, 4, gain * kScale31,
            [sh](const uint8* p) { return static_cast<float>(static_cast<int32>(load32(p) << sh)); });
}
void IntFloatConverter::int32SwappedToFloat(const void* s, float* d, int32 count, float gain, int32 shift) const {
    uint32 sh = static_cast<uint32>(shift) & 31u;
    toFloat(s, d, count, 4, gain * kScale31,
            [sh](const uint8* p) { return static_cast<float>(static_cast<int32>(load32Swapped(p) << sh)); });
}
void IntFloatConverter::scaleFloat(const float* s, float* d, int32 count, float gain) const {
    if (count <= 0) return;
    if (gain == 1.0f) {
        if (s != d) std::memmove(d, s, static_cast<size_t>(count) * sizeof(float));
        return;
    }
    for (int32 i = 0; i < count; ++i)
        d[i] = s[i] * gain;
}
void IntFloatConverter::floatSwappedToFloat(const void* s, float* d, int32 count, float gain) const {
    toFloat(s, d, count, 4, gain, kLoadFloatSwapped);
}

void IntFloatConverter::deinterleaveInt8(const void* s, float* l, float* r, int32 n, float lg, float rg) const {
    deinterleave(s, l, r, n, 1, lg * kScale8, rg * kScale8, kLoadInt8);
}
void IntFloatConverter::deinterleaveUInt8(const void* s, float* l, float* r, int32 n, float lg, float rg) const {
    deinterleave(s, l, r, n, 1, lg * kScale8, rg * kScale8, kLoadUInt8);
}
void IntFloatConverter::deinterleaveInt16(const void* s, float* l, float* r, int32 n, float lg, float rg) const {
    deinterleave(s, l, r, n, 2, lg * kScale16, rg * kScale16, kLoad16);
}
void IntFloatConverter::deinterleaveInt16Swapped(const void* s, float* l, float* r, int32 n, float lg, float rg) const {
    deinterleave(s, l, r, n, 2, lg * kScale16, rg * kScale16, kLoad16Swapped);
}
void IntFloatConverter::deinterleaveInt24(const void* s, float* l, float* r, int32 n, float lg, float rg) const {
    deinterleave(s, l, r, n, 3, lg * kScale24, rg * kScale24, kLoad24);
}
void IntFloatConverter::deinterleaveInt24Swapped(const void* s, float* l, float* r, int32 n, float lg, float rg) const {
    deinterleave(s, l, r, n, 3, lg * kScale24, rg * kScale24, kLoad24Swapped);
}
void IntFloatConverter::deinterleaveFloat(const void* s, float* l, float* r, int32 n, float lg, float rg) const {
    deinterleave(s, l, r, n, 4, lg, rg, kLoadFloat);
}
void IntFloatConverter::deinterleaveFloatSwapped(const void* s, float* l, float* r, int32 n, float lg, float rg) const {
    deinterleave(s, l, r, n, 4, lg, rg, kLoadFloatSwapped);
}

void IntFloatConverter::floatToInt8(const float* s, void* d, int32 count, float gain, float step) const {
    fromFloat(s, d, count, 1, gain, step, kStoreInt8);
}
void IntFloatConverter::floatToUInt8(const float* s, void* d, int32 count, float gain, float step) const {
    uint8* out = static_cast<uint8*>(d);
    for (int32 i = 0; i < count; ++i) {
        out[i] = offsetToUInt8(s[i], gain);
        gain += step;
    }
}
void IntFloatConverter::floatToInt16(const float* s, void* d, int32 count, float gain, float step) const {
    fromFloat(s, d, count, 2, gain, step, kStore16);
}
void IntFloatConverter::floatToInt16Swapped(const float* s, void* d, int32 count, float gain, float step) const {
    fromFloat(s, d, count, 2, gain, step, kStore16Swapped);
}
void IntFloatConverter::floatToInt24(const float* s, void* d, int32 count, float gain, float step) const {
    fromFloat(s, d, count, 3, gain, step, kStore24);
}
void IntFloatConverter::floatToInt24Swapped(const float* s, void* d, int32 count, float gain, float step) const {
    fromFloat(s, d, count, 3, gain, step, kStore24Swapped);
}
void IntFloatConverter::floatToInt32(const float* s, void* d, int32 count, float gain, float step, int32 shift) const {
    const Int32Rule rule(shift);
    fromFloat(s, d, count, 4, gain, step, [&rule](uint8* p, float v) { store32(p, static_cast<uint32>(rule(v))); });
}
void IntFloatConverter::floatToFloatSwapped(const float* s, void* d, int32 count, float gain, float step) const {
    fromFloat(s, d, count, 4, gain, step, kStoreFloatSwapped);
}

void IntFloatConverter::interleaveToInt8(const float* l, const float* r, void* d, int32 n, float lg, float rg) const {
    interleave(l, r, d, n, 1, lg, rg, kStoreInt8);
}
void IntFloatConverter::interleaveToUInt8(const float* l, const float* r, void* d, int32 n, float lg, float rg) const {
    uint8* out = static_cast<uint8*>(d);
    for (int32 i = 0; i < n; ++i) {
        out[2 * i] = offsetToUInt8(l[i], lg);
        out[2 * i + 1] = offsetToUInt8(r[i], rg);
    }
}
void IntFloatConverter::interleaveToInt16(const float* l, const float* r, void* d, int32 n, float lg, float rg) const {
    interleave(l, r, d, n, 2, lg, rg, kStore16);
}
void IntFloatConverter::interleaveToInt16Swapped(const float* l, const float* r, void* d, int32 n, float lg,
                                                 float rg) const {
    interleave(l, r, d, n, 2, lg, rg, kStore16Swapped);
}
void IntFloatConverter::interleaveToInt24(const float* l, const float* r, void* d, int32 n, float lg, float rg) const {
    interleave(l, r, d, n, 3, lg, rg, kStore24);
}
void IntFloatConverter::interleaveToInt24Swapped(const float* l, const float* r, void* d, int32 n, float lg,
                                                 float rg) const {
    interleave(l, r, d, n, 3, lg, rg, kStore24Swapped);
}
void IntFloatConverter::interleaveToFloat(const float* l, const float* r, void* d, int32 n, float lg, float rg) const {
    interleave(l, r, d, n, 4, lg, rg, kStoreFloat);
}
void IntFloatConverter::interleaveToFloatSwapped(const float* l, const float* r, void* d, int32 n, float lg,
                                                 float rg) const {
    interleave(l, r, d, n, 4, lg, rg, kStoreFloatSwapped);
}

} // namespace Korvane

// The drive shapers of the filter: one frame of K interleaved channels is band-limited (high-pass, then
// low-pass), driven, shaped, high-passed again and mixed with the band-limited signals. The tube-drive shaper
// saturates softly with an offset; the hard-clip shaper limits. `in` and `out` may be the same frame.
#pragma once

#include "base/dsp/filterkernels/filterkernelstate.h"

#include <cmath>

namespace DSP {

namespace ShaperDetail {

// Input high-pass and low-pass of channel c; returns the high-passed value and leaves the low-passed one in lp.
inline float bandLimit(DriveShaperState& shaper, int32_t c, float x, float& lp) {
    const float a = x + shaper.inputOffset;
    const float hp = shaper.highPass[c] * shaper.hpPole + (a - shaper.shaperIn[c]) * shaper.hpGain;
    shaper.highPass[c] = hp;
    shaper.shaperIn[c] = a;
    lp = shaper.lowPass[c] * shaper.lpPole + (shaper.lowPassIn[c] + hp) * shaper.lpGain;
    shaper.lowPass[c] = lp;
    shaper.lowPassIn[c] = hp;
    return hp;
}

// Output high-pass of the shaped value of channel c and the final mix.
inline float highPassAndMix(DriveShaperState& shaper, int32_t c, float hp, float lp, float shapedValue) {
    const float dc = shaper.dcBlock[c] * shaper.dcPole + (shapedValue - shaper.shaped[c]) * shaper.dcGain;
    shaper.dcBlock[c] = dc;
    shaper.shaped[c] = shapedValue;
    return (shaper.mixHigh * hp + shaper.mixLow * lp) + shaper.mixShaped * dc;
}

} // namespace ShaperDetail

// The tube curve of a driven value d: twice d limited to plus or minus twice clipLevel, then the cubic curve,
// less shapeOffset (which the owner sets to the curve's value at d = driveBias, so silence shapes to 0).
inline float tubeCurve(const DriveShaperState& shaper, float d) {
    const float v = std::fabs(shaper.clipLevel + d) - std::fabs(d - shaper.clipLevel);
    return v * (shaper.shapeCubic * v * v + shaper.shapeLinear) - shaper.shapeOffset;
}

// The hard limit of a driven value d to plus or minus clipLevel. Tests "above" first and "below" second and
// keeps d when neither holds, so a value not a number passes unchanged.
inline float hardClip(const DriveShaperState& shaper, float d) {
    if (d > shaper.clipLevel) return shaper.clipLevel;
    if (d < -shaper.clipLevel) return -shaper.clipLevel;
    return d;
}

// The frame is read into locals and written back at the end, so the channels' memories, which cannot overlap
// the frame then, may be worked on side by side.
template <int K> inline void tubeDriveShaper(DriveShaperState& shaper, const float* in, float* out) {
    static_assert(K >= 1 && K <= kFilterKernelMaxChannels);
    float x[K];
    for (int32_t c = 0; c < K; ++c)
        x[c] = in[c];
    for (int32_t c = 0; c < K; ++c) {
        float lp;
        const float hp = ShaperDetail::bandLimit(shaper, c, x[c], lp);
        const float s = tubeCurve(shaper, shaper.drive * lp + shaper.driveBias);
        x[c] = ShaperDetail::highPassAndMix(shaper, c, hp, lp, s);
    }
    for (int32_t c = 0; c < K; ++c)
        out[c] = x[c];
}

template <int K> inline void hardClipShaper(DriveShaperState& shaper, const float* in, float* out) {
    static_assert(K >= 1 && K <= kFilterKernelMaxChannels);
    float x[K];
    for (int32_t c = 0; c < K; ++c)
        x[c] = in[c];
    for (int32_t c = 0; c < K; ++c) {
        float lp;
        const float hp = ShaperDetail::bandLimit(shaper, c, x[c], lp);
        const float v = hardClip(shaper, shaper.drive * lp);
        x[c] = ShaperDetail::highPassAndMix(shaper, c, hp, lp, v);
    }
    for (int32_t c = 0; c < K; ++c)
        out[c] = x[c];
}

} // namespace DSP

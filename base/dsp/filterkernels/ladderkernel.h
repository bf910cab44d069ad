// The one kernel every family instantiates: a resonant ladder of bilinear one-pole low-pass stages over a block
// of K interleaved channels, a post-pass chosen by the family, and the output gain. Ladder length, post-pass and
// channel count are template arguments, so no branch on them remains in the sample loops.
#pragma once

#include "base/dsp/filterkernels/driveshapers.h"
#include "base/dsp/filterkernels/filterkernelstate.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace DSP {

enum class PostPass { None, TubeDrive, HardClip, BitRed, RateRed };

namespace LadderDetail {

// One sample of the bit reduction: away from zero onto the grid of 1 / bitScale (a sample within 1e-6 beyond a
// level stays on it), then the level times bitStep. Levels beyond the signed 32-bit range saturate; a sample
// that is not a number becomes level 0.
inline float reduceBits(float sample, double scale, float step) {
    const double v = sample;
    const double level = v > 0.0 ? std::ceil(scale * (v - 0.000001)) : std::floor(scale * (v + 0.000001));
    int32_t whole = 0;
    if (level >= 2147483647.0)
        whole = std::numeric_limits<int32_t>::max();
    else if (level <= -2147483648.0)
        whole = std::numeric_limits<int32_t>::min();
    else if (level == level)
        whole = static_cast<int32_t>(level);
    return static_cast<float>(whole) * step;
}

} // namespace LadderDetail

template <int Stages, PostPass Post, int K>
void ladderKernel(FilterKernelState& state, float* samples, int32_t frameCount) {
    static_assert(Stages >= 2 && Stages <= 4);
    static_assert(K >= 1 && K <= kFilterKernelMaxChannels);
    if (frameCount <= 0) return;

    // The twelve ramps in registers for the whole block.
    float m0 = state.mixRamp[0].value, m1 = state.mixRamp[1].value;
    float m2 = state.mixRamp[2].value, m3 = state.mixRamp[3].value;
    float w4 = state.stageRamp[0].value, g = state.stageRamp[1].value;
    float p = state.stageRamp[2].value, res = state.stageRamp[3].value;
    float f0 = state.feedRamp[0].value, f1 = state.feedRamp[1].value;
    float f2 = state.feedRamp[2].value, f3 = state.feedRamp[3].value;
    const float dm0 = state.mixRamp[0].step, dm1 = state.mixRamp[1].step;
    const float dm2 = state.mixRamp[2].step, dm3 = state.mixRamp[3].step;
    const float dw4 = state.stageRamp[0].step, dg = state.stageRamp[1].step;
    const float dp = state.stageRamp[2].step, dres = state.stageRamp[3].step;
    const float df0 = state.feedRamp[0].step, df1 = state.feedRamp[1].step;
    const float df2 = state.feedRamp[2].step, df3 = state.feedRamp[3].step;

    const float inputGain = state.inputGain;
    const float inputBias = state.inputBias;
    const float levelBias = state.levelBias;
    float excitation = state.excitation;

    float level[K], node[K], s1[K], s2[K], s3[K], s4[K];
    for (int32_t c = 0; c < K; ++c) {
        level[c] = state.level[c];
        node[c] = state.node[c];
        s1[c] = state.stage1[c];
        s2[c] = state.stage2[c];
        s3[c] = state.stage3[c];
        s4[c] = state.stage4[c];
    }

    float* frame = samples;
    for (int32_t i = 0; i < frameCount; ++i, frame += K) {
        m0 += dm0, m1 += dm1, m2 += dm2, m3 += dm3;
        w4 += dw4, g += dg, p += dp, res += dres;
        f0 += df0, f1 += df1, f2 += df2, f3 += df3;
        for (int32_t c = 0; c < K; ++c) {
            // Feedback from the previous frame's node and first two stages, lowered by the level follower and
            // limited to plus or minus 6 (twice u up to the knee at 3).
            const float u = (res - 0.084f * level[c]) * ((f1 * node[c] + f2 * s1[c]) + f3 * s2[c]);
            const float fb = (excitation + std::fabs(3.0f + u)) - std::fabs(u - 3.0f);
            level[c] = level[c] * 0.998f + (fb * fb + levelBias) * 0.002f;
            const float x = (frame[c] * inputGain + inputBias) * f0 + fb;
            const float y1 = (node[c] + x) * g + p * s1[c];
            const float y2 = (s1[c] + y1) * g + p * s2[c];
            float out = (m0 * x + m1 * y1) + m2 * y2;
            if constexpr (Stages >= 3) {
                const float y3 = (s2[c] + y2) * g + p * s3[c];
                out = out + m3 * y3;
                if constexpr (Stages == 4) {
                    const float y4 = (s3[c] + y3) * g + p * s4[c];
                    out = out + w4 * y4;
                    s4[c] = y4;
                }
                s3[c] = y3;
            }
            node[c] = x;
            s1[c] = y1;
            s2[c] = y2;
            frame[c] = out;
        }
        excitation = 0.0f;
    }

    for (int32_t c = 0; c < K; ++c) {
        state.level[c] = level[c];
        state.node[c] = node[c];
        state.stage1[c] = s1[c];
        state.stage2[c] = s2[c];
        if constexpr (Stages >= 3) state.stage3[c] = s3[c];
        if constexpr (Stages == 4) state.stage4[c] = s4[c];
    }
    state.excitation = excitation;

    const std::size_t sampleCount = static_cast<std::size_t>(frameCount) * K;
    if constexpr (Post == PostPass::TubeDrive) {
        for (float* f = samples; f != samples + sampleCount; f += K)
            tubeDriveShaper<K>(state.tubeShaper, f, f);
    } else if constexpr (Post == PostPass::HardClip) {
        for (float* f = samples; f != samples + sampleCount; f += K)
            hardClipShaper<K>(state.clipShaper, f, f);
    } else if constexpr (Post == PostPass::BitRed) {
        if (state.bitDepth < 32.0f) {
            const double scale = state.bitScale;
            const float step = state.bitStep;
            for (std::size_t n = 0; n < sampleCount; ++n)
                samples[n] = LadderDetail::reduceBits(samples[n], scale, step);
        }
    } else if constexpr (Post == PostPass::RateRed) {
        const float period = state.holdPeriod;
        float counter = state.holdCounter;
        for (float* f = samples; f != samples + sampleCount; f += K) {
            if (period > 1.0f) {
                if (counter >= period) {
                    for (int32_t c = 0; c < K; ++c)
                        state.heldSample[c] = f[c];
                    counter = (counter - period) + 1.0f;
                } else {
                    for (int32_t c = 0; c < K; ++c)
                        f[c] = state.heldSample[c];
                    counter = counter + 1.0f;
                }
            } else {
                for (int32_t c = 0; c < K; ++c)
                    state.heldSample[c] = f[c];
                counter = 0.0f;
            }
        }
        state.holdCounter = counter;
    }

    const float outputGain = state.outputGain;
    for (std::size_t n = 0; n < sampleCount; ++n)
        samples[n] *= outputGain;

    state.mixRamp[0].value = m0, state.mixRamp[1].value = m1;
    state.mixRamp[2].value = m2, state.mixRamp[3].value = m3;
    state.stageRamp[0].value = w4, state.stageRamp[1].value = g;
    state.stageRamp[2].value = p, state.stageRamp[3].value = res;
    state.feedRamp[0].value = f0, state.feedRamp[1].value = f1;
    state.feedRamp[2].value = f2, state.feedRamp[3].value = f3;
}

} // namespace DSP

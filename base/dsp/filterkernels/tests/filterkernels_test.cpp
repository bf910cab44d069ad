// The kernels of every family through the table: the call contract, the ladder's equations, the post-passes
// and the independence of channels.
#include "base/dsp/filterkernels/filterkernels.h"
#include "base/dsp/filterkernels/filterkerneltable.h"
#include "base/dsp/filterkernels/tests/kerneltestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace DSP {
namespace {

using KernelTest::allTablePlaces;
using KernelTest::placeName;
using KernelTest::sameBits;
using KernelTest::sameChannel;
using KernelTest::sameRamps;
using KernelTest::sameRecord;
using KernelTest::TablePlace;

std::vector<float> noise(std::mt19937& random, std::size_t count, float amplitude = 1.0f) {
    std::uniform_real_distribution<float> draw(-amplitude, amplitude);
    std::vector<float> samples(count);
    for (float& s : samples)
        s = draw(random);
    return samples;
}

bool sameSamples(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i])) return false;
    return true;
}

TEST(FilterKernels, ChannelCountsOutsideOneToEightChangeNothing) {
    std::mt19937 random(1);
    for (const TablePlace& place : allTablePlaces()) {
        for (int32_t channels : {0, 9, -1, 100}) {
            FilterKernelState state = KernelTest::randomRecord(random);
            const FilterKernelState before = state;
            std::vector<float> samples = noise(random, 8 * 16);
            const std::vector<float> input = samples;
            getFilterKernel(place.column, place.row)(state, samples.data(), 16, channels);
            EXPECT_TRUE(sameRecord(state, before)) << placeName(place) << " channels " << channels;
            EXPECT_TRUE(sameSamples(samples, input)) << placeName(place) << " channels " << channels;
        }
    }
}

TEST(FilterKernels, FrameCountBelowOneChangesNothing) {
    std::mt19937 random(2);
    for (const TablePlace& place : allTablePlaces()) {
        for (int32_t channels = 1; channels <= 8; ++channels) {
            for (int32_t frames : {0, -1, -64}) {
                FilterKernelState state = KernelTest::randomRecord(random);
                const FilterKernelState before = state;
                std::vector<float> samples = noise(random, 8);
                const std::vector<float> input = samples;
                getFilterKernel(place.column, place.row)(state, samples.data(), frames, channels);
                EXPECT_TRUE(sameRecord(state, before)) << placeName(place) << " frames " << frames;
                EXPECT_TRUE(sameSamples(samples, input)) << placeName(place) << " frames " << frames;
            }
        }
    }
}

// A k-channel call gives every channel what a one-channel call on that channel's own record gives, bit for bit,
// with every post-pass switched on and the ramps moving.
TEST(FilterKernels, ChannelsOfAFrameEqualTheChannelsRunOneByOne) {
    std::mt19937 random(3);
    constexpr int32_t frames = 48;
    for (const TablePlace& place : allTablePlaces()) {
        const FilterKernelFunc dispatch = getFilterKernel(place.column, place.row);
        for (int32_t k = 1; k <= 8; ++k) {
            FilterKernelState state = KernelTest::randomRecord(random);
            const FilterKernelState before = state;
            std::vector<float> samples = noise(random, static_cast<std::size_t>(frames) * k, 1.5f);
            const std::vector<float> input = samples;
            dispatch(state, samples.data(), frames, k);
            for (int32_t c = 0; c < k; ++c) {
                FilterKernelState single = KernelTest::channelRecord(before, c);
                std::vector<float> own(frames);
                for (int32_t i = 0; i < frames; ++i)
                    own[i] = input[i * k + c];
                dispatch(single, own.data(), frames, 1);
                for (int32_t i = 0; i < frames; ++i)
                    ASSERT_TRUE(sameBits(samples[i * k + c], own[i]))
                        << placeName(place) << " channels " << k << " channel " << c << " frame " << i;
                EXPECT_TRUE(sameChannel(state, c, single, 0)) << placeName(place) << " channels " << k << " " << c;
                EXPECT_TRUE(sameRamps(state, single));
                EXPECT_TRUE(sameBits(state.holdCounter, single.holdCounter));
                EXPECT_EQ(state.excitation, 0.0f);
            }
            for (int32_t c = k; c < kFilterKernelMaxChannels; ++c)
                EXPECT_TRUE(sameChannel(state, c, before, c)) << placeName(place) << " unused channel " << c;
        }
    }
}

TEST(FilterKernels, TwoCallsEqualOneCallOfBoth) {
    std::mt19937 random(4);
    for (const TablePlace& place : allTablePlaces()) {
        const FilterKernelFunc dispatch = getFilterKernel(place.column, place.row);
        for (int32_t k : {1, 3, 8}) {
            const FilterKernelState start = KernelTest::randomRecord(random);
            const std::vector<float> input = noise(random, 40 * k);
            FilterKernelState once = start;
            std::vector<float> whole = input;
            dispatch(once, whole.data(), 40, k);
            FilterKernelState twice = start;
            std::vector<float> split = input;
            dispatch(twice, split.data(), 20, k);
            dispatch(twice, split.data() + 20 * k, 20, k);
            EXPECT_TRUE(sameSamples(whole, split)) << placeName(place) << " channels " << k;
            EXPECT_TRUE(sameRecord(once, twice)) << placeName(place) << " channels " << k;
        }
    }
}

TEST(FilterKernels, RampsAdvanceOncePerFrameBeforeUse) {
    for (const TablePlace& place : allTablePlaces()) {
        FilterKernelState state = KernelTest::transparentRecord();
        state.mixRamp[0] = {9.0f, 0.0f, 0.5f};
        // Every other lane moves too, also the ones the ladder of this row does not read.
        state.mixRamp[3] = {0.0f, 0.0f, 0.25f};
        state.stageRamp[0] = {0.0f, 0.0f, 0.125f};
        float expected[12];
        RampedCoefficient* lanes[12] = {&state.mixRamp[0],   &state.mixRamp[1],   &state.mixRamp[2],
                                        &state.mixRamp[3],   &state.stageRamp[0], &state.stageRamp[1],
                                        &state.stageRamp[2], &state.stageRamp[3], &state.feedRamp[0],
                                        &state.feedRamp[1],  &state.feedRamp[2],  &state.feedRamp[3]};
        for (int32_t l = 0; l < 12; ++l) {
            expected[l] = lanes[l]->value;
            for (int32_t i = 0; i < 8; ++i)
                expected[l] += lanes[l]->step;
        }
        std::vector<float> samples(8 * 2, 1.0f);
        getFilterKernel(place.column, place.row)(state, samples.data(), 8, 2);
        // Row 3 and 4 outputs include the moving stage weights; the first frame's input-node weight is 0.5.
        if (place.row <= 2 && place.column == 0) {
            EXPECT_FLOAT_EQ(samples[0], 0.5f);
            EXPECT_FLOAT_EQ(samples[1], 0.5f);
            EXPECT_FLOAT_EQ(samples[14], 4.0f);
        }
        for (int32_t l = 0; l < 12; ++l)
            EXPECT_TRUE(sameBits(lanes[l]->value, expected[l])) << placeName(place) << " lane " << l;
        EXPECT_EQ(state.mixRamp[0].target, 9.0f);
    }
}

TEST(FilterKernels, ExcitationReachesEveryChannelOfTheFirstFrameOnly) {
    for (const TablePlace& place : allTablePlaces()) {
        if (place.column != 0) continue;
        FilterKernelState state = KernelTest::transparentRecord();
        state.excitation = 0.25f;
        std::vector<float> samples(3 * 2, 0.0f);
        getFilterKernel(place.column, place.row)(state, samples.data(), 2, 3);
        EXPECT_EQ(samples[0], 0.25f) << placeName(place);
        EXPECT_EQ(samples[1], 0.25f);
        EXPECT_EQ(samples[2], 0.25f);
        EXPECT_EQ(samples[3], 0.0f);
        EXPECT_EQ(state.excitation, 0.0f);
        std::vector<float> next(3, 0.0f);
        getFilterKernel(place.column, place.row)(state, next.data(), 1, 3);
        EXPECT_EQ(next[0], 0.0f);
    }
}

TEST(FilterKernels, FeedbackLimiterAndLevelFollower) {
    struct Case {
        float u, fb;
    };
    const Case cases[] = {{0.0f, 0.0f},  {1.0f, 2.0f},    {2.5f, 5.0f}, {-2.5f, -5.0f}, {3.0f, 6.0f},
                          {10.0f, 6.0f}, {-10.0f, -6.0f}, {1e6f, 6.0f}, {-1e6f, -6.0f}};
    for (const TablePlace& place : allTablePlaces()) {
        if (place.column != 0) continue;
        for (const Case& c : cases) {
            FilterKernelState state = KernelTest::transparentRecord();
            state.stageRamp[3] = {1.0f, 1.0f, 0.0f}; // resonance 1, level 0: u is the tapped node
            state.feedRamp[1] = {1.0f, 1.0f, 0.0f};
            state.node[0] = c.u;
            state.levelBias = 0.001f;
            float sample = 0.0f;
            getFilterKernel(place.column, place.row)(state, &sample, 1, 1);
            EXPECT_FLOAT_EQ(sample, c.fb) << placeName(place) << " u " << c.u;
            EXPECT_FLOAT_EQ(state.level[0], (c.fb * c.fb + 0.001f) * 0.002f);
        }
        // The level lowers the resonance by 0.084 per unit: at level 1 and resonance 0.084 no feedback is left.
        FilterKernelState state = KernelTest::transparentRecord();
        state.stageRamp[3] = {0.084f, 0.084f, 0.0f};
        state.feedRamp[1] = {1.0f, 1.0f, 0.0f};
        state.node[0] = 2.0f;
        state.level[0] = 1.0f;
        float sample = 0.0f;
        getFilterKernel(place.column, place.row)(state, &sample, 1, 1);
        EXPECT_FLOAT_EQ(sample, 0.0f);
    }
}

TEST(FilterKernels, WithoutFeedbackTheLevelTracksTheBias) {
    FilterKernelState state = KernelTest::transparentRecord();
    state.level[0] = 0.5f;
    state.levelBias = 0.01f;
    std::vector<float> silence(4, 0.0f);
    classicDispatch(state, silence.data(), 4, 1);
    float level = 0.5f;
    for (int i = 0; i < 4; ++i)
        level = level * 0.998f + (0.0f * 0.0f + 0.01f) * 0.002f;
    EXPECT_TRUE(sameBits(state.level[0], level));
}

// Pure cascades with stage gain 0.5 and pole 0 answer an impulse with binomial weights.
TEST(FilterKernels, PureCascadeImpulseResponses) {
    struct Case {
        int32_t row;
        float mix[4];
        float stage4Weight;
        std::vector<float> response;
    };
    const Case cases[] = {
        {1, {0, 0, 1, 0}, 0, {0.25f, 0.5f, 0.25f, 0, 0}},
        {2, {0, 1, 0, 0}, 0, {0.5f, 0.5f, 0, 0}},
        {3, {0, 0, 0, 1}, 0, {0.125f, 0.375f, 0.375f, 0.125f, 0, 0}},
        {4, {0, 0, 0, 0}, 1, {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f, 0, 0}},
        {4, {1, 0, 0, 0}, 0, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        FilterKernelState state = KernelTest::transparentRecord();
        for (int i = 0; i < 4; ++i)
            state.mixRamp[i] = {c.mix[i], c.mix[i], 0.0f};
        state.stageRamp[0] = {c.stage4Weight, c.stage4Weight, 0.0f};
        state.stageRamp[1] = {0.5f, 0.5f, 0.0f};
        std::vector<float> samples(c.response.size(), 0.0f);
        samples[0] = 1.0f;
        getFilterKernel(0, c.row)(state, samples.data(), static_cast<int32_t>(samples.size()), 1);
        for (std::size_t i = 0; i < samples.size(); ++i)
            EXPECT_FLOAT_EQ(samples[i], c.response[i]) << "row " << c.row << " sample " << i;
    }
}

TEST(FilterKernels, LaddersTouchOnlyTheirOwnStages) {
    std::mt19937 random(5);
    for (const TablePlace& place : allTablePlaces()) {
        FilterKernelState state = KernelTest::randomRecord(random);
        const FilterKernelState before = state;
        std::vector<float> samples = noise(random, 32 * 2);
        getFilterKernel(place.column, place.row)(state, samples.data(), 32, 2);
        const int32_t stages = KernelTest::stagesOfRow(place.row);
        EXPECT_EQ(stages >= 3, !sameBits(state.stage3[0], before.stage3[0])) << placeName(place);
        EXPECT_EQ(stages >= 4, !sameBits(state.stage4[1], before.stage4[1])) << placeName(place);
        // Post-pass blocks of other columns stay as they were.
        EXPECT_EQ(place.column == 1, !sameBits(state.tubeShaper.lowPass[0], before.tubeShaper.lowPass[0]));
        EXPECT_EQ(place.column == 2, !sameBits(state.clipShaper.lowPass[0], before.clipShaper.lowPass[0]));
        EXPECT_EQ(place.column == 4, !sameBits(state.holdCounter, before.holdCounter));
    }
}

TEST(FilterKernels, FourStagesWithoutTheFourthWeightEqualThreeStages) {
    std::mt19937 random(6);
    for (int32_t column = 0; column < 5; ++column) {
        FilterKernelState three = KernelTest::randomRecord(random);
        three.stageRamp[0] = {0.0f, 0.0f, 0.0f};
        FilterKernelState four = three;
        std::vector<float> a = noise(random, 64 * 2);
        std::vector<float> b = a;
        getFilterKernel(column, 3)(three, a.data(), 64, 2);
        getFilterKernel(column, 4)(four, b.data(), 64, 2);
        EXPECT_TRUE(sameSamples(a, b)) << "column " << column;
        EXPECT_TRUE(sameBits(three.level[1], four.level[1]));
    }
}

TEST(FilterKernels, ZeroOutputGainSilencesWhileTheStateAdvances) {
    std::mt19937 random(8);
    for (const TablePlace& place : allTablePlaces()) {
        FilterKernelState loud = KernelTest::randomRecord(random);
        FilterKernelState silent = loud;
        silent.outputGain = 0.0f;
        const std::vector<float> input = noise(random, 32 * 4);
        std::vector<float> a = input, b = input;
        getFilterKernel(place.column, place.row)(loud, a.data(), 32, 4);
        getFilterKernel(place.column, place.row)(silent, b.data(), 32, 4);
        for (float s : b)
            ASSERT_EQ(s, 0.0f) << placeName(place);
        silent.outputGain = loud.outputGain;
        EXPECT_TRUE(sameRecord(loud, silent)) << placeName(place);
    }
}

TEST(FilterKernels, SilenceAfterAResetGivesASmallOutput) {
    for (const TablePlace& place : allTablePlaces()) {
        FilterKernelState state; // reset values: kick 1e-5, input bias 1e-10
        state.mixRamp[0] = {1.0f, 1.0f, 0.0f};
        state.feedRamp[0] = {1.0f, 1.0f, 0.0f};
        state.tubeShaper.mixHigh = 1.0f;
        state.tubeShaper.hpGain = 1.0f;
        state.clipShaper.mixHigh = 1.0f;
        state.clipShaper.hpGain = 1.0f;
        float sample = 0.0f;
        getFilterKernel(place.column, place.row)(state, &sample, 1, 1);
        EXPECT_NE(sample, 0.0f) << placeName(place);
        EXPECT_LT(std::fabs(sample), 1e-3f) << placeName(place);
        EXPECT_EQ(state.excitation, 0.0f);
    }
}

TEST(FilterKernels, DriveFamiliesShapeTheClassicOutputAfterTheLoop) {
    std::mt19937 random(9);
    for (int32_t row = 1; row <= 4; ++row) {
        for (int32_t column : {1, 2}) {
            FilterKernelState driven = KernelTest::randomRecord(random);
            DriveShaperState& shaper = column == 1 ? driven.tubeShaper : driven.clipShaper;
            FilterKernelState plain = driven;
            const std::vector<float> input = noise(random, 64 * 2);
            std::vector<float> a = input, b = input;
            // All mixes 0: silence out, the ladder exactly as the plain family's.
            shaper.mixHigh = shaper.mixLow = shaper.mixShaped = 0.0f;
            getFilterKernel(column, row)(driven, a.data(), 64, 2);
            getFilterKernel(0, row)(plain, b.data(), 64, 2);
            for (float s : a)
                ASSERT_EQ(s, 0.0f);
            for (int32_t ch = 0; ch < 2; ++ch) {
                EXPECT_TRUE(sameBits(driven.node[ch], plain.node[ch]));
                EXPECT_TRUE(sameBits(driven.level[ch], plain.level[ch]));
                EXPECT_TRUE(sameBits(driven.stage2[ch], plain.stage2[ch]));
            }
            EXPECT_TRUE(sameRamps(driven, plain));

            // High-pass mix alone: the plain output through the shaper's input high-pass, times the gain.
            FilterKernelState highPassed = KernelTest::randomRecord(random);
            DriveShaperState& hpShaper = column == 1 ? highPassed.tubeShaper : highPassed.clipShaper;
            hpShaper.mixHigh = 1.0f;
            hpShaper.mixLow = hpShaper.mixShaped = 0.0f;
            FilterKernelState reference = highPassed;
            std::vector<float> c = input, d = input;
            getFilterKernel(column, row)(highPassed, c.data(), 64, 2);
            const float gain = reference.outputGain;
            reference.outputGain = 1.0f;
            getFilterKernel(0, row)(reference, d.data(), 64, 2);
            DriveShaperState& refShaper = column == 1 ? reference.tubeShaper : reference.clipShaper;
            for (int32_t i = 0; i < 64 * 2; ++i) {
                const int32_t ch = i % 2;
                const float s = d[i] + refShaper.inputOffset;
                const float h =
                    refShaper.highPass[ch] * refShaper.hpPole + (s - refShaper.shaperIn[ch]) * refShaper.hpGain;
                refShaper.highPass[ch] = h;
                refShaper.shaperIn[ch] = s;
                const float expected = ((1.0f * h + 0.0f * 0.0f) + 0.0f) * gain;
                ASSERT_NEAR(c[i], expected, 1e-6f * (1.0f + std::fabs(expected))) << "row " << row << " " << i;
            }
        }
    }
}

TEST(FilterKernels, BitReductionValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float scale, step, in, out;
    };
    const Case cases[] = {
        {4.0f, 0.25f, 0.3f, 0.5f},
        {4.0f, 0.25f, -0.3f, -0.5f},
        {4.0f, 0.25f, 0.25f, 0.25f},
        {4.0f, 0.25f, -0.25f, -0.25f},
        {4.0f, 0.25f, 0.0f, 0.0f},
        {4.0f, 0.25f, -0.0f, 0.0f},
        {4.0f, 0.25f, 0.0000001f, 0.0f},
        {4.0f, 0.25f, -0.0000001f, 0.0f},
        {4.0f, 0.25f, 0.0000005f, 0.0f},
        {4.0f, 0.25f, 0.2500005f, 0.25f},
        {4.0f, 0.25f, 1.0f, 1.0f},
        {4.0f, 0.25f, -1.0f, -1.0f},
        {1.0f, 0.25f, 0.9f, 0.25f},
        {1.0f, 0.25f, 0.000002f, 0.25f},
        {1.0f, 0.25f, -0.5f, -0.25f},
        {2000000.0f, 1.0f, 0.0f, 2.0f},
        {2000000.0f, 1.0f, 0.0000001f, -1.0f},
        {256.0f, 1.0f / 256.0f, 0.1f, 26.0f / 256.0f},
        // Levels beyond the signed 32-bit range saturate; a sample not a number gives level 0.
        {65536.0f, 1.0f, 1e6f, 2147483647.0f},
        {65536.0f, 1.0f, -1e6f, -2147483648.0f},
        {4.0f, 0.25f, nan, 0.0f},
    };
    for (int32_t row = 1; row <= 4; ++row) {
        for (const Case& c : cases) {
            FilterKernelState state = KernelTest::transparentRecord();
            state.bitDepth = 2.0f;
            state.bitScale = c.scale;
            state.bitStep = c.step;
            float sample = c.in;
            bitRedDispatch(state, &sample, 1, 1);
            float rowSample = c.in;
            FilterKernelState rowState = state;
            getFilterKernel(3, row)(rowState, &rowSample, 1, 1);
            EXPECT_FLOAT_EQ(sample, c.out) << "scale " << c.scale << " in " << c.in;
            EXPECT_TRUE(sameBits(rowSample, sample)) << "row " << row;
        }
    }
}

TEST(FilterKernels, BitReductionIsOffFromDepth32AndForNaN) {
    const float inputs[] = {0.3f, -0.3f, 0.123456f, 1e-7f};
    for (float depth : {32.0f, 33.0f, std::numeric_limits<float>::quiet_NaN(), 31.99f}) {
        for (int32_t row = 1; row <= 4; ++row) {
            FilterKernelState state = KernelTest::transparentRecord();
            state.bitDepth = depth;
            state.bitScale = 4.0f;
            state.bitStep = 0.25f;
            state.outputGain = 2.0f;
            std::vector<float> samples(std::begin(inputs), std::end(inputs));
            getFilterKernel(3, row)(state, samples.data(), 4, 1);
            const bool on = depth < 32.0f;
            const float expected[] = {on ? 1.0f : 0.6f, on ? -1.0f : -0.6f, on ? 0.5f : 0.246912f, on ? 0.0f : 2e-7f};
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(samples[i], expected[i]) << "depth " << depth << " row " << row;
        }
    }
}

TEST(FilterKernels, BitReductionLeavesTheLadderAlone) {
    std::mt19937 random(10);
    for (int32_t row = 1; row <= 4; ++row) {
        FilterKernelState on = KernelTest::randomRecord(random);
        FilterKernelState off = on;
        off.bitDepth = 32.0f;
        std::vector<float> a = noise(random, 32 * 2), b = a;
        getFilterKernel(3, row)(on, a.data(), 32, 2);
        getFilterKernel(3, row)(off, b.data(), 32, 2);
        off.bitDepth = on.bitDepth;
        EXPECT_TRUE(sameRecord(on, off)) << "row " << row;
        EXPECT_FALSE(sameSamples(a, b));
    }
}

// The hold pass on a transparent ladder, whose outputs are the inputs 1, 2, 3, …; H is the held value before.
TEST(FilterKernels, RateReductionHoldSequences) {
    constexpr float H = -7.0f;
    struct Case {
        float period, counter;
        std::vector<float> out;
        std::vector<float> counters;
    };
    const Case cases[] = {
        {3.0f, 0.0f, {H, H, H, 4, 4, 4, 7, 7, 7}, {1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {2.5f, 0.0f, {H, H, H, 4, 4, 6, 6, 6, 9, 9, 11}, {1, 2, 3, 1.5f, 2.5f, 1, 2, 3, 1.5f, 2.5f, 1}},
        {2.0f, 0.0f, {H, H, 3, 3}, {1, 2, 1, 2}},
        {2.0f, 2.0f, {1, 1, 3}, {1, 2, 1}}, // a counter equal to the period takes the frame
        {1.0f, 5.0f, {1, 2, 3}, {0, 0, 0}},
        {0.0f, 1.0f, {1, 2}, {0, 0}},
        {-1.0f, 1.0f, {1, 2}, {0, 0}},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, {1, 2}, {0, 0}},
        {2.0f, std::numeric_limits<float>::quiet_NaN(), {H, H}, {}}, // a counter not a number holds
    };
    for (int32_t row = 1; row <= 4; ++row) {
        for (const Case& c : cases) {
            // Frame by frame (each call one frame) and as one block: the same outputs.
            FilterKernelState framewise = KernelTest::transparentRecord();
            framewise.holdPeriod = c.period;
            framewise.holdCounter = c.counter;
            framewise.heldSample[0] = H;
            framewise.heldSample[1] = 2 * H;
            framewise.outputGain = 0.5f;
            FilterKernelState blockwise = framewise;
            std::vector<float> block;
            for (std::size_t i = 0; i < c.out.size(); ++i) {
                float frame[2] = {float(i + 1), float(2 * (i + 1))};
                block.insert(block.end(), frame, frame + 2);
                getFilterKernel(4, row)(framewise, frame, 1, 2);
                EXPECT_EQ(frame[0], c.out[i] * 0.5f) << "period " << c.period << " frame " << i << " row " << row;
                EXPECT_EQ(frame[1], 2 * c.out[i] * 0.5f) << "both channels switch together";
                if (i < c.counters.size()) {
                    EXPECT_EQ(framewise.holdCounter, c.counters[i]) << "period " << c.period << " frame " << i;
                }
            }
            getFilterKernel(4, row)(blockwise, block.data(), static_cast<int32_t>(c.out.size()), 2);
            for (std::size_t i = 0; i < c.out.size(); ++i)
                EXPECT_EQ(block[2 * i], c.out[i] * 0.5f) << "period " << c.period << " block frame " << i;
            // The held value is kept from before the gain.
            EXPECT_EQ(blockwise.heldSample[0], c.out.back());
            EXPECT_EQ(blockwise.heldSample[1], 2 * c.out.back());
        }
    }
}

TEST(FilterKernels, HeldSamplesTakeTheGainOfTheCallThatOutputsThem) {
    FilterKernelState state = KernelTest::transparentRecord();
    state.holdPeriod = 4.0f;
    state.holdCounter = 4.0f;
    float first[2] = {3.0f, 5.0f};
    rateRedDispatch(state, first, 2, 1); // takes 3, holds it
    EXPECT_EQ(first[1], 3.0f);
    state.outputGain = 0.5f;
    float second[2] = {8.0f, 9.0f};
    rateRedDispatch(state, second, 2, 1);
    EXPECT_EQ(second[0], 1.5f);
    EXPECT_EQ(second[1], 1.5f);
    EXPECT_EQ(state.heldSample[0], 3.0f);
}

} // namespace
} // namespace DSP

// The tube-drive and hard-clip shapers: their curves, their filters and their channels.
#include "base/dsp/filterkernels/driveshapers.h"
#include "base/dsp/filterkernels/tests/kerneltestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace DSP {
namespace {

using KernelTest::sameBits;

// A shaper whose filters pass the first sample straight through (no memory, unit gains, zero poles) and whose
// output is the shaped path alone, so one sample from a fresh state shows the shaped value of the input.
DriveShaperState passThroughShaper() {
    DriveShaperState shaper;
    shaper.hpGain = 1.0f;
    shaper.lpGain = 1.0f;
    shaper.dcGain = 1.0f;
    shaper.drive = 1.0f;
    shaper.mixShaped = 1.0f;
    shaper.inputOffset = 0.0f;
    return shaper;
}

TEST(DriveShapers, TubeCurveValues) {
    struct Case {
        float d, clipLevel, s;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f},    {0.5f, 1.0f, 0.6875f},   {-0.5f, 1.0f, -0.6875f},   {1.0f, 1.0f, 1.0f},
        {5.0f, 1.0f, 1.0f},    {-5.0f, 1.0f, -1.0f},    {0.25f, 1.0f, 0.3671875f}, // 2d = 0.5: 0.5 * (0.75 - 0.015625)
        {2.0f, 0.5f, 0.6875f}, {-2.0f, 0.5f, -0.6875f},                            // limited to 2 * clipLevel = 1
    };
    for (const Case& c : cases) {
        DriveShaperState shaper = passThroughShaper();
        shaper.clipLevel = c.clipLevel;
        float sample = c.d;
        tubeDriveShaper<1>(shaper, &sample, &sample);
        EXPECT_FLOAT_EQ(sample, c.s) << "d " << c.d << " clip " << c.clipLevel;
        EXPECT_FLOAT_EQ(tubeCurve(shaper, c.d), c.s);
    }
}

TEST(DriveShapers, TubeClipIsTwiceTheValueUpToTheLevel) {
    DriveShaperState shaper;
    shaper.shapeLinear = 1.0f; // curve off: the clip alone
    shaper.shapeCubic = 0.0f;
    shaper.clipLevel = 0.75f;
    const float cases[][2] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {-0.5f, -1.0f}, {0.75f, 1.5f}, {3.0f, 1.5f}, {-9.0f, -1.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(tubeCurve(shaper, c[0]), c[1]) << c[0];
}

TEST(DriveShapers, HardClipValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float d, clipLevel, v;
    };
    const Case cases[] = {
        {0.4f, 1.0f, 0.4f},  {3.0f, 1.0f, 1.0f},    {-3.0f, 1.0f, -1.0f}, {1.0f, 1.0f, 1.0f},   {-1.0f, 1.0f, -1.0f},
        {10.0f, 0.5f, 0.5f}, {-10.0f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, -0.5f}, {0.3f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        DriveShaperState shaper = passThroughShaper();
        shaper.clipLevel = c.clipLevel;
        // The curve's settings have no say in the hard clip.
        shaper.driveBias = 0.7f;
        shaper.shapeLinear = 3.0f;
        shaper.shapeCubic = 2.0f;
        shaper.shapeOffset = 0.25f;
        float sample = c.d;
        hardClipShaper<1>(shaper, &sample, &sample);
        EXPECT_FLOAT_EQ(sample, c.v) << "d " << c.d << " clip " << c.clipLevel;
    }
    DriveShaperState shaper = passThroughShaper();
    EXPECT_TRUE(std::isnan(hardClip(shaper, nan)));
}

TEST(DriveShapers, PureInputHighPassLetsAConstantDecay) {
    const KernelTest::OnePole hp = KernelTest::onePole(40.0, 44100.0);
    for (int shaperKind = 0; shaperKind < 2; ++shaperKind) {
        DriveShaperState shaper;
        shaper.hpGain = hp.highPassGain;
        shaper.hpPole = hp.pole;
        shaper.mixHigh = 1.0f;
        shaper.drive = 3.0f;
        float out = 0.0f;
        float first = 0.0f;
        for (int i = 0; i < 44100; ++i) {
            float sample = 0.5f;
            if (shaperKind == 0)
                tubeDriveShaper<1>(shaper, &sample, &sample);
            else
                hardClipShaper<1>(shaper, &sample, &sample);
            if (i == 0) first = sample;
            out = sample;
        }
        EXPECT_GT(first, 0.49f);
        EXPECT_LT(std::fabs(out), 1e-4f) << shaperKind;
    }
}

TEST(DriveShapers, ZeroDriveShapesEveryInputToZero) {
    std::mt19937 random(7);
    DriveShaperState shaper;
    const KernelTest::OnePole hp = KernelTest::onePole(40.0, 44100.0);
    const KernelTest::OnePole lp = KernelTest::onePole(2000.0, 44100.0);
    shaper.hpGain = hp.highPassGain;
    shaper.hpPole = hp.pole;
    shaper.lpGain = lp.lowPassGain;
    shaper.lpPole = lp.pole;
    shaper.dcGain = 1.0f;
    shaper.mixShaped = 1.0f;
    shaper.drive = 0.0f;
    shaper.driveBias = 0.3f;
    shaper.shapeOffset = tubeCurve(shaper, shaper.driveBias); // the owner's offset for this bias
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i) {
        float frame[2] = {noise(random), noise(random)};
        tubeDriveShaper<2>(shaper, frame, frame);
        ASSERT_EQ(shaper.shaped[0], 0.0f);
        ASSERT_EQ(shaper.shaped[1], 0.0f);
        ASSERT_EQ(frame[0], 0.0f);
    }
}

// Runs the shaper for K channels, K one-channel shapers on the channels' own memories, and compares.
template <int K, bool Tube> void expectChannelsApart(std::mt19937& random) {
    FilterKernelState record = KernelTest::randomRecord(random);
    DriveShaperState& shaper = Tube ? record.tubeShaper : record.clipShaper;
    DriveShaperState reference[K];
    for (int c = 0; c < K; ++c) {
        reference[c] = shaper;
        float* own[] = {reference[c].shaperIn, reference[c].highPass, reference[c].lowPassIn,
                        reference[c].lowPass,  reference[c].shaped,   reference[c].dcBlock};
        const float* all[] = {shaper.shaperIn, shaper.highPass, shaper.lowPassIn,
                              shaper.lowPass,  shaper.shaped,   shaper.dcBlock};
        for (int a = 0; a < 6; ++a)
            own[a][0] = all[a][c];
    }
    const DriveShaperState before = shaper;
    std::uniform_real_distribution<float> noise(-2.0f, 2.0f);
    for (int i = 0; i < 64; ++i) {
        float frame[K];
        for (float& s : frame)
            s = noise(random);
        float single[K];
        for (int c = 0; c < K; ++c) {
            single[c] = frame[c];
            if (Tube)
                tubeDriveShaper<1>(reference[c], &single[c], &single[c]);
            else
                hardClipShaper<1>(reference[c], &single[c], &single[c]);
        }
        if (Tube)
            tubeDriveShaper<K>(shaper, frame, frame);
        else
            hardClipShaper<K>(shaper, frame, frame);
        for (int c = 0; c < K; ++c)
            ASSERT_TRUE(sameBits(frame[c], single[c])) << "channels " << K << " channel " << c << " frame " << i;
    }
    for (int c = 0; c < K; ++c) {
        EXPECT_TRUE(sameBits(shaper.dcBlock[c], reference[c].dcBlock[0]));
        EXPECT_TRUE(sameBits(shaper.lowPass[c], reference[c].lowPass[0]));
    }
    for (int c = K; c < kFilterKernelMaxChannels; ++c)
        EXPECT_TRUE(sameBits(shaper.lowPass[c], before.lowPass[c])) << "unused channel " << c << " changed";
    EXPECT_EQ(shaper.drive, before.drive);
    EXPECT_EQ(shaper.clipLevel, before.clipLevel);
    EXPECT_EQ(shaper.mixShaped, before.mixShaped);
}

TEST(DriveShapers, EveryChannelCountKeepsChannelsApart) {
    std::mt19937 random(11);
    expectChannelsApart<1, true>(random);
    expectChannelsApart<2, true>(random);
    expectChannelsApart<3, true>(random);
    expectChannelsApart<4, true>(random);
    expectChannelsApart<5, true>(random);
    expectChannelsApart<6, true>(random);
    expectChannelsApart<7, true>(random);
    expectChannelsApart<8, true>(random);
    expectChannelsApart<1, false>(random);
    expectChannelsApart<2, false>(random);
    expectChannelsApart<3, false>(random);
    expectChannelsApart<4, false>(random);
    expectChannelsApart<5, false>(random);
    expectChannelsApart<6, false>(random);
    expectChannelsApart<7, false>(random);
    expectChannelsApart<8, false>(random);
}

} // namespace
} // namespace DSP

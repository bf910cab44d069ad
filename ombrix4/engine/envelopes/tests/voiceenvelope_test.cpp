// Voice envelope playback: segment shapes, sustain, loop and release. This test unit installs the
// counting hooks for the envelopes' test program: playing an envelope runs on the audio thread.
#include "base/os/counting/tests/countinghooks.h"

#include "base/os/counting/tests/countingfixture.h"
#include "ombrix4/engine/envelopes/multipointenvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ombrix;

namespace {

constexpr double kRate = 3200.0; // 100 control blocks per second

// Attack 0.5 s to 1, decay 0.5 s to 0.5 (sustain point), release 0.5 s to 0.
void setAdsr(MultiPointEnvelope& envelope, float attackCurve = 0.f) {
    const EnvelopePoint points[] = {
        {0.5f, 0.f, attackCurve, 0.f}, {0.5f, 1.f, 0.f, 0.f}, {0.5f, 0.5f, 0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}};
    envelope.setPoints(points, 4);
    envelope.setSustainIndex(2);
}

std::vector<double> play(VoiceEnvelopeState& state, int blocks) {
    std::vector<double> out;
    for (int i = 0; i < blocks; ++i)
        out.push_back(state.step());
    return out;
}

} // namespace

TEST(VoiceEnvelopePlayback, SegmentShapesFollowTheCurve) {
    struct Case {
        float curve;
        double expectedAtHalfAttack;
    };
    const Case cases[] = {{0.f, 0.5}, {1.f, std::pow(0.5, 5)}, {-1.f, 1.0 - std::pow(0.5, 5)}};
    for (const Case& c : cases) {
        MultiPointEnvelopeN<128, 1> zone;
        setAdsr(zone, c.curve);
        VoiceEnvelopeN<128, 1> voice(&zone, kRate);
        voice.state.start(60, 1.f);
        EXPECT_DOUBLE_EQ(voice.state.currentOutput(), 0.0);
        std::vector<double> out = play(voice.state, 25);
        EXPECT_NEAR(out[24], c.expectedAtHalfAttack, 1e-9) << c.curve;
    }
}

TEST(VoiceEnvelopePlayback, SustainHoldsUntilReleaseThenEnds) {
    MultiPointEnvelopeN<128, 1> zone;
    setAdsr(zone);
    VoiceEnvelopeN<128, 1> voice(&zone, kRate);
    voice.state.start(60, 1.f);
    std::vector<double> out = play(voice.state, 300);
    EXPECT_NEAR(out[49], 1.0, 1e-9);
    EXPECT_NEAR(out[74], 0.75, 1e-9);
    EXPECT_EQ(voice.state.getStage(), VoiceEnvelopeState::kSustaining);
    EXPECT_DOUBLE_EQ(out.back(), 0.5);
    voice.state.release(false, 0.0);
    EXPECT_EQ(voice.state.getStage(), VoiceEnvelopeState::kReleasing);
    out = play(voice.state, 60);
    EXPECT_NEAR(out[24], 0.25, 1e-9);
    EXPECT_EQ(voice.state.getStage(), VoiceEnvelopeState::kIdle);
    EXPECT_DOUBLE_EQ(out.back(), 0.0);
}

TEST(VoiceEnvelopePlayback, OneShotPassesTheSustainPoint) {
    MultiPointEnvelopeN<128, 1> zone;
    setAdsr(zone);
    zone.setOption(MultiPointEnvelope::kOneShot, true);
    VoiceEnvelopeN<128, 1> voice(&zone, kRate);
    voice.state.start(60, 1.f);
    std::vector<double> out = play(voice.state, 200);
    EXPECT_NEAR(out[124], 0.25, 1e-9);
    EXPECT_EQ(voice.state.getStage(), VoiceEnvelopeState::kIdle);
}

TEST(VoiceEnvelopePlayback, LoopCyclesWhileHeld) {
    MultiPointEnvelopeN<128, 1> zone;
    const EnvelopePoint points[] = {{0.1f, 0.f, 0.f, 0.f},
                                    {0.2f, 1.f, 0.f, 0.f},
                                    {0.2f, 0.2f, 0.f, 0.f},
                                    {0.1f, 1.f, 0.f, 0.f},
                                    {0.f, 0.f, 0.f, 0.f}};
    zone.setPoints(points, 5);
    zone.setSustainIndex(3);
    zone.setLoopStart(1);
    zone.setLoopEnd(3);
    zone.setOption(MultiPointEnvelope::kLoop, true);
    VoiceEnvelopeN<128, 1> voice(&zone, kRate);
    voice.state.start(60, 1.f);
    std::vector<double> out = play(voice.state, 200);
    // Period of the loop: 0.4 s = 40 blocks; the level falls from 1 to 0.2 and back.
    for (int i = 50; i + 40 < 200; ++i)
        EXPECT_NEAR(out[i], out[i + 40], 1e-5) << i;
    double low = 1.0, high = 0.0;
    for (int i = 50; i < 200; ++i) {
        low = std::min(low, out[i]);
        high = std::max(high, out[i]);
    }
    EXPECT_NEAR(low, 0.2, 1e-5);
    EXPECT_NEAR(high, 1.0, 1e-5);
    EXPECT_NE(voice.state.getStage(), VoiceEnvelopeState::kIdle);
}

TEST(VoiceEnvelopePlayback, ReleaseFromMidAttackRampsWithoutAStep) {
    for (bool fast : {false, true}) {
        MultiPointEnvelopeN<128, 1> zone;
        setAdsr(zone);
        VoiceEnvelopeN<128, 1> voice(&zone, kRate);
        voice.state.start(60, 1.f);
        std::vector<double> out = play(voice.state, 20);
        const double before = out.back();
        EXPECT_NEAR(before, 0.4, 1e-9);
        const double releaseSeconds = fast ? 0.1 : 0.5;
        voice.state.release(fast, 0.1);
        // The largest step a ramp from the current level to 0 over the release time allows per block.
        const double maxStep = before / (releaseSeconds * kRate / 32.0) + 1e-9;
        double previous = before;
        for (int i = 0; i < 100; ++i) {
            const double value = voice.state.step();
            EXPECT_LE(std::fabs(value - previous), maxStep) << i;
            previous = value;
        }
        EXPECT_DOUBLE_EQ(previous, 0.0);
    }
}

TEST(VoiceEnvelopePlayback, RenderGivesOneValuePerSample) {
    MultiPointEnvelopeN<128, 1> zone;
    setAdsr(zone);
    VoiceEnvelopeN<128, 1> voice(&zone, kRate);
    voice.state.start(60, 1.f);
    float buffer[32];
    voice.state.render(buffer, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(buffer[i], (i + 1) / 1600.0, 1e-6);
}

TEST(VoiceEnvelopePlayback, PlayingTouchesNoHeapAndNoLock) {
    MultiPointEnvelopeN<128, 1> zone;
    setAdsr(zone, 0.5f);
    VoiceEnvelopeN<128, 1> voice(&zone, kRate);
    Korvane::Counting::Scope counting;
    voice.state.start(60, 1.f);
    double sum = 0.0;
    for (int i = 0; i < 100; ++i)
        sum += voice.state.step();
    voice.state.release(false, 0.0);
    for (int i = 0; i < 100; ++i)
        sum += voice.state.step();
    EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    EXPECT_GT(sum, 0.0);
}

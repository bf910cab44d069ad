// Voice LFO: waveforms, fade, sample-and-hold levels and the phase clock. This test unit installs the
// counting hooks for the LFO's test program: the voice LFO runs on the audio thread.
#include "base/os/counting/tests/countinghooks.h"

#include "base/os/counting/tests/countingfixture.h"
#include "ombrix4/engine/lfo/voicelfo.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ombrix;

namespace {

// A component whose fade envelope is flat at 1 from the start.
struct Fixture {
    LFO lfo;
    Fixture(int32 waveform, float shape) {
        lfo.waveform = waveform;
        lfo.shape = shape;
        lfo.setSampleRate(48000.0);
        lfo.fadeEnvelope.setOption(MultiPointEnvelope::kZeroLastLevel, false);
        lfo.fadeEnvelope.makeFlat(1.f);
    }
};

} // namespace

TEST(VoiceLFO, ClassicGeneratorSequence) {
    LFORandom::seed(1);
    EXPECT_EQ(LFORandom::next(), 41);
    EXPECT_EQ(LFORandom::next(), 18467);
    EXPECT_EQ(LFORandom::next(), 6334);
}

TEST(VoiceLFO, WaveformTable) {
    struct Case {
        int32 waveform;
        float shape;
        double x;
        float expected;
    };
    const Case cases[] = {
        {LFO::kSine, 0.1f, 0.0, 0.f},
        {LFO::kSine, 0.1f, 0.25, 1.f},
        {LFO::kSine, 0.1f, 0.5, 0.f},
        {LFO::kSine, 0.1f, 0.75, -1.f},
        {LFO::kSaw, 0.5f, 0.0, -1.f},
        {LFO::kSaw, 0.5f, 0.5, 1.f},
        {LFO::kSaw, 0.5f, 0.999, -0.996f},
        {LFO::kSaw, 1.f, 0.25, -0.5f},
        {LFO::kSaw, 0.f, 0.25, 0.5f},
        {LFO::kPulse, 0.f, 0.019, 1.f},
        {LFO::kPulse, 0.f, 0.021, -1.f},
        {LFO::kPulse, 1.f, 0.979, 1.f},
        {LFO::kPulse, 1.f, 0.981, -1.f},
        {LFO::kTriangle, 0.f, 0.25, 1.f},
        {LFO::kTriangle, 0.f, 0.5, 0.f},
        {LFO::kTriangle, 1.f, 0.4, 1.f},
        {LFO::kTriangle, 1.f, 0.6, -1.f},
        {LFO::kRamp, 0.f, 0.04, -1.f},
        {LFO::kRamp, 0.f, 1.0, 1.f},
        {LFO::kLog, 0.25f, 1.0, 1.f},
        {LFO::kLog, 0.75f, 0.0, -1.f},
        {8, 0.f, 0.3, 1.f},
        {-1, 0.f, 0.3, 1.f},
    };
    for (const Case& c : cases) {
        Fixture f(c.waveform, c.shape);
        VoiceLFO<LFORandom> voice(f.lfo, 1);
        EXPECT_NEAR(voice.shapeValue(c.x), c.expected, 1e-5) << c.waveform << " " << c.shape << " " << c.x;
    }
}

TEST(VoiceLFO, ShapeOffsetAddsToTheShape) {
    Fixture f(LFO::kPulse, 0.f);
    VoiceLFO<LFORandom> voice(f.lfo, 1);
    EXPECT_FLOAT_EQ(voice.shapeValue(0.5), -1.f);
    voice.shapeOffset = 1.f;
    EXPECT_FLOAT_EQ(voice.shapeValue(0.5), 1.f);
}

TEST(VoiceLFO, FadedOutOutputSitsAtZeroOrMinusOne) {
    for (bool compatibility : {false, true}) {
        Fixture f(LFO::kSine, 0.f);
        f.lfo.compatibility = compatibility;
        VoiceLFO<LFORandom> voice(f.lfo, 1);
        voice.fadeValue = 0.f;
        EXPECT_FLOAT_EQ(voice.shapeValue(0.25), compatibility ? -1.f : 0.f);
        VoiceLFO<LFORandom> unfaded(f.lfo, 0);
        unfaded.fadeValue = 0.f;
        EXPECT_FLOAT_EQ(unfaded.shapeValue(0.25), 1.f);
    }
}

TEST(VoiceLFO, TriggerStartsHighThenLow) {
    Fixture f(LFO::kSampleHold1, 0.f);
    VoiceLFO<LFORandom> voice(f.lfo, 1);
    for (int i = 0; i < 50; ++i) {
        voice.trigger(0.0, false);
        EXPECT_GE(voice.randomFirst, 0.5f);
        EXPECT_LE(voice.randomSecond, 0.5f);
        EXPECT_EQ(voice.randomPrevious, voice.randomFirst);
    }
}

TEST(VoiceLFO, SampleHoldTwoAlternatesAndGlides) {
    Fixture f(LFO::kSampleHold2, 0.f);
    VoiceLFO<LFORandom> voice(f.lfo, 1);
    voice.trigger(0.0, true);
    for (int i = 0; i < 40; ++i) {
        const bool secondLow = voice.randomSecond < 0.5f;
        voice.newCycle();
        EXPECT_EQ(voice.randomFirst >= 0.5f, secondLow) << i;
        EXPECT_EQ(voice.randomSecond >= 0.5f, !secondLow) << i;
    }
    // b = 0: the level jumps at the half cycle; b = 1: it glides across the whole half cycle.
    EXPECT_FLOAT_EQ(voice.shapeValue(0.0), (voice.randomFirst - 0.5f) * 2.f);
    EXPECT_FLOAT_EQ(voice.shapeValue(0.5), (voice.randomSecond - 0.5f) * 2.f);
    f.lfo.shape = 1.f;
    EXPECT_FLOAT_EQ(voice.shapeValue(0.0), (voice.randomPrevious - 0.5f) * 2.f);
    const float mid = voice.randomPrevious + (voice.randomFirst - voice.randomPrevious) * 0.5f;
    EXPECT_NEAR(voice.shapeValue(0.25), (mid - 0.5f) * 2.f, 1e-6);
}

TEST(VoiceLFO, RandomPhaseUnlessFixed) {
    Fixture f(LFO::kSine, 0.f);
    f.lfo.randomPhase = true;
    VoiceLFO<LFORandom> voice(f.lfo, 1);
    LFORandom::seed(1);
    voice.trigger(0.25, false);
    EXPECT_NEAR(voice.phase, 41.0 / 32767.0, 1e-6);
    voice.trigger(0.25, true);
    EXPECT_DOUBLE_EQ(voice.phase, 0.25);
}

TEST(VoiceLFO, PhaseAdvancesPerBlockAndCountsCycles) {
    Fixture f(LFO::kSampleHold1, 0.f);
    f.lfo.frequency = 15.0; // 48000 / 32 blocks per second: a cycle every 100 blocks
    VoiceLFO<LFORandom> voice(f.lfo, 1);
    voice.start(60);
    EXPECT_EQ(f.lfo.voicesOnKey(60), 1);
    float first = voice.randomFirst;
    int changes = 0;
    for (int i = 0; i < 1000; ++i) {
        voice.advanceBlock();
        if (voice.randomFirst != first) ++changes;
        first = voice.randomFirst;
    }
    EXPECT_GE(changes, 9);
    EXPECT_LE(changes, 10);
    voice.release();
    voice.release();
    EXPECT_EQ(f.lfo.voiceCount(), 0);
}

TEST(VoiceLFO, FadeEnvelopeScalesTheOutput) {
    LFO lfo;
    lfo.setSampleRate(3200.0); // 100 blocks per second
    lfo.waveform = LFO::kPulse;
    lfo.shape = 1.f;
    // Delay 0.1 s, fade in 0.2 s, hold, fade out 0.1 s.
    const EnvelopePoint points[] = {{0.1f, 0.f, 0.f, 0.f},
                                    {0.2f, 0.f, 0.f, 0.f},
                                    {0.1f, 1.f, 0.f, 0.f},
                                    {0.1f, 1.f, 0.f, 0.f},
                                    {0.f, 0.f, 0.f, 0.f}};
    lfo.fadeEnvelope.setPoints(points, 5);
    lfo.fadeEnvelope.setSustainIndex(2);
    lfo.envelopeMode = LFO::kSustainFadeOut;
    VoiceLFO<LFORandom> voice(lfo, 1);
    voice.start(60);
    EXPECT_FLOAT_EQ(voice.fadeValue, 0.f);
    for (int i = 0; i < 10; ++i)
        voice.advanceBlock();
    EXPECT_FLOAT_EQ(voice.fadeValue, 0.f);
    for (int i = 0; i < 10; ++i)
        voice.advanceBlock();
    EXPECT_NEAR(voice.shapeValue(0.1), 0.5f, 1e-5);
    for (int i = 0; i < 50; ++i)
        voice.advanceBlock();
    EXPECT_FLOAT_EQ(voice.fadeValue, 1.f);
    voice.release();
    for (int i = 0; i < 30; ++i)
        voice.advanceBlock();
    EXPECT_FLOAT_EQ(voice.fadeValue, 0.f);
}

TEST(VoiceLFO, ReleaseByEnvelopeMode) {
    struct Case {
        int32 mode;
        float fadeAfterRelease;
    };
    const Case cases[] = {{LFO::kOneShot, 1.f},
                          {LFO::kOneShotSustain, 1.f},
                          {LFO::kHoldFadeOut, 0.f},
                          {LFO::kSustainFadeOut, 0.f},
                          {LFO::kSustain, 0.f}};
    for (const Case& c : cases) {
        LFO lfo;
        lfo.setSampleRate(3200.0);
        const EnvelopePoint points[] = {{0.1f, 0.f, 0.f, 0.f},
                                        {0.1f, 1.f, 0.f, 0.f},
                                        {0.1f, 1.f, 0.f, 0.f},
                                        {0.1f, 1.f, 0.f, 0.f},
                                        {0.f, 0.f, 0.f, 0.f}};
        lfo.fadeEnvelope.setPoints(points, 5);
        lfo.fadeEnvelope.setSustainIndex(2);
        lfo.envelopeMode = c.mode;
        VoiceLFO<LFORandom> voice(lfo, 1);
        voice.start(60);
        for (int i = 0; i < 25; ++i)
            voice.advanceBlock();
        EXPECT_FLOAT_EQ(voice.fadeValue, 1.f) << c.mode;
        voice.release();
        for (int i = 0; i < 40; ++i)
            voice.advanceBlock();
        EXPECT_FLOAT_EQ(voice.fadeValue, c.fadeAfterRelease) << c.mode;
    }
}

TEST(VoiceLFO, BlockWorkTouchesNoHeapAndNoLock) {
    Fixture f(LFO::kSampleHold2, 0.5f);
    f.lfo.frequency = 40.0;
    VoiceLFO<LFORandom> voice(f.lfo, 1);
    Korvane::Counting::Scope counting;
    voice.start(64);
    double sum = 0.0;
    for (int i = 0; i < 1000; ++i) {
        voice.advanceBlock();
        sum += voice.shapeValue(voice.phase);
    }
    voice.release();
    EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    EXPECT_TRUE(std::isfinite(sum));
}

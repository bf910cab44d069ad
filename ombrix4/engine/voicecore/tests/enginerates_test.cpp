#include "ombrix4/engine/voicecore/enginerates.h"

#include "ombrix4/engine/steptables/bandlimitedsteps.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

Korvane::Qev::ProcessSetup setupAt(double rate) {
    Korvane::Qev::ProcessSetup setup{};
    setup.splblk = 512;
    setup.rate = rate;
    return setup;
}

struct RateCase {
    double rate;
    double rate9600, rate96, rate288, rate9;
    float dezipStep, dezipFactor;
};

// The constants at the common rates with "Dezipping" 0: dezipStep = 44.1 / rate x 4^0.5.
const RateCase kRateCases[] = {
    {44100.0, 9600.0 / 44100.0, 96.0 / 44100.0, 288.0 / 44100.0, 9.0 / 44100.0, 0.002f, 0.02f},
    {48000.0, 0.2, 0.002, 0.006, 0.0001875, 0.0018375f, 0.018375f},
    {88200.0, 9600.0 / 88200.0, 96.0 / 88200.0, 288.0 / 88200.0, 9.0 / 88200.0, 0.001f, 0.01f},
    {96000.0, 0.1, 0.001, 0.003, 0.00009375, 0.00091875f, 0.0091875f},
};

class EngineRates : public ::testing::Test {
protected:
    void TearDown() override {
        recomputeDezip(0.0f);
        applyProcessSetup(setupAt(44100.0));
    }
};

TEST_F(EngineRates, ConstantsAtTheCommonRates) {
    recomputeDezip(0.0f);
    for (const RateCase& c : kRateCases) {
        applyProcessSetup(setupAt(c.rate));
        EXPECT_EQ(engineSampleRate.load(), c.rate);
        EXPECT_DOUBLE_EQ(engineSamplePeriod.load(), 1.0 / c.rate);
        EXPECT_NEAR(rate9600.load(), c.rate9600, 1e-12) << c.rate;
        EXPECT_NEAR(rate96.load(), c.rate96, 1e-12) << c.rate;
        EXPECT_NEAR(rate288.load(), c.rate288, 1e-12) << c.rate;
        EXPECT_NEAR(rate9.load(), c.rate9, 1e-12) << c.rate;
        EXPECT_NEAR(dezipStep.load(), c.dezipStep, 1e-7f) << c.rate;
        EXPECT_NEAR(dezipFactor.load(), c.dezipFactor, 1e-6f) << c.rate;
        // The band-limited step tables follow the rate, cut off at 0.4 of it.
        EXPECT_EQ(bandLimitedTableParameters().sampleRate, static_cast<float>(c.rate));
        EXPECT_EQ(bandLimitedTableParameters().cutoff, static_cast<float>(0.4 * c.rate));
        EXPECT_EQ(bandLimitedTableParameters().kaiserBeta, 9.0f);
    }
}

TEST_F(EngineRates, TheDezippingSettingScalesTheStep) {
    applyProcessSetup(setupAt(44100.0));
    recomputeDezip(0.5f); // 4^1.5 = 8
    EXPECT_NEAR(dezipStep.load(), 0.008f, 1e-7f);
    EXPECT_NEAR(dezipFactor.load(), 0.08f, 1e-6f);
    recomputeDezip(-0.25f); // 4^0 = 1
    EXPECT_NEAR(dezipStep.load(), 0.001f, 1e-7f);
    EXPECT_NEAR(dezipFactor.load(), 0.01f, 1e-6f);
    // A new rate keeps the setting.
    applyProcessSetup(setupAt(88200.0));
    EXPECT_NEAR(dezipStep.load(), 0.0005f, 1e-7f);
}

TEST_F(EngineRates, AVeryLowRateClampsStepAndFactorAtOne) {
    recomputeDezip(0.0f);
    applyProcessSetup(setupAt(50.0));
    EXPECT_EQ(dezipStep.load(), 1.0f);
    EXPECT_EQ(dezipFactor.load(), 1.0f);
    EXPECT_EQ(dezip(0.0f, 0.9f), 0.9f);
    EXPECT_EQ(dezip(0.0f, 3.0f), 3.0f);
}

TEST_F(EngineRates, ARateNotAboveZeroChangesNothing) {
    applyProcessSetup(setupAt(48000.0));
    for (double bad : {0.0, -44100.0}) {
        applyProcessSetup(setupAt(bad));
        EXPECT_EQ(engineSampleRate.load(), 48000.0);
        EXPECT_NEAR(dezipStep.load(), 0.0018375f, 1e-7f);
    }
}

TEST_F(EngineRates, DezipMovesTowardsTheTarget) {
    applyProcessSetup(setupAt(44100.0));
    recomputeDezip(0.0f); // step 0.002, factor 0.02
    struct Case {
        float value, target, expected;
    } cases[] = {
        {0.0f, 0.001f, 0.001f},                                 // within the step: reached
        {0.0f, -0.002f, -0.002f},                               // exactly the step: reached
        {0.0f, 1.0f, (1.0f - 0.002f) * 0.02f + 0.002f},         // above
        {1.0f, 0.0f, 1.0f + (-1.0f + 0.002f) * 0.02f - 0.002f}, // below
    };
    for (const Case& c : cases)
        EXPECT_NEAR(dezip(c.value, c.target), c.expected, 1e-7f) << c.value << " -> " << c.target;
    // Repeated updates converge on the target and stop there.
    float y = 0.0f;
    for (int i = 0; i < 2000; ++i)
        y = dezip(y, 1.0f);
    EXPECT_EQ(y, 1.0f);
}

} // namespace
} // namespace Ombrix

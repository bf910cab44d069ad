#include "ombrix4/engine/oscillators/oscalgorithmbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Ombrix {
namespace {

// A waveform that renders float phases and keeps what it was given.
class FloatWave : public OscAlgorithmBase {
public:
    void renderFloatPhases(const float* phases, float* out, int32 count, OscRenderContext*) override {
        for (int32 i = 0; i < count; ++i) {
            seen.push_back(phases[i]);
            out[i] = phases[i];
        }
    }
    std::vector<float> seen;
};

// A waveform that renders integer phases.
class IntegerWave : public OscAlgorithmBase {
public:
    void renderPhases(const uint32* phases, float* out, int32 count, OscRenderContext*) override {
        for (int32 i = 0; i < count; ++i) {
            seen.push_back(phases[i]);
            out[i] = 0.0f;
        }
    }
    std::vector<uint32> seen;
};

TEST(OscAlgorithmBase, ConstructionAndPhaseConversions) {
    FloatWave wave;
    EXPECT_EQ(wave.getSampleRate(), 44100.0f);
    EXPECT_EQ(wave.getFrequency(), 0.0f);
    EXPECT_FALSE(wave.isStarted());
    const float phases[] = {0.0f, 0.25f, 0.5f, 0.999f};
    for (float p : phases) {
        const uint32 integer = OscAlgorithmBase::toIntegerPhase(p);
        EXPECT_EQ(integer & 1u, 0u);
        EXPECT_NEAR(OscAlgorithmBase::toFloatPhase(integer), p, 1e-6f);
    }
    EXPECT_EQ(OscAlgorithmBase::toIntegerPhase(0.5f), 0x80000000u);
    wave.restartPhase(0.25f);
    EXPECT_EQ(wave.getAccumulator(), 0x40000000u);
}

TEST(OscAlgorithmBase, FrequencyIsClampedDetunedAndReportedOnlyWhenChanged) {
    struct Case {
        float detune, requested, expected;
    };
    const Case cases[] = {{0.0f, 0.95f, 0.9f}, {0.001f, 0.95f, 0.9f * 1.001f}, {0.0f, 0.01f, 0.01f}};
    for (const Case& c : cases) {
        FloatWave wave;
        wave.setDetune(c.detune);
        EXPECT_TRUE(wave.setFrequency(c.requested, nullptr));
        EXPECT_FLOAT_EQ(wave.getFrequency(), c.expected);
        EXPECT_FLOAT_EQ(wave.getDetune(), c.detune * 0.97f);
        EXPECT_FLOAT_EQ(wave.getPeriod(), 1.0f / c.expected);
        EXPECT_EQ(wave.getPeriodSamples(), static_cast<int32>(1.0f / c.expected + 0.9999f));
    }
    FloatWave wave;
    ASSERT_TRUE(wave.setFrequency(0.25f, nullptr));
    const uint32 increment = wave.getIncrement();
    EXPECT_FALSE(wave.setFrequency(0.25f, nullptr));
    EXPECT_EQ(wave.getIncrement(), increment);
    EXPECT_EQ(wave.getPeriodSamples(), 4); // exact integers are not rounded up
}

TEST(OscAlgorithmBase, RenderAccumulatesAndConvertsForTheWaveform) {
    FloatWave wave;
    wave.setFrequency(0.5f, nullptr); // increment 2^31
    float out[8];
    wave.render(out, 4, nullptr);
    ASSERT_EQ(wave.seen.size(), 4u);
    EXPECT_EQ(wave.seen[0], 0.5f); // one increment after the stored phase
    EXPECT_EQ(wave.seen[1], 0.0f);
    EXPECT_EQ(wave.seen[2], 0.5f);
    EXPECT_EQ(wave.getPhase(), 0.0f);

    IntegerWave integer;
    integer.setFrequency(0.125f, nullptr);
    integer.render(out, 3, nullptr);
    EXPECT_EQ(integer.seen, (std::vector<uint32>{0x20000000u, 0x40000000u, 0x60000000u}));
    float floats[3] = {0.0f, 0.5f, 0.75f};
    integer.seen.clear();
    integer.renderFloatPhases(floats, out, 3, nullptr); // the base converts to integer phases
    EXPECT_EQ(integer.seen, (std::vector<uint32>{0u, 0x80000000u, 0xC0000000u}));
}

TEST(OscAlgorithmBase, StartNoteDrawsADetuneAndDerivesTheStartPhase) {
    OscAlgorithmBase::setDetuneState(OscAlgorithmBase::kDetuneSeed);
    const uint32 expectedState = OscAlgorithmBase::kDetuneSeed * 1664525u + 1013904223u;
    FloatWave wave;
    OscRenderContext context;
    wave.startNote(0, 0.01f, &context);
    EXPECT_TRUE(wave.isStarted());
    const double detune = expectedState / 4294967296.0 * 5e-5;
    EXPECT_NEAR(wave.getFrequency(), 0.01 * (1.0 + detune), 1e-9);
    EXPECT_NEAR(wave.getPhase(), 0.162f, 1e-6f); // s = 0 lies within 0.05 of an integer
    EXPECT_EQ(wave.getAccumulator(), OscAlgorithmBase::toIntegerPhase(wave.getPhase()));

    context.time = 100;
    context.oscillatorIndex = 1;
    wave.startNote(12, 0.01f, &context); // s = 0.191; g = 0.288 + 0.191 + 100 * 0.01
    EXPECT_NEAR(wave.getPhase(), 0.479f, 1e-4f);
    EXPECT_GE(wave.getDetune(), 0.0f);
    EXPECT_LE(wave.getDetune(), 5e-5f);
}

} // namespace
} // namespace Ombrix

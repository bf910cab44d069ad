#include "ombrix4/engine/voicecore/amplifier.h"

#include "ombrix4/engine/moduleparams/moduleparameterlayout.h"
#include "ombrix4/engine/parameters/parametertype.h"
#include "ombrix4/engine/voicecore/enginerates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Ombrix {
namespace {

const ModuleParameterDefinition& row(int32 id) {
    const ModuleParameterDefinition* rows = amplifierParameterRows();
    for (int32 i = 0; i < kAmplifierParameterRowCount; ++i)
        if (rows[i].id == static_cast<uint32>(id)) return rows[i];
    ADD_FAILURE() << "no row " << id;
    return rows[0];
}

void setPlain(Amplifier& amp, int32 id, double plain) {
    amp.setParameter(id, row(id).type->toNormalized(plain));
}

// An amplifier with every default of its rows applied.
void applyDefaults(Amplifier& amp) {
    const ModuleParameterDefinition* rows = amplifierParameterRows();
    for (int32 i = 0; i < kAmplifierParameterRowCount; ++i)
        amp.setParameter(static_cast<int32>(rows[i].id), rows[i].defaultValue);
}

TEST(Amplifier, RowsHaveDistinctIdsAndTheirDefaults) {
    Amplifier amp;
    applyDefaults(amp);
    EXPECT_EQ(amp.level, 0.5);
    EXPECT_EQ(amp.panGains.law, 1);
    EXPECT_EQ(amp.panGains.pan, 0.0f);
    EXPECT_EQ(amp.levelCenterKey, 60);
    EXPECT_EQ(amp.panCenterKey, 60);
    EXPECT_EQ(amp.headroomIndex, 0);
    EXPECT_EQ(amp.expression, 1);
    EXPECT_EQ(amp.crossfadeByVelocity, 0);
    EXPECT_EQ(amp.crossfadeCurveKeyLow, -1.0f);
    EXPECT_EQ(amp.crossfadeCurveVelocityHigh, -1.0f);
    EXPECT_EQ(amp.levelKeyFollow, 0.0);
    EXPECT_EQ(amp.changeCounter, kAmplifierParameterRowCount);
    // The rows go into a layout under the amplifier's component id without collisions.
    ModuleParameterLayout layout;
    layout.addComponent("Amp", kAmplifierComponentId, amplifierParameterRows(), kAmplifierParameterRowCount,
                        "Amplifier");
    layout.buildParameterHash();
    for (int32 i = 0; i < kAmplifierParameterRowCount; ++i)
        EXPECT_EQ(layout.parameterIndex(layout.parameters[static_cast<size_t>(i)].id), i);
    EXPECT_EQ(layout.findParameter((50u << 16) | 34u)->unitId, 50);
}

TEST(Amplifier, NewAmplifierState) {
    Amplifier amp;
    EXPECT_EQ(amp.headroomIndex, 0);
    EXPECT_EQ(amp.panGains.law, 2);
    EXPECT_EQ(amp.crossfadeByVelocity, 1);
    EXPECT_EQ(amp.expression, 1);
    amp.setParameter(999, 0.3);
    EXPECT_EQ(amp.changeCounter, 1);
}

TEST(Amplifier, LevelAndHeadroomGains) {
    const double g12 = std::pow(10.0, -0.6);
    const double g6 = std::pow(10.0, -0.3);
    struct Case {
        int32 headroom;
        float level;
        double expected;
    } cases[] = {
        {0, 0.5f, g12},
        {0, 1.0f, std::pow(10.0, 0.6) * g12},
        {0, 0.25f, std::pow(0.25, 3.9863138) * std::pow(10.0, 1.2) * g12},
        {0, 0.0f, 0.0},
        {1, 0.5f, g6},
        {2, 0.5f, 1.0},
        {2, 1.0f, std::pow(10.0, 0.6)},
        {2, 0.4999f, std::pow(0.4999, 3.9863138) * std::pow(10.0, 1.2)},
    };
    for (const Case& c : cases) {
        Amplifier amp;
        setPlain(amp, Amplifier::kHeadroom, c.headroom);
        EXPECT_EQ(amp.headroomIndex, c.headroom);
        EXPECT_NEAR(amp.levelGain(c.level), c.expected, 1e-5 * std::max(1.0, c.expected))
            << c.headroom << " " << c.level;
    }
    Amplifier amp;
    setPlain(amp, Amplifier::kHeadroom, 1);
    EXPECT_EQ(amp.headroomFactor, 0.5f);
}

TEST(Amplifier, CrossfadeShapes) {
    const float q = std::numbers::pi_v<float> * 0.5f;
    struct Case {
        float x, curve, expected;
    } cases[] = {
        {0.25f, 0.0f, 0.25f},
        {0.25f, -1.0f, std::sin(0.25f * q)},
        {0.25f, 1.0f, 1.0f - std::cos(0.25f * q)},
        {0.5f, -0.5f, 0.25f + 0.5f * std::sin(0.5f * q)},
        {-3.0f, -1.0f, 0.0f},
        {7.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(crossfadeShape(c.x, c.curve), c.expected, 1e-6f) << c.x << " " << c.curve;
}

TEST(Amplifier, VelocityOutsideTheZoneIsSilentWithoutVelocityCrossfade) {
    Amplifier amp;
    applyDefaults(amp);
    AmplifierVoice voice(&amp);
    voice.start(60, 0, 127, 100.0f / 127.0f, 0, 80, 2, 0.0, false, nullptr);
    EXPECT_EQ(voice.crossfadeGain, 0.0f);
    EXPECT_EQ(voice.targetGain, 0.0f);
    voice.start(60, 0, 127, 70.0f / 127.0f, 0, 80, 2, 0.0, false, nullptr);
    EXPECT_EQ(voice.crossfadeGain, 1.0f);
}

TEST(Amplifier, VelocityAndKeyCrossfades) {
    Amplifier amp;
    applyDefaults(amp);
    setPlain(amp, Amplifier::kCrossfadeVelocity, 1);
    setPlain(amp, Amplifier::kCrossfadeVelocityLow, 20);
    setPlain(amp, Amplifier::kCrossfadeCurveVelocityLow, 0);
    setPlain(amp, Amplifier::kCrossfadePitch, 1);
    setPlain(amp, Amplifier::kCrossfadeKeyHigh, 12);
    setPlain(amp, Amplifier::kCrossfadeCurveKeyHigh, 0);
    AmplifierVoice voice(&amp);
    // Velocity 50 in a zone from 40: (50.5 - 40) / 20 linear; key 66 in a zone up to 72: 6 / 12.
    voice.start(66, 0, 72, 50.0f / 127.0f, 40, 127, 2, 0.0, false, nullptr);
    EXPECT_NEAR(voice.velocityGainLow, 10.5f / 20.0f, 1e-5f);
    EXPECT_NEAR(voice.velocityGainHigh, 1.0f, 1e-6f); // no high fade length
    EXPECT_NEAR(voice.keyGainHigh, 0.5f, 1e-6f);
    EXPECT_NEAR(voice.keyGainLow, 1.0f, 1e-6f);
    EXPECT_NEAR(voice.crossfadeGain, 0.5f * 10.5f / 20.0f, 1e-5f);
    // The note's switch ignores the velocity crossfade.
    voice.start(66, 0, 72, 50.0f / 127.0f, 40, 127, 2, 0.0, true, nullptr);
    EXPECT_EQ(voice.velocityGainLow, 1.0f);
}

TEST(Amplifier, PanAlternateSwingsHardLeftAndRight) {
    Amplifier amp;
    applyDefaults(amp);
    setPlain(amp, Amplifier::kPanAlternate, 100.0);
    AmplifierVoice voice(&amp);
    const float expected[] = {-1.0f, 1.0f, -1.0f, 1.0f};
    for (float side : expected) {
        voice.start(60, 0, 127, 1.0f, 0, 127, 2, 0.0, false, nullptr);
        EXPECT_EQ(voice.targetPan, side);
        EXPECT_EQ(voice.pan, side);
    }
    setPlain(amp, Amplifier::kPanAlternateReset, 1);
    voice.start(60, 0, 127, 1.0f, 0, 127, 2, 0.0, false, nullptr);
    EXPECT_EQ(voice.targetPan, -1.0f);
}

TEST(Amplifier, PanRandomStaysInItsRange) {
    Amplifier amp;
    applyDefaults(amp);
    setPlain(amp, Amplifier::kPanRandom, 50.0);
    AmplifierVoice voice(&amp);
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 200; ++i) {
        voice.start(60, 0, 127, 1.0f, 0, 127, 2, 0.0, false, nullptr);
        lowest = std::min(lowest, voice.targetPan);
        highest = std::max(highest, voice.targetPan);
    }
    EXPECT_GE(lowest, -0.5f);
    EXPECT_LE(highest, 0.5f);
    EXPECT_LT(lowest, -0.3f);
    EXPECT_GT(highest, 0.3f);
}

TEST(Amplifier, KeyFollowOfLevelAndPan) {
    Amplifier amp;
    applyDefaults(amp);
    setPlain(amp, Amplifier::kLevelKeyFollow, 100.0);
    setPlain(amp, Amplifier::kPanKeyFollow, 100.0);
    AmplifierVoice voice(&amp);
    struct Case {
        int32 key;
        double pitchOffset;
        float gain, pan;
    } cases[] = {
        {72, 0.0, 2.0f, 0.5f},
        {48, 0.0, 0.5f, -0.5f},
        {60, 0.0, 1.0f, 0.0f},
        {66, 6.0, 2.0f, 0.5f},
    };
    for (const Case& c : cases) {
        voice.start(c.key, 0, 127, 1.0f, 0, 127, 2, c.pitchOffset, false, nullptr);
        EXPECT_NEAR(voice.targetGain, c.gain, 1e-5f) << c.key;
        EXPECT_NEAR(voice.targetPan, c.pan, 1e-6f) << c.key;
        EXPECT_NEAR(voice.gain, c.gain, 1e-5f);
    }
}

TEST(Amplifier, BlockGainsRampEachChannel) {
    Korvane::Qev::ProcessSetup setup{};
    setup.rate = 44100.0;
    applyProcessSetup(setup);
    recomputeDezip(0.0f);
    Amplifier amp;
    applyDefaults(amp);
    setPlain(amp, Amplifier::kHeadroom, 2); // unscaled
    setPlain(amp, Amplifier::kPanLaw, 2);   // -6 dB linear
    setPlain(amp, Amplifier::kPan, 50.0);   // right half
    AmplifierVoice voice(&amp);
    const float expression = 0.5f;
    AmplifierContext context;
    context.expression = &expression;
    voice.start(60, 0, 127, 1.0f, 0, 127, 4, 0.0, false, &context);
    EXPECT_EQ(voice.usedChannels, 4);
    voice.blockGains(0.8f, 0.0f, 0.0f, false);
    const float a = 0.8f * 0.5f; // amplitude x expression at unity level
    EXPECT_NEAR(voice.channelIncrement[0], 0.25f * a / 32.0f, 1e-7f);
    EXPECT_NEAR(voice.channelIncrement[1], 0.75f * a / 32.0f, 1e-7f);
    EXPECT_NEAR(voice.channelIncrement[2], a / 32.0f, 1e-7f);
    EXPECT_NEAR(voice.channelIncrement[3], a / 32.0f, 1e-7f);
    voice.advanceBlock();
    EXPECT_NEAR(voice.channelGain[0], 0.25f * a, 1e-6f);
    EXPECT_NEAR(voice.channelGain[1], 0.75f * a, 1e-6f);
    EXPECT_EQ(voice.channelIncrement[0], 0.0f);
    // Full level modulation: +12 dB; a pan modulation of -1.5 clamps at hard left.
    voice.blockGains(0.8f, 0.5f, -1.5f, false);
    const float loud = a * static_cast<float>(std::pow(10.0, 0.6));
    EXPECT_NEAR(voice.channelIncrement[0], (loud - 0.25f * a) / 32.0f, 1e-6f);
    EXPECT_NEAR(voice.channelIncrement[1], (0.0f - 0.75f * a) / 32.0f, 1e-6f);
    // Mono: channel 0 only, no panning.
    voice.advanceBlock();
    voice.blockGains(0.8f, 0.0f, 0.0f, true);
    EXPECT_NEAR(voice.channelIncrement[0], (a - loud) / 32.0f, 1e-6f);
    EXPECT_EQ(voice.channelIncrement[1], 0.0f);
}

TEST(Amplifier, ExpressionOffIgnoresTheContext) {
    Amplifier amp;
    applyDefaults(amp);
    setPlain(amp, Amplifier::kExpression, 0);
    AmplifierVoice voice(&amp);
    const float expression = 0.25f, mixGain = 0.5f, mixPan = -0.5f;
    AmplifierContext context{&mixGain, &mixPan, &expression};
    voice.start(60, 0, 127, 1.0f, 0, 127, 1, 0.0, false, &context);
    EXPECT_EQ(voice.expressionValue, 1.0f);
    EXPECT_EQ(voice.mixGain, 0.5);
    EXPECT_EQ(voice.mixPan, -0.5);
    EXPECT_EQ(voice.usedChannels, 2); // a mono voice renders on two channels
    EXPECT_EQ(voice.requestedChannels, 1);
}

} // namespace
} // namespace Ombrix

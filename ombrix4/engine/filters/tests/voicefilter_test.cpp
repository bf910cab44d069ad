// Behaviour of the voice filter: type and mode set-up, shapes, coefficients, the two-stage modes, the
// distortion units and the compatibility filters.
#include "ombrix4/engine/filters/tests/filtertesthelpers.h"

#include "base/dsp/filterkernels/driveshapers.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/io/preferences/fdefaults.h"
#include "ombrix4/engine/components/type8filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace Ombrix::FilterTest {
namespace {

std::vector<float> noise(int32_t count, uint32_t seed = 1) {
    std::vector<float> v(static_cast<size_t>(count));
    for (float& x : v) {
        seed = seed * 214013u + 2531011u;
        x = static_cast<float>((seed >> 16) & 0x7fff) / 16384.0f - 1.0f;
    }
    return v;
}

TEST(VoiceFilter, OffLeavesEveryEntryPointNull) {
    auto settings = makeSettings(44100.0, FilterType::Off);
    TestVoiceFilter filter(settings.get(), 2);
    filter.controlUpdate();
    EXPECT_EQ(filter.entryPoints.processChannelSample, nullptr);
    EXPECT_EQ(filter.entryPoints.processMonoSample, nullptr);
    EXPECT_EQ(filter.entryPoints.processFrame, nullptr);
    EXPECT_EQ(filter.entryPoints.processInterleavedBlock, nullptr);
    EXPECT_EQ(filter.entryPoints.processStereoBlock, nullptr);
}

TEST(VoiceFilter, LadderTypesSetTheirEntryPointsAndStageCount) {
    struct Case {
        int32_t type, mode, stages;
    };
    for (const Case& c :
         {Case{FilterType::Classic, FilterMode::Single, 1}, Case{FilterType::Eco, FilterMode::Morph4, 1},
          Case{FilterType::TubeDrive, FilterMode::DualSerial, 2},
          Case{FilterType::Sampler, FilterMode::DualParallel, 2}}) {
        auto settings = makeSettings(44100.0, c.type, c.mode);
        TestVoiceFilter filter(settings.get(), 2);
        EXPECT_EQ(filter.stageCount, c.stages) << c.type << "/" << c.mode;
        EXPECT_NE(filter.entryPoints.processInterleavedBlock, nullptr);
        EXPECT_NE(filter.entryPoints.processChannelSample, nullptr); // an empty function
        EXPECT_NE(filter.kernel, nullptr);
    }
}

TEST(VoiceFilter, ShapeOutsideTheLadderListKeepsThePreviousShape) {
    auto settings = makeSettings(44100.0, FilterType::Classic, FilterMode::Single, FilterShape::HP12);
    TestVoiceFilter filter(settings.get(), 1);
    EXPECT_EQ(filter.stages[0].shapeIndex[0], FilterShape::HP12);
    settings->setParameter(Filter::kShapeA, listValue(FilterShape::CombPlus, FilterShape::Count));
    filter.controlUpdate();
    EXPECT_EQ(filter.stages[0].shapeIndex[0], FilterShape::HP12);
    EXPECT_EQ(filter.stages[0].shapeCoefficients[0][0], 1.0f);
    EXPECT_EQ(filter.stages[0].shapeCoefficients[0][1], -2.0f);
}

TEST(VoiceFilter, KneeFollowsTheSampleRate) {
    struct Case {
        double rate, knee, slope;
    };
    for (const Case& c : {Case{44100.0, 0.97878, 0.592}, Case{48000.0, 0.89925, 5.21}, Case{32000.0, 0.99, 0.0}}) {
        auto settings = makeSettings(c.rate, FilterType::Classic);
        TestVoiceFilter filter(settings.get(), 1);
        EXPECT_NEAR(filter.stages[0].cutoffKnee, c.knee, 1e-4) << c.rate;
        EXPECT_NEAR(filter.stages[0].cutoffSlope, c.slope, 5e-3) << c.rate;
    }
}

TEST(VoiceFilter, NormalizedCutoffUsesTheSettingsRate) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        auto settings = makeSettings(rate, FilterType::Classic);
        settings->setParameter(Filter::kCutoff, 0.5);
        TestVoiceFilter filter(settings.get(), 1);
        filter.controlUpdate();
        EXPECT_NEAR(filter.normalizedCutoff, 2.0 * 469.041575982343 / rate, 1e-6) << rate;
    }
}

// The zone may set its rate after its voices' filters were built: they follow it at their next update.
TEST(VoiceFilter, FollowsALaterSampleRateChange) {
    auto settings = makeSettings(44100.0, FilterType::RateRed);
    settings->setParameter(Filter::kDistortion, 1.0);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    settings->setSampleRate(96000.0);
    filter.controlUpdate();
    EXPECT_NEAR(filter.stages[0].cutoffKnee, 43164.0 / 96000.0, 1e-6);
    EXPECT_FLOAT_EQ(filter.stages[0].holdPeriod, 4800.0f);
    EXPECT_FLOAT_EQ(filter.stages[0].levelThreshold, static_cast<float>(40.0 / 96000.0));
    EXPECT_DOUBLE_EQ(filter.cutoff.step, 96.0 / 96000.0);
    EXPECT_FLOAT_EQ(filter.compat.frequencyScale, static_cast<float>(std::numbers::pi / 192000.0));
}

TEST(VoiceFilter, ResonanceAbove084DrawsAKickEveryBlock) {
    auto settings = makeSettings(44100.0, FilterType::Classic);
    settings->setParameter(Filter::kResonance, 0.84);
    TestVoiceFilter filter(settings.get(), 1);
    filter.stages[0].excitation = 0.0f;
    filter.controlUpdate();
    EXPECT_EQ(filter.stages[0].excitation, 0.0f);
    EXPECT_EQ(filter.stages[0].noiseSeed, 0);
    settings->setParameter(Filter::kResonance, 0.9);
    filter.controlUpdate();
    const int32_t first = filter.stages[0].noiseSeed;
    EXPECT_EQ(first, 32767);
    EXPECT_NE(filter.stages[0].excitation, 0.0f);
    filter.controlUpdate();
    EXPECT_EQ(filter.stages[0].noiseSeed, static_cast<int32_t>(32767u * 1664525u + 32767u));
    EXPECT_LE(std::fabs(filter.stages[0].excitation), 1.0001e-5f);
}

TEST(VoiceFilter, CutoffBelowTheResonanceStopRaisesTheDampingFloor) {
    auto settings = makeSettings(44100.0, FilterType::Classic);
    settings->setParameter(Filter::kCutoff, 0.0); // 10 Hz, below the 20 Hz stop
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    EXPECT_FLOAT_EQ(filter.stages[0].levelBias, 1.0f);
    settings->setParameter(Filter::kCutoff, 0.5);
    filter.cutoff.current = 0.5;
    filter.controlUpdate();
    EXPECT_FLOAT_EQ(filter.stages[0].levelBias, 0.001f);
}

TEST(VoiceFilter, Morph4AtAThirdUsesTheUpperSegment) {
    auto settings =
        makeSettings(44100.0, FilterType::Classic, FilterMode::Morph4, FilterShape::LP24, FilterShape::LP18);
    settings->setParameter(Filter::kShapeC, listValue(FilterShape::LP12, FilterShape::Count));
    settings->setParameter(Filter::kShapeD, listValue(FilterShape::LP6, FilterShape::Count));
    settings->setParameter(Filter::kMorphY, 1.0 / 3.0);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    // At y = 1/3 the B-to-C segment starts: all of B ("LP18", y3 only).
    EXPECT_FLOAT_EQ(filter.stages[0].mixRamp[3].target, 1.0f);
    EXPECT_FLOAT_EQ(filter.stages[0].stageRamp[0].target, 0.0f);
    EXPECT_FLOAT_EQ(filter.stages[0].mixRamp[2].target, 0.0f);
}

TEST(VoiceFilter, ChangingToAMorphModeMorphsTheStageInUse) {
    auto settings =
        makeSettings(44100.0, FilterType::Classic, FilterMode::Single, FilterShape::LP24, FilterShape::HP24);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    settings->setParameter(Filter::kMode, listValue(FilterMode::Morph2, FilterMode::Count));
    settings->setParameter(Filter::kMorphY, 1.0);
    filter.morphY.current = 1.0;
    filter.controlUpdate();
    EXPECT_EQ(filter.stages[0].morphMode, 1);
    EXPECT_FLOAT_EQ(filter.stages[0].mixRamp[0].target, 1.0f); // all of "HP24"
}

TEST(VoiceFilter, NoteOnWithoutNoteTermsOnlyStartsTheRampsAndTheEnvelope) {
    auto settings = makeSettings(44100.0, FilterType::Classic);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    filter.envelope.target = 0.25;
    const DSP::FilterKernelState before = filter.stages[0];
    filter.noteOn(72, 0.5);
    EXPECT_EQ(filter.envelope.current, 0.25);
    EXPECT_EQ(filter.stages[0].rampFactor, 1.0f / 32.0f);
    EXPECT_EQ(filter.stages[0].stageRamp[2].target, before.stageRamp[2].target);
    EXPECT_EQ(filter.keyFollowTerm, 0.0);
}

TEST(VoiceFilter, NoteTermsFollowKeyAndVelocity) {
    auto settings = makeSettings(44100.0, FilterType::Classic);
    settings->setParameter(Filter::kKeyFollow, 0.75);       // 100 %
    settings->setParameter(Filter::kVelocityToCutoff, 1.0); // 100 %
    TestVoiceFilter filter(settings.get(), 1);
    filter.noteOn(72, 0.5);
    EXPECT_NEAR(filter.keyFollowTerm, 12.0 * 0.0075053, 1e-5);
    EXPECT_DOUBLE_EQ(filter.velocityTerm, -0.5);
    settings->setParameter(Filter::kVelocityToCutoff, 0.0); // -100 %
    filter.noteOn(60, 0.5);
    EXPECT_DOUBLE_EQ(filter.velocityTerm, -0.5);
    EXPECT_EQ(filter.keyFollowTerm, 0.0);
}

TEST(VoiceFilter, CoefficientsGlideAcrossABlockAfterANoteStart) {
    auto settings = makeSettings(44100.0, FilterType::Classic);
    settings->setParameter(Filter::kCutoff, 0.2);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    filter.noteOn(60, 1.0);
    settings->setParameter(Filter::kCutoff, 0.8);
    filter.cutoff.current = 0.8;
    filter.controlUpdate();
    const float target = filter.stages[0].stageRamp[1].target;
    std::array<float, 32> block{};
    filter.entryPoints.processInterleavedBlock(filter, block.data(), 32);
    EXPECT_NEAR(filter.stages[0].stageRamp[1].value, target, 1e-5f);
}

// Runs the kernel of a filter on copies of its two stages and combines them as the dual modes do.
TEST(VoiceFilter, DualParallelOutputsTheAverageOfBothStages) {
    for (int32_t type : {FilterType::Classic, FilterType::Eco, FilterType::Sampler}) {
        auto settings = makeSettings(44100.0, type, FilterMode::DualParallel, FilterShape::LP12, FilterShape::HP12);
        settings->setParameter(Filter::kCutoff, 0.6);
        TestVoiceFilter filter(settings.get(), 2);
        filter.controlUpdate();
        DSP::FilterKernelState a = filter.stages[0], b = filter.stages[1];
        std::vector<float> input = noise(64), left = input, right = input;
        filter.kernel(a, left.data(), 32, 2);
        filter.kernel(b, right.data(), 32, 2);
        filter.entryPoints.processInterleavedBlock(filter, input.data(), 32);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_FLOAT_EQ(input[i], 0.5f * (left[i] + right[i])) << type << " sample " << i;
    }
}

TEST(VoiceFilter, DualSerialTubeDriveScalesThenDrivesOnce) {
    auto settings =
        makeSettings(44100.0, FilterType::TubeDrive, FilterMode::DualSerial, FilterShape::LP12, FilterShape::LP24);
    settings->setParameter(Filter::kDistortion, 0.5);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    EXPECT_EQ(filter.serialGain, 0.5);
    EXPECT_EQ(filter.inputGain, 0.25);
    EXPECT_EQ(filter.outputGain, 3.408);
    DSP::FilterKernelState a = filter.stages[0], b = filter.stages[1];
    std::vector<float> input = noise(32), expected = input;
    filter.kernel(a, expected.data(), 32, 1);
    filter.kernel(b, expected.data(), 32, 1);
    for (float& x : expected) {
        x = static_cast<float>(x * 0.5);
        DSP::tubeDriveShaper<1>(a.tubeShaper, &x, &x);
    }
    filter.entryPoints.processMonoBlock(filter, input.data(), 32);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ(input[i], expected[i]) << i;
}

TEST(VoiceFilter, AttachOrConstructBuildsOnceThenRepoints) {
    auto first = makeSettings(44100.0, FilterType::Classic);
    auto second = makeSettings(44100.0, FilterType::Classic);
    alignas(TestVoiceFilter) unsigned char storage[sizeof(TestVoiceFilter)] = {};
    TestVoiceFilter* filter = TestVoiceFilter::attachOrConstruct(storage, first.get(), 2);
    filter->key = 5;
    EXPECT_EQ(filter->settings, first.get());
    TestVoiceFilter* again = TestVoiceFilter::attachOrConstruct(storage, second.get(), 2);
    EXPECT_EQ(again, filter);
    EXPECT_EQ(again->settings, second.get());
    EXPECT_EQ(again->key, 5);
}

// Distortion units.

TEST(FilterDistortion, BitReducerFollowsTheAmount) {
    auto settings = makeSettings(44100.0, FilterType::BitRed);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    EXPECT_EQ(filter.stages[0].bitDepth, 32.0f);
    settings->setParameter(Filter::kDistortion, 1.0);
    filter.distortion.current = 1.0;
    filter.controlUpdate();
    EXPECT_EQ(filter.stages[0].bitDepth, 0.0f);
    EXPECT_EQ(filter.stages[0].bitScale, 1.0f);
    EXPECT_EQ(filter.stages[0].bitStep, 0.25f);
    settings->setParameter(Filter::kDistortion, 0.5);
    filter.distortion.current = 0.5;
    filter.controlUpdate();
    EXPECT_NEAR(filter.stages[0].bitDepth, 2.545, 1e-3);
}

// Hold length of the rate reducer: the same time at every rate (2205 samples at 44100 Hz).
TEST(FilterDistortion, RateReducerHoldFollowsTheRateAndTheKey) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        auto settings = makeSettings(rate, FilterType::RateRed);
        settings->setParameter(Filter::kDistortion, 1.0);
        TestVoiceFilter filter(settings.get(), 1);
        filter.controlUpdate();
        EXPECT_FLOAT_EQ(filter.stages[0].holdPeriod, static_cast<float>(rate / 20.0)) << rate;
    }
    auto settings = makeSettings(44100.0, FilterType::RateRedKF);
    settings->setParameter(Filter::kDistortion, 0.5);
    TestVoiceFilter filter(settings.get(), 1);
    filter.noteOn(60, 1.0);
    filter.controlUpdate();
    const float at60 = filter.stages[0].holdPeriod;
    filter.noteOn(72, 1.0);
    filter.controlUpdate();
    EXPECT_FLOAT_EQ(filter.stages[0].holdPeriod, 0.5f * at60);
}

TEST(FilterDistortion, ExperimentalSwitchKeepsBitAndRateReductionOff) {
    setVoiceFilterExperimental(true);
    for (int32_t type : {FilterType::BitRed, FilterType::RateRed}) {
        auto settings = makeSettings(44100.0, type);
        settings->setParameter(Filter::kDistortion, 1.0);
        TestVoiceFilter filter(settings.get(), 1);
        filter.controlUpdate();
        EXPECT_EQ(filter.stages[0].bitDepth, 32.0f);
        EXPECT_EQ(filter.stages[0].holdPeriod, 1.0f);
    }
    setVoiceFilterExperimental(false);
}

TEST(FilterDistortion, SilenceThroughTubeDriveStaysSilent) {
    auto settings = makeSettings(44100.0, FilterType::TubeDrive);
    settings->setParameter(Filter::kDistortion, 0.7);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    EXPECT_FLOAT_EQ(filter.stages[0].tubeShaper.driveBias, 0.33f);
    std::array<float, 32> silence{};
    for (int32_t block = 0; block < 64; ++block) {
        silence.fill(0.0f);
        filter.controlUpdate();
        filter.entryPoints.processInterleavedBlock(filter, silence.data(), 32);
    }
    for (float x : silence)
        EXPECT_LT(std::fabs(x), 1e-6f);
}

TEST(FilterDistortion, HardClipFollowsTheAmountOnce) {
    auto settings = makeSettings(96000.0, FilterType::HardClip);
    settings->setParameter(Filter::kDistortion, 1.0);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    EXPECT_FLOAT_EQ(filter.stages[0].clipShaper.drive, 50.0f);
    EXPECT_EQ(filter.stages[0].clipDriveAmount, 1.0f);
    // The low-pass is at 600 Hz of the real rate.
    const double t = std::tan(std::numbers::pi * 600.0 / 96000.0);
    EXPECT_NEAR(filter.stages[0].clipShaper.lpPole, (1.0 - t) / (1.0 + t), 1e-6);
}

// Compatibility types.

TEST(CompatFilterType, OpenLowPass24BypassesTheExponent) {
    auto settings = makeSettings(44100.0, FilterType::Ombrix3);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    EXPECT_EQ(filter.compat.kind, CompatFilter::kLP24);
    EXPECT_FLOAT_EQ(filter.compat.frequency, 1.0f);
    EXPECT_FLOAT_EQ(filter.compat.pole, -0.4f);
    EXPECT_NE(filter.entryPoints.processInterleavedBlock, nullptr);
}

TEST(CompatFilterType, StateVariableResonanceIsCompressedAboveTwoThirds) {
    auto settings = makeSettings(44100.0, FilterType::Ombrix3, FilterMode::Single, FilterShape::LP12);
    settings->setParameter(Filter::kResonance, 1.0);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    EXPECT_EQ(filter.compat.kind, CompatFilter::kLP12);
    const float h = 0.66f + 0.34f * 0.12225f;
    const float q = 2.0f * h * h;
    EXPECT_FLOAT_EQ(filter.compat.damping, std::max(0.0f, 1.0f - q));
    EXPECT_FLOAT_EQ(filter.compat.outputLevel, 8.0f * q * q * q);
}

TEST(CompatFilterType, ChangingTheShapeRecomputesTheCoefficients) {
    auto settings = makeSettings(44100.0, FilterType::Ombrix3);
    settings->setParameter(Filter::kCutoff, 0.5);
    TestVoiceFilter filter(settings.get(), 1);
    filter.controlUpdate();
    EXPECT_EQ(filter.compat.damping, 0.0f);
    settings->setParameter(Filter::kShapeA, listValue(FilterShape::HP12, FilterShape::Count));
    filter.controlUpdate();
    EXPECT_EQ(filter.compat.kind, CompatFilter::kHP12);
    EXPECT_FLOAT_EQ(filter.compat.damping, 1.0f);
    std::vector<float> signal(4096, 1.0f);
    filter.entryPoints.processMonoBlock(filter, signal.data(), 4096);
    EXPECT_LT(std::fabs(signal.back()), 0.05f); // a high-pass removes a constant
}

TEST(CompatFilterType, ExponentTableCoversTwelveOctaves) {
    EXPECT_FLOAT_EQ(exponentTable(0.0f), 1.0f);
    EXPECT_NEAR(exponentTable(3.0f), 8.0f, 8.0f * 1e-3f);
    EXPECT_NEAR(exponentTable(-3.0f), 0.125f, 0.125f * 1e-3f);
    EXPECT_NEAR(exponentTable(20.0f), 4096.0f, 4096.0f * 1e-3f);
}

TEST(Type8FilterType, WithoutAnObjectTheVoicePassesUnfiltered) {
    auto settings = makeSettings(44100.0, FilterType::Zezurad);
    TestVoiceFilter filter(settings.get(), 2);
    filter.controlUpdate();
    EXPECT_EQ(filter.entryPoints.processInterleavedBlock, nullptr);
    EXPECT_EQ(filter.type8Filter, nullptr);
}

TEST(Type8FilterType, AttachesAndPassesShapeCutoffAndResonance) {
    auto spare = std::make_unique<Type8Filter>();
    auto settings = makeSettings(44100.0, FilterType::Zezurad, FilterMode::Single, FilterShape::LP36);
    settings->setParameter(Filter::kResonance, 0.5);
    TestVoiceFilter filter(settings.get(), 2, spare.get());
    filter.controlUpdate();
    ASSERT_EQ(filter.type8Filter, spare.get());
    EXPECT_NE(filter.entryPoints.processInterleavedBlock, nullptr);
    EXPECT_EQ(spare->response, Type8Filter::kLowPass);
    EXPECT_EQ(spare->slope, 2);
    EXPECT_FLOAT_EQ(spare->cutoff, 0.41f * 44100.0f); // 22000 Hz, limited
    EXPECT_FLOAT_EQ(spare->resonance, 0.5f);
    EXPECT_EQ(spare->voicing[0], 0.252f); // character 1 with the compatibility switch off

    // Unchanged cutoff and resonance: no call into the object.
    spare->resonance = 0.25f;
    filter.controlUpdate();
    EXPECT_EQ(spare->resonance, 0.25f);

    settings->setParameter(Filter::kShapeA, listValue(FilterShape::CombMinus, FilterShape::Count));
    filter.controlUpdate();
    EXPECT_EQ(spare->response, Type8Filter::kCombMinus);
    EXPECT_EQ(spare->slope, 2);
    settings->setParameter(Filter::kShapeA, listValue(FilterShape::AP, FilterShape::Count));
    filter.controlUpdate();
    EXPECT_EQ(spare->response, Type8Filter::kCombMinus); // a shape the type cannot play changes nothing
}

TEST(Type8FilterType, LowPassKeepsLowsAndRemovesHighs) {
    auto spare = std::make_unique<Type8Filter>();
    auto settings = makeSettings(48000.0, FilterType::Zezurad, FilterMode::Single, FilterShape::LP24);
    settings->setParameter(Filter::kCutoff, 0.5);
    TestVoiceFilter filter(settings.get(), 1, spare.get());
    filter.controlUpdate();
    const std::vector<double> db = magnitudeDb(filter, 48000.0, {50.0, 5000.0}, 1 << 14);
    EXPECT_NEAR(db[0], 0.0, 1.0);
    EXPECT_LT(db[1], -60.0);
}

} // namespace
} // namespace Ombrix::FilterTest

namespace Ombrix {
namespace {

// The experimental switch comes from the application settings: group "Filter", key "Experimental".
TEST(VoiceFilterSettings, ExperimentalSwitchIsReadFromTheSettings) {
    Korvane::FDefaultPool& store = Korvane::FDefaultPool::getMainStore();
    const struct {
        bool present;
        Korvane::int32 value;
        bool on;
    } cases[] = {{false, 0, false}, {true, 1, true}, {true, 0, false}, {true, 7, true}};
    for (const auto& c : cases) {
        if (Korvane::FDefaults* group = store.findDefaults("Filter", 0, c.present)) {
            if (c.present)
                group->setInt("Experimental", c.value);
            else
                group->removeKey("Experimental");
        }
        setVoiceFilterExperimental(!c.on);
        EXPECT_TRUE(readVoiceFilterExperimentalSetting());
        EXPECT_EQ(voiceFilterExperimental(), c.on) << c.present << " " << c.value;
    }
    setVoiceFilterExperimental(false);
}

} // namespace
} // namespace Ombrix

#include "ombrix4/streaming/filters/psolastreamfilter.h"
#include "ombrix4/streaming/filters/streamfilter.h"
#include "ombrix4/streaming/filters/tests/filtertesthelpers.h"
#include "ombrix4/streaming/timestretch/elastiquefilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Ombrix {
namespace {

using namespace FilterTests;

struct FilterDeleter {
    void operator()(StreamFilter* f) const { StreamFilterFactory::destroy(f); }
};
using FilterPtr = std::unique_ptr<StreamFilter, FilterDeleter>;

TEST(StreamFilterKinds, PitchModesMapToKinds) {
    const int32 expected[][2] = {{0, -1}, {1, 4}, {2, 1}, {3, 0}, {4, 2}, {5, 3}, {6, -1}, {-1, -1}};
    for (const auto& row : expected)
        EXPECT_EQ(streamFilterKindOfPitchMode(row[0]), row[1]) << row[0];
}

TEST(StreamFilterKinds, FactoryMakesEachKindAndNothingElse) {
    TestSample sample(tone(220.0, 44100.0, 4096), 1, 44100);
    ASSERT_TRUE(sample.isLoaded());
    for (int32 kind = 0; kind < kStreamFilterKindCount; ++kind) {
        FilterPtr filter(StreamFilterFactory::create(kind, sample.get()));
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->getKind(), kind);
        EXPECT_EQ(filter->getStream(), sample.get());
    }
    EXPECT_NE(dynamic_cast<PSOLAStreamFilter*>(FilterPtr(StreamFilterFactory::create(4, sample.get())).get()), nullptr);
    EXPECT_EQ(StreamFilterFactory::create(5, sample.get()), nullptr);
    EXPECT_EQ(StreamFilterFactory::create(-1, sample.get()), nullptr);
}

// Every kind shifts a 220 Hz tone by seven semitones, and stretches a 2 s phrase to 3 s keeping its pitch.
class FilterKindSound : public ::testing::TestWithParam<int32> {};

TEST_P(FilterKindSound, SevenSemitonesUpGiveTheFifth) {
    TestSample sample(tone(220.0, 44100.0, 3 * 44100), 1, 44100);
    ASSERT_TRUE(sample.isLoaded());
    FilterPtr filter(StreamFilterFactory::create(GetParam(), sample.get()));
    ASSERT_TRUE(filter->prepareStream());
    SampleStreamReader reader(sample.get());
    VoiceStreamFilter* voice = filter->createVoiceFilter(&reader);
    ASSERT_NE(voice, nullptr);
    // The sample oscillator sends every parameter: a pooled time-stretch filter keeps its last ones.
    voice->setParameter(kParamPitchFactor, std::pow(2.0, 7.0 / 12.0));
    voice->setParameter(kParamSpeedFactor, 1.0);
    const std::vector<float> out = playVoice(voice, reader, 1, 2 * 44100);
    const double frequency = peakFrequency(out, 44100.0);
    EXPECT_NEAR(frequency, 329.63, 329.63 * 0.01) << "kind " << GetParam();
    filter->releaseVoiceFilter(voice);
    reader.finish();
    processPostedStreams();
}

TEST_P(FilterKindSound, TwoSecondsStretchToThreeAtTheSamePitch) {
    TestSample sample(tone(220.0, 44100.0, 2 * 44100), 1, 44100);
    ASSERT_TRUE(sample.isLoaded());
    FilterPtr filter(StreamFilterFactory::create(GetParam(), sample.get()));
    ASSERT_TRUE(filter->prepareStream());
    SampleStreamReader reader(sample.get());
    VoiceStreamFilter* voice = filter->createVoiceFilter(&reader);
    ASSERT_NE(voice, nullptr);
    voice->setParameter(kParamPitchFactor, 1.0);
    voice->setParameter(kParamSpeedFactor, 2.0 / 3.0);
    const std::vector<float> out = playVoice(voice, reader, 1, 5 * 44100);
    EXPECT_NEAR(static_cast<double>(soundingLength(out)), 3.0 * 44100.0, 1024.0) << "kind " << GetParam();
    EXPECT_NEAR(peakFrequency(out, 44100.0), 220.0, 2.2) << "kind " << GetParam();
    filter->releaseVoiceFilter(voice);
    reader.finish();
    processPostedStreams();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilterKindSound, ::testing::Values(4, 1, 0, 2, 3));

// --- PSOLA analysis data ---

class PSOLAAnalysisData : public ::testing::Test {
protected:
    void SetUp() override {
        sample = std::make_unique<TestSample>(tone(220.0, 44100.0, 8192), 1, 44100);
        ASSERT_TRUE(sample->isLoaded());
        source = std::make_unique<PSOLAStreamFilter>(sample->get());
        ASSERT_TRUE(source->prepareStream());
        data.resize(static_cast<size_t>(source->getAnalysisDataSize()));
        ASSERT_TRUE(source->getAnalysisData(data.data(), static_cast<int32>(data.size())));
    }
    std::unique_ptr<TestSample> sample;
    std::unique_ptr<PSOLAStreamFilter> source;
    std::vector<uint8_t> data;
};

TEST_F(PSOLAAnalysisData, RoundTripsAndRefusesWrongSizesAndVersions) {
    const int32 count = source->getPitchMarks()->getCount();
    EXPECT_GT(count, 30);
    EXPECT_EQ(static_cast<int32>(data.size()), 4 + 24 * count);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 1);
    EXPECT_FALSE(source->getAnalysisData(data.data(), static_cast<int32>(data.size()) - 1));
    EXPECT_FALSE(source->prepareStream()); // marks held already
    EXPECT_FALSE(source->setAnalysisData(data.data(), static_cast<int32>(data.size())));

    PSOLAStreamFilter copy(sample->get());
    std::vector<uint8_t> wrongVersion = data;
    wrongVersion[1] = 2;
    EXPECT_FALSE(copy.setAnalysisData(wrongVersion.data(), static_cast<int32>(wrongVersion.size())));
    EXPECT_FALSE(copy.setAnalysisData(data.data(), 3));
    ASSERT_TRUE(copy.setAnalysisData(data.data(), static_cast<int32>(data.size())));
    ASSERT_EQ(copy.getPitchMarks()->getCount(), count);
    EXPECT_EQ(std::memcmp(copy.getPitchMarks()->getRecords(), source->getPitchMarks()->getRecords(),
                          static_cast<size_t>(count) * 24),
              0);
}

TEST_F(PSOLAAnalysisData, ForeignByteOrderIsReversedAndDisorderRefused) {
    std::vector<uint8_t> swapped = data;
    swapped[0] = 1;
    for (size_t at = 4; at + 4 <= swapped.size(); at += 4)
        std::reverse(swapped.begin() + static_cast<long>(at), swapped.begin() + static_cast<long>(at) + 4);
    PSOLAStreamFilter copy(sample->get());
    ASSERT_TRUE(copy.setAnalysisData(swapped.data(), static_cast<int32>(swapped.size())));
    EXPECT_EQ(copy.getPitchMarks()->getMarkPosition(3), source->getPitchMarks()->getMarkPosition(3));

    std::vector<uint8_t> disordered = data;
    std::memcpy(disordered.data() + 4 + 24, disordered.data() + 4, 4); // mark 1 at mark 0's position
    PSOLAStreamFilter refused(sample->get());
    EXPECT_FALSE(refused.setAnalysisData(disordered.data(), static_cast<int32>(disordered.size())));
    EXPECT_EQ(refused.getPitchMarks(), nullptr);
    EXPECT_EQ(refused.getAnalysisDataSize(), 0);
}

// --- voice filter parameters and failures ---

TEST(VoiceFilterParameters, PSOLAGetsDefaultsBackWhenHandedOutAgain) {
    TestSample sample(tone(220.0, 44100.0, 8192), 1, 44100);
    ASSERT_TRUE(sample.isLoaded());
    PSOLAStreamFilter filter(sample.get());
    ASSERT_TRUE(filter.prepareStream());
    SampleStreamReader reader(sample.get());
    auto* voice = static_cast<VoicePSOLAStreamFilter*>(filter.createVoiceFilter(&reader));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getStreamFilter(), &filter);
    EXPECT_EQ(voice->getReader(), &reader);
    voice->prepareBlock(128);
    EXPECT_FALSE(voice->isDirty());
    voice->setParameter(kParamTransientSize, 1024.0); // unchanged value: not dirty
    EXPECT_FALSE(voice->isDirty());
    voice->setParameter(kParamPitchFactor, 2.0);
    EXPECT_TRUE(voice->isDirty());
    voice->setParameter(9, 5.0);
    EXPECT_EQ(voice->getParameter(9), 0.0);
    filter.releaseVoiceFilter(voice);
    EXPECT_EQ(voice->getParameter(kParamPitchFactor), 2.0); // kept while pooled
    // Handed out again (the pool is last in, first out): defaults.
    auto* again = static_cast<VoicePSOLAStreamFilter*>(filter.createVoiceFilter(&reader));
    ASSERT_EQ(again, voice);
    for (int32 k = 0; k < kVoiceFilterParameterCount; ++k)
        EXPECT_EQ(again->getParameter(k), VoicePSOLAStreamFilter::kDefaults[k]) << k;
    filter.releaseVoiceFilter(again);
    filter.releaseVoiceFilter(nullptr);
    reader.finish();
    processPostedStreams();
}

TEST(VoiceFilterParameters, EngineWithoutInstanceFailsEveryOperation) {
    VoiceElastiqueEffDirectStreamFilter eff(2, 1000.0f, 0);
    VoiceElastiqueProDirectStreamFilter pro(60, 44100.0f, 0);
    VoiceElastiqueStreamFilter solo(1, 500000.0f, 2);
    VoiceStreamFilter* filters[] = {&eff, &solo};
    float frames[8] = {};
    for (VoiceStreamFilter* f : filters) {
        EXPECT_EQ(f->prepareBlock(128), 0);
        EXPECT_EQ(f->process(nullptr, 0, frames), -1);
        EXPECT_FALSE(f->putInput(frames, 1));
        EXPECT_FALSE(f->reset(0));
        EXPECT_EQ(f->getOutput(frames, 2), 0);
        EXPECT_EQ(f->getAvailable(), 0);
    }
    EXPECT_TRUE(pro.hasEngine()); // 60 channels: the filter keeps at most six
}

TEST(VoiceFilterParameters, StretchIsLimitedNeverThePitch) {
    VoiceElastiqueStreamFilter solo(1, 44100.0f, 2);
    ASSERT_TRUE(solo.hasEngine());
    solo.setParameter(kParamSpeedFactor, 10.0);
    solo.setParameter(kParamPitchFactor, 0.25);
    solo.prepareBlock(128);
    EXPECT_NEAR(solo.getEngine()->getStretch(), 0.4, 1e-6);
    EXPECT_NEAR(solo.getEngine()->getPitch(), 0.25, 1e-6);
    VoiceElastiqueEffDirectStreamFilter eff(1, 44100.0f, 0);
    eff.setParameter(kParamSpeedFactor, 100.0); // clamped to 8: stretch 0.125, product below 0.1251
    eff.setParameter(kParamPitchFactor, 1.0);
    eff.prepareBlock(128);
    EXPECT_NEAR(eff.getEngine()->getStretch(), 0.1251, 1e-6);
    EXPECT_EQ(eff.getParameter(kParamFormantShift), 0.0); // not a parameter of this kind
}

TEST(VoiceFilterParameters, EfficientDirectSilencesChannelsPastTheSecond) {
    VoiceElastiqueEffDirectStreamFilter eff(3, 44100.0f, 0);
    ASSERT_TRUE(eff.hasEngine());
    ASSERT_TRUE(eff.reset(0));
    const std::vector<float> in = tone(440.0, 44100.0, 8192, 3);
    std::vector<float> out;
    std::vector<float> block(3 * 8192);
    size_t fed = 0;
    for (int32 round = 0; round < 200 && out.size() < 3 * 4096; ++round) {
        const int32 wanted = std::min<int32>(eff.prepareBlock(128), static_cast<int32>((in.size() - fed) / 3));
        ASSERT_GE(eff.process(in.data() + fed, wanted, nullptr), 0);
        fed += static_cast<size_t>(wanted) * 3;
        const int32 n = eff.getOutput(block.data(), 8192);
        out.insert(out.end(), block.begin(), block.begin() + n * 3);
    }
    double first = 0.0, third = 0.0;
    for (size_t i = 0; i < out.size(); i += 3) {
        first += std::abs(out[i]);
        third += std::abs(out[i + 2]);
    }
    EXPECT_GT(first, 10.0);
    EXPECT_EQ(third, 0.0);
}

} // namespace
} // namespace Ombrix

#include "ombrix4/engine/envelopes/multipointenvelope.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ombrix;

namespace {

struct P {
    float time, level, curve;
};

void expectPoints(const MultiPointEnvelope& envelope, const std::vector<P>& expected) {
    ASSERT_EQ(envelope.pointCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(envelope.pointsData()[i].time, expected[i].time) << i;
        EXPECT_FLOAT_EQ(envelope.pointsData()[i].level, expected[i].level) << i;
        EXPECT_FLOAT_EQ(envelope.pointsData()[i].curve, expected[i].curve) << i;
    }
}

std::vector<EnvelopePoint> ramp(uint32 count) {
    std::vector<EnvelopePoint> points;
    for (uint32 i = 0; i < count; ++i)
        points.push_back(EnvelopePoint{0.1f * (i + 1), 0.5f, 0.f, 0.f});
    return points;
}

Korvane::IPtr<Korvane::FMemoryStream> streamOf(MultiPointEnvelope::EnvelopPoints& points) {
    Korvane::IPtr<Korvane::FMemoryStream> stream(new Korvane::FMemoryStream, false);
    EXPECT_TRUE(points.writeToStream(static_cast<Korvane::IBStream*>(stream.get())));
    return stream;
}

const std::vector<P> kDefaultPoints = {{0.f, 0.f, 0.f}, {0.25f, 1.f, 0.f}, {0.2f, 1.f, 0.f}, {0.f, 0.f, 0.f}};
const std::vector<P> kFlatPoints = {{0.1f, 0.f, 0.f}, {0.25f, 0.f, 0.f}, {0.2f, 0.f, 0.f}, {0.f, 0.f, 0.f}};

} // namespace

TEST(MultiPointEnvelopeStorage, DefaultFormsHoldTheFourDefaultPoints) {
    MultiPointEnvelopeN<128, 1> zone;
    MultiPointEnvelopeN<5, 0> lfo;
    expectPoints(zone, kDefaultPoints);
    expectPoints(lfo, kDefaultPoints);
    for (const MultiPointEnvelope* e :
         {static_cast<MultiPointEnvelope*>(&zone), static_cast<MultiPointEnvelope*>(&lfo)}) {
        EXPECT_EQ(e->getSustainIndex(), 2);
        EXPECT_EQ(e->getLoopStart(), 1);
        EXPECT_EQ(e->getLoopEnd(), 2);
        EXPECT_TRUE(e->isActive());
        EXPECT_TRUE(e->hasOption(MultiPointEnvelope::kZeroLastLevel));
        for (uint32 i = 0; i < e->pointCount(); ++i)
            EXPECT_EQ(e->pointsData()[i].levelDelta, 0.f);
    }
    EXPECT_EQ(zone.getOptions(), MultiPointEnvelope::kZeroLastLevel | MultiPointEnvelope::kConstructionFlag);
    EXPECT_EQ(lfo.getOptions(), MultiPointEnvelope::kZeroLastLevel);
    EXPECT_EQ(zone.getCapacity(), 128u);
    EXPECT_EQ(lfo.getCapacity(), 5u);
}

TEST(MultiPointEnvelopeStorage, StorageFollowsTheEnvelopeInMemory) {
    MultiPointEnvelopeN<5, 0> lfo;
    auto* base = reinterpret_cast<const unsigned char*>(static_cast<MultiPointEnvelope*>(&lfo));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&lfo), base);
    EXPECT_GT(reinterpret_cast<const unsigned char*>(lfo.pointsData()), base);
    EXPECT_EQ(lfo.header.capacity, 5u);
}

TEST(MultiPointEnvelopeStorage, SmallFormTakesAFifthPointButNotASixth) {
    MultiPointEnvelopeN<5, 0> lfo;
    EXPECT_TRUE(lfo.appendPoint(0.1f, 0.5f, 0.f));
    EXPECT_FALSE(lfo.appendPoint(0.1f, 0.5f, 0.f));
    EXPECT_EQ(lfo.pointCount(), 5u);
}

TEST(MultiPointEnvelopeStorage, EmptyFormHasNoPointsAndOnlyTheFlag) {
    MultiPointEnvelopeN<128, 1> zone(0);
    MultiPointEnvelopeN<5, 0> lfo(7);
    EXPECT_EQ(zone.pointCount(), 0u);
    EXPECT_EQ(lfo.pointCount(), 0u);
    EXPECT_EQ(zone.getOptions(), MultiPointEnvelope::kConstructionFlag);
    EXPECT_EQ(lfo.getOptions(), 0);
}

TEST(MultiPointEnvelopeStorage, VoiceCopyKeepsAtMostItsCapacityAndTheFlags) {
    MultiPointEnvelopeN<128, 1> zone;
    std::vector<EnvelopePoint> points = ramp(9);
    zone.setPoints(points.data(), 9);
    zone.setOption(MultiPointEnvelope::kLoop, true);
    VoiceEnvelopeN<5, 0> voice(&zone, 48000.0);
    ASSERT_EQ(voice.pointCount(), 5u);
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(voice.pointsData()[i].time, points[i].time);
    // The copy carries every option bit, the construction flag included.
    EXPECT_EQ(voice.getOptions(), zone.getOptions());
    EXPECT_EQ(voice.state.envelope, static_cast<MultiPointEnvelope*>(&voice));
    EXPECT_EQ(voice.state.sampleRate, 48000.0);
    EXPECT_EQ(voice.state.tempo, 120.0);

    VoiceEnvelopeN<128, 1> empty;
    EXPECT_EQ(empty.pointCount(), 0u);
    EXPECT_EQ(empty.state.sampleRate, 44100.0);
    EXPECT_EQ(empty.getOptions(), MultiPointEnvelope::kConstructionFlag);
}

TEST(MultiPointEnvelopeStorage, AssignAppliesThePointRules) {
    MultiPointEnvelopeN<128, 1> source(0);
    source.appendPoint(0.f, 0.2f, 0.f);
    source.appendPoint(0.001f, 0.8f, 0.5f);
    source.appendPoint(0.f, 0.6f, 0.f);
    source.setOption(MultiPointEnvelope::kZeroLastLevel, true);
    MultiPointEnvelopeN<128, 1> copy(0);
    copy.assign(source);
    // Last level 0, final segment raised to 5 ms, level deltas derived.
    expectPoints(copy, {{0.f, 0.2f, 0.f}, {0.005f, 0.8f, 0.5f}, {0.f, 0.f, 0.f}});
    EXPECT_FLOAT_EQ(copy.pointsData()[0].levelDelta, 0.6f);
    EXPECT_FLOAT_EQ(copy.pointsData()[1].levelDelta, -0.8f);
    EXPECT_TRUE(copy.isActive());
}

TEST(MultiPointEnvelopeStorage, InverseVoiceCopyTurnsLevelsOver) {
    MultiPointEnvelopeN<128, 1> zone;
    zone.setOption(MultiPointEnvelope::kInverse, true);
    VoiceEnvelopeN<128, 1> voice(&zone, 44100.0);
    ASSERT_EQ(voice.pointCount(), 4u);
    EXPECT_FLOAT_EQ(voice.pointsData()[0].level, 1.f);
    EXPECT_FLOAT_EQ(voice.pointsData()[1].level, 0.f);
    EXPECT_FLOAT_EQ(voice.pointsData()[3].level, 1.f);
    EXPECT_FLOAT_EQ(voice.state.sustainLevel, 0.f);
}

TEST(MultiPointEnvelopeStorage, FlatDefaultAndItsInstancesAreFlatAndInactive) {
    DefaultFlatMPEnvelope flat;
    expectPoints(flat, kFlatPoints);
    EXPECT_FALSE(flat.isActive());
    EXPECT_TRUE(flat.isShared());
    ComponentBase* instance = flat.clone();
    auto* envelope = dynamic_cast<MultiPointEnvelopeN<128, 1>*>(instance);
    ASSERT_NE(envelope, nullptr);
    expectPoints(*envelope, kFlatPoints);
    EXPECT_FALSE(envelope->isActive());
    EXPECT_FALSE(envelope->isShared());
    EXPECT_EQ(envelope->getSustainIndex(), 2);
    delete instance;
}

TEST(MultiPointEnvelopeStorage, FlatAtNonZeroLevelKeepsTheActiveFlag) {
    MultiPointEnvelopeN<128, 1> envelope;
    envelope.makeFlat(0.5f);
    EXPECT_TRUE(envelope.isActive());
    envelope.makeFlat(0.f);
    EXPECT_FALSE(envelope.isActive());
    envelope.makeFlat(0.5f);
    EXPECT_FALSE(envelope.isActive());
}

TEST(MultiPointEnvelopeStorage, PointsDataSetsAndComparesThroughAStream) {
    MultiPointEnvelopeN<5, 0> lfo;
    Korvane::IPtr<MultiPointEnvelope::EnvelopPoints> points(new MultiPointEnvelope::EnvelopPoints, false);
    std::vector<EnvelopePoint> many = ramp(7);
    many[2].time = -1.f;
    points->setFrom(many.data(), 7);
    auto stream = streamOf(*points);
    lfo.setDataParameter(MultiPointEnvelope::kPointsDataId, stream.get());
    // Dropped past the capacity; negative time read as 0.
    ASSERT_EQ(lfo.pointCount(), 5u);
    EXPECT_EQ(lfo.pointsData()[2].time, 0.f);
    EXPECT_FALSE(lfo.isDataParameterEqual(MultiPointEnvelope::kPointsDataId, stream.get()));

    points->setFrom(lfo.pointsData(), lfo.pointCount());
    auto same = streamOf(*points);
    EXPECT_TRUE(lfo.isDataParameterEqual(MultiPointEnvelope::kPointsDataId, same.get()));
    EXPECT_FALSE(lfo.isDataParameterEqual(1, same.get()));
}

TEST(MultiPointEnvelopeStorage, RefusedBlockChangesNothing) {
    MultiPointEnvelopeN<128, 1> zone;
    const unsigned char bad[] = {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int size : {20, 3, 0}) {
        Korvane::IPtr<Korvane::FMemoryStream> stream(new Korvane::FMemoryStream, false);
        if (size > 0) stream->writeRaw(bad, size);
        zone.setDataParameter(MultiPointEnvelope::kPointsDataId, stream.get());
        expectPoints(zone, kDefaultPoints);
    }
}

TEST(MultiPointEnvelopeStorage, ValueAtFollowsEachSegmentShape) {
    MultiPointEnvelopeN<128, 1> envelope(0);
    struct Case {
        float curve;
        double d;
        double expected;
    };
    const Case cases[] = {
        {0.f, 0.25, 0.25},
        {1.f, 0.5, std::pow(0.5, 5)},
        {-1.f, 0.5, 1.0 - std::pow(0.5, 5)},
        {0.5f, 0.5, 0.5 * 0.5 + 0.5 * std::pow(0.5, 5)},
    };
    for (const Case& c : cases) {
        const EnvelopePoint points[] = {{2.f, 0.f, c.curve, 0.f}, {1.f, 1.f, 0.f, 0.f}};
        envelope.setPoints(points, 2);
        EXPECT_NEAR(envelope.valueAt(2.0 * c.d), c.expected, 1e-6) << c.curve;
        EXPECT_DOUBLE_EQ(envelope.valueAt(10.0), 1.0);
    }
    MultiPointEnvelopeN<128, 1> none(0);
    EXPECT_EQ(none.valueAt(0.5), 0.0);
}

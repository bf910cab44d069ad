#include "ombrix4/engine/envelopes/envelopepointvalues.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Ombrix;

namespace {

using Bytes = std::vector<uint8>;

Bytes blockOf(const std::vector<EnvelopePoint>& points) {
    Korvane::IPtr<MultiPointEnvelope::EnvelopPoints> list(new MultiPointEnvelope::EnvelopPoints, false);
    list->setFrom(points.data(), static_cast<uint32>(points.size()));
    Bytes bytes(static_cast<size_t>(list->getDataSize()));
    EXPECT_TRUE(list->getData(bytes.data()));
    return bytes;
}

// The older stored form: 64-bit doubles, optionally byte-swapped.
Bytes versionOneBlock(const std::vector<EnvelopePoint>& points, bool swapped) {
    Bytes bytes = {1, static_cast<uint8>(swapped ? 1 : 0), 0, 0};
    for (const EnvelopePoint& p : points) {
        for (float v : {p.time, p.level, p.curve, p.levelDelta}) {
            const double d = v;
            uint8 raw[8];
            std::memcpy(raw, &d, 8);
            if (swapped) std::reverse(raw, raw + 8);
            bytes.insert(bytes.end(), raw, raw + 8);
        }
    }
    return bytes;
}

Bytes swappedVersionTwo(const std::vector<EnvelopePoint>& points) {
    Bytes bytes = blockOf(points);
    bytes[1] = 0xFF;
    for (size_t at = 4; at + 4 <= bytes.size(); at += 4)
        std::reverse(bytes.begin() + at, bytes.begin() + at + 4);
    return bytes;
}

Korvane::IPtr<Korvane::FMemoryStream> streamOf(const Bytes& bytes) {
    Korvane::IPtr<Korvane::FMemoryStream> stream(new Korvane::FMemoryStream, false);
    if (!bytes.empty()) stream->writeRaw(bytes.data(), static_cast<Korvane::int64>(bytes.size()));
    stream->seek(0, Korvane::FStreamer::kSeekSet);
    return stream;
}

const std::vector<EnvelopePoint> kCurve = {
    {0.5f, 0.25f, 0.5f, 0.f}, {1.f, 1.f, -1.f, 0.f}, {0.5f, 0.5f, 0.f, 0.f}, {0.f, 0.75f, 0.f, 0.f}};

class CountingValue : public EnvelopePointsValue {
public:
    int changes = 0;

protected:
    void changed(Korvane::int32 message) override {
        ++changes;
        EnvelopePointsValue::changed(message);
    }
};

} // namespace

TEST(EnvelopePointValues, NewValueIsTheEmptyBlock) {
    Korvane::IPtr<EnvelopePointsValue> value(new EnvelopePointsValue, false);
    EXPECT_TRUE(value->equalsData(nullptr, 0));
    EXPECT_EQ(value->getDataSize(), 4);
    uint8 bytes[4] = {9, 9, 9, 9};
    EXPECT_TRUE(value->getData(bytes));
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{2, 0, 0, 0}));
    // Once the empty list exists its block has 4 bytes.
    EXPECT_FALSE(value->equalsData(nullptr, 0));
}

TEST(EnvelopePointValues, BothStoredVersionsAndByteOrdersReadTheSamePoints) {
    const Bytes forms[] = {blockOf(kCurve), versionOneBlock(kCurve, false), versionOneBlock(kCurve, true),
                           swappedVersionTwo(kCurve)};
    for (const Bytes& form : forms) {
        Korvane::IPtr<MultiPointEnvelope::EnvelopPoints> points(new MultiPointEnvelope::EnvelopPoints, false);
        ASSERT_TRUE(points->setData(form.data(), static_cast<int32>(form.size())));
        ASSERT_EQ(points->count(), kCurve.size());
        for (size_t i = 0; i < kCurve.size(); ++i) {
            EXPECT_EQ(points->data()[i].time, kCurve[i].time);
            EXPECT_EQ(points->data()[i].level, kCurve[i].level);
            EXPECT_EQ(points->data()[i].curve, kCurve[i].curve);
        }
        Bytes written(static_cast<size_t>(points->getDataSize()));
        points->getData(written.data());
        EXPECT_EQ(written, blockOf(kCurve));
    }
}

TEST(EnvelopePointValues, OtherVersionsAndShortBlocksAreRefusedAndChangeNothing) {
    const Bytes good = blockOf(kCurve);
    Bytes badVersions[] = {good, good, good, Bytes{2, 0, 0}, Bytes{}};
    badVersions[0][0] = 0;
    badVersions[1][0] = 3;
    badVersions[2][0] = 0xFF;
    for (const Bytes& bad : badVersions) {
        Korvane::IPtr<EnvelopePointsValue> value(new EnvelopePointsValue, false);
        ASSERT_TRUE(value->setData(good.data(), static_cast<int32>(good.size())));
        EXPECT_FALSE(value->setData(bad.data(), static_cast<int32>(bad.size())));
        EXPECT_TRUE(value->equalsData(good.data(), static_cast<int32>(good.size())));
    }
}

TEST(EnvelopePointValues, TrailingBytesShorterThanAPointAreIgnored) {
    Bytes block = blockOf(kCurve);
    block.insert(block.end(), {1, 2, 3, 4, 5});
    Korvane::IPtr<MultiPointEnvelope::EnvelopPoints> points(new MultiPointEnvelope::EnvelopPoints, false);
    ASSERT_TRUE(points->setData(block.data(), static_cast<int32>(block.size())));
    EXPECT_EQ(points->count(), kCurve.size());
}

TEST(EnvelopePointValues, SettingTheSameBlockTwiceReportsOneChange) {
    Korvane::IPtr<CountingValue> value(new CountingValue, false);
    const Bytes block = blockOf(kCurve);
    EXPECT_TRUE(value->setData(block.data(), static_cast<int32>(block.size())));
    EXPECT_TRUE(value->setData(block.data(), static_cast<int32>(block.size())));
    EXPECT_EQ(value->changes, 1);
}

TEST(EnvelopePointValues, StreamRoundTripAndValueComparison) {
    Korvane::IPtr<EnvelopePointsValue> value(new EnvelopePointsValue, false);
    const Bytes block = versionOneBlock(kCurve, true);
    auto input = streamOf(block);
    ASSERT_TRUE(value->readFromStream(input.get()));
    Korvane::IPtr<Korvane::FMemoryStream> saved(new Korvane::FMemoryStream, false);
    ASSERT_TRUE(value->writeToStream(static_cast<Korvane::IBStream*>(saved.get())));
    Korvane::IPtr<EnvelopePointsValue> again(new EnvelopePointsValue, false);
    ASSERT_TRUE(again->readFromStream(saved.get()));
    EXPECT_TRUE(again->equals(value.get()));
    Korvane::IPtr<EnvelopePointsValue> empty(new EnvelopePointsValue, false);
    Korvane::IPtr<EnvelopePointsValue> empty2(new EnvelopePointsValue, false);
    EXPECT_TRUE(empty->equals(empty2.get()));
    EXPECT_FALSE(again->equals(empty.get()));
}

TEST(EnvelopePointValues, ParameterTypes) {
    ParameterTypeFuncData func;
    ParameterTypeEnvelopePoints envelopePoints;
    EXPECT_EQ(func.getTypeCode(), ParameterType::kTypeData);
    double normalized = 0.5;
    EXPECT_FALSE(func.fromString(u"1", normalized));
    char16_t text[8];
    EXPECT_FALSE(envelopePoints.toString(0.5, text, 8));

    Korvane::UValue* funcValue = func.createValue();
    auto* funcData = dynamic_cast<EnvelopePointsValue*>(funcValue);
    ASSERT_NE(funcData, nullptr);
    EXPECT_TRUE(funcData->equalsData(nullptr, 0));
    funcValue->release();

    Korvane::UValue* pointsValue = envelopePoints.createValue();
    auto* pointsData = dynamic_cast<EnvelopePointsValue*>(pointsValue);
    ASSERT_NE(pointsData, nullptr);
    MultiPointEnvelopeN<128, 1> defaults;
    const Bytes defaultBlock = blockOf(std::vector<EnvelopePoint>(defaults.pointsData(), defaults.pointsData() + 4));
    EXPECT_TRUE(pointsData->equalsData(defaultBlock.data(), static_cast<int32>(defaultBlock.size())));
    pointsValue->release();

    std::unique_ptr<ParameterType> funcClone(func.clone());
    EXPECT_NE(dynamic_cast<ParameterTypeFuncData*>(funcClone.get()), nullptr);
    std::unique_ptr<ParameterType> pointsClone(envelopePoints.clone());
    EXPECT_EQ(dynamic_cast<ParameterTypeEnvelopePoints*>(pointsClone.get()), nullptr);
    EXPECT_NE(dynamic_cast<ParameterTypeEnvelopePointData*>(pointsClone.get()), nullptr);
}

TEST(EnvelopePointValues, CustomFunctionTable) {
    struct Case {
        const char* name;
        std::vector<EnvelopePoint> points;
        bool table;
    };
    const std::vector<Case> cases = {
        {"straight line", {{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}}, false},
        {"one point", {{1.f, 0.5f, 0.f, 0.f}}, false},
        {"empty", {}, false},
        {"curved line", {{1.f, 0.f, 0.5f, 0.f}, {0.f, 1.f, 0.f, 0.f}}, true},
        {"three points", kCurve, true},
    };
    for (const Case& c : cases) {
        auto stream = streamOf(blockOf(c.points));
        std::unique_ptr<float[]> table = buildCustomFunctionTable(stream.get());
        ASSERT_EQ(table != nullptr, c.table) << c.name;
        if (!table) continue;
        EXPECT_FLOAT_EQ(table[0], c.points.front().level) << c.name;
        // "Zero Last Level" is off for the table: the last point's level is reached.
        EXPECT_FLOAT_EQ(table[4096], c.points.back().level) << c.name;
        EXPECT_EQ(table[4097], table[4096]) << c.name;
    }
    const Bytes bad = {7, 0, 0, 0};
    auto stream = streamOf(bad);
    EXPECT_EQ(buildCustomFunctionTable(stream.get()), nullptr);
    EXPECT_EQ(buildCustomFunctionTable(nullptr), nullptr);
}

// The seeds of the envelope-point fuzz target are blocks of this writer and of the older stored form;
// KR_WRITE_FUZZ_SEEDS=1 writes them again.
TEST(EnvelopePointFuzzSeeds, SeedsAreBlocksOfBothVersions) {
    const std::string folder = KR_TEST_DATA_DIR "/engine/envelopes/fuzz/corpus/envelopepoints/";
    MultiPointEnvelopeN<128, 1> defaults;
    const std::vector<EnvelopePoint> defaultPoints(defaults.pointsData(), defaults.pointsData() + 4);
    const std::pair<const char*, Bytes> seeds[] = {
        {"empty_v2", blockOf({})},
        {"default_v2", blockOf(defaultPoints)},
        {"curve_v2", blockOf(kCurve)},
        {"curve_v2_swapped", swappedVersionTwo(kCurve)},
        {"curve_v1", versionOneBlock(kCurve, false)},
        {"curve_v1_swapped", versionOneBlock(kCurve, true)},
    };
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, bytes] : seeds) {
        const std::string path = folder + name + ".bin";
        if (write) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::ifstream in(path, std::ios::binary);
        Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << name;
    }
}

// The read-ahead block reader: serving small reads from the block, large reads straight from the source,
// seeks inside and outside the block, short sources and its identity.
#include "base/io/streams/fblockstreamreader.h"

#include "base/core/object/iptr.h"
#include "base/io/streams/tests/blockstreamtesthelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace Korvane {
namespace {

using BlockStreamTest::makeSource;
using BlockStreamTest::pattern;
using BlockStreamTest::RecordingStream;
using BlockStreamTest::refCountOf;
using BlockStreamTest::Transfer;

TEST(IoBlockStreamReader, IdentityAndReferences) {
    auto source = makeSource(pattern(10));
    {
        IPtr<FBlockStreamReader> reader(new FBlockStreamReader(source, 4), false);
        EXPECT_STREQ(reader->className(), "FBlockStreamReader");
        for (const char* name : {"FBlockStreamReader", "FStream", "CmObject", "FObject"})
            EXPECT_TRUE(reader->isTypeOf(name, true)) << name;
        EXPECT_EQ(reader->getMetaClass(), &FStream::metaClassRecord);
        EXPECT_EQ(refCountOf(source.get()), 2u);
        IPtr<FBlockStreamReader> copy(static_cast<FBlockStreamReader*>(reader->clone()), false);
        EXPECT_EQ(copy->getSource(), source.get());
        EXPECT_EQ(refCountOf(source.get()), 3u);
    }
    EXPECT_EQ(refCountOf(source.get()), 1u);

    IPtr<FBlockStreamReader> empty(new FBlockStreamReader(), false);
    uint8 byte;
    EXPECT_EQ(empty->readRaw(&byte, 1), 0);
    EXPECT_EQ(empty->seek(0, FStream::kSeekSet), -1);
    EXPECT_EQ(empty->tell(), 0);
}

TEST(IoBlockStreamReader, SmallReadsComeFromTheBlockAndFarSeeksGoToTheSource) {
    auto source = makeSource(pattern(5000));
    IPtr<FBlockStreamReader> reader(new FBlockStreamReader(source, 1024), false);
    uint8 got[32];
    EXPECT_EQ(reader->readRaw(got, 10), 10);
    EXPECT_EQ(source->readLog, (std::vector<Transfer>{{0, 1024}}));
    EXPECT_EQ(reader->readRaw(got + 10, 5), 5);
    EXPECT_EQ(source->readLog.size(), 1u);
    EXPECT_TRUE(std::equal(got, got + 15, source->data.begin()));

    const int seeks = source->seeks;
    EXPECT_EQ(reader->seek(-15, FStream::kSeekCurrent), 0);
    EXPECT_EQ(source->seeks, seeks);
    EXPECT_EQ(reader->getRemaining(), 1024u);
    EXPECT_EQ(reader->seek(1024, FStream::kSeekSet), 1024); // the last byte the block reaches to
    EXPECT_EQ(source->seeks, seeks);
    EXPECT_EQ(reader->seek(2000 - 1024, FStream::kSeekCurrent), 2000);
    EXPECT_EQ(source->seeks, seeks + 1);
    EXPECT_EQ(source->position, 2000);
    EXPECT_EQ(reader->readRaw(got, 4), 4);
    EXPECT_TRUE(std::equal(got, got + 4, source->data.begin() + 2000));
    EXPECT_EQ(reader->seek(5, FStream::kSeekEnd), -1);
    EXPECT_EQ(reader->writeRaw(got, 4), 0);
}

TEST(IoBlockStreamReader, LargeReadsGoStraightIntoTheCallersMemory) {
    auto source = makeSource(pattern(5000));
    IPtr<FBlockStreamReader> reader(new FBlockStreamReader(source, 1024), false);
    std::vector<uint8> got(5000);
    EXPECT_EQ(reader->readRaw(got.data(), 3000), 3000);
    EXPECT_EQ(source->readLog, (std::vector<Transfer>{{0, 1024}, {1024, 1024}, {2048, 1024}}));
    EXPECT_EQ(reader->getOffset(), 952u);
    EXPECT_EQ(reader->getRemaining(), 72u);
    EXPECT_EQ(reader->readRaw(got.data() + 3000, 5000), 2000);
    EXPECT_EQ(got, source->data);
    EXPECT_EQ(reader->tell(), 5000);
    EXPECT_EQ(reader->readRaw(got.data(), 1), 0);
}

TEST(IoBlockStreamReader, SeekBackAfterAStraightReadDoesNotServeTheOldBlock) {
    auto source = makeSource(pattern(5000));
    IPtr<FBlockStreamReader> reader(new FBlockStreamReader(source, 1024), false);
    std::vector<uint8> got(3000);
    EXPECT_EQ(reader->readRaw(got.data(), 10), 10);
    EXPECT_EQ(reader->readRaw(got.data(), 2038), 2038); // the block's rest, then one whole block
    EXPECT_EQ(reader->seek(1548, FStream::kSeekSet), 1548);
    EXPECT_EQ(reader->readRaw(got.data(), 4), 4);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 4, source->data.begin() + 1548));
}

TEST(IoBlockStreamReader, MatchesAReferenceAcrossBlockBoundaries) {
    for (uint32 blockSize : {1u, 5u, 64u, 1024u}) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(testing::Message() << "block " << blockSize << " seed " << seed);
            std::mt19937 random(seed);
            const std::vector<uint8> data = pattern(random() % (6 * blockSize + 5), seed);
            auto source = makeSource(data);
            source->position = random() % (data.size() + 1);
            IPtr<FBlockStreamReader> reader(new FBlockStreamReader(source, blockSize), false);
            int64 position = source->position;
            const int64 size = static_cast<int64>(data.size());
            const int64 span = 3 * static_cast<int64>(blockSize) + 2;
            for (int step = 0; step < 200; ++step) {
                if (random() % 2) {
                    const bool relative = random() % 2;
                    const int64 target = static_cast<int64>(random() % (size + 1));
                    ASSERT_EQ(reader->seek(relative ? target - position : target,
                                           relative ? FStream::kSeekCurrent : FStream::kSeekSet),
                              target);
                    position = target;
                } else {
                    const int64 n = random() % span;
                    std::vector<uint8> got(static_cast<size_t>(n) + 1, 0xEE);
                    const int64 expected = std::min(n, size - position);
                    ASSERT_EQ(reader->readRaw(got.data(), n), expected);
                    ASSERT_TRUE(std::equal(got.begin(), got.begin() + expected, data.begin() + position));
                    ASSERT_EQ(got[expected], 0xEE);
                    position += expected;
                }
                ASSERT_EQ(reader->tell(), position);
            }
        }
    }
}

TEST(IoBlockStreamReader, ShortAndMisbehavingSourcesStayWithinTheirAnswers) {
    // A source that delivers 3 bytes a read still fills whole requests.
    auto source = makeSource(pattern(100));
    source->readLimit = 3;
    IPtr<FBlockStreamReader> reader(new FBlockStreamReader(source, 16), false);
    std::vector<uint8> got(100);
    EXPECT_EQ(reader->readRaw(got.data(), 40), 40);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 40, source->data.begin()));

    // One that answers more than it was asked for is held to the request.
    auto boasting = makeSource(pattern(50));
    boasting->overReport = 1000;
    IPtr<FBlockStreamReader> held(new FBlockStreamReader(boasting, 16), false);
    EXPECT_EQ(held->readRaw(got.data(), 5), 5);
    EXPECT_LE(held->getRemaining(), 11u);
    EXPECT_EQ(held->readRaw(got.data(), 40), 40);

    // A refused seek answers -1 and keeps the position the source reports.
    source->seekable = false;
    EXPECT_EQ(reader->seek(90, FStream::kSeekSet), -1);
    EXPECT_EQ(reader->tell(), source->position);
}

TEST(IoBlockStreamReader, SeekArithmeticCannotOverflow) {
    auto source = makeSource(pattern(10));
    IPtr<FBlockStreamReader> reader(new FBlockStreamReader(source, 4), false);
    uint8 got[2];
    reader->readRaw(got, 2);
    EXPECT_EQ(reader->seek(std::numeric_limits<int64>::max(), FStream::kSeekCurrent), -1);
    EXPECT_EQ(reader->seek(std::numeric_limits<int64>::min(), FStream::kSeekCurrent), -1);
    EXPECT_EQ(reader->seek(std::numeric_limits<int64>::min(), FStream::kSeekSet), -1);
    EXPECT_EQ(reader->tell(), 2);
    EXPECT_EQ(reader->readRaw(got, 2), 2);
    EXPECT_EQ(got[0], source->data[2]);
}

TEST(IoBlockStreamReader, FlushDropsTheReadAheadAndTakesTheSourcePosition) {
    auto source = makeSource(pattern(100));
    IPtr<FBlockStreamReader> reader(new FBlockStreamReader(source, 32), false);
    uint8 got[4];
    reader->readRaw(got, 4);
    reader->flush();
    EXPECT_EQ(reader->getRemaining(), 0u);
    EXPECT_EQ(reader->tell(), 32);
    reader->reset();
    EXPECT_EQ(reader->tell(), 0);
    EXPECT_EQ(reader->readRaw(got, 4), 4);
    EXPECT_EQ(got[0], source->data[0]);
}

TEST(IoBlockStreamReader, ZeroBlockSizePassesReadsThrough) {
    auto source = makeSource(pattern(10));
    IPtr<FBlockStreamReader> reader(new FBlockStreamReader(source, 0), false);
    uint8 got[20];
    EXPECT_EQ(reader->readRaw(got, 4), 4);
    EXPECT_EQ(source->readLog, (std::vector<Transfer>{{0, 4}}));
    EXPECT_EQ(reader->readRaw(got, 20), 6);
    EXPECT_EQ(reader->tell(), 10);
}

} // namespace
} // namespace Korvane

// The block stream: its origin, seeks that re-read a block's leading part, block-wise writing with the
// zero-padded last block, failing sources and its identity.
#include "base/io/streams/fblockstream.h"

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

TEST(IoBlockStream, IdentityAndClone) {
    auto source = makeSource(pattern(300));
    source->position = 100;
    IPtr<FBlockStream> stream(new FBlockStream(false, source, 64, 100), false);
    EXPECT_STREQ(stream->className(), "FBlockStream");
    for (const char* name : {"FBlockStream", "FBlockStreamReader", "FStream", "CmObject", "FObject"})
        EXPECT_TRUE(stream->isTypeOf(name, true)) << name;
    EXPECT_EQ(stream->getMetaClass(), &FStream::metaClassRecord);
    IPtr<FBlockStream> copy(static_cast<FBlockStream*>(stream->clone()), false);
    EXPECT_EQ(copy->getOrigin(), 100);
    EXPECT_FALSE(copy->isWriting());
    EXPECT_EQ(copy->getSource(), source.get());
    EXPECT_EQ(refCountOf(source.get()), 3u);
    EXPECT_EQ(copy->tell(), 0);
}

TEST(IoBlockStream, SeekInsideABlockReReadsItsLeadingPart) {
    auto source = makeSource(pattern(2000));
    source->position = 100;
    IPtr<FBlockStream> stream(new FBlockStream(false, source, 512, 100), false);
    EXPECT_EQ(stream->tell(), 0);
    EXPECT_EQ(stream->seek(700, FStream::kSeekSet), 700);
    EXPECT_EQ(source->readLog, (std::vector<Transfer>{{612, 512}}));
    EXPECT_EQ(stream->getOffset(), 188u);
    uint8 got[8];
    EXPECT_EQ(stream->readRaw(got, 8), 8);
    EXPECT_TRUE(std::equal(got, got + 8, source->data.begin() + 800));
    EXPECT_EQ(stream->tell(), 708);

    EXPECT_EQ(stream->seek(-196, FStream::kSeekCurrent), 512); // back inside the block held
    EXPECT_EQ(source->readLog.size(), 1u);
    EXPECT_EQ(stream->seek(1024, FStream::kSeekSet), 1024); // the end of the block held
    EXPECT_EQ(stream->readRaw(got, 1), 1);                  // loads the next block
    EXPECT_EQ(source->readLog.back(), (Transfer{1124, 512}));
    EXPECT_EQ(stream->seek(512, FStream::kSeekSet), 512); // a block start outside it: no re-read
    EXPECT_EQ(source->position, 612);
    EXPECT_EQ(source->readLog.size(), 2u);
    EXPECT_EQ(stream->readRaw(got, 1), 1);
    EXPECT_EQ(got[0], source->data[612]);
    EXPECT_EQ(stream->seek(0, FStream::kSeekEnd), -1);
    EXPECT_EQ(stream->seek(-5, FStream::kSeekSet), -1); // nothing lies before the origin
    EXPECT_EQ(stream->seek(std::numeric_limits<int64>::max(), FStream::kSeekCurrent), -1);
    EXPECT_EQ(stream->seek(std::numeric_limits<int64>::max(), FStream::kSeekSet), -1);
    EXPECT_EQ(stream->writeRaw(got, 1), 0); // a reading stream never writes
}

TEST(IoBlockStream, ShortReReadAnswersMinusOne) {
    auto source = makeSource(pattern(650));
    IPtr<FBlockStream> stream(new FBlockStream(false, source, 512, 0), false);
    EXPECT_EQ(stream->seek(600, FStream::kSeekSet), 600);
    EXPECT_EQ(stream->seek(700, FStream::kSeekSet), -1); // 138 of 188 bytes there
    source->seekable = false;
    EXPECT_EQ(stream->seek(0, FStream::kSeekSet), -1);
}

TEST(IoBlockStream, ReadsMatchAReferenceAfterAnySeek) {
    for (uint32 blockSize : {1u, 6u, 128u}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "block " << blockSize << " seed " << seed);
            std::mt19937 random(seed);
            const int64 origin = random() % 20;
            const std::vector<uint8> data = pattern(static_cast<size_t>(origin + random() % (5 * blockSize + 9)), seed);
            const int64 size = static_cast<int64>(data.size()) - origin;
            auto source = makeSource(data);
            source->position = origin;
            IPtr<FBlockStream> stream(new FBlockStream(false, source, blockSize, origin), false);
            int64 position = 0;
            for (int step = 0; step < 150; ++step) {
                if (random() % 2) {
                    const int64 target = random() % (size + 1);
                    ASSERT_EQ(stream->seek(target, FStream::kSeekSet), target);
                    position = target;
                } else {
                    const int64 n = random() % (3 * blockSize + 2);
                    std::vector<uint8> got(static_cast<size_t>(n));
                    const int64 expected = std::min(n, size - position);
                    ASSERT_EQ(stream->readRaw(got.data(), n), expected);
                    ASSERT_TRUE(std::equal(got.begin(), got.begin() + expected, data.begin() + origin + position));
                    position += expected;
                }
                ASSERT_EQ(stream->tell(), position);
            }
        }
    }
}

TEST(IoBlockStream, WritingKeepsOnePartialBlockAndFlushPadsIt) {
    auto source = makeSource({});
    IPtr<FBlockStream> stream(new FBlockStream(true, source, 512, 0), false);
    const std::vector<uint8> bytes = pattern(700);
    EXPECT_EQ(stream->writeRaw(bytes.data(), 700), 700);
    EXPECT_EQ(source->writeLog, (std::vector<Transfer>{{0, 512}}));
    EXPECT_EQ(stream->getRemaining(), 188u);
    EXPECT_EQ(stream->tell(), 700);
    uint8 byte;
    EXPECT_EQ(stream->readRaw(&byte, 1), 0); // a writing stream never reads
    stream->flush();
    EXPECT_EQ(source->writeLog, (std::vector<Transfer>{{0, 512}, {512, 512}}));
    ASSERT_EQ(source->data.size(), 1024u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), source->data.begin()));
    EXPECT_TRUE(std::all_of(source->data.begin() + 700, source->data.end(), [](uint8 b) { return b == 0; }));
    EXPECT_EQ(stream->tell(), 1024);
    EXPECT_EQ(stream->getRemaining(), 0u);
    stream->flush(); // nothing kept back: nothing written
    EXPECT_EQ(source->writeLog.size(), 2u);
}

TEST(IoBlockStream, WritesOfAnySizeReachTheSourceInWholeBlocks) {
    for (uint32 blockSize : {1u, 7u, 64u}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "block " << blockSize << " seed " << seed);
            std::mt19937 random(seed);
            auto source = makeSource({});
            std::vector<uint8> model;
            {
                IPtr<FBlockStream> stream(new FBlockStream(true, source, blockSize, 0), false);
                for (int step = 0; step < 100; ++step) {
                    const int64 n = random() % (3 * blockSize + 2);
                    const std::vector<uint8> bytes = pattern(static_cast<size_t>(n), random());
                    ASSERT_EQ(stream->writeRaw(bytes.data(), n), n);
                    model.insert(model.end(), bytes.begin(), bytes.end());
                    ASSERT_EQ(stream->tell(), static_cast<int64>(model.size()));
                }
                stream->flush();
            }
            int64 at = 0;
            for (const Transfer& t : source->writeLog) {
                EXPECT_EQ(t.at, at);
                EXPECT_EQ(t.count, blockSize);
                at += t.count;
            }
            const size_t padded = (model.size() + blockSize - 1) / blockSize * blockSize;
            ASSERT_EQ(source->data.size(), padded);
            EXPECT_TRUE(std::equal(model.begin(), model.end(), source->data.begin()));
        }
    }
}

TEST(IoBlockStream, WritingSeeksOnlyToBlockStartsWithNothingKeptBack) {
    auto source = makeSource({});
    source->position = 4;
    IPtr<FBlockStream> stream(new FBlockStream(true, source, 8, 4), false);
    const std::vector<uint8> bytes = pattern(20);
    EXPECT_EQ(stream->writeRaw(bytes.data(), 12), 12);
    EXPECT_EQ(stream->seek(12, FStream::kSeekSet), 12); // where it stands
    EXPECT_EQ(stream->seek(8, FStream::kSeekSet), -1);  // 4 bytes kept back
    EXPECT_EQ(stream->writeRaw(bytes.data(), 4), 4);
    EXPECT_EQ(stream->seek(3, FStream::kSeekSet), -1); // inside a block
    EXPECT_EQ(stream->seek(8, FStream::kSeekSet), 8);
    EXPECT_EQ(source->position, 12);
    EXPECT_EQ(stream->writeRaw(bytes.data() + 8, 8), 8);
    EXPECT_EQ(source->writeLog, (std::vector<Transfer>{{4, 8}, {12, 8}, {12, 8}}));
}

TEST(IoBlockStream, FailingSourceWrites) {
    auto source = makeSource({});
    source->writeLimit = 5;
    IPtr<FBlockStream> stream(new FBlockStream(true, source, 8, 0), false);
    const std::vector<uint8> bytes = pattern(40);
    // Whole blocks not taken whole end the write with what was taken.
    EXPECT_EQ(stream->writeRaw(bytes.data(), 20), 5);
    EXPECT_EQ(stream->tell(), 5);
    // A kept-back block that cannot go out whole loses the write.
    source->writeLimit = std::numeric_limits<int64>::max();
    EXPECT_EQ(stream->writeRaw(bytes.data(), 3), 3);
    source->writeLimit = 2;
    EXPECT_EQ(stream->writeRaw(bytes.data(), 6), 0);
    EXPECT_EQ(stream->getRemaining(), 0u);
    EXPECT_EQ(stream->tell(), source->position);
}

TEST(IoBlockStream, ZeroBlockSizeWritesThrough) {
    auto source = makeSource({});
    IPtr<FBlockStream> stream(new FBlockStream(true, source, 0, 0), false);
    EXPECT_EQ(stream->writeRaw("abc", 3), 3);
    EXPECT_EQ(source->text(), "abc");
    EXPECT_EQ(stream->seek(3, FStream::kSeekSet), 3);
    IPtr<FBlockStream> none(new FBlockStream(), false);
    EXPECT_EQ(none->writeRaw("abc", 3), 0);
    EXPECT_EQ(none->seek(0, FStream::kSeekSet), -1);
}

} // namespace
} // namespace Korvane

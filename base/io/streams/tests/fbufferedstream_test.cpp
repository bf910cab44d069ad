// The one-block cache: block loading, block-aligned write-back, the logical size, the trim of a file
// source, failures of the source, the factory, pools, clones and the double-buffered variant.
#include "base/io/streams/fbufferedstream.h"

#include "base/core/collections/buffers/cmbufferpool.h"
#include "base/core/object/iptr.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/streams/fdoublebufferedstream.h"
#include "base/io/streams/tests/blockstreamtesthelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>

namespace Korvane {
namespace {

using BlockStreamTest::makeSource;
using BlockStreamTest::pattern;
using BlockStreamTest::RecordingStream;
using BlockStreamTest::refCountOf;
using BlockStreamTest::Transfer;

constexpr int64 kMax = std::numeric_limits<int64>::max();

// Every transfer to the source was one whole block at a block-aligned position.
void expectWholeBlocks(const RecordingStream& source, int64 blockSize) {
    for (const Transfer& t : source.writeLog) {
        EXPECT_EQ(t.at % blockSize, 0) << t.at;
        EXPECT_EQ(t.count, blockSize) << t.at;
    }
}

TEST(IoBufferedStream, IdentityAnswersItsNameAndTheStreamRecord) {
    auto source = makeSource({});
    IPtr<FBufferedStream> stream(new FBufferedStream(source, 16), false);
    EXPECT_STREQ(stream->className(), "FBufferedStream");
    for (const char* name : {"FBufferedStream", "FStream", "CmObject", "FObject"})
        EXPECT_TRUE(stream->isTypeOf(name, true)) << name;
    EXPECT_FALSE(stream->isTypeOf("FStream", false));
    EXPECT_EQ(stream->getMetaClass(), &FStream::metaClassRecord);

    IPtr<FDoubleBufferedStream> twin(new FDoubleBufferedStream(source, 16), false);
    EXPECT_STREQ(twin->className(), "FBufferedStream");
    EXPECT_EQ(twin->getFlags() & FBufferedStream::kDoubleBuffer, FBufferedStream::kDoubleBuffer);
}

TEST(IoBufferedStream, AttachingTakesPositionSizeAndByteOrderOfTheSource) {
    auto source = makeSource(pattern(10000));
    source->byteOrder = FStreamer::kBigEndian;
    source->position = 5000;
    IPtr<FBufferedStream> stream(new FBufferedStream(source, 4096, true), false);
    EXPECT_EQ(stream->tell(), 5000);
    EXPECT_EQ(stream->getBlockIndex(), 1);
    EXPECT_EQ(stream->getEnd(), 10000);
    EXPECT_EQ(stream->byteOrder, FStreamer::kBigEndian);
    EXPECT_EQ(source->position, 5000); // moved back after asking for the end
    EXPECT_EQ(refCountOf(source.get()), 2u);
    stream->setSource(nullptr);
    EXPECT_EQ(refCountOf(source.get()), 1u);
}

TEST(IoBufferedStream, ReadingLoadsWholeBlocksUpToTheEnd) {
    auto source = makeSource(pattern(10000));
    IPtr<FBufferedStream> stream(new FBufferedStream(source, 4096), false);
    std::vector<uint8> got(10000);
    EXPECT_EQ(stream->readRaw(got.data(), 5000), 5000);
    EXPECT_EQ(stream->tell(), 5000);
    EXPECT_EQ(source->readLog, (std::vector<Transfer>{{0, 4096}, {4096, 4096}}));
    EXPECT_EQ(stream->readRaw(got.data() + 5000, 6000), 5000);
    EXPECT_EQ(source->readLog.back(), (Transfer{8192, 1808}));
    EXPECT_EQ(stream->getBlockFill(), 1808u);
    EXPECT_EQ(got, source->data);
    EXPECT_EQ(stream->readRaw(got.data(), 1), 0);
}

TEST(IoBufferedStream, WriteBeyondTheEndOfAFileIsTrimmedToTheLogicalSize) {
    NativeFilesTest::TemporaryFolder folder;
    const auto file = folder / "data.bin";
    std::vector<uint8> content = pattern(10000);
    NativeFilesTest::writeFile(file, std::string(content.begin(), content.end()));

    FNFileSystem& native = FNFileSystem::instance();
    FNPath path = NativeFilesTest::nativePath(file);
    FFileStream* fileStream = asFileStream(native.openStream(&path, FFileSystem::kOpenRead | FFileSystem::kOpenWrite));
    ASSERT_NE(fileStream, nullptr);
    {
        IPtr<FBufferedStream> stream(FBufferedStream::create(fileStream, 4096), false);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->seek(9995, FStream::kSeekSet), 9995);
        EXPECT_EQ(stream->writeRaw("0123456789", 10), 10);
        EXPECT_EQ(stream->getEnd(), 10005);
        stream->flush();
        // The third block went out whole before the trim.
        EXPECT_EQ(fileStream->getSize(), 3 * 4096);
    }
    native.closeStream(fileStream);
    const std::string after = NativeFilesTest::readFile(file);
    ASSERT_EQ(after.size(), 10005u);
    content.resize(10005);
    std::copy_n("0123456789", 10, content.begin() + 9995);
    EXPECT_EQ(after, std::string(content.begin(), content.end()));
}

TEST(IoBufferedStream, ThirdBlockGoesOutWholeWithZerosBehindTheEnd) {
    auto source = makeSource(pattern(10000));
    {
        IPtr<FBufferedStream> stream(new FBufferedStream(source, 4096, true), false);
        stream->seek(9995, FStream::kSeekSet);
        EXPECT_EQ(stream->writeRaw("0123456789", 10), 10);
        // Read back across the old end from the cached block.
        uint8 back[10] = {};
        stream->seek(9995, FStream::kSeekSet);
        EXPECT_EQ(stream->readRaw(back, 20), 10);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 10), "0123456789");
    }
    EXPECT_EQ(source->writeLog, (std::vector<Transfer>{{8192, 4096}}));
    ASSERT_EQ(source->data.size(), 3u * 4096);
    EXPECT_EQ(source->data[10004], '9');
    EXPECT_TRUE(std::all_of(source->data.begin() + 10005, source->data.end(), [](uint8 b) { return b == 0; }));
}

TEST(IoBufferedStream, ReadOnlyStreamRefusesWritesAndStaysWithinTheEnd) {
    auto source = makeSource(pattern(100));
    IPtr<FBufferedStream> stream(new FBufferedStream(source, 64), false);
    EXPECT_FALSE(stream->isWritable());
    EXPECT_EQ(stream->writeRaw("x", 1), -1);
    EXPECT_EQ(stream->writeRaw("x", 0), -1);
    EXPECT_EQ(stream->seek(500, FStream::kSeekSet), 100);
    EXPECT_EQ(stream->seek(10, FStream::kSeekEnd), 100);
    EXPECT_EQ(stream->seek(-1000, FStream::kSeekCurrent), 0);
    EXPECT_EQ(stream->seek(7, 9), 0); // an unknown mode leaves the position
    stream->setWritable(true);
    EXPECT_EQ(stream->writeRaw("x", 0), 0);
    EXPECT_EQ(stream->seek(500, FStream::kSeekSet), 500);
    stream->setWritable(false);
    stream.reset();
    EXPECT_TRUE(source->writeLog.empty());
}

TEST(IoBufferedStream, FactoryFitsTheBlockToTheSectorSize) {
    EXPECT_EQ(FBufferedStream::create(nullptr, 4096), nullptr);
    IPtr<FFileStream> file(new FFileStream(0), false);
    file->setSectorSize(512);
    const struct { uint32 requested, used; } cases[] = {{1000, 512}, {4096, 4096}, {256, 512}, {1536, 1536}, {0, 512}};
    for (const auto& c : cases) {
        IPtr<FBufferedStream> stream(FBufferedStream::create(file, c.requested), false);
        EXPECT_EQ(stream->getBlockSize(), c.used) << c.requested;
        EXPECT_TRUE(stream->isWritable());
    }
    auto plain = makeSource({});
    IPtr<FBufferedStream> stream(FBufferedStream::create(plain, 1000), false);
    EXPECT_EQ(stream->getBlockSize(), 1000u);
}

// Random seeks, reads and writes against the same bytes in a vector; afterwards the source holds the
// logical content followed by zeros, written only in whole aligned blocks.
template <class Stream> void runAgainstReference(uint32 blockSize, unsigned seed) {
    SCOPED_TRACE(testing::Message() << "block " << blockSize << " seed " << seed);
    std::mt19937 random(seed);
    std::vector<uint8> model = pattern(random() % (5 * blockSize + 3), seed);
    auto source = makeSource(model);
    int64 position = 0;
    {
        IPtr<Stream> stream(new Stream(source, blockSize, true), false);
        const int64 span = 3 * static_cast<int64>(blockSize) + 2;
        for (int step = 0; step < 300; ++step) {
            const int64 size = static_cast<int64>(model.size());
            const unsigned op = random() % 4;
            SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " at " << position);
            switch (op) {
            case 0: {
                const int32 mode = static_cast<int32>(random() % 3);
                // Absolute targets anywhere up to a little beyond the end; relative moves stay short.
                const int64 offset = mode == 0 ? static_cast<int64>(random() % (size + span)) - span / 4
                                               : static_cast<int64>(random() % span) - span / 2;
                const int64 base = mode == 0 ? 0 : mode == 1 ? position : size;
                position = std::max<int64>(base + offset, 0);
                ASSERT_EQ(stream->seek(offset, mode), position);
                break;
            }
            case 1: {
                const int64 n = random() % span;
                std::vector<uint8> got(static_cast<size_t>(n) + 1, 0xEE);
                const int64 expected = std::clamp<int64>(size - position, 0, n);
                ASSERT_EQ(stream->readRaw(got.data(), n), expected);
                ASSERT_TRUE(std::equal(got.begin(), got.begin() + expected, model.begin() + position));
                ASSERT_EQ(got[expected], 0xEE);
                position += expected;
                break;
            }
            case 2: {
                const int64 n = random() % span;
                const std::vector<uint8> bytes = pattern(static_cast<size_t>(n), random());
                ASSERT_EQ(stream->writeRaw(bytes.data(), n), n);
                if (n > 0 && position + n > size) model.resize(static_cast<size_t>(position + n), 0);
                std::copy(bytes.begin(), bytes.end(), model.begin() + position);
                position += n;
                break;
            }
            default:
                if (random() % 4 == 0) stream->flush();
                break;
            }
            ASSERT_EQ(stream->tell(), position);
            ASSERT_EQ(stream->getEnd(), static_cast<int64>(model.size()));
        }
    }
    expectWholeBlocks(*source, blockSize);
    ASSERT_GE(source->data.size(), model.size());
    EXPECT_TRUE(std::equal(model.begin(), model.end(), source->data.begin()));
    EXPECT_TRUE(std::all_of(source->data.begin() + model.size(), source->data.end(), [](uint8 b) { return b == 0; }));
}

TEST(IoBufferedStream, MatchesAReferenceAcrossBlockBoundaries) {
    for (uint32 blockSize : {1u, 7u, 64u, 4096u})
        for (unsigned seed = 1; seed <= 6; ++seed)
            runAgainstReference<FBufferedStream>(blockSize, seed);
}

TEST(IoBufferedStream, DoubleBufferedMatchesAReferenceAcrossBlockBoundaries) {
    for (uint32 blockSize : {1u, 7u, 64u, 4096u})
        for (unsigned seed = 11; seed <= 16; ++seed)
            runAgainstReference<FDoubleBufferedStream>(blockSize, seed);
}

TEST(IoBufferedStream, DoubleBufferedReadsBackEarlierBlocksWhileWriting) {
    auto source = makeSource({});
    IPtr<FDoubleBufferedStream> stream(new FDoubleBufferedStream(source, 8, true), false);
    const std::vector<uint8> bytes = pattern(20);
    EXPECT_EQ(stream->writeRaw(bytes.data(), 12), 12); // block 0 out, block 1 partly written
    EXPECT_EQ(source->writeLog, (std::vector<Transfer>{{0, 8}}));
    EXPECT_EQ(stream->getReadBlockIndex(), 0);
    EXPECT_EQ(stream->getWriteBlockIndex(), 1);

    // Block 0 comes from the read block; the seek moves no block.
    uint8 back[8] = {};
    stream->seek(2, FStream::kSeekSet);
    const size_t readsBefore = source->readLog.size();
    EXPECT_EQ(stream->readRaw(back, 4), 4);
    EXPECT_TRUE(std::equal(back, back + 4, bytes.begin() + 2));
    EXPECT_EQ(source->readLog.size(), readsBefore);
    // Leaving the write block writes it out whole; writing on reloads it.
    EXPECT_EQ(source->writeLog, (std::vector<Transfer>{{0, 8}, {8, 8}}));

    // Reading on into the write block serves the bytes not yet written out.
    stream->seek(6, FStream::kSeekSet);
    EXPECT_EQ(stream->readRaw(back, 8), 6);
    EXPECT_TRUE(std::equal(back, back + 6, bytes.begin() + 6));

    stream->seek(12, FStream::kSeekSet);
    EXPECT_EQ(stream->writeRaw(bytes.data() + 12, 8), 8);
    stream.reset();
    EXPECT_EQ(std::vector<uint8>(source->data.begin(), source->data.begin() + 20), bytes);
    expectWholeBlocks(*source, 8);
}

TEST(IoBufferedStream, DoubleBufferedKeepsReadingTheSourceWhenTheLeftBlockWasEmpty) {
    // Moving the write position over a block that was never loaded must not hide that block's bytes.
    auto source = makeSource(pattern(32));
    IPtr<FDoubleBufferedStream> stream(new FDoubleBufferedStream(source, 8, true), false);
    stream->seek(20, FStream::kSeekSet);
    EXPECT_EQ(stream->writeRaw("ab", 2), 2);
    // Read block 2 back while writing there, then write into block 0 which was kept for reading.
    uint8 back[32] = {};
    stream->seek(0, FStream::kSeekSet);
    EXPECT_EQ(stream->readRaw(back, 32), 32);
    std::vector<uint8> expected = pattern(32);
    expected[20] = 'a';
    expected[21] = 'b';
    EXPECT_TRUE(std::equal(back, back + 32, expected.begin()));
    stream->seek(16, FStream::kSeekSet);
    EXPECT_EQ(stream->readRaw(back, 4), 4); // block 2 now comes from the read block
    stream->seek(17, FStream::kSeekSet);
    EXPECT_EQ(stream->writeRaw("Z", 1), 1); // written where a read copy is held
    stream->seek(16, FStream::kSeekSet);
    EXPECT_EQ(stream->readRaw(back, 3), 3);
    EXPECT_EQ(back[1], 'Z');
}

TEST(IoBufferedStream, FailedBlockWriteIsStickyAndLaterWritesAnswerMinusOne) {
    auto source = makeSource({});
    source->writeLimit = 3;
    IPtr<FBufferedStream> stream(new FBufferedStream(source, 8, true), false);
    EXPECT_EQ(stream->writeRaw("01234567", 8), -1); // the block change flushes, the source takes 3
    EXPECT_NE(stream->getFlags() & FBufferedStream::kWriteFailed, 0);
    source->writeLimit = kMax;
    EXPECT_EQ(stream->writeRaw("x", 1), -1);
    EXPECT_EQ(stream->writeRaw("x", -1), -1);

    auto other = makeSource({});
    IPtr<FBufferedStream> negative(new FBufferedStream(other, 8, true), false);
    EXPECT_EQ(negative->writeRaw("x", -5), -1);
    EXPECT_EQ(negative->writeRaw("x", 1), -1);
}

TEST(IoBufferedStream, ShortOrFailingSourceReadsGiveLessAndNeverReadPastTheEnd) {
    // The source claims 100 bytes but delivers only 40; one more is claimed than it holds.
    auto source = makeSource(pattern(101));
    source->claimedSize = 100;
    source->readableEnd = 40;
    IPtr<FBufferedStream> stream(new FBufferedStream(source, 64, true), false);
    std::vector<uint8> got(200);
    EXPECT_EQ(stream->readRaw(got.data(), 200), 40);
    for (const Transfer& t : source->readLog)
        EXPECT_LE(t.at + t.count, 100);
    // Writing into a block that came back short would put zeros over the unread bytes: refused.
    stream->seek(10, FStream::kSeekSet);
    stream->flush();
    EXPECT_EQ(stream->writeRaw("x", 1), -1);
    EXPECT_NE(stream->getFlags() & FBufferedStream::kWriteFailed, 0);

    // One that claims more than it delivered is held to what was asked for.
    auto boasting = makeSource(pattern(40));
    boasting->overReport = 1000;
    IPtr<FBufferedStream> held(new FBufferedStream(boasting, 16), false);
    EXPECT_EQ(held->readRaw(got.data(), 200), 40);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 40, boasting->data.begin()));

    // A source that cannot be positioned delivers nothing.
    auto unseekable = makeSource(pattern(50));
    IPtr<FBufferedStream> blind(new FBufferedStream(unseekable, 16), false);
    unseekable->seekable = false;
    EXPECT_EQ(blind->readRaw(got.data(), 10), 0);
}

TEST(IoBufferedStream, PositionArithmeticSaturates) {
    auto source = makeSource({});
    source->maxPosition = 1 << 20; // the source refuses the far positions
    {
        IPtr<FBufferedStream> stream(new FBufferedStream(source, 4096, true), false);
        EXPECT_EQ(stream->seek(kMax - 2, FStream::kSeekSet), kMax - 2);
        EXPECT_EQ(stream->seek(kMax, FStream::kSeekCurrent), kMax);
        EXPECT_EQ(stream->seek(std::numeric_limits<int64>::min(), FStream::kSeekCurrent), 0);
        EXPECT_EQ(stream->seek(kMax, FStream::kSeekEnd), kMax);
        EXPECT_EQ(stream->writeRaw("abc", 3), 0); // nothing fits behind the largest position
        EXPECT_EQ(stream->seek(kMax - 2, FStream::kSeekSet), kMax - 2);
        EXPECT_EQ(stream->writeRaw("abcdef", 6), 2);
        EXPECT_EQ(stream->getEnd(), kMax);
        stream->flush(); // the source refuses the block's position
        EXPECT_NE(stream->getFlags() & FBufferedStream::kWriteFailed, 0);
    }
    EXPECT_TRUE(source->data.empty());
}

TEST(IoBufferedStream, ZeroBlockSizeReadsNothingAndRefusesWrites) {
    auto source = makeSource(pattern(10));
    IPtr<FBufferedStream> stream(new FBufferedStream(source, 0, true), false);
    uint8 got[4];
    EXPECT_EQ(stream->readRaw(got, 4), 0);
    EXPECT_EQ(stream->writeRaw("ab", 2), -1);
    EXPECT_EQ(stream->seek(5, FStream::kSeekSet), 5);
}

TEST(IoBufferedStream, PooledMemoryIsZeroedAndGivenBack) {
    CmBufferPool pool;
    CmBuffer* dirty = new CmBuffer(64, 0xAA);
    pool.store(dirty);
    auto source = makeSource({});
    {
        IPtr<FBufferedStream> stream(new FBufferedStream(source, 16, true, &pool), false);
        EXPECT_EQ(pool.count(), 0);
        EXPECT_EQ(stream->getBlockSize(), 16u); // larger pooled memory keeps the asked block size
        stream->seek(3, FStream::kSeekSet);
        EXPECT_EQ(stream->writeRaw("x", 1), 1);
    }
    EXPECT_EQ(pool.count(), 1);
    EXPECT_EQ(source->writeLog, (std::vector<Transfer>{{0, 16}}));
    std::vector<uint8> expected(16, 0);
    expected[3] = 'x';
    EXPECT_EQ(source->data, expected);
}

TEST(IoBufferedStream, CloneHoldsTheSameSourceAndACopyOfTheBlock) {
    auto source = makeSource(pattern(40));
    IPtr<FBufferedStream> stream(new FBufferedStream(source, 16, true), false);
    stream->seek(20, FStream::kSeekSet);
    EXPECT_EQ(stream->writeRaw("q", 1), 1);
    IPtr<FBufferedStream> copy(static_cast<FBufferedStream*>(stream->clone()), false);
    EXPECT_EQ(copy->getSource(), source.get());
    EXPECT_EQ(refCountOf(source.get()), 3u);
    EXPECT_EQ(copy->tell(), 21);
    EXPECT_EQ(copy->getEnd(), 40);
    EXPECT_EQ(copy->getBlockFill(), stream->getBlockFill());
    copy->seek(20, FStream::kSeekSet);
    uint8 c = 0;
    EXPECT_EQ(copy->readRaw(&c, 1), 1);
    EXPECT_EQ(c, 'q');
    copy.reset();
    stream.reset();
    EXPECT_EQ(refCountOf(source.get()), 1u);
    EXPECT_EQ(source->data[20], 'q');
}

} // namespace
} // namespace Korvane

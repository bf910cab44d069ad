// Access streams of audio files, the block cache and the buffer pools.
#include "base/audiofiles/access/audioblockbuffers.h"
#include "base/audiofiles/access/audiobuffer.h"
#include "base/audiofiles/access/audiobufferpool.h"
#include "base/audiofiles/access/audiofileaccessstream.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Korvane {
namespace {

namespace Keys = AudioFileKeys;

// A handler whose frames start at a fixed offset and that counts header rewrites.
class OffsetHandler : public AudioFileHandler {
public:
    OffsetHandler(AudioFile* file, int64 offset) : AudioFileHandler(file), offset(offset) {}
    bool parseHeader(FStream*) override { return true; }
    bool canSave() override { return true; }
    bool writeHeader(FStream*) override { return true; }
    bool rewriteHeader(FStream* stream) override {
        ++rewrites;
        rewriteStream = stream;
        return true;
    }
    int64 getMaxFrameCount() override { return 1LL << 40; }
    int64 getDataOffset() override { return offset; }

    int64 offset;
    int rewrites = 0;
    FStream* rewriteStream = nullptr;
};

struct FileDeleter {
    void operator()(AudioFile* file) const { file->release(); }
};
using FilePtr = std::unique_ptr<AudioFile, FileDeleter>;

// A file whose frames of frameSize bytes start at offset; the handler is owned by the file.
FilePtr makeFile(int32 frameSize, int64 frames, int64 offset, OffsetHandler** handlerOut = nullptr) {
    FilePtr file(new AudioFile(nullptr, true));
    auto* handler = new OffsetHandler(file.get(), offset);
    file->setHandler(handler);
    file->attributeSet().setInt(Keys::kFrameSize, frameSize, 2);
    file->attributeSet().setInt(Keys::kFrameCount, frames, 2);
    if (handlerOut) *handlerOut = handler;
    return file;
}

// Bytes 0..n-1 of a recognisable pattern (each byte derived from its position).
std::vector<uint8> pattern(size_t n) {
    std::vector<uint8> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8>((i * 7 + (i >> 9)) & 0xFF);
    return bytes;
}

// An owning memory stream holding the bytes.
FMemoryStream* streamOf(const std::vector<uint8>& bytes) {
    auto* stream = new FMemoryStream;
    stream->writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    stream->seek(0, FStreamer::kSeekSet);
    return stream;
}

struct AccessDeleter {
    void operator()(AudioAccessStream* access) const {
        access->closeStream();
        access->releaseStream();
    }
};
template <class T> using AccessPtr = std::unique_ptr<T, AccessDeleter>;

//------------------------------------------------------------------------------------------------------
// Buffers and pools

TEST(AfAccessBuffer, AlignedZeroedAndHandedOver) {
    AudioBuffer buffer(1000);
    ASSERT_TRUE(buffer.hasMemory());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.getData()) % 16, 0u);
    EXPECT_EQ(buffer.getCapacity(), 1000u);
    for (uint32 i = 0; i < 1000; ++i)
        ASSERT_EQ(buffer.getData()[i], 0);
    buffer.setUsed(5000);
    EXPECT_EQ(buffer.getUsed(), 1000u); // never beyond the capacity
    uint8* before = buffer.getData();
    buffer.ensureCapacity(500);
    EXPECT_EQ(buffer.getData(), before);
    buffer.ensureCapacity(4096);
    EXPECT_EQ(buffer.getCapacity(), 4096u);
    EXPECT_EQ(buffer.getUsed(), 0u);

    AudioBuffer other;
    other.takeMemory(buffer);
    EXPECT_EQ(other.getCapacity(), 4096u);
    EXPECT_FALSE(buffer.hasMemory());
    EXPECT_EQ(buffer.getCapacity(), 0u);
}

TEST(AfAccessPool, AcquireTakesTheLastSpareThatFits) {
    AudioBufferPool pool(-1);
    for (uint32 size : {1000u, 8000u, 4000u}) {
        AudioBuffer buffer(size);
        pool.release(buffer);
        EXPECT_FALSE(buffer.hasMemory());
    }
    ASSERT_EQ(pool.spareCount(), 3);
    AudioBuffer taken;
    pool.acquire(taken, 2000); // searched from the last spare: 4000 fits first
    EXPECT_EQ(taken.getCapacity(), 4000u);
    EXPECT_EQ(pool.spareCount(), 2);
    AudioBuffer big;
    pool.acquire(big, 9000); // no spare fits: fresh memory
    EXPECT_EQ(big.getCapacity(), 9000u);
    EXPECT_EQ(pool.spareCount(), 2);
    pool.acquire(big, 100); // has memory already: kept
    EXPECT_EQ(big.getCapacity(), 9000u);
    AudioBuffer none;
    pool.acquire(none, 0);
    EXPECT_FALSE(none.hasMemory());
    pool.release(none); // nothing to give back
    EXPECT_EQ(pool.spareCount(), 2);
    pool.trim(-1);
    EXPECT_EQ(pool.spareCount(), 2);
    pool.trim(1);
    ASSERT_EQ(pool.spareCount(), 1);
    EXPECT_EQ(pool.spareCapacity(0), 1000u); // trimmed from the end
}

TEST(AfAccessPool, FullLimitedPoolDropsTheSmallestSpare) {
    AudioBufferPool pool(15);
    for (uint32 i = 0; i < 15; ++i) {
        AudioBuffer buffer(i < 2 ? 2048 : 8192 + i);
        pool.release(buffer);
    }
    ASSERT_EQ(pool.spareCount(), 15);
    AudioBuffer released(4096);
    pool.release(released);
    ASSERT_EQ(pool.spareCount(), 15);
    // The first of the two smallest went; the other stays in front, the new spare at the end.
    EXPECT_EQ(pool.spareCapacity(0), 2048u);
    EXPECT_EQ(pool.spareCapacity(1), 8192u + 2);
    EXPECT_EQ(pool.spareCapacity(14), 4096u);
    // Unlimited pools keep every spare.
    AudioBufferPool unlimited(0);
    for (int i = 0; i < 20; ++i) {
        AudioBuffer buffer(64);
        unlimited.release(buffer);
    }
    EXPECT_EQ(unlimited.spareCount(), 20);
}

//------------------------------------------------------------------------------------------------------
// The plain access stream

TEST(AfAccessFile, ReadsFramesAfterTheDataOffsetUpToTheFrameCount) {
    const int32 frameSize = 6;
    const int64 offset = 44;
    const int64 frames = 10;
    const std::vector<uint8> bytes = pattern(static_cast<size_t>(offset + frameSize * frames + 7));
    FilePtr file = makeFile(frameSize, frames, offset);
    AccessPtr<AudioFileAccessStream> access(new AudioFileAccessStream(file.get(), streamOf(bytes)));

    EXPECT_EQ(access->seekFrame(3), 3);
    EXPECT_EQ(access->tellFrame(), 3);
    std::vector<uint8> out(frameSize * 4);
    ASSERT_EQ(access->readFrames(4, out.data()), 4);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + offset + 3 * frameSize, out.size()), 0);
    EXPECT_EQ(access->tellFrame(), 7);

    access->seekFrame(frames - 1);
    EXPECT_EQ(access->readFrames(2, out.data()), 1); // the last frame only
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + offset + (frames - 1) * frameSize, frameSize), 0);
    EXPECT_EQ(access->readFrames(2, out.data()), 0); // at the frame count
    access->seekFrame(frames + 5);
    EXPECT_EQ(access->readFrames(2, out.data()), 0); // past the end

    // Negative frames lie in the header: seeking there fails and leaves the position.
    access->seekFrame(4);
    EXPECT_EQ(access->seekFrame(-1), static_cast<int64>(INT32_MIN));
    EXPECT_EQ(access->seekFrame(INT64_MIN), static_cast<int64>(INT32_MIN));
    EXPECT_EQ(access->tellFrame(), 4);
    // A stream standing inside the header (partly into the frame before the first) neither reads nor
    // writes: its bytes are no frames.
    for (int64 bytePosition : {int64(0), offset - 1, offset - frameSize + 1}) {
        SCOPED_TRACE(bytePosition);
        FMemoryStream* raw = streamOf(bytes);
        raw->seek(bytePosition, FStreamer::kSeekSet);
        AccessPtr<AudioFileAccessStream> inHeader(new AudioFileAccessStream(file.get(), raw));
        EXPECT_EQ(inHeader->tellFrame(), static_cast<int64>(INT32_MIN));
        EXPECT_EQ(inHeader->readFrames(1, out.data()), kAudioAccessFailed);
        EXPECT_EQ(inHeader->writeFrames(1, out.data()), kAudioAccessFailed);
        EXPECT_EQ(raw->tell(), bytePosition);
        EXPECT_FALSE(inHeader->hasWritten());
    }

    // Failures: a count of 0, a frame size of 0.
    access->seekFrame(0);
    EXPECT_EQ(access->readFrames(0, out.data()), kAudioAccessFailed);
    file->attributeSet().setInt(Keys::kFrameSize, 0, 2);
    EXPECT_EQ(access->readFrames(1, out.data()), kAudioAccessFailed);
    EXPECT_EQ(access->tellFrame(), static_cast<int64>(INT32_MIN));
    EXPECT_EQ(access->writeFrames(1, out.data()), kAudioAccessFailed);
}

TEST(AfAccessFile, ShortFileGivesFewerFramesAndClosedStreamFails) {
    const int32 frameSize = 4;
    // The header claims 100 frames; 10 and a half are there.
    const std::vector<uint8> bytes = pattern(static_cast<size_t>(frameSize * 10 + 2));
    FilePtr file = makeFile(frameSize, 100, 0);
    AccessPtr<AudioFileAccessStream> access(new AudioFileAccessStream(file.get(), streamOf(bytes)));
    std::vector<uint8> out(frameSize * 100);
    EXPECT_EQ(access->readFrames(100, out.data()), 10);
    EXPECT_LE(access->readFrames(100, out.data()), 0);

    EXPECT_TRUE(access->closeStream());
    EXPECT_TRUE(access->closeStream()); // nothing left to close
    EXPECT_EQ(access->readFrames(1, out.data()), kAudioAccessFailed);
    EXPECT_EQ(access->writeFrames(1, out.data()), kAudioAccessFailed);
    EXPECT_EQ(access->seekFrame(0), static_cast<int64>(INT32_MIN));
    EXPECT_EQ(access->tellFrame(), static_cast<int64>(INT32_MIN));
}

TEST(AfAccessFile, WritesGrowTheFrameCountAndCloseRewritesTheHeader) {
    OffsetHandler* handler = nullptr;
    FilePtr file = makeFile(4, 0, 8, &handler);
    auto* stream = new FMemoryStream;
    const std::vector<uint8> header(8, 0xEE);
    stream->writeRaw(header.data(), 8);
    AccessPtr<AudioFileAccessStream> access(new AudioFileAccessStream(file.get(), stream));

    const std::vector<uint8> frames = pattern(4 * 25);
    EXPECT_EQ(access->writeFrames(25, frames.data()), 25);
    int64 count = 0;
    int32 flags = 0;
    ASSERT_TRUE(file->getIntAttribute(Keys::kFrameCount, count));
    EXPECT_EQ(count, 25);
    file->attributeSet().getAttributeFlags(Keys::kFrameCount, flags);
    EXPECT_EQ(flags, 2);
    // Overwriting inside the frames leaves the count alone.
    access->seekFrame(5);
    EXPECT_EQ(access->writeFrames(2, frames.data()), 2);
    ASSERT_TRUE(file->getIntAttribute(Keys::kFrameCount, count));
    EXPECT_EQ(count, 25);
    EXPECT_EQ(stream->getSize(), 8 + 4 * 25);
    EXPECT_EQ(std::memcmp(stream->getData() + 8 + 4 * 5, frames.data(), 8), 0);
    EXPECT_TRUE(access->hasWritten());

    EXPECT_EQ(handler->rewrites, 0);
    stream->addRef(); // kept to check which stream the handler got
    EXPECT_TRUE(access->closeStream());
    EXPECT_EQ(handler->rewrites, 1);
    EXPECT_EQ(handler->rewriteStream, stream);
    stream->release();

    // A stream that only read rewrites nothing.
    AccessPtr<AudioFileAccessStream> reader(new AudioFileAccessStream(file.get(), streamOf(frames)));
    std::vector<uint8> out(4);
    reader->readFrames(1, out.data());
    reader->closeStream();
    EXPECT_EQ(handler->rewrites, 1);
}

//------------------------------------------------------------------------------------------------------
// The block access stream and its cache

TEST(AfAccessBlock, ReadsAcrossBlockBordersAndStopsAtTheEnd) {
    const int32 frameSize = 6; // does not divide the block size: frames straddle block borders
    const int64 offset = 46;
    const int64 frames = 200000; // about 1.2 MB: four blocks and a partial fifth
    const std::vector<uint8> bytes = pattern(static_cast<size_t>(offset + frameSize * frames));
    FilePtr file = makeFile(frameSize, frames, offset);
    AccessPtr<AudioBlockAccessStream> access(new AudioBlockAccessStream(file.get(), streamOf(bytes)));
    ASSERT_NE(access->getCache(), nullptr);
    const int64 blockSize = access->getCache()->getBlockSize();

    // Start two frames before the first border (the border lies inside a frame) and read across it.
    const int64 borderFrame = (blockSize - offset) / frameSize;
    access->seekFrame(borderFrame - 2);
    std::vector<uint8> out(frameSize * 5);
    ASSERT_EQ(access->readFrames(5, out.data()), 5);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + offset + (borderFrame - 2) * frameSize, out.size()), 0);
    EXPECT_EQ(access->tellFrame(), borderFrame + 3);

    // The whole file in reads of an odd size, compared with the bytes.
    access->seekFrame(0);
    std::vector<uint8> all(bytes.size() - offset);
    int64 done = 0;
    while (done < frames) {
        const int32 got = access->readFrames(7777, all.data() + done * frameSize);
        ASSERT_GT(got, 0);
        done += got;
    }
    EXPECT_EQ(done, frames);
    EXPECT_EQ(std::memcmp(all.data(), bytes.data() + offset, all.size()), 0);
    EXPECT_EQ(access->readFrames(2, out.data()), 0);
    access->seekFrame(frames - 1);
    EXPECT_EQ(access->readFrames(2, out.data()), 1);
    EXPECT_LE(access->getCache()->blockCount(), AudioBlockBuffers::kMaxBlocks);

    EXPECT_EQ(access->writeFrames(1, out.data()), kAudioAccessFailed);
    // Negative frames lie in the header (or before the file): refused, the position stays.
    access->seekFrame(2);
    EXPECT_EQ(access->seekFrame(-1), static_cast<int64>(INT32_MIN));
    EXPECT_EQ(access->seekFrame(-100), static_cast<int64>(INT32_MIN));
    EXPECT_EQ(access->tellFrame(), 2);
    ASSERT_EQ(access->readFrames(1, out.data()), 1);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + offset + 2 * frameSize, frameSize), 0);
    // A fresh stream stands at byte 0, inside the header: no frame there to read.
    AccessPtr<AudioBlockAccessStream> fresh(new AudioBlockAccessStream(file.get(), streamOf(bytes)));
    EXPECT_EQ(fresh->tellFrame(), static_cast<int64>(INT32_MIN));
    EXPECT_EQ(fresh->readFrames(1, out.data()), kAudioAccessFailed);
}

TEST(AfAccessBlock, FrameCountBeyondTheBytesGivesWhatIsThere) {
    const std::vector<uint8> bytes = pattern(4 * 100);
    FilePtr file = makeFile(4, 1000000, 0); // the header claims far more than the file holds
    AccessPtr<AudioBlockAccessStream> access(new AudioBlockAccessStream(file.get(), streamOf(bytes)));
    std::vector<uint8> out(4 * 1000);
    EXPECT_EQ(access->readFrames(1000, out.data()), 100);
    EXPECT_EQ(std::memcmp(out.data(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(access->readFrames(1000, out.data()), 0); // the block holds nothing more
    access->seekFrame(500000);
    EXPECT_EQ(access->readFrames(10, out.data()), kAudioAccessFailed); // a block past the end reads nothing
}

TEST(AfAccessBlock, FifthBlockReusesTheBlockFilledFirst) {
    const std::vector<uint8> bytes = pattern(6 * 0x50000);
    FilePtr file = makeFile(1, static_cast<int64>(bytes.size()), 0);
    AccessPtr<AudioBlockAccessStream> access(new AudioBlockAccessStream(file.get(), streamOf(bytes)));
    AudioBlockBuffers* cache = access->getCache();
    const int64 blockSize = cache->getBlockSize();
    uint8 byte = 0;
    for (int64 block : {0, 1, 2, 3, 0}) { // block 0 read last, but its stamp is not renewed
        access->seekFrame(block * blockSize + 1);
        ASSERT_EQ(access->readFrames(1, &byte), 1);
        EXPECT_EQ(byte, bytes[static_cast<size_t>(block * blockSize + 1)]);
    }
    EXPECT_EQ(cache->blockCount(), 4);
    access->seekFrame(4 * blockSize);
    ASSERT_EQ(access->readFrames(1, &byte), 1);
    EXPECT_EQ(cache->blockCount(), 4);
    LockGuard guard(cache->getLock());
    EXPECT_EQ(cache->getBlock(0, nullptr), nullptr); // gone: lookups without a stream fill nothing
    for (int32 block : {1, 2, 3, 4})
        EXPECT_NE(cache->getBlock(block, nullptr), nullptr) << block;
}

TEST(AfAccessBlock, CachesAreSharedStaggeredAndTrimmedToFour) {
    const std::vector<uint8> bytes = pattern(4096);
    std::vector<FilePtr> files;
    std::vector<uint32> sizes;
    for (int i = 0; i < 6; ++i) {
        files.push_back(makeFile(2, 2048, 0));
        AccessPtr<AudioBlockAccessStream> access(new AudioBlockAccessStream(files.back().get(), streamOf(bytes)));
        AccessPtr<AudioBlockAccessStream> second(new AudioBlockAccessStream(files.back().get(), streamOf(bytes)));
        EXPECT_EQ(access->getCache(), second->getCache()); // one cache per file
        EXPECT_EQ(access->getCache()->getUsers(), 2);
        sizes.push_back(access->getCache()->getBlockSize());
        uint8 out[8];
        EXPECT_EQ(access->readFrames(4, out), 4);
        EXPECT_EQ(second->readFrames(4, out), 4);
    }
    // Successive caches step down by 10240 bytes and start over after five.
    for (size_t i = 1; i < sizes.size(); ++i) {
        const uint32 expected = sizes[i - 1] == 327680u - 4 * 10240u ? 327680u : sizes[i - 1] - 10240u;
        EXPECT_EQ(sizes[i], expected);
    }
    EXPECT_EQ(AudioBlockBuffers::directoryCount(), 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(AudioBlockBuffers::hasBlockCache(files[i].get()), i >= 2) << i;

    // Destroying a file drops its cache.
    files.pop_back();
    EXPECT_EQ(AudioBlockBuffers::directoryCount(), 3);
}

TEST(AfAccessBlock, DroppedCacheStaysUsableByItsStream) {
    const std::vector<uint8> bytes = pattern(4096);
    FilePtr file = makeFile(2, 2048, 0);
    AccessPtr<AudioBlockAccessStream> access(new AudioBlockAccessStream(file.get(), streamOf(bytes)));
    AudioBlockBuffers::dropBlockCache(file.get());
    EXPECT_FALSE(AudioBlockBuffers::hasBlockCache(file.get()));
    uint8 out[8];
    EXPECT_EQ(access->readFrames(4, out), 4); // the stream's cache is still alive
    EXPECT_EQ(std::memcmp(out, bytes.data(), 8), 0);
    access.reset(); // the last user gives the cache back
    EXPECT_EQ(AudioBlockBuffers::directoryCount(), 0);
}

} // namespace
} // namespace Korvane

// Reading a file in blocks through the accessor: the frames equal libsndfile's decode of the same file,
// and once the first block is read, the following blocks allocate nothing.
#include "base/os/counting/tests/countinghooks.h"

#include "base/audiofiles/access/audiobuffer.h"
#include "base/audiofiles/access/audiobufferpool.h"
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/io/files/ffilesystem.h"
#include "base/os/tests/programs.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using AudioFileTestSupport::nativePath;
using AudioFileTestSupport::Ref;
using AudioFileTestSupport::TemporaryFolder;
using TestSupport::hasProgram;
using TestSupport::run;

constexpr int32 kBlockFrames = 4096;
// Read through the block cache (a read-only, unbuffered open).
constexpr int32 kBlockMode = FFileSystem::kOpenRead | FFileSystem::kShareRead | FFileSystem::kUnbuffered;

std::vector<float> sndfileDecode(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
    frames.resize(static_cast<size_t>(sf_readf_float(file, frames.data(), info.frames)) * info.channels);
    sf_close(file);
    return frames;
}

// An accessor that reads the file as interleaved 32-bit floats.
void askForFloats(AudioAccessor& accessor) {
    accessor.setSampleFormat(2);
    accessor.setSampleSize(32);
    ASSERT_EQ(accessor.getFrameSize(), 4 * accessor.getChannelCount());
    ASSERT_TRUE(accessor.needsConversion());
}

class AfAccessorBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
        WaveFileHandler::registerWaveType(); // the start-up procedures do not run in tests
        AudioAccessor::createConversionPool();
        // 24-bit stereo, 8 s: about 2.3 MB of frames, several blocks of the file's block cache.
        path = folder.file("noise.wav");
        ASSERT_TRUE(run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", path, "synth", "8", "pinknoise", "sine",
                         "997", "vol", "0.8"}));
    }
    void TearDown() override { AudioAccessor::destroyConversionPool(); }

    TemporaryFolder folder;
    std::string path;
};

TEST_F(AfAccessorBlocks, FramesEqualLibsndfileAndLaterBlocksAllocateNothing) {
    const std::vector<float> expected = sndfileDecode(path);
    ASSERT_EQ(expected.size(), 48000u * 8 * 2);
    Ref<FNPath> native(nativePath(path));
    Ref<AudioFile> file(new AudioFile(native.get(), false));
    ASSERT_EQ(file->getChannelCount(), 2);
    ASSERT_EQ(file->getSampleSize(), 24);

    // A first pass fills the file's block cache with its blocks (they are made once per cache).
    std::vector<float> frames(static_cast<size_t>(kBlockFrames) * 2);
    {
        AudioAccessor first(file.get(), kBlockMode, false);
        ASSERT_TRUE(first.hasSource());
        askForFloats(first);
        while (first.readFrames(kBlockFrames, frames.data()) > 0) {
        }
    }

    AudioAccessor accessor(file.get(), kBlockMode, false);
    ASSERT_TRUE(accessor.hasSource());
    askForFloats(accessor);
    std::vector<float> all;
    all.reserve(expected.size());
    ASSERT_EQ(accessor.readFrames(kBlockFrames, frames.data()), kBlockFrames);
    all.insert(all.end(), frames.begin(), frames.end());

    Counting::Scope counting;
    int32 calls = 0;
    for (;;) {
        const int32 got = accessor.readFrames(kBlockFrames, frames.data());
        if (got <= 0) break;
        ++calls;
        all.insert(all.end(), frames.begin(), frames.begin() + 2 * got); // reserved: no allocation
    }
    const Counting::Counts counted = counting.stop();

    EXPECT_GT(calls, 90);
    EXPECT_EQ(counted.allocations, 0) << counted;
    EXPECT_EQ(counted.releases, 0) << counted;
    ASSERT_EQ(all.size(), expected.size());
    EXPECT_EQ(std::memcmp(all.data(), expected.data(), all.size() * sizeof(float)), 0);
}

// The conversion pool recycles one buffer back and forth without making objects for it.
TEST_F(AfAccessorBlocks, ThePoolRecyclesWithoutAllocating) {
    AudioBufferPool* pool = AudioAccessor::getConversionPool();
    ASSERT_NE(pool, nullptr);
    AudioBuffer buffer;
    pool->acquire(buffer, 4096);
    pool->release(buffer);
    pool->acquire(buffer, 4096);
    pool->release(buffer);

    Counting::Scope counting;
    for (int32 i = 0; i < 100; ++i) {
        pool->acquire(buffer, 4000);
        pool->release(buffer);
    }
    const Counting::Counts counted = counting.stop();
    EXPECT_EQ(counted.allocations, 0) << counted;
    EXPECT_EQ(counted.releases, 0) << counted;
    EXPECT_EQ(pool->spareCount(), 1);
    EXPECT_EQ(pool->spareCapacity(0), 4096u);
}

} // namespace
} // namespace Korvane

// Files made by sox, read here as libsndfile reads them.
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/opening/audioopen.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <sndfile.h>

namespace Korvane {
namespace {

using namespace WaveTests;

std::string fixture(const char* name) {
    return std::string(KR_TEST_DATA_DIR) + "/opening/tests/data/" + name;
}

// The payload of the file's "data" chunk.
std::string dataChunk(const std::string& bytes) {
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32 size = get32(bytes, at + 4);
        if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

uint32 zlibCrc(const std::string& bytes) {
    return static_cast<uint32>(
        crc32(0xFFFFFFFFul, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

class AfOpenFixtures : public ::testing::Test {
protected:
    void SetUp() override {
        WaveFileHandler::registerWaveType();
        AudioAccessor::createConversionPool();
    }
};

TEST_F(AfOpenFixtures, ChecksumsOfSoxFiles) {
    for (const char* name : {"sine24.wav", "sine16.wav"}) {
        SCOPED_TRACE(name);
        std::string bytes = readFile(fixture(name));
        ASSERT_FALSE(bytes.empty());
        FNPath* path = nativePath(fixture(name));
        EXPECT_EQ(computeFileChecksum(path), zlibCrc(bytes));
        std::string data = dataChunk(bytes);
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(computeAudioChecksum(path), zlibCrc(data));
        path->release();
    }
}

TEST_F(AfOpenFixtures, FloatFramesMatchLibsndfile) {
    for (const char* name : {"sine24.wav", "sine16.wav"}) {
        SCOPED_TRACE(name);
        SF_INFO info{};
        SNDFILE* file = sf_open(fixture(name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        std::vector<float> reference(static_cast<size_t>(info.frames * info.channels));
        ASSERT_EQ(sf_readf_float(file, reference.data(), info.frames), info.frames);
        sf_close(file);

        FNPath* path = nativePath(fixture(name));
        AudioFile* audio = openAudioFile(path, false);
        path->release();
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->getFrameCount(), info.frames);
        const int32 first = 7;
        const auto count = static_cast<int32>(info.frames - first);
        std::vector<float> frames(static_cast<size_t>(count * info.channels));
        EXPECT_EQ(readFloatFrames(audio, first, count, frames.data(), info.channels), count);
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_NEAR(frames[i], reference[first * info.channels + i], 1e-6) << i;
        audio->release();
    }
}

} // namespace
} // namespace Korvane

// The seeds of the peak-file fuzz target: the peak file our writer builds for the target's wave file (two
// channels of 700 16-bit frames, the same pattern), and that file cut after its header. With
// KR_WRITE_FUZZ_SEEDS set the test writes them into the target's corpus folder; it always checks that the
// full seed is accepted as the wave file's peak data and that the committed seeds are there.
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/peaks/audioimagefile.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/audiofiles/wave/wavefilehandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Korvane {
namespace {

namespace fs = std::filesystem;

std::string littleEndian(uint32 value, int32 bytes) {
    std::string out;
    for (int32 i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

const fs::path kCorpus = fs::path(KR_SOURCE_DIR) / "base/audiofiles/peaks/fuzz/corpus/peakfile";

TEST(AfPeakFuzzSeeds, OurWriterMakesSeedsOurReaderTakes) {
    AudioAccessor::createConversionPool();
    WaveFileHandler::registerWaveType();
    AudioFileTestSupport::TemporaryFolder folder;
    const std::string audioName = folder.file("audio.wav");
    std::string frames;
    for (int32 i = 0; i < 700 * 2; ++i)
        frames += littleEndian(static_cast<uint32>((i * 2654435761u) >> 16), 2);
    const std::string fmt = littleEndian(1, 2) + littleEndian(2, 2) + littleEndian(8000, 4) +
                            littleEndian(8000 * 4, 4) + littleEndian(4, 2) + littleEndian(16, 2);
    const std::string body =
        "WAVEfmt " + littleEndian(16, 4) + fmt + "data" + littleEndian(static_cast<uint32>(frames.size()), 4) + frames;
    AudioFileTestSupport::writeFile(audioName, "RIFF" + littleEndian(static_cast<uint32>(body.size()), 4) + body);
    fs::last_write_time(audioName, fs::file_time_type::clock::now() - std::chrono::hours(24));
    FNPath* path = AudioFileTestSupport::nativePath(audioName);
    auto* audio = new AudioFile(path);
    path->release();
    audio->setHandler(new WaveFileHandler(audio));
    audio->ensureHeader();
    const std::string peakName = folder.file("audio.peak");
    {
        AudioImageFile image(audio, peakName, false);
        ASSERT_TRUE(image.build());
    }
    {
        AudioImageFile image(audio, peakName, true);
        EXPECT_FALSE(image.isIncomplete());
    }
    audio->release();
    const std::string built = AudioFileTestSupport::readFile(peakName);
    const std::pair<const char*, std::string> seeds[] = {{"built.peak", built},
                                                         {"header_only.peak", built.substr(0, 96)}};
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    if (write) fs::create_directories(kCorpus);
    for (const auto& [name, bytes] : seeds) {
        if (write) std::ofstream(kCorpus / name, std::ios::binary) << bytes;
        EXPECT_TRUE(fs::exists(kCorpus / name)) << name;
    }
}

} // namespace
} // namespace Korvane

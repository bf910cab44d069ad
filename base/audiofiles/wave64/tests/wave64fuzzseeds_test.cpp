// The seeds of the Wave64 fuzz target, made by our own writer. With KR_WRITE_FUZZ_SEEDS set the test writes
// them into the target's corpus folder; it always checks that our reader takes every seed it makes, and that
// the committed seeds are there.
#include "base/audiofiles/wave64/tests/wave64testhelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace Korvane::Wave64Tests {
namespace {

namespace fs = std::filesystem;

std::string frames(int32 count) {
    std::string bytes;
    for (int32 i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((i * 37) & 0xFF));
    return bytes;
}

std::map<std::string, std::string> wave64Seeds() {
    std::map<std::string, std::string> seeds;
    struct Format {
        const char* name;
        int32 channels, bits, sampleFormat, frames, loops;
    } const formats[] = {
        {"mono8_odd.w64", 1, 8, 0, 33, 0},     {"stereo16_loops.w64", 2, 16, 1, 100, 2},
        {"mono24.w64", 1, 24, 1, 30, 1},       {"float32.w64", 2, 32, 2, 20, 0},
        {"six32_integer.w64", 6, 32, 1, 5, 0}, {"six32_float.w64", 6, 32, 2, 5, 0},
        {"five_loops.w64", 1, 16, 1, 60, 5},
    };
    for (const Format& f : formats) {
        MemoryWave64 wave;
        wave.format(f.channels, f.bits, 44100, f.sampleFormat);
        wave.file.setLoopCapacity(static_cast<int16>(f.loops));
        for (int32 i = 0; i < f.loops; ++i)
            wave.file.addLoop(10 * i, i == 1 ? 10 : 10 * i + 7);
        seeds[f.name] = wave.write(frames(f.frames * f.channels * f.bits / 8), f.frames);
    }
    return seeds;
}

const fs::path kCorpus = fs::path(KR_SOURCE_DIR) / "base/audiofiles/wave64/fuzz/corpus/wave64";

TEST(AfWave64FuzzSeeds, OurWritersMakeSeedsOurReadersTake) {
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    if (write) fs::create_directories(kCorpus);
    for (const auto& [name, bytes] : wave64Seeds()) {
        EXPECT_TRUE(MemoryWave64(bytes).ok) << name;
        EXPECT_LE(bytes.size(), 4096u) << name;
        if (write) {
            std::ofstream out(kCorpus / name, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_TRUE(fs::exists(kCorpus / name)) << name;
    }
}

} // namespace
} // namespace Korvane::Wave64Tests

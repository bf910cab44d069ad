// The seeds of the AIFF fuzz target, made by our own writer. With KR_WRITE_FUZZ_SEEDS set the test writes
// them into the target's corpus folder; it always checks that our reader takes every seed it makes, and that
// the committed seeds are there.
#include "base/audiofiles/aiff/tests/aifftesthelpers.h"
#include "base/audiofiles/slices/paudioslices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace Korvane::AiffTests {
namespace {

namespace fs = std::filesystem;

std::string frames(int32 count) {
    std::string bytes;
    for (int32 i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((i * 37) & 0xFF));
    return bytes;
}

std::map<std::string, std::string> aiffSeeds() {
    std::map<std::string, std::string> seeds;
    {
        MemoryAiff aiff;
        aiff.format(1, 8, 22050, 1);
        seeds["mono8_odd.aiff"] = aiff.write(frames(33), 33);
    }
    {
        MemoryAiff aiff;
        aiff.format(2, 16, 44100, 1);
        aiff.file.setLoopCapacity(2);
        aiff.file.addLoop(3, 40);
        aiff.file.addLoop(50, 90);
        aiff.set().setInt(AiffKeys::kRootKey, 60, 0);
        aiff.set().setInt(AiffKeys::kLowKey, 48, 1);
        aiff.set().setInt(AiffKeys::kHighKey, 72, 1);
        seeds["stereo16_loops.aiff"] = aiff.write(frames(400), 100);
    }
    {
        MemoryAiff aiff;
        aiff.format(1, 24, 48000, 1);
        aiff.file.setLoopCapacity(1);
        aiff.file.addLoop(5, 20);
        seeds["mono24_loop.aiff"] = aiff.write(frames(90), 30);
    }
    {
        MemoryAiff aiff;
        aiff.format(2, 32, 96000, 2);
        seeds["float32.aifc"] = aiff.write(frames(160), 20);
    }
    {
        MemoryAiff aiff;
        aiff.format(6, 16, 44100, 1);
        seeds["six16.aiff"] = aiff.write(frames(120), 10);
    }
    {
        MemoryAiff aiff;
        aiff.format(2, 16, 44100, 1);
        aiff.file.addLoop(0, 60);
        PAudioSlices slices;
        slices.setTempo(98.5);
        slices.setPPQBase(15360);
        slices.addSlice(0, 20, 0);
        slices.addSlice(20, 25, 7680);
        slices.addSlice(45, 15, 15360);
        slices.toAttributes(aiff.set());
        seeds["sliced16_loop.aiff"] = aiff.write(frames(240), 60);
    }
    {
        MemoryAiff aiff;
        aiff.format(1, 32, 48000, 2);
        PAudioSlices slices;
        slices.setTempo(140);
        slices.setPPQBase(960);
        slices.addSlice(0, 12, 0);
        slices.addSlice(12, 12, 480);
        slices.toAttributes(aiff.set());
        seeds["sliced_float.aifc"] = aiff.write(frames(96), 24);
    }
    // Forms our writer does not make, built with the chunk helpers: little-endian AIFC and a slice table.
    seeds["sowt16.aifc"] = form(comm(2, 8, 16, 44100, "sowt" + std::string(2, '\0')) + ssnd(frames(32)), "AIFC");
    std::string rex = "REX " + be32(0xD1D1D1DA) + be16(999) + be32(0) + be16(1) + be32(120000) + be32(960);
    rex += std::string(996, '\0') + be32(0) + be32(8) + be32(0);
    seeds["slices.rex"] = form(comm(1, 8, 16, 44100) + chunk("APPL", rex) + ssnd(frames(16)));
    // A table of an older version has no pulses-per-quarter base in its block.
    std::string older = "REX " + be32(0xD1D1D1DA) + be16(1) + be32(0) + be16(2) + be32(95000) + std::string(1000, '\0');
    older += be32(0) + be32(4) + be32(0) + be32(4) + be32(4) + be32(480);
    seeds["slices_v1.rex"] = form(comm(1, 8, 16, 44100) + chunk("APPL", older) + ssnd(frames(16)));
    return seeds;
}

const fs::path kCorpus = fs::path(KR_SOURCE_DIR) / "base/audiofiles/aiff/fuzz/corpus/aiff";

TEST(AfAiffFuzzSeeds, OurWritersMakeSeedsOurReadersTake) {
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    if (write) fs::create_directories(kCorpus);
    for (const auto& [name, bytes] : aiffSeeds()) {
        EXPECT_TRUE(MemoryAiff(bytes).ok) << name;
        EXPECT_LE(bytes.size(), 4096u) << name;
        if (write) {
            std::ofstream out(kCorpus / name, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_TRUE(fs::exists(kCorpus / name)) << name;
    }
}

} // namespace
} // namespace Korvane::AiffTests

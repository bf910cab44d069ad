// The fuzz target's seeds: written by our own writer (run this program with
// --gtest_also_run_disabled_tests --gtest_filter=*WriteFuzzSeeds to write them again), and checked to be
// read as lists.
#include "ombrix4/streaming/formatlist/sampleformatlist.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/os/tests/temporaryfolder.h"
#include "ombrix4/streaming/formatlist/tests/formatlisttesthelpers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Ombrix {
namespace {

using namespace FormatListTest;

const std::filesystem::path kSeedFolder =
    std::filesystem::path(KR_TEST_DATA_DIR) / "streaming/formatlist/fuzz/corpus/sampleformatlist";

std::vector<std::pair<std::string, std::string>> seeds() {
    const std::vector<uint8> plain = formatBytes(waveFacts(40000), u"Kick.wav");
    SampleFileFacts compressed = waveFacts(300, 420);
    setCompressedKind(compressed, 1);
    std::vector<uint8> codec(40);
    for (size_t i = 0; i < codec.size(); ++i)
        codec[i] = static_cast<uint8>(i * 7);
    setFactsExtra(compressed, codec.data(), static_cast<int32>(codec.size()));
    std::vector<uint8> versionOne = plain;
    versionOne[1] = 1;
    return {
        {"two_samples", formatListBytes({{u"/Samples/Kick.wav", plain}, {u"\\Samples\\Snare.WAV", plain}})},
        {"big_endian", formatListBytes({{u"/a.wav", swappedFormatBytes(plain)}})},
        {"compressed", formatListBytes({{u"/Loops/Beat.vm3c", formatBytes(compressed, u"Beat.vm3c")}})},
        {"content_url", formatListBytes({{u"qevsound://0123456789ABCDEF0123456789ABCDEF/Samples/Hat.wav", plain},
                                         {u"/samples/HAT.wav", plain}})},
        {"skipped_elements", formatListBytes({{u"/v1.wav", versionOne},
                                              {u"/none.wav", std::nullopt},
                                              {std::nullopt, plain},
                                              {u"/empty.wav", std::vector<uint8>()},
                                              {u"/good.wav", plain}})},
        {"empty", formatListBytes({})},
    };
}

TEST(SampleFormatListSeeds, DISABLED_WriteFuzzSeeds) {
    std::filesystem::create_directories(kSeedFolder);
    for (const auto& [name, bytes] : seeds())
        Korvane::TestSupport::writeFile(kSeedFolder / name, bytes);
}

TEST(SampleFormatListSeeds, CommittedSeedsAreWhatTheWriterMakesAndReadAsLists) {
    for (const auto& [name, bytes] : seeds()) {
        EXPECT_EQ(Korvane::TestSupport::readFile(kSeedFolder / name), bytes) << name;
        Korvane::IPtr<Korvane::FMemoryStream> stream(
            new Korvane::FMemoryStream(const_cast<char*>(bytes.data()), static_cast<int64>(bytes.size())), false);
        EXPECT_NE(readSampleFormatListFile(*stream), nullptr) << name;
    }
}

} // namespace
} // namespace Ombrix

// The seeds of the resource-archive and compression-stream fuzz targets, made by our own writers. With
// KR_WRITE_FUZZ_SEEDS set the test writes them into the targets' corpus folders; it always checks that our
// readers take every seed it makes, and that the committed seeds are there.
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/fresourcearchive.h"
#include "base/io/archive/tests/resourcearchivetesthelpers.h"
#include "base/io/compression/fcompressionstream.h"
#include "base/io/compression/zlibengine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace Korvane {
namespace {

using namespace ArchiveTest;

const fs::path kFuzzFolder = fs::path(KR_SOURCE_DIR) / "base/platform/components/fuzz";

void writeOrCheck(const fs::path& folder, const std::map<std::string, std::string>& seeds) {
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    if (write) fs::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
        EXPECT_LE(bytes.size(), 4096u) << name;
        if (write) writeFile(folder / name, bytes);
        EXPECT_TRUE(fs::exists(folder / name)) << folder / name;
    }
}

std::string bytesOf(FMemoryStream& stream) {
    return stream.getData() ? std::string(reinterpret_cast<char*>(stream.getData()), stream.getSize()) : "";
}

TEST(ComponentFuzzSeeds, ResourceArchivesOurWriterMakes) {
    ZLib::ZLibEngine::registerEngine();
    TemporaryFolder folder;
    const fs::path source = folder / "source";
    fs::create_directories(source / "sub" / "deeper");
    fs::create_directories(source / "hollow");
    writeFile(source / "readme.txt", textPayload(1500));
    writeFile(source / "noise.bin", noisePayload(300));
    writeFile(source / "sub/part.txt", textPayload(400, "second entry "));
    writeFile(source / "sub/deeper/last.txt", textPayload(120, "third "));
    writeFile(source / fs::u8path("\xC3\x9C"
                                  "ber \xE2\x82\xAC.txt"),
              "euro");

    std::map<std::string, std::string> seeds;
    for (const auto& [name, flags] : {std::pair<std::string, int32>{"compressed_v3.krf", FResourceArchive::kCompress},
                                      {"stored_v1.krf", 0},
                                      {"stored_skip_empty_v1.krf", FResourceArchive::kSkipEmptyFolders}}) {
        const fs::path file = folder / name;
        FNPath path = nativePath(file);
        FNPath from = nativePath(source, FPath::kFolder);
        IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
        ASSERT_TRUE(archive->buildFromFolder(&from, FResourceArchive::kRecursive | flags, nullptr, nullptr)) << name;
        archive->close();
        seeds[name] = readFile(file);

        // Our reader opens it from memory.
        IPtr<FMemoryStream> stream(new FMemoryStream, false);
        stream->writeRaw(seeds[name].data(), static_cast<int64>(seeds[name].size()));
        stream->seek(0, FStreamer::kSeekSet);
        IPtr<FResourceArchive> reopened(new FResourceArchive(stream.get()), false);
        EXPECT_TRUE(reopened->open()) << name;
    }
    writeOrCheck(kFuzzFolder / "corpus/resourcearchive", seeds);
}

TEST(ComponentFuzzSeeds, CompressedStreamsOurWriterMakes) {
    IPtr<ZLib::ZLibEngine> engine(new ZLib::ZLibEngine, false);
    // The first byte of a seed steers the reads and the level of the round trip.
    const std::map<std::string, std::pair<char, std::string>> payloads = {
        {"text", {'\x51', textPayload(3000)}},
        {"noise", {'\x20', noisePayload(600)}},
        {"empty", {'\x07', ""}},
        {"runs", {'\xF2', std::string(2000, 'a') + std::string(1000, 'b')}},
    };
    std::map<std::string, std::string> seeds;
    for (const auto& [name, seed] : payloads) {
        IPtr<FMemoryStream> source(new FMemoryStream, false);
        source->writeRaw(seed.second.data(), static_cast<int64>(seed.second.size()));
        source->seek(0, FStreamer::kSeekSet);
        IPtr<FMemoryStream> packed(new FMemoryStream, false);
        ASSERT_TRUE(FCompressionStream::compressStream(source, packed, engine, 0.5f)) << name;
        seeds[name] = std::string(1, seed.first) + bytesOf(*packed);

        packed->seek(0, FStreamer::kSeekSet);
        IPtr<FMemoryStream> unpacked(new FMemoryStream, false);
        ASSERT_TRUE(FCompressionStream::decompressStream(packed, unpacked, engine)) << name;
        EXPECT_EQ(bytesOf(*unpacked), seed.second) << name;
    }
    writeOrCheck(kFuzzFolder / "corpus/compressionstream", seeds);
}

} // namespace
} // namespace Korvane

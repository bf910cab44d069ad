// The seeds of the MIDI file fuzz target: files of our writer and a few hand-built track bodies (running
// status, system exclusive, a header with extra bytes). With KR_WRITE_FUZZ_SEEDS set the test writes them
// into the target's corpus folder; it always checks that our reader takes them and that they are there.
#include "base/audiofiles/midifile/tests/midifiletesthelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace Korvane::MidiFileTest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8>;

Bytes writtenSong(const MidiFileHeader& header) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    MidiFileWriter w(stream.get());
    EXPECT_TRUE(w.writeHeader(header));
    EXPECT_TRUE(w.beginTrack(u"Conductor"));
    EXPECT_TRUE(w.writeTempo(0, 500000.f));
    EXPECT_TRUE(w.writeTimeSignature(0, 3, 4));
    const uint8 marker[] = {'A'};
    EXPECT_TRUE(w.writeMetaEvent(0x06, 960, marker, 1));
    EXPECT_TRUE(w.writeTempo(1920, 400000.f));
    EXPECT_TRUE(w.endTrack());
    EXPECT_TRUE(w.beginTrack(u"Lead"));
    const uint8 text[] = {'l', 'a'};
    EXPECT_TRUE(w.writeMetaEvent(0x05, 0, text, 2));
    for (int32 i = 0; i < 8; ++i) {
        EXPECT_TRUE(w.writeChannelEvent(i * 120, 0x91, static_cast<uint8>(60 + i), 90));
        EXPECT_TRUE(w.writeChannelEvent(i * 120 + 100, 0x81, static_cast<uint8>(60 + i), 0));
    }
    EXPECT_TRUE(w.writeChannelEvent(1000, 0xB1, 7, 100));
    EXPECT_TRUE(w.writeChannelEvent(1000, 0xC1, 12, 0));
    EXPECT_TRUE(w.writeChannelEvent(1100, 0xD1, 40, 0));
    EXPECT_TRUE(w.writeChannelEvent(1200, 0xE1, 0, 64));
    EXPECT_TRUE(w.writeChannelEvent(1300, 0xA1, 60, 20));
    EXPECT_TRUE(w.endTrack());
    EXPECT_TRUE(w.finish());
    return contentOf(*stream);
}

std::map<std::string, Bytes> seeds() {
    std::map<std::string, Bytes> out;
    MidiFileHeader metrical;
    metrical.format = 1;
    metrical.division = 480;
    out["format1_480.mid"] = writtenSong(metrical);
    MidiFileHeader smpte;
    smpte.format = 0;
    smpte.timing = 1;
    smpte.division = 40;
    smpte.smpteRate = -25;
    out["format0_smpte.mid"] = writtenSong(smpte);
    out["running_status_sysex.mid"] =
        smf(0, 1, 96, {{0x00, 0xFF, 0x03, 0x03, 'S',  'e',  'q',  0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E,
                        0x64, 0x10, 0x40, 0x00, 0x00, 0xF0, 0x04, 0x7E, 0x7F, 0x09, 0xF7, 0x05, 0xF7,
                        0x02, 0x01, 0xF7, 0x00, 0xFF, 0x7F, 0x02, 0x00, 0x21, 0x00, 0xFF, 0x2F, 0x00}});
    Bytes longHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 2, 0, 2, 0, 24, 0, 0};
    Bytes body = smf(2, 2, 24, {{0x00, 0xC0, 1, 0x00, 0xFF, 0x2F, 0x00}, {0x83, 0x60, 0x99, 36, 100}});
    longHeader.insert(longHeader.end(), body.begin() + 14, body.end());
    out["format2_long_header.mid"] = longHeader;
    return out;
}

TEST(MidiFileFuzzSeeds, OurWriterMakesSeedsOurReaderTakes) {
    const fs::path folder = fs::path(KR_SOURCE_DIR) / "base/audiofiles/midifile/fuzz/corpus/midifile";
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    if (write) fs::create_directories(folder);
    for (const auto& [name, bytes] : seeds()) {
        IPtr<FMemoryStream> stream = streamOf(bytes);
        Recorder reader(stream.get());
        EXPECT_TRUE(reader.readFile()) << name;
        EXPECT_FALSE(reader.lines.empty()) << name;
        EXPECT_LE(bytes.size(), 4096u) << name;
        if (write) {
            std::ofstream out(folder / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_TRUE(fs::exists(folder / name)) << folder / name;
    }
}

} // namespace
} // namespace Korvane::MidiFileTest

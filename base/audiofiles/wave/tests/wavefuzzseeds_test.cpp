// The seeds of the wave, chunk-list and broadcast-chunk fuzz targets, made by our own writers. With
// KR_WRITE_FUZZ_SEEDS set the test writes them into the targets' corpus folders; it always checks that our
// readers take every seed it makes, and that the committed seeds are there.
#include "base/audiofiles/bext/abroadcastchunkhandler.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace Korvane::WaveTests {
namespace {

namespace Keys = AudioFileKeys;
namespace fs = std::filesystem;

// A wave file written by the wave handler: a new header, the frames behind it, the header updated.
struct WrittenWave {
    AudioFile file;
    WaveFileHandler* handler = nullptr;

    WrittenWave(int32 channels, int32 bits, double rate) {
        handler = new WaveFileHandler(&file);
        file.setHandler(handler);
        file.setState(AudioFile::kHeaderLoaded, true);
        KrMedia::PAttributes& set = file.attributeSet();
        set.setInt(Keys::kChannels, channels, 2);
        set.setInt(Keys::kSampleSize, bits, 2);
        set.setFloat(Keys::kSampleRate, rate, 2);
        set.setInt(Keys::kSampleFormat, bits == 8 ? 0 : 1, 1);
        set.setInt(Keys::kFrameSize, channels * (bits / 8), 1);
    }
    KrMedia::PAttributes& set() { return file.attributeSet(); }
    std::string write(int64 frames) {
        FMemoryStream stream;
        EXPECT_TRUE(handler->writeHeader(&stream));
        std::string frameBytes;
        for (int64 i = 0; i < frames * handler->getBlockAlign(); ++i)
            frameBytes += static_cast<char>((i * 29 + 7) & 0xFF);
        stream.seek(0, FStreamer::kSeekEnd);
        stream.writeRaw(frameBytes.data(), static_cast<int64>(frameBytes.size()));
        set().setInt(Keys::kFrameCount, frames, 2);
        EXPECT_TRUE(handler->rewriteHeader(&stream));
        return std::string(reinterpret_cast<char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
    }
};

void describeBroadcast(KrMedia::PAttributes& set) {
    set.setInt(Keys::kChunkBroadcast, 1, 9);
    set.setString16(Keys::kBWFDescription, u"Caf\u00e9 take 3", 0);
    set.setString16(Keys::kAuthor, u"Field recorder", 0);
    set.setString16(Keys::kBWFOrigRef, u"REF-0042", 2);
    set.setInt(Keys::kRecordDate, CmTime(CmDate(14, 6, 2021), 10, 20, 30).getSeconds(), 2);
    set.setFloat(Keys::kOriginTime, 12.5, 2);
    set.setString8(Keys::kMUID, "060A2B340101010101010F00130000000123456789ABCDEF", 2);
    set.setFloat(BroadcastKeys::kLoudnessValue, -23.0, 2);
    set.setFloat(BroadcastKeys::kMaxTruePeakLevel, -1.5, 2);
    set.setString16(Keys::kBWFCodingHistory, u"A=PCM,F=48000,W=24,M=stereo,T=original\r\n", 2);
}

std::map<std::string, std::string> waveSeeds() {
    std::map<std::string, std::string> seeds;
    {
        WrittenWave wave(2, 16, 44100);
        seeds["stereo16.wav"] = wave.write(6);
    }
    {
        WrittenWave wave(1, 8, 22050);
        wave.set().setInt(WaveKeys::kNoRF64Reservation, 1, 0);
        seeds["mono8_plain.wav"] = wave.write(9);
    }
    {
        WrittenWave wave(6, 24, 48000);
        wave.file.setSpeakerArrangement(ASpeakerArrangement(ASpeakerArrangement::k51));
        seeds["surround51_24.wav"] = wave.write(2);
    }
    {
        WrittenWave wave(3, 16, 48000); // extensible, three unnamed channels
        seeds["three_channels.wav"] = wave.write(3);
    }
    {
        WrittenWave wave(1, 32, 96000);
        wave.file.setLoopCapacity(2);
        wave.file.addLoop(1, 3);
        wave.file.addLoop(0, 4);
        wave.set().setInt(WaveKeys::kRootKey, 60, 0);
        wave.set().setInt(WaveKeys::kLowKey, 48, 1);
        wave.set().setInt(WaveKeys::kHighKey, 72, 1);
        wave.set().setInt(WaveKeys::kDetune, -12, 1);
        wave.set().setInt(WaveKeys::kLevel, 3, 1);
        seeds["float_loops_instrument.wav"] = wave.write(4);
    }
    {
        WrittenWave wave(2, 24, 48000);
        describeBroadcast(wave.set());
        seeds["broadcast24.wav"] = wave.write(3);
    }
    {
        // The reservation turned into the 64-bit sizes, as the header update does past 4 GB.
        WrittenWave wave(2, 16, 44100);
        std::string bytes = wave.write(5);
        EXPECT_EQ(bytes.substr(12, 4), "JUNK");
        const uint32 riffSize = get32(bytes, 4), dataSize = 5 * 4;
        bytes.replace(0, 4, "RF64");
        bytes.replace(4, 4, u32le(0xFFFFFFFF));
        bytes.replace(12, 4, "ds64");
        bytes.replace(20, 16, u32le(riffSize) + u32le(0) + u32le(dataSize) + u32le(0));
        bytes.replace(36, 8, u32le(5) + u32le(0));
        const size_t data = bytes.find("data");
        EXPECT_NE(data, std::string::npos);
        bytes.replace(data + 4, 4, u32le(0xFFFFFFFF));
        seeds["rf64.wav"] = bytes;
    }
    return seeds;
}

std::map<std::string, std::string> bextSeeds() {
    std::map<std::string, std::string> seeds;
    auto payload = [](KrMedia::PAttributes& set) {
        FMemoryStream stream;
        stream.byteOrder = FStreamer::kLittleEndian;
        ABroadcastChunkHandler handler(&set);
        EXPECT_TRUE(handler.write(&stream, -1));
        return std::string(reinterpret_cast<char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
    };
    // The first byte of a seed picks the sample rate the set holds: 0 none, 1 44.1 kHz, 2 48 kHz.
    KrMedia::PAttributes empty;
    seeds["empty"] = std::string(1, '\x01') + payload(empty);
    KrMedia::PAttributes full;
    describeBroadcast(full);
    full.setFloat(Keys::kSampleRate, 48000, 2);
    seeds["described"] = std::string(1, '\x02') + payload(full);
    KrMedia::PAttributes history;
    std::u16string lines;
    for (int32 i = 0; i < 12; ++i)
        lines += u"A=PCM,F=44100,W=16,M=mono,T=pass " + std::u16string(1, static_cast<char16>(u'a' + i)) + u"\r\n";
    history.setString16(Keys::kBWFCodingHistory, lines.c_str(), 2);
    seeds["long_history"] = std::string(1, '\x00') + payload(history);
    return seeds;
}

// Chunk-list seeds: the first byte chooses alignment, freed kind and fixed chunks; the rest is a file.
std::map<std::string, std::string> chunkSeeds(const std::map<std::string, std::string>& waves) {
    std::map<std::string, std::string> seeds;
    seeds["stereo16_padded"] = std::string(1, '\x03') + waves.at("stereo16.wav");
    seeds["broadcast_free_first"] = std::string(1, '\x01') + waves.at("broadcast24.wav");
    seeds["loops_plain_fixed"] = std::string(1, '\xF4') + waves.at("float_loops_instrument.wav");
    seeds["surround_free_third"] = std::string(1, '\x05') + waves.at("surround51_24.wav");
    return seeds;
}

void writeOrCheck(const fs::path& folder, const std::map<std::string, std::string>& seeds) {
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    if (write) fs::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
        EXPECT_LE(bytes.size(), 4096u) << name;
        if (write) {
            std::ofstream out(folder / name, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_TRUE(fs::exists(folder / name)) << folder / name;
    }
}

const fs::path kBase = fs::path(KR_SOURCE_DIR) / "base/audiofiles";

TEST(AfWaveFuzzSeeds, OurWritersMakeSeedsOurReadersTake) {
    const auto waves = waveSeeds();
    for (const auto& [name, bytes] : waves)
        EXPECT_TRUE(ParsedWave(bytes).ok) << name;
    const auto payloads = bextSeeds();
    for (const auto& [name, bytes] : payloads) {
        KrMedia::PAttributes set;
        std::string copy = bytes.substr(1);
        FMemoryStream stream(copy.data(), static_cast<int64>(copy.size()));
        ABroadcastChunkHandler handler(&set);
        EXPECT_TRUE(handler.read(&stream, static_cast<int64>(copy.size()))) << name;
    }
    writeOrCheck(kBase / "wave/fuzz/corpus/wave", waves);
    writeOrCheck(kBase / "bext/fuzz/corpus/bext", payloads);
    writeOrCheck(kBase / "chunks/fuzz/corpus/chunklist", chunkSeeds(waves));
}

// The header that claimed 65,282 channels: refused at once, kept as a reproducer of the wave target.
TEST(AfWaveFuzzSeeds, ChannelCountReproducer) {
    const std::string bytes =
        riff(chunk("fmt ", fmtPayload(0xFFFE, 65282, 44100, 16, extensibleExtension(16, 0x3, false))) +
             chunk("data", std::string(16, '\0')));
    EXPECT_FALSE(ParsedWave(bytes).ok);
    writeOrCheck(kBase / "wave/fuzz/reproducers/wave", {{"channels_65282.wav", bytes}});
}

} // namespace
} // namespace Korvane::WaveTests

// Wave files made by sox and libsndfile read here with the attributes and frames libsndfile reports, and
// files written here read by libsndfile and converted by sox with the same frames.
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/audiofiles/streams/audioaccessstream.h"
#include "base/audiofiles/tests/sndfilehandle.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/fnfilesystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <sndfile.h>

namespace Korvane::WaveTests {
namespace {

namespace Keys = AudioFileKeys;

// An audio file opened from a path with the wave handler; its header is read on the first question.
struct OpenedWave {
    AudioFile* file = nullptr;
    WaveFileHandler* handler = nullptr;
    explicit OpenedWave(const std::string& name) {
        FNPath* path = nativePath(name);
        file = new AudioFile(path);
        path->release();
        handler = new WaveFileHandler(file);
        file->setHandler(handler);
    }
    ~OpenedWave() { file->release(); }
    int64 intValue(const char8* key, int64 fallback = -999) {
        int64 value = 0;
        return file->attributeSet().getInt(key, value) ? value : fallback;
    }
};

// Frames of the file as left-justified 32-bit integers (integer formats) or floats, decoded from the bytes
// at the data offset with the format the handler found.
struct Decoded {
    std::vector<int32> ints;
    std::vector<float> floats;
};
Decoded decodeFrames(const std::string& name, OpenedWave& wave) {
    Decoded out;
    int64 frames = wave.file->getFrameCount();
    int32 channels = wave.file->getChannelCount();
    int32 bytesPerSample = wave.file->getSampleSize() / 8;
    int32 format = wave.file->getSampleFormat();
    std::string bytes = readFile(name);
    size_t at = static_cast<size_t>(wave.handler->getDataOffset());
    size_t count = static_cast<size_t>(frames * channels);
    EXPECT_LE(at + count * bytesPerSample, bytes.size());
    if (at + count * bytesPerSample > bytes.size()) return out;
    for (size_t i = 0; i < count; ++i, at += bytesPerSample) {
        const uint8* p = reinterpret_cast<const uint8*>(bytes.data() + at);
        if (format == 2) {
            float value = 0;
            std::memcpy(&value, p, 4);
            out.floats.push_back(value);
            continue;
        }
        uint32 raw = 0;
        for (int32 b = 0; b < bytesPerSample; ++b)
            raw |= static_cast<uint32>(p[b]) << (8 * b);
        raw <<= 32 - 8 * bytesPerSample;
        if (format == 0) raw ^= 0x80000000u; // unsigned 8-bit
        out.ints.push_back(static_cast<int32>(raw));
    }
    return out;
}

using AudioFileTests::SndFile;

// Compares what the handler read with libsndfile's view of the same file.
void expectSameAsLibsndfile(const std::string& name) {
    SndFile reference(name);
    ASSERT_NE(reference.handle, nullptr) << sf_strerror(nullptr);
    OpenedWave wave(name);
    ASSERT_EQ(wave.file->getStatus(), 0) << name;
    EXPECT_EQ(wave.file->getChannelCount(), reference.info.channels);
    EXPECT_EQ(wave.file->getSampleRate(), static_cast<float>(reference.info.samplerate));
    ASSERT_EQ(wave.file->getFrameCount(), reference.info.frames);
    int subtype = reference.info.format & SF_FORMAT_SUBMASK;
    struct {
        int subtype;
        int32 size;
        int32 format;
    } const kSubtypes[] = {{SF_FORMAT_PCM_U8, 8, 0},
                           {SF_FORMAT_PCM_16, 16, 1},
                           {SF_FORMAT_PCM_24, 24, 1},
                           {SF_FORMAT_PCM_32, 32, 1},
                           {SF_FORMAT_FLOAT, 32, 2}};
    bool known = false;
    for (const auto& s : kSubtypes) {
        if (s.subtype != subtype) continue;
        known = true;
        EXPECT_EQ(wave.file->getSampleSize(), s.size) << name;
        EXPECT_EQ(wave.file->getSampleFormat(), s.format) << name;
    }
    ASSERT_TRUE(known) << std::hex << subtype;
    Decoded decoded = decodeFrames(name, wave);
    size_t count = static_cast<size_t>(reference.info.frames * reference.info.channels);
    if (subtype == SF_FORMAT_FLOAT) {
        std::vector<float> expected(count);
        ASSERT_EQ(sf_readf_float(reference.handle, expected.data(), reference.info.frames), reference.info.frames);
        EXPECT_EQ(decoded.floats, expected) << name;
    } else {
        std::vector<int> expected(count);
        ASSERT_EQ(sf_readf_int(reference.handle, expected.data(), reference.info.frames), reference.info.frames);
        ASSERT_EQ(decoded.ints.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded.ints.begin())) << name;
    }
}

TEST(AfWaveSox, FilesWrittenBySoxReadLikeLibsndfileReadsThem) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    struct Case {
        const char* encoding;
        const char* bits;
        int32 channels;
    } const cases[] = {
        {"unsigned-integer", "8", 1}, {"signed-integer", "16", 2}, {"signed-integer", "24", 1},
        {"signed-integer", "32", 2},  {"floating-point", "32", 1}, {"signed-integer", "16", 6},
        {"signed-integer", "24", 4},  {"floating-point", "32", 6},
    };
    int32 index = 0;
    for (const Case& c : cases) {
        std::string name = folder.file("sox" + std::to_string(index++) + ".wav");
        std::vector<std::string> arguments = {"sox", "-n",       "-r", "44100", "-c", std::to_string(c.channels),
                                              "-e",  c.encoding, "-b", c.bits,  name, "synth",
                                              "0.03"};
        const char* tones[] = {"sine 300", "square 500", "saw 700", "triangle 900", "sine 1100", "sine 60"};
        for (int32 k = 0; k < c.channels; ++k) {
            std::string tone = tones[k % 6];
            size_t space = tone.find(' ');
            arguments.push_back(tone.substr(0, space));
            arguments.push_back(tone.substr(space + 1));
        }
        ASSERT_TRUE(run(arguments)) << name;
        SCOPED_TRACE(name);
        expectSameAsLibsndfile(name);
        if (c.channels == 6) {
            OpenedWave wave(name);
            ASpeakerArrangement arrangement;
            ASSERT_TRUE(wave.file->getSpeakerArrangement(arrangement));
            EXPECT_EQ(arrangement.channelMask(), 0x3Fu); // sox marks six channels as 5.1
        }
    }
}

TEST(AfWaveSndfile, ChunksWrittenByLibsndfileAreRead) {
    TemporaryFolder folder;
    std::string name = folder.file("chunks.wav");
    {
        SndFile out(name, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        ASSERT_NE(out.handle, nullptr) << sf_strerror(nullptr);
        SF_BROADCAST_INFO bext{};
        std::strcpy(bext.description, "Take five");
        std::strcpy(bext.originator, "Korvane tests");
        std::strcpy(bext.origination_date, "2024-05-06");
        std::strcpy(bext.origination_time, "07:08:09");
        ASSERT_EQ(sf_command(out.handle, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
        SF_INSTRUMENT instrument{};
        instrument.basenote = 62;
        instrument.key_lo = 50;
        instrument.key_hi = 70;
        instrument.velocity_lo = 10;
        instrument.velocity_hi = 120;
        instrument.detune = -7;
        instrument.gain = 2;
        instrument.loop_count = 2;
        instrument.loops[0] = {SF_LOOP_FORWARD, 100, 300, 0};
        instrument.loops[1] = {SF_LOOP_FORWARD, 400, 900, 0};
        ASSERT_EQ(sf_command(out.handle, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
        std::vector<int> frames(2 * 1000);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<int>((i * 2654435761u) & 0xFFFFFF00u);
        ASSERT_EQ(sf_writef_int(out.handle, frames.data(), 1000), 1000);
    }
    // libsndfile stores the loops and the base note in "smpl" but writes no "inst" chunk: one is added in
    // front of the data, as samplers write it (7 bytes and a pad byte).
    {
        std::string bytes = readFile(name);
        size_t data = bytes.find("data", 12);
        ASSERT_NE(data, std::string::npos);
        std::string inst = chunk("inst", std::string("\x3e\xf9\x02\x32\x46\x0a\x78", 7));
        bytes.insert(data, inst);
        bytes.replace(4, 4, u32le(get32(bytes, 4) + static_cast<uint32>(inst.size())));
        writeFile(name, bytes);
    }
    expectSameAsLibsndfile(name);
    SndFile reference(name);
    SF_INSTRUMENT stored{};
    ASSERT_EQ(sf_command(reference.handle, SFC_GET_INSTRUMENT, &stored, sizeof stored), SF_TRUE);

    OpenedWave wave(name);
    ASSERT_EQ(wave.file->getStatus(), 0);
    EXPECT_EQ(wave.intValue(Keys::kChunkBroadcast), 1);
    const char16* description = wave.file->attributeSet().getString16(Keys::kBWFDescription);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(std::u16string(description), u"Take five");
    EXPECT_EQ(wave.file->getUrl()->getFileType().getName().compare(ConstString("Broadcast Wave File")), 0);
    EXPECT_EQ(wave.intValue(WaveKeys::kRootKey), stored.basenote);
    // libsndfile does not report the "inst" chunk: its fields are checked against the bytes added above.
    EXPECT_EQ(wave.intValue(WaveKeys::kLowKey), 50);
    EXPECT_EQ(wave.intValue(WaveKeys::kHighKey), 70);
    EXPECT_EQ(wave.intValue(WaveKeys::kLowVelocity), 10);
    EXPECT_EQ(wave.intValue(WaveKeys::kHighVelocity), 120);
    EXPECT_EQ(wave.intValue(WaveKeys::kDetune), -7);
    EXPECT_EQ(wave.intValue(WaveKeys::kLevel), 2);
    ASSERT_EQ(wave.file->getLoopCount(), stored.loop_count);
    for (int32 i = 0; i < stored.loop_count; ++i) {
        int64 start = 0, end = 0;
        ASSERT_TRUE(wave.file->getLoop(i, start, end));
        EXPECT_EQ(start, stored.loops[i].start);
        EXPECT_EQ(end, stored.loops[i].end); // both exclusive
    }
}

TEST(AfWaveSndfile, ExtensibleFiveOneFromLibsndfile) {
    TemporaryFolder folder;
    std::string name = folder.file("surround.wav");
    {
        SF_INFO info{};
        info.samplerate = 96000;
        info.channels = 6;
        info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
        SNDFILE* out = sf_open(name.c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr);
        int map[6] = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT,     SF_CHANNEL_MAP_CENTER,
                      SF_CHANNEL_MAP_LFE,  SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};
        sf_command(out, SFC_SET_CHANNEL_MAP_INFO, map, sizeof map);
        std::vector<float> frames(6 * 500);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::sin(static_cast<float>(i) * 0.01f);
        ASSERT_EQ(sf_writef_float(out, frames.data(), 500), 500);
        sf_close(out);
    }
    expectSameAsLibsndfile(name);
    OpenedWave wave(name);
    ASpeakerArrangement arrangement;
    ASSERT_TRUE(wave.file->getSpeakerArrangement(arrangement));
    EXPECT_EQ(arrangement.channelMask(), 0x3Fu);
    EXPECT_EQ(arrangement.arrangementType(), ASpeakerArrangement::k51);
}

// --- Files written here ---

struct WriteCase {
    const char* name;
    int32 channels;
    int32 bits;
    int32 sampleFormat;
    bool broadcast;
    bool loops;
};

// Frame bytes for the format: a deterministic pattern that spans the value range.
std::string makeFrames(const WriteCase& c, int32 frames) {
    std::string bytes;
    int32 bytesPerSample = c.bits / 8;
    for (int32 i = 0; i < frames * c.channels; ++i) {
        if (c.sampleFormat == 2) {
            float value = std::sin(static_cast<float>(i) * 0.37f) * 0.9f;
            bytes.append(reinterpret_cast<const char*>(&value), 4);
            continue;
        }
        uint32 value = static_cast<uint32>(i) * 2654435761u;
        for (int32 b = 0; b < bytesPerSample; ++b)
            bytes.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
    }
    return bytes;
}

// Writes a file through the handler: header, frames, then the in-place update.
void writeWave(const std::string& name, const WriteCase& c, int32 frames) {
    FNPath* path = nativePath(name);
    AudioFile file(path, true);
    path->release();
    auto* handler = new WaveFileHandler(&file);
    file.setHandler(handler);
    KrMedia::PAttributes& set = file.attributeSet();
    set.setInt(Keys::kChannels, c.channels, 2);
    set.setInt(Keys::kSampleSize, c.bits, 2);
    set.setFloat(Keys::kSampleRate, 44100, 2);
    set.setInt(Keys::kSampleFormat, c.sampleFormat, 1);
    if (c.broadcast) {
        set.setInt(Keys::kChunkBroadcast, 1, 9);
        set.setString16(Keys::kBWFDescription, u"Written here", 0);
    }
    if (c.loops) {
        file.setLoopCapacity(2);
        file.addLoop(10, 50);
        set.setInt(WaveKeys::kRootKey, 57, 0);
    }
    FFileSystem& fs = FNFileSystem::instance();
    FStream* stream = fs.createStream(file.getUrl(), FFileSystem::kOpenRead | FFileSystem::kOpenWrite);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(handler->writeHeader(stream));
    std::string bytes = makeFrames(c, frames);
    // Two halves, the header updated after each.
    size_t half = bytes.size() / 2 / (c.channels * c.bits / 8) * (c.channels * c.bits / 8);
    stream->writeRaw(bytes.data(), static_cast<int64>(half));
    set.setInt(Keys::kFrameCount, static_cast<int64>(half / (c.channels * c.bits / 8)), 2);
    ASSERT_TRUE(handler->rewriteHeader(stream));
    stream->seek(0, FStreamer::kSeekEnd);
    stream->writeRaw(bytes.data() + half, static_cast<int64>(bytes.size() - half));
    set.setInt(Keys::kFrameCount, frames, 2);
    ASSERT_TRUE(handler->rewriteHeader(stream));
    fs.closeStream(stream);
}

// Converts a frame's sample to float the way sox does for the source's format.
float expectedFloat(const WriteCase& c, const std::string& bytes, size_t index) {
    const uint8* p = reinterpret_cast<const uint8*>(bytes.data()) + index * (c.bits / 8);
    if (c.sampleFormat == 2) {
        float value = 0;
        std::memcpy(&value, p, 4);
        return value;
    }
    if (c.bits == 8) return (static_cast<int32>(p[0]) - 128) / 128.0f;
    uint32 raw = 0;
    for (int32 b = 0; b < c.bits / 8; ++b)
        raw |= static_cast<uint32>(p[b]) << (8 * b);
    raw <<= 32 - c.bits;
    return static_cast<float>(static_cast<int32>(raw) / 2147483648.0);
}

const WriteCase kWriteCases[] = {
    {"u8_mono", 1, 8, 0, false, false},    {"s16_stereo", 2, 16, 1, false, false}, {"s24_mono", 1, 24, 1, true, true},
    {"f32_stereo", 2, 32, 2, false, true}, {"s16_51", 6, 16, 1, true, false},      {"f32_51", 6, 32, 2, false, false},
    {"s32_stereo", 2, 32, 1, false, true}, {"s32_51", 6, 32, 1, false, false},
};

// What libsndfile logged while opening the file and reading all its frames.
std::string libsndfileLog(const std::string& name) {
    SndFile reference(name);
    if (!reference.handle) return "not opened";
    std::vector<float> frames(static_cast<size_t>(reference.info.frames * reference.info.channels) + 1);
    sf_readf_float(reference.handle, frames.data(), reference.info.frames);
    char log[8192] = {};
    sf_command(reference.handle, SFC_GET_LOG_INFO, log, sizeof log);
    return log;
}

// The frames libsndfile decodes from the file as integers, and its sub-type.
std::vector<int> libsndfileInts(const std::string& name, int& subtype) {
    SndFile reference(name);
    subtype = reference.handle ? reference.info.format & SF_FORMAT_SUBMASK : -1;
    if (!reference.handle) return {};
    std::vector<int> frames(static_cast<size_t>(reference.info.frames * reference.info.channels));
    if (sf_readf_int(reference.handle, frames.data(), reference.info.frames) != reference.info.frames) return {};
    return frames;
}

// Rewrites the header of the file in place, as closing a written stream or saving an edit does.
bool rewriteInPlace(const std::string& name) {
    OpenedWave wave(name);
    return wave.file->getStatus() == 0 && wave.handler->updateHeader();
}

TEST(AfWaveInterop, WrittenFilesOpenInLibsndfileWithTheSameFramesAndAttributes) {
    TemporaryFolder folder;
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        std::string name = folder.file(std::string(c.name) + ".wav");
        const int32 frames = 777;
        writeWave(name, c, frames);
        expectSameAsLibsndfile(name);
        SndFile reference(name);
        ASSERT_NE(reference.handle, nullptr);
        EXPECT_EQ(reference.info.frames, frames);
        EXPECT_EQ(reference.info.samplerate, 44100);
        if (c.broadcast) {
            SF_BROADCAST_INFO bext{};
            ASSERT_EQ(sf_command(reference.handle, SFC_GET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
            EXPECT_STREQ(bext.description, "Written here");
        }
        if (c.loops) {
            SF_INSTRUMENT instrument{};
            ASSERT_EQ(sf_command(reference.handle, SFC_GET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
            EXPECT_EQ(instrument.basenote, 57);
            ASSERT_EQ(instrument.loop_count, 1);
            EXPECT_EQ(instrument.loops[0].start, 10u);
            EXPECT_EQ(instrument.loops[0].end, 50u);
        }
        if (c.channels == 6) {
            int map[6] = {};
            ASSERT_EQ(sf_command(reference.handle, SFC_GET_CHANNEL_MAP_INFO, map, sizeof map), SF_TRUE);
            EXPECT_EQ(map[2], SF_CHANNEL_MAP_CENTER);
            EXPECT_EQ(map[3], SF_CHANNEL_MAP_LFE);
        }
        // Odd sample data (777 8-bit frames) ends with its pad byte, counted in the container's size.
        const std::string bytes = readFile(name);
        EXPECT_EQ(bytes.size() % 2, 0u);
        EXPECT_EQ(get32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(libsndfileLog(name).find("short"), std::string::npos);
    }
}

TEST(AfWaveSox, HeaderUpdatesKeepThe32BitIntegerSubFormat) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    for (int32 channels : {1, 2, 6}) {
        SCOPED_TRACE(channels);
        std::string name = folder.file("int32_" + std::to_string(channels) + ".wav");
        // sox writes every 32-bit integer file in the extensible form.
        ASSERT_TRUE(run({"sox", "-n", "-r", "48000", "-c", std::to_string(channels), "-e", "signed-integer", "-b", "32",
                         name, "synth", "0.02", "sine", "440", "square", "300", "saw", "200"}));
        int subtype = 0;
        const std::vector<int> before = libsndfileInts(name, subtype);
        ASSERT_EQ(subtype, SF_FORMAT_PCM_32);
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(rewriteInPlace(name));
        const std::vector<int> after = libsndfileInts(name, subtype);
        EXPECT_EQ(subtype, SF_FORMAT_PCM_32);
        EXPECT_TRUE(after == before);
        expectSameAsLibsndfile(name);
    }
}

TEST(AfWaveSox, OddSampleDataGetsItsPadByteOnAHeaderUpdate) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    // Three 8-bit frames: sox's file with its pad byte, and the same file without it.
    std::string name = folder.file("odd.wav");
    ASSERT_TRUE(run({"sox", "-n", "-r", "8000", "-c", "1", "-e", "unsigned-integer", "-b", "8", name, "synth",
                     "0.000375", "sine", "300"}));
    const std::string padded = readFile(name);
    ASSERT_EQ(padded.size() % 2, 0u);
    std::string unpadded = padded.substr(0, padded.size() - 1);
    unpadded.replace(4, 4, u32le(static_cast<uint32>(unpadded.size() - 8)));
    for (const std::string& bytes : {padded, unpadded}) {
        writeFile(name, bytes);
        int subtype = 0;
        const std::vector<int> before = libsndfileInts(name, subtype);
        ASSERT_EQ(before.size(), 3u);
        ASSERT_TRUE(rewriteInPlace(name));
        const std::string after = readFile(name);
        EXPECT_EQ(after, padded);
        EXPECT_EQ(libsndfileLog(name).find("short"), std::string::npos);
        EXPECT_TRUE(libsndfileInts(name, subtype) == before);
    }
}

TEST(AfWaveInterop, WrittenFilesConvertInSoxWithTheSameFrames) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        std::string name = folder.file(std::string(c.name) + ".wav");
        std::string raw = folder.file(std::string(c.name) + ".f32");
        const int32 frames = 333;
        writeWave(name, c, frames);
        ASSERT_TRUE(run({"sox", "-D", name, "-t", "raw", "-e", "floating-point", "-b", "32", raw}));
        std::string converted = readFile(raw);
        std::string source = makeFrames(c, frames);
        ASSERT_EQ(converted.size(), static_cast<size_t>(frames * c.channels * 4));
        int32 mismatches = 0;
        for (size_t i = 0; i < static_cast<size_t>(frames * c.channels); ++i) {
            float value = 0;
            std::memcpy(&value, converted.data() + 4 * i, 4);
            if (std::fabs(value - expectedFloat(c, source, i)) > 1e-6f) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(AfWaveFile, OpeningATruncatedFileNeverWritesIt) {
    TemporaryFolder folder;
    std::string name = folder.file("unfinished.wav");
    std::string bytes = riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", ""), "RIFF", 36);
    bytes += std::string(1000, '\x05');
    writeFile(name, bytes);
    WaveFileHandler::registerWaveType();
    FNPath* path = nativePath(name);
    AudioFile file(path);
    path->release();
    ASSERT_NE(file.getHandler(), nullptr);
    EXPECT_TRUE(file.getHandler()->isTypeOf("WaveFileHandler"));
    EXPECT_EQ(file.getFrameCount(), 250);
    EXPECT_EQ(readFile(name), bytes);
    // Saving stores the repaired size.
    ASSERT_TRUE(file.getHandler()->updateHeader());
    EXPECT_EQ(get32(readFile(name), 40), 1000u);
}

TEST(AfWaveFile, ContentDetectionFindsTheHandlerForAnyName) {
    TemporaryFolder folder;
    std::string name = folder.file("noextension.bin");
    writeFile(name, simpleWave(std::string(40, '\0')));
    WaveFileHandler::registerWaveType();
    FNPath* path = nativePath(name);
    AudioFile file(path);
    path->release();
    ASSERT_NE(file.getHandler(), nullptr);
    EXPECT_EQ(file.getFrameCount(), 10);
    EXPECT_TRUE(isWaveFileType(file.getUrl()));
}

TEST(AfWaveFile, WriteStreamOfABroadcastTypeWritesTheBroadcastChunk) {
    TemporaryFolder folder;
    std::string name = folder.file("recording.wav");
    WaveFileHandler::registerWaveType();
    FNPath* path = nativePath(name);
    path->setFileType(*waveFileType(getBroadcastWaveFileType()));
    AudioFile file(path, true);
    path->release();
    auto* handler = new WaveFileHandler(&file);
    file.setHandler(handler);
    file.attributeSet().setInt(Keys::kChannels, 1, 2);
    file.attributeSet().setInt(Keys::kSampleSize, 16, 2);
    AudioAccessStream* access = handler->createWriteStream(FFileSystem::kOpenRead | FFileSystem::kOpenWrite);
    ASSERT_NE(access, nullptr);
    int64 flag = 0;
    EXPECT_TRUE(file.attributeSet().getInt(Keys::kChunkBroadcast, flag));
    EXPECT_EQ(flag, 1);
    access->closeStream();
    access->releaseStream();
    std::string bytes = readFile(name);
    EXPECT_EQ(bytes.substr(48, 4), "bext");
}

// The whole way: frames written through the file's access stream, the header updated when it closes, the
// file read by libsndfile and read back through a reading access stream.
TEST(AfWaveFile, FramesWrittenThroughAnAccessStreamReadBackEverywhere) {
    TemporaryFolder folder;
    std::string name = folder.file("stream.wav");
    WaveFileHandler::registerWaveType();
    std::vector<int16> frames(2 * 1500);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16>((i * 7919) & 0xFFFF);
    {
        FNPath* path = nativePath(name);
        AudioFile file(path, true);
        path->release();
        if (!file.getHandler()) file.setHandler(new WaveFileHandler(&file));
        file.setChannelCount(2);
        file.setSampleSize(16);
        file.setSampleRate(32000);
        AudioAccessStream* access = file.createWriteStream(FFileSystem::kOpenWrite);
        ASSERT_NE(access, nullptr);
        ASSERT_EQ(access->writeFrames(1000, frames.data()), 1000);
        ASSERT_EQ(access->writeFrames(500, frames.data() + 2000), 500);
        access->closeStream();
        access->releaseStream();
    }
    expectSameAsLibsndfile(name);
    SndFile reference(name);
    EXPECT_EQ(reference.info.frames, 1500);
    std::vector<short> expected(frames.size());
    sf_readf_short(reference.handle, expected.data(), 1500);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frames.begin()));

    FNPath* path = nativePath(name);
    AudioFile reread(path);
    path->release();
    ASSERT_EQ(reread.getFrameCount(), 1500);
    AudioAccessStream* reader = reread.createReadStream(5);
    ASSERT_NE(reader, nullptr);
    std::vector<int16> back(frames.size());
    EXPECT_EQ(reader->seekFrame(0), 0);
    EXPECT_EQ(reader->readFrames(1500, back.data()), 1500);
    reader->releaseStream();
    EXPECT_EQ(back, frames);
}

// A chunk that another program put behind the sample data survives an update that appends frames (the
// frames go where the chunk was; the chunk comes back behind them) and one that only changes metadata; it
// stays inside the container's size and the new iXML chunk goes behind it.
TEST(AfWaveFile, ChunkBehindTheDataSurvivesAppendedFramesAndNewIXml) {
    WaveFileHandler::registerWaveType();
    const std::string kForeign = chunk("zzzz", "kept by others");
    for (int32 appended : {500, 0}) {
        SCOPED_TRACE(appended);
        TemporaryFolder folder;
        const std::string name = folder.file("foreign.wav");
        std::vector<int16> frames(2 * 1500);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<int16>((i * 7919) & 0xFFFF);
        {
            SndFile out(name, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            ASSERT_NE(out.handle, nullptr);
            ASSERT_EQ(sf_writef_short(out.handle, frames.data(), 1000), 1000);
        }
        // The other program's chunk, counted in the container's size.
        std::string original = readFile(name);
        ASSERT_EQ(original.substr(original.size() - 4000 - 8, 4), "data");
        original += kForeign;
        original.replace(4, 4, u32le(static_cast<uint32>(original.size() - 8)));
        writeFile(name, original);

        {
            OpenedWave wave(name);
            ASSERT_EQ(wave.file->getFrameCount(), 1000);
            wave.file->attributeSet().setInt(AudioFileKeys::kChunkIXML, 1, 9);
            wave.file->attributeSet().setString16("AudioScene", u"Scene 9", 0);
            if (appended > 0) {
                AudioAccessStream* access =
                    wave.file->createReadStream(FFileSystem::kOpenRead | FFileSystem::kOpenWrite);
                ASSERT_NE(access, nullptr);
                ASSERT_EQ(access->seekFrame(1000), 1000);
                ASSERT_EQ(access->writeFrames(appended, frames.data() + 2000), appended);
                EXPECT_TRUE(access->closeStream());
                access->releaseStream();
            } else {
                ASSERT_TRUE(wave.handler->updateHeader());
            }
        }

        const int64 total = 1000 + appended;
        const std::string bytes = readFile(name);
        const size_t dataAt = original.size() - kForeign.size() - 4000 - 8;
        ASSERT_EQ(bytes.substr(dataAt, 4), "data");
        EXPECT_EQ(get32(bytes, dataAt + 4), static_cast<uint32>(total * 4));
        const size_t foreignAt = dataAt + 8 + static_cast<size_t>(total * 4);
        EXPECT_EQ(bytes.substr(foreignAt, kForeign.size()), kForeign);
        const size_t ixmlAt = foreignAt + kForeign.size();
        ASSERT_EQ(bytes.substr(ixmlAt, 4), "iXML");
        EXPECT_EQ(get32(bytes, 4), ixmlAt + 8 + get32(bytes, ixmlAt + 4) - 8);
        EXPECT_LE(get32(bytes, 4) + 8u, bytes.size());

        ParsedWave back(bytes);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.text("AudioScene"), u"Scene 9");
        EXPECT_EQ(back.intValue(AudioFileKeys::kFrameCount), total);
        if (hasProgram("sndfile-info")) {
            EXPECT_TRUE(run({"sndfile-info", name}));
        }
        SndFile reference(name);
        ASSERT_NE(reference.handle, nullptr) << sf_strerror(nullptr);
        ASSERT_EQ(reference.info.frames, total);
        std::vector<short> read(static_cast<size_t>(total * 2));
        ASSERT_EQ(sf_readf_short(reference.handle, read.data(), total), total);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), frames.begin()));
    }
}

TEST(AfWaveSndfile, RF64FromLibsndfile) {
    TemporaryFolder folder;
    std::string name = folder.file("small.rf64.wav");
    {
        SndFile out(name, 22050, 1, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
        ASSERT_NE(out.handle, nullptr);
        std::vector<int> frames(3000);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<int>(i * 99991u) & ~0xFF;
        ASSERT_EQ(sf_writef_int(out.handle, frames.data(), 3000), 3000);
    }
    expectSameAsLibsndfile(name);
}

} // namespace
} // namespace Korvane::WaveTests

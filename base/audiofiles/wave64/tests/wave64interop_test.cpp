// Wave64 files made by sox and libsndfile read here with the format and frames libsndfile reports, and
// files written here read by libsndfile and converted by sox with the same frames.
#include "base/audiofiles/tests/sndfilehandle.h"
#include "base/audiofiles/wave64/tests/wave64testhelpers.h"
#include "base/io/paths/fnpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <sndfile.h>

namespace Korvane::Wave64Tests {
namespace {

struct OpenedWave64 {
    AudioFile* file = nullptr;
    Wave64FileHandler* handler = nullptr;
    bool ok = false;
    explicit OpenedWave64(const std::string& name) {
        FNPath* path = nativePath(name);
        file = new AudioFile(path);
        path->release();
        handler = new Wave64FileHandler(file);
        file->setHandler(handler);
        ok = handler->loadHeader();
        file->setState(AudioFile::kHeaderLoaded, true);
    }
    ~OpenedWave64() { file->release(); }
    int64 intValue(const char8* key) {
        int64 value = -999;
        file->attributeSet().getInt(key, value);
        return value;
    }
};

using AudioFileTests::SndFile;

void expectSameAsLibsndfile(const std::string& name) {
    SndFile reference(name);
    ASSERT_NE(reference.handle, nullptr) << sf_strerror(nullptr);
    OpenedWave64 wave(name);
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.intValue(Keys::kChannels), reference.info.channels);
    EXPECT_EQ(wave.file->getSampleRate(), static_cast<float>(reference.info.samplerate));
    ASSERT_EQ(wave.intValue(Keys::kFrameCount), reference.info.frames);
    const int subtype = reference.info.format & SF_FORMAT_SUBMASK;
    struct {
        int subtype;
        int64 size, format;
    } const kSubtypes[] = {{SF_FORMAT_PCM_U8, 8, 0},
                           {SF_FORMAT_PCM_16, 16, 1},
                           {SF_FORMAT_PCM_24, 24, 1},
                           {SF_FORMAT_PCM_32, 32, 1},
                           {SF_FORMAT_FLOAT, 32, 2}};
    bool known = false;
    for (const auto& s : kSubtypes) {
        if (s.subtype != subtype) continue;
        known = true;
        EXPECT_EQ(wave.intValue(Keys::kSampleSize), s.size);
        EXPECT_EQ(wave.intValue(Keys::kSampleFormat), s.format);
    }
    ASSERT_TRUE(known) << std::hex << subtype;
    const std::string bytes = readFile(name);
    const int64 size = wave.intValue(Keys::kSampleSize) / 8;
    const size_t count = static_cast<size_t>(reference.info.frames * reference.info.channels);
    size_t at = static_cast<size_t>(wave.handler->getDataOffset());
    ASSERT_LE(at + count * size, bytes.size());
    if (subtype == SF_FORMAT_FLOAT) {
        std::vector<float> expected(count), ours(count);
        ASSERT_EQ(sf_readf_float(reference.handle, expected.data(), reference.info.frames), reference.info.frames);
        std::memcpy(ours.data(), bytes.data() + at, count * 4);
        EXPECT_TRUE(ours == expected);
        return;
    }
    std::vector<int> expected(count), ours;
    ASSERT_EQ(sf_readf_int(reference.handle, expected.data(), reference.info.frames), reference.info.frames);
    for (size_t i = 0; i < count; ++i, at += size) {
        uint32 raw = static_cast<uint32>(get(bytes, at, static_cast<int32>(size))) << (32 - 8 * size);
        if (size == 1) raw ^= 0x80000000u;
        ours.push_back(static_cast<int>(raw));
    }
    EXPECT_TRUE(ours == expected);
}

TEST(AfWave64Sox, FilesWrittenBySoxReadLikeLibsndfileReadsThem) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    struct Case {
        const char* encoding;
        const char* bits;
        int32 channels;
    } const cases[] = {
        {"unsigned-integer", "8", 1}, {"signed-integer", "16", 2}, {"signed-integer", "24", 1},
        {"signed-integer", "32", 2},  {"floating-point", "32", 1}, {"signed-integer", "16", 6},
        {"signed-integer", "32", 6},
    };
    int32 index = 0;
    for (const Case& c : cases) {
        const std::string name = folder.file("sox" + std::to_string(index++) + ".w64");
        SCOPED_TRACE(name);
        std::vector<std::string> arguments = {"sox", "-n",       "-r", "44100", "-c", std::to_string(c.channels),
                                              "-e",  c.encoding, "-b", c.bits,  name, "synth",
                                              "0.03"};
        const char* tones[] = {"sine", "square", "saw", "triangle", "sine", "sine"};
        for (int32 k = 0; k < c.channels; ++k) {
            arguments.push_back(tones[k]);
            arguments.push_back(std::to_string(300 + 200 * k));
        }
        ASSERT_TRUE(run(arguments));
        expectSameAsLibsndfile(name);
        // The header update leaves the file as libsndfile reads it.
        {
            OpenedWave64 wave(name);
            ASSERT_TRUE(wave.handler->updateHeader());
        }
        expectSameAsLibsndfile(name);
    }
}

TEST(AfWave64Sndfile, FilesWrittenByLibsndfileReadTheSame) {
    TemporaryFolder folder;
    struct Case {
        const char* name;
        int format;
        int channels;
    } const cases[] = {
        {"u8.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_U8, 1},  {"s16.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2},
        {"s24.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 1}, {"s32six.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_32, 6},
        {"f32.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 2},  {"f32six.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = folder.file(c.name);
        {
            SndFile out(name, 48000, c.channels, c.format);
            ASSERT_NE(out.handle, nullptr) << sf_strerror(nullptr);
            std::vector<float> frames(static_cast<size_t>(c.channels) * 1001);
            for (size_t i = 0; i < frames.size(); ++i)
                frames[i] = 0.9f * std::sin(static_cast<float>(i) * 0.013f);
            ASSERT_EQ(sf_writef_float(out.handle, frames.data(), 1001), 1001);
        }
        expectSameAsLibsndfile(name);
        {
            OpenedWave64 wave(name);
            ASSERT_TRUE(wave.handler->updateHeader());
        }
        expectSameAsLibsndfile(name);
    }
}

struct WriteCase {
    const char* name;
    int32 channels;
    int32 bits;
    int32 sampleFormat;
};

// Extensible floating-point files are left out: libsndfile reports their sub-type as 32-bit integer
// although it shows the floating-point sub-format (the layout test checks what is written).
const WriteCase kWriteCases[] = {
    {"u8_mono", 1, 8, 0},     {"s16_stereo", 2, 16, 1}, {"s24_mono", 1, 24, 1}, {"s32_stereo", 2, 32, 1},
    {"f32_stereo", 2, 32, 2}, {"s16_six", 6, 16, 1},    {"s32_six", 6, 32, 1},
};

std::string makeFrames(const WriteCase& c, int32 frames) {
    std::string bytes;
    for (int32 i = 0; i < frames * c.channels; ++i) {
        uint32 value = static_cast<uint32>(i) * 2654435761u;
        if (c.sampleFormat == 2) {
            const float sample = std::sin(static_cast<float>(i) * 0.37f) * 0.9f;
            std::memcpy(&value, &sample, 4);
        }
        bytes += le(value, c.bits / 8);
    }
    return bytes;
}

void writeWave64(const std::string& name, const WriteCase& c, int32 frames) {
    MemoryWave64 wave;
    wave.format(c.channels, c.bits, 44100, c.sampleFormat);
    writeFile(name, wave.write(makeFrames(c, frames), frames));
}

TEST(AfWave64Interop, WrittenFilesOpenInLibsndfileAndConvertInSox) {
    TemporaryFolder folder;
    const bool withSox = hasProgram("sox");
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        const std::string name = folder.file(std::string(c.name) + ".w64");
        const int32 frames = 333;
        writeWave64(name, c, frames);
        expectSameAsLibsndfile(name);
        // sox reads Wave64 floats through libsndfile's scaled float reading (divided by the file's peak):
        // only integer files are compared.
        if (!withSox || c.sampleFormat == 2) continue;
        const std::string raw = folder.file(std::string(c.name) + ".f32");
        ASSERT_TRUE(run({"sox", "-D", name, "-t", "raw", "-e", "floating-point", "-b", "32", "-L", raw}));
        const std::string converted = readFile(raw);
        ASSERT_EQ(converted.size(), static_cast<size_t>(frames * c.channels * 4));
        SndFile reference(name);
        std::vector<float> expected(static_cast<size_t>(frames * c.channels));
        ASSERT_EQ(sf_readf_float(reference.handle, expected.data(), frames), frames);
        int32 mismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            float value = 0;
            std::memcpy(&value, converted.data() + 4 * i, 4);
            if (std::fabs(value - expected[i]) > 1e-6f) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

} // namespace
} // namespace Korvane::Wave64Tests

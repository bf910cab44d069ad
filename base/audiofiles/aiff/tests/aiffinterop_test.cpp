// AIFF and AIFC files made by sox and libsndfile read here with the format, frames and loops libsndfile
// reports, and files written here read by libsndfile and converted by sox with the same frames.
#include "base/audiofiles/aiff/tests/aifftesthelpers.h"
#include "base/audiofiles/tests/sndfilehandle.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <sndfile.h>

namespace Korvane::AiffTests {
namespace {

// An audio file opened from a path with the AIFF handler.
struct OpenedAiff {
    AudioFile* file = nullptr;
    AIFFFileHandler* handler = nullptr;
    bool ok = false;
    explicit OpenedAiff(const std::string& name) {
        FNPath* path = nativePath(name);
        file = new AudioFile(path);
        path->release();
        handler = new AIFFFileHandler(file);
        file->setHandler(handler);
        ok = handler->loadHeader();
        file->setState(AudioFile::kHeaderLoaded, true);
    }
    ~OpenedAiff() { file->release(); }
    int64 intValue(const char8* key) {
        int64 value = -999;
        file->attributeSet().getInt(key, value);
        return value;
    }
};

using AudioFileTests::SndFile;

// The frames at the handler's data offset, as left-justified integers or as floats.
void decode(const std::string& name, OpenedAiff& aiff, std::vector<int>& ints, std::vector<float>& floats) {
    const std::string bytes = readFile(name);
    const int64 frames = aiff.intValue(Keys::kFrameCount);
    const int64 channels = aiff.intValue(Keys::kChannels);
    const int64 size = aiff.intValue(Keys::kSampleSize) / 8;
    const bool little = aiff.intValue(Keys::kByteOrder) == 0;
    const bool isFloat = aiff.intValue(Keys::kSampleFormat) == 2;
    size_t at = static_cast<size_t>(aiff.handler->getDataOffset());
    const size_t count = static_cast<size_t>(frames * channels);
    ASSERT_LE(at + count * size, bytes.size());
    for (size_t i = 0; i < count; ++i, at += size) {
        uint32 raw = 0;
        for (int64 b = 0; b < size; ++b) {
            const uint8 byte = static_cast<uint8>(bytes[at + (little ? size - 1 - b : b)]);
            raw = (raw << 8) | byte;
        }
        if (isFloat) {
            float value = 0;
            std::memcpy(&value, &raw, 4);
            floats.push_back(value);
        } else {
            ints.push_back(static_cast<int>(raw << (32 - 8 * size)));
        }
    }
}

// Compares what the handler read with libsndfile's view of the same file, loops included.
void expectSameAsLibsndfile(const std::string& name) {
    SndFile reference(name);
    ASSERT_NE(reference.handle, nullptr) << sf_strerror(nullptr);
    OpenedAiff aiff(name);
    ASSERT_TRUE(aiff.ok);
    EXPECT_EQ(aiff.intValue(Keys::kChannels), reference.info.channels);
    EXPECT_EQ(aiff.file->getSampleRate(), static_cast<float>(reference.info.samplerate));
    ASSERT_EQ(aiff.intValue(Keys::kFrameCount), reference.info.frames);
    const int subtype = reference.info.format & SF_FORMAT_SUBMASK;
    struct {
        int subtype;
        int64 size, format;
    } const kSubtypes[] = {{SF_FORMAT_PCM_S8, 8, 1},
                           {SF_FORMAT_PCM_16, 16, 1},
                           {SF_FORMAT_PCM_24, 24, 1},
                           {SF_FORMAT_PCM_32, 32, 1},
                           {SF_FORMAT_FLOAT, 32, 2}};
    bool known = false;
    for (const auto& s : kSubtypes) {
        if (s.subtype != subtype) continue;
        known = true;
        EXPECT_EQ(aiff.intValue(Keys::kSampleSize), s.size);
        EXPECT_EQ(aiff.intValue(Keys::kSampleFormat), s.format);
    }
    ASSERT_TRUE(known) << std::hex << subtype;
    EXPECT_EQ(aiff.intValue(Keys::kByteOrder), (reference.info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_LITTLE ? 0 : 1);
    std::vector<int> ints;
    std::vector<float> floats;
    decode(name, aiff, ints, floats);
    const size_t count = static_cast<size_t>(reference.info.frames * reference.info.channels);
    if (subtype == SF_FORMAT_FLOAT) {
        std::vector<float> expected(count);
        ASSERT_EQ(sf_readf_float(reference.handle, expected.data(), reference.info.frames), reference.info.frames);
        EXPECT_TRUE(floats == expected);
    } else {
        std::vector<int> expected(count);
        ASSERT_EQ(sf_readf_int(reference.handle, expected.data(), reference.info.frames), reference.info.frames);
        EXPECT_TRUE(ints == expected);
    }
    SF_INSTRUMENT instrument{};
    std::vector<int64> loops;
    if (sf_command(reference.handle, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE)
        for (int i = 0; i < instrument.loop_count; ++i)
            if (instrument.loops[i].mode != SF_LOOP_NONE) {
                loops.push_back(instrument.loops[i].start);
                loops.push_back(instrument.loops[i].end);
            }
    // A release loop that repeats the sustain loop is one loop here.
    if (loops.size() == 4 && loops[0] == loops[2] && loops[1] == loops[3]) loops.resize(2);
    std::vector<int64> ours;
    int64 start = 0, end = 0;
    for (int32 i = 0; aiff.file->getLoop(i, start, end); ++i) {
        ours.push_back(start);
        ours.push_back(end);
    }
    EXPECT_EQ(ours, loops);
}

TEST(AfAiffSox, FilesWrittenBySoxReadLikeLibsndfileReadsThem) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    struct Case {
        const char* extension;
        const char* encoding;
        const char* bits;
        int32 channels;
    } const cases[] = {
        {"aiff", "signed-integer", "8", 1},  {"aiff", "signed-integer", "16", 2}, {"aiff", "signed-integer", "24", 1},
        {"aiff", "signed-integer", "32", 2}, {"aifc", "floating-point", "32", 2}, {"aifc", "signed-integer", "16", 1},
        {"aiff", "signed-integer", "16", 6},
    };
    int32 index = 0;
    for (const Case& c : cases) {
        std::string name = folder.file("sox" + std::to_string(index++) + "." + c.extension);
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
    }
}

TEST(AfAiffSndfile, FilesWrittenByLibsndfileWithLoopsReadTheSame) {
    TemporaryFolder folder;
    struct Case {
        const char* name;
        int format;
        int channels;
        int loops;
    } const cases[] = {
        {"s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 1},
        {"s16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 2},
        {"s24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 1},
        {"s32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 2, 0},
        {"f32.aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 1},
        {"sowt16.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 1},
        {"sowt16mono.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 1, 2},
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
        if (c.loops > 0) {
            // libsndfile writes no instrument chunks to AIFF files: markers and an instrument are added in
            // front of the sample data, as samplers write them; libsndfile reports the loops they make.
            std::string bytes = readFile(name);
            const size_t data = bytes.find("SSND", 12);
            ASSERT_NE(data, std::string::npos);
            const std::string marks = chunk("MARK", be16(4) + marker(1, 100, "") + marker(2, 300, "loop end") +
                                                        marker(3, 400, "") + marker(4, 900, ""));
            const std::string inst =
                chunk("INST", std::string("\x3E\x00\x32\x46\x0A\x78", 6) + be16(0) + be16(1) + be16(1) + be16(2) +
                                  be16(c.loops > 1 ? 1 : 0) + be16(c.loops > 1 ? 3 : 0) + be16(c.loops > 1 ? 4 : 0));
            bytes.insert(data, marks + inst);
            bytes.replace(4, 4, be32(get32(bytes, 4) + static_cast<uint32>(marks.size() + inst.size())));
            writeFile(name, bytes);
        }
        expectSameAsLibsndfile(name);
        if (c.loops > 0) {
            OpenedAiff aiff(name);
            EXPECT_EQ(aiff.file->getLoopCount(), c.loops);
            EXPECT_EQ(aiff.intValue(AiffKeys::kRootKey), 62);
            EXPECT_EQ(aiff.intValue(AiffKeys::kLowKey), 50);
            EXPECT_EQ(aiff.intValue(AiffKeys::kHighKey), 70);
            EXPECT_EQ(aiff.intValue(AiffKeys::kLowVelocity), 10);
            EXPECT_EQ(aiff.intValue(AiffKeys::kHighVelocity), 120);
        }
    }
}

// --- Files written here ---

struct WriteCase {
    const char* name;
    int32 channels;
    int32 bits;
    int32 sampleFormat;
    int32 loops;
};

const WriteCase kWriteCases[] = {
    {"s8_mono", 1, 8, 1, 0},     {"s16_stereo", 2, 16, 1, 1}, {"s24_mono", 1, 24, 1, 2},
    {"s32_stereo", 2, 32, 1, 0}, {"f32_stereo", 2, 32, 2, 1}, {"s16_six", 6, 16, 1, 0},
};

// Big-endian frame bytes of the format: a pattern that spans the value range.
std::string makeFrames(const WriteCase& c, int32 frames) {
    std::string bytes;
    const int32 size = c.bits / 8;
    for (int32 i = 0; i < frames * c.channels; ++i) {
        uint32 value = static_cast<uint32>(i) * 2654435761u;
        if (c.sampleFormat == 2) {
            const float sample = std::sin(static_cast<float>(i) * 0.37f) * 0.9f;
            std::memcpy(&value, &sample, 4);
        }
        for (int32 b = size - 1; b >= 0; --b)
            bytes.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
    }
    return bytes;
}

// Writes a file through the handler: header, frames, then the in-place update.
void writeAiff(const std::string& name, const WriteCase& c, int32 frames) {
    MemoryAiff aiff;
    aiff.format(c.channels, c.bits, 44100, c.sampleFormat);
    if (c.loops > 0) {
        aiff.file.setLoopCapacity(2);
        aiff.file.addLoop(10, 50);
        if (c.loops > 1) aiff.file.addLoop(60, 90);
        aiff.set().setInt(AiffKeys::kRootKey, 57, 0);
    }
    writeFile(name, aiff.write(makeFrames(c, frames), frames));
}

TEST(AfAiffInterop, WrittenFilesOpenInLibsndfileWithTheSameFramesAndLoops) {
    TemporaryFolder folder;
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        const std::string name = folder.file(std::string(c.name) + ".aiff");
        const int32 frames = 777;
        writeAiff(name, c, frames);
        expectSameAsLibsndfile(name);
        SndFile reference(name);
        ASSERT_NE(reference.handle, nullptr);
        EXPECT_EQ(reference.info.frames, frames);
        SF_INSTRUMENT instrument{};
        if (c.loops > 0) {
            ASSERT_EQ(sf_command(reference.handle, SFC_GET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
            EXPECT_EQ(instrument.basenote, 57);
        }
        // Odd sample data (777 8-bit mono frames) ends with its pad byte, counted in the form's size.
        const std::string bytes = readFile(name);
        EXPECT_EQ(bytes.size() % 2, 0u);
        EXPECT_EQ(get32(bytes, 4), bytes.size() - 8);
    }
}

TEST(AfAiffInterop, WrittenFilesConvertInSoxWithTheSameFrames) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        const std::string name = folder.file(std::string(c.name) + ".aiff");
        const std::string raw = folder.file(std::string(c.name) + ".f32");
        const int32 frames = 333;
        writeAiff(name, c, frames);
        ASSERT_TRUE(run({"sox", "-D", name, "-t", "raw", "-e", "floating-point", "-b", "32", "-L", raw}));
        const std::string converted = readFile(raw);
        ASSERT_EQ(converted.size(), static_cast<size_t>(frames * c.channels * 4));
        // The same frames through libsndfile, as floats.
        SndFile reference(name);
        ASSERT_NE(reference.handle, nullptr);
        std::vector<float> expected(static_cast<size_t>(frames * c.channels));
        sf_command(reference.handle, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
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

TEST(AfAiffInterop, HeaderRewriteOfSoxAndLibsndfileFilesKeepsTheirFrames) {
    TemporaryFolder folder;
    const std::string name = folder.file("rewrite.aifc");
    {
        SndFile out(name, 44100, 2, SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE);
        ASSERT_NE(out.handle, nullptr);
        std::vector<int> frames(2 * 501);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<int>((i * 2654435761u) & 0xFFFF0000u);
        ASSERT_EQ(sf_writef_int(out.handle, frames.data(), 501), 501);
    }
    std::vector<int> before(2 * 501), after(2 * 501);
    {
        SndFile reference(name);
        ASSERT_EQ(sf_readf_int(reference.handle, before.data(), 501), 501);
    }
    {
        OpenedAiff aiff(name);
        ASSERT_TRUE(aiff.ok);
        ASSERT_TRUE(aiff.handler->updateHeader());
    }
    SndFile reference(name);
    ASSERT_NE(reference.handle, nullptr);
    EXPECT_EQ(reference.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    EXPECT_EQ(reference.info.format & SF_FORMAT_ENDMASK, SF_ENDIAN_LITTLE);
    ASSERT_EQ(sf_readf_int(reference.handle, after.data(), 501), 501);
    EXPECT_TRUE(after == before);
}

} // namespace
} // namespace Korvane::AiffTests

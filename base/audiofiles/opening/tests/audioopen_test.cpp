#include "base/audiofiles/opening/audioopen.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/clusters/audiocluster.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "base/core/attributes/fattributes.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

namespace Korvane {
namespace {

using namespace WaveTests;

class AfOpen : public ::testing::Test {
protected:
    void SetUp() override {
        WaveFileHandler::registerWaveType();
        AudioAccessor::createConversionPool();
    }
    FNPath* path(const std::string& name) { return nativePath(temp.file(name)); }
    TemporaryFolder temp;
};

// count frames of channels 16-bit samples, sample (i, c) = i * 16 + c - 300.
std::string frames16(int32 count, int32 channels) {
    std::string bytes;
    for (int32 i = 0; i < count; ++i)
        for (int32 c = 0; c < channels; ++c)
            bytes += u16le(static_cast<uint16>(static_cast<int16>(i * 16 + c - 300)));
    return bytes;
}

std::string wave16(int32 count, int32 channels) {
    return riff(chunk("fmt ", fmtPayload(1, static_cast<uint16>(channels), 44100, 16)) +
                chunk("data", frames16(count, channels)));
}

uint32 zlibCrc(const std::string& bytes) {
    return static_cast<uint32>(
        crc32(0xFFFFFFFFul, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST_F(AfOpen, FileChecksumIsZlibCrcFromAllOnes) {
    std::mt19937 random(3);
    std::string big(200000, '\0');
    for (char& c : big)
        c = static_cast<char>(random());
    const struct {
        const char* name;
        std::string bytes;
        uint32 expected;
    } cases[] = {
        {"empty", "", 0xFFFFFFFFu},
        {"abc", "abc", 0x359A672Fu},
        {"big", big, zlibCrc(big)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(temp.file(c.name), c.bytes);
        Ref<FNPath> file(path(c.name));
        EXPECT_EQ(computeFileChecksum(file.get()), c.expected);
        EXPECT_EQ(zlibCrc(c.bytes), c.expected);
    }
    Ref<FNPath> missing(path("missing"));
    EXPECT_EQ(computeFileChecksum(missing.get()), 0u);
}

TEST_F(AfOpen, TextFilesReadAndWrite) {
    Ref<FNPath> file(path("t.txt"));
    ASSERT_TRUE(writeTextFile(file.get(), String("abc")));
    EXPECT_EQ(readFile(temp.file("t.txt")), std::string("abc\0", 4));
    EXPECT_STREQ(readTextFile(file.get()).text8(), "abc");

    String wide;
    wide.assignFromUtf8("\xC3\xA9t\xC3\xA9");
    ASSERT_TRUE(writeTextFile(file.get(), wide));
    EXPECT_EQ(readFile(temp.file("t.txt")), std::string("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\0", 9));

    writeFile(temp.file("z.txt"), std::string("ab\0cd", 5));
    Ref<FNPath> zero(path("z.txt"));
    EXPECT_STREQ(readTextFile(zero.get()).text8(), "ab");
    Ref<FNPath> missing(path("none/missing.txt"));
    EXPECT_TRUE(readTextFile(missing.get()).isEmpty());
}

TEST_F(AfOpen, XmlAttributeFilesRoundTrip) {
    FAttributes attributes;
    attributes.setInt("Count", 42);
    attributes.setString8("Name", "clip");
    Ref<FNPath> file(path("a.xml"));
    ASSERT_TRUE(saveXmlAttributes(file.get(), "Settings", attributes));
    FAttributes loaded;
    ASSERT_TRUE(loadXmlAttributes(file.get(), "Settings", loaded));
    EXPECT_EQ(loaded.getIntValue("Count"), 42);
    FAttributes wrongRoot;
    EXPECT_FALSE(loadXmlAttributes(file.get(), "Other", wrongRoot));

    String text;
    text.assignFromUtf8(temp.file("b.xml").c_str());
    ASSERT_TRUE(saveXmlAttributes(text, "Settings", attributes));
    FAttributes byText;
    ASSERT_TRUE(loadXmlAttributes(text, "Settings", byText));
    EXPECT_EQ(byText.getIntValue("Count"), 42);
    Ref<FNPath> missing(path("missing.xml"));
    EXPECT_FALSE(loadXmlAttributes(missing.get(), "Settings", loaded));
}

TEST_F(AfOpen, AudioFilesOpenByContentWhenTheExtensionLies) {
    writeFile(temp.file("right.wav"), wave16(10, 2));
    writeFile(temp.file("wrong.aiff"), wave16(12, 2));
    for (const char* name : {"right.wav", "wrong.aiff"}) {
        SCOPED_TRACE(name);
        Ref<FNPath> file(path(name));
        Ref<AudioFile> audio(openAudioFile(file.get(), false));
        ASSERT_NE(audio.get(), nullptr);
        EXPECT_TRUE(audio->isValid());
        EXPECT_EQ(audio->getChannelCount(), 2);
    }
    writeFile(temp.file("noise.wav"), std::string(100, 'x'));
    Ref<FNPath> noise(path("noise.wav"));
    EXPECT_EQ(openAudioFile(noise.get(), false), nullptr);
    Ref<FNPath> missing(path("missing.wav"));
    EXPECT_EQ(openAudioFile(missing.get(), false), nullptr);
    Ref<AudioFile> forWriting(openAudioFile(missing.get(), true));
    EXPECT_NE(forWriting.get(), nullptr);
}

TEST_F(AfOpen, ClipsAndTheirAudioChecksum) {
    const std::string frames = frames16(3000, 2);
    writeFile(temp.file("c.wav"), riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", frames)));
    Ref<FNPath> file(path("c.wav"));
    Ref<PAudioClip> clip(openAudioClip(file.get()));
    ASSERT_NE(clip.get(), nullptr);
    ASSERT_NE(clip->getAudioFile(), nullptr);
    EXPECT_EQ(clip->getFrameCount(), 3000);
    EXPECT_TRUE(clip->getCluster()->isWholeFile());
    EXPECT_EQ(computeAudioChecksum(file.get()), zlibCrc(frames));

    Ref<FNPath> missing(path("missing.wav"));
    EXPECT_EQ(computeAudioChecksum(missing.get()), kAudioChecksumFailed);
    EXPECT_EQ(openAudioClip(missing.get()), nullptr);
}

// Reads all frames of a 16-bit file through its read stream.
std::vector<int16> samplesOf(FPath* file, int32 expectedChannels) {
    Ref<AudioFile> audio(openAudioFile(file, false));
    if (!audio.get() || audio->getChannelCount() != expectedChannels) return {};
    std::vector<int16> samples(static_cast<size_t>(audio->getFrameCount() * expectedChannels));
    AudioAccessStream* reader = audio->createReadStream(5);
    if (!reader) return {};
    reader->seekFrame(0);
    reader->readFrames(static_cast<int32>(audio->getFrameCount()), samples.data());
    reader->closeStream();
    reader->releaseStream();
    return samples;
}

TEST_F(AfOpen, CopyFramesPicksChannels) {
    writeFile(temp.file("s.wav"), wave16(100, 2));
    writeFile(temp.file("q.wav"), wave16(100, 4));
    const struct {
        const char* source;
        int32 channels;
        int32 selector;
        int32 outChannels;
        int32 firstChannel;
    } cases[] = {
        {"s.wav", 2, 1, 1, 1},
        {"s.wav", 2, 0, 1, 0},
        {"q.wav", 4, -2, 2, 0},
        {"q.wav", 4, -1, 4, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " selector " + std::to_string(c.selector));
        Ref<FNPath> sourcePath(path(c.source));
        Ref<AudioFile> source(openAudioFile(sourcePath.get(), false));
        ASSERT_NE(source.get(), nullptr);
        std::string outName = "out" + std::to_string(n++) + ".wav";
        Ref<FNPath> outPath(path(outName));
        Ref<AudioFile> target(openAudioFile(outPath.get(), true));
        ASSERT_EQ(copyFramesTo(source.get(), 10, 60, target.get(), 16, 44100.0f, c.selector), 0);
        std::vector<int16> samples = samplesOf(outPath.get(), c.outChannels);
        ASSERT_EQ(samples.size(), static_cast<size_t>(50 * c.outChannels));
        for (int32 i = 0; i < 50; ++i)
            for (int32 k = 0; k < c.outChannels; ++k)
                ASSERT_EQ(samples[i * c.outChannels + k], (i + 10) * 16 + c.firstChannel + k - 300) << i << " " << k;
    }
    Ref<FNPath> sourcePath(path("s.wav"));
    Ref<AudioFile> source(openAudioFile(sourcePath.get(), false));
    Ref<FNPath> outPath(path("bad.wav"));
    Ref<AudioFile> target(openAudioFile(outPath.get(), true));
    EXPECT_EQ(copyFramesTo(source.get(), 0, 10, target.get(), 16, 44100.0f, 2), -1);
    EXPECT_EQ(copyFramesTo(source.get(), 0, 200, target.get(), 16, 44100.0f, -1), -1);
}

TEST_F(AfOpen, CopyFramesConvertsTheSampleSize) {
    writeFile(temp.file("s.wav"), wave16(40, 2));
    Ref<FNPath> sourcePath(path("s.wav"));
    Ref<AudioFile> source(openAudioFile(sourcePath.get(), false));
    ASSERT_NE(source.get(), nullptr);
    Ref<FNPath> outPath(path("wide.wav"));
    {
        Ref<AudioFile> target(openAudioFile(outPath.get(), true));
        ASSERT_EQ(copyFramesTo(source.get(), 0, 40, target.get(), 24, 44100.0f, 1), 0);
    }
    Ref<AudioFile> wide(openAudioFile(outPath.get(), false));
    ASSERT_NE(wide.get(), nullptr);
    EXPECT_EQ(wide->getSampleSize(), 24);
    EXPECT_EQ(wide->getChannelCount(), 1);
    ASSERT_EQ(wide->getFrameCount(), 40);
    std::vector<uint8> bytes(40 * 3);
    AudioAccessStream* reader = wide->createReadStream(5);
    ASSERT_NE(reader, nullptr);
    reader->seekFrame(0);
    EXPECT_EQ(reader->readFrames(40, bytes.data()), 40);
    reader->closeStream();
    reader->releaseStream();
    for (int32 i = 0; i < 40; ++i) {
        int32 sample = bytes[i * 3] | (bytes[i * 3 + 1] << 8) | (static_cast<int8>(bytes[i * 3 + 2]) << 16);
        ASSERT_EQ(sample, (i * 16 + 1 - 300) * 256) << i;
    }
}

TEST_F(AfOpen, FloatFramesAreScaledSamples) {
    writeFile(temp.file("f.wav"), wave16(64, 2));
    Ref<FNPath> file(path("f.wav"));
    Ref<AudioFile> audio(openAudioFile(file.get(), false));
    ASSERT_NE(audio.get(), nullptr);
    std::vector<float> buffer(2 * 8, -5.0f);
    int32 got = readFloatFrames(audio.get(), 4, 8, buffer.data(), 2);
    ASSERT_EQ(got, 8);
    for (int32 i = 0; i < 8; ++i)
        for (int32 c = 0; c < 2; ++c)
            EXPECT_FLOAT_EQ(buffer[i * 2 + c], static_cast<float>((i + 4) * 16 + c - 300) / 32768.0f);
    EXPECT_EQ(readFloatFrames(audio.get(), -1, 8, buffer.data(), 2), 0);
}

} // namespace
} // namespace Korvane

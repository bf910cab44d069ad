// Reads and writes that convert: they need the format converter.
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/accessor/tests/memoryaudiostream.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvane {
namespace {

using AfTest::MemoryAudioStream;

class AfAccessorConversion : public ::testing::Test {
protected:
    void SetUp() override { AudioAccessor::createConversionPool(); }
};

using AudioFileTestSupport::Ref;

TEST_F(AfAccessorConversion, HalfRateReadsTwiceTheSourceFrames) {
    Ref stream(MemoryAudioStream::make16(4000, 1, 44100.0f));
    AudioAccessor accessor(stream.get(), 5, false);
    accessor.setSampleRate(22050.0f);
    EXPECT_EQ(accessor.seekFrame(1000), 1000);
    EXPECT_EQ(accessor.getSourcePosition(), 2000);
    std::vector<int16> frames(200, 0x5555);
    const int64 before = stream->log.framesRead;
    int32 got = accessor.readFrames(100, frames.data());
    EXPECT_GT(got, 0);
    EXPECT_LE(got, 100);
    EXPECT_EQ(stream->log.framesRead - before, 200);
    EXPECT_EQ(accessor.getSourcePosition(), 2200);
    // Nothing beyond the frames answered was touched.
    for (size_t i = 100; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], 0x5555);

    // Reading on to the end delivers about half the source frames, then nothing.
    ASSERT_EQ(accessor.seekFrame(0), 0);
    int64 total = 0;
    for (int i = 0; i < 100; ++i) {
        int32 n = accessor.readFrames(100, frames.data());
        ASSERT_GE(n, 0);
        total += n;
        if (accessor.getSourcePosition() >= 4000 && n == 0) break;
    }
    EXPECT_NEAR(static_cast<double>(total), 2000.0, 40.0);
    EXPECT_EQ(accessor.getFrameCount(), 2000);
}

TEST_F(AfAccessorConversion, GainAndFormatChanges) {
    Ref stream(MemoryAudioStream::make16(64, 2));
    AudioAccessor accessor(stream.get(), 5, false);
    accessor.setGain(0.5f);
    std::vector<int16> halved(2 * 8);
    ASSERT_EQ(accessor.readFrames(8, halved.data()), 8);
    for (int32 i = 0; i < 8; ++i)
        for (int32 c = 0; c < 2; ++c)
            EXPECT_EQ(halved[i * 2 + c], MemoryAudioStream::value(i, c) / 2);

    AudioAccessor mono(stream.get(), 5, false);
    mono.setChannelCount(1);
    mono.setSampleSize(32);
    mono.setSampleFormat(2);
    EXPECT_EQ(mono.getFrameSize(), 4);
    std::vector<float> floats(8);
    ASSERT_EQ(mono.seekFrame(2), 2);
    ASSERT_EQ(mono.readFrames(8, floats.data()), 8);
    for (int32 i = 0; i < 8; ++i) {
        int32 sum = MemoryAudioStream::value(i + 2, 0) + MemoryAudioStream::value(i + 2, 1);
        EXPECT_NEAR(floats[i], sum / 2 / 32768.0f, 1.0 / 32768);
    }
}

TEST_F(AfAccessorConversion, WritesConvertIntoTheStreamFormat) {
    Ref stream(MemoryAudioStream::make16(0, 1));
    AudioAccessor accessor(stream.get(), 2, false);
    accessor.setSampleSize(32);
    accessor.setSampleFormat(2);
    const float samples[4] = {0.0f, 0.5f, -0.5f, 0.25f};
    ASSERT_EQ(accessor.writeFrames(4, samples, false), 4);
    ASSERT_EQ(stream->getFrameCount(), 4);
    auto* written = reinterpret_cast<const int16*>(stream->data.data());
    EXPECT_EQ(written[1], 16384);
    EXPECT_EQ(written[2], -16384);
    EXPECT_EQ(accessor.tellFrame(), 4);

    accessor.setSampleRate(22050.0f);
    EXPECT_EQ(accessor.writeFrames(10, nullptr, false), kAudioAccessSilentWriteRefused);
}

// Any source format read as interleaved floats: the samples come out scaled to [-1, 1).
TEST_F(AfAccessorConversion, ReadsAnySourceAsFloat) {
    struct Case {
        const char* what;
        int32 sampleSize, sampleFormat, byteOrder, frameFormat, channels;
        std::vector<uint8> bytes; // two frames
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"8-bit unsigned", 8, 0, 0, 0, 1, {0x80, 0xC0}, {0.0f, 0.5f}},
        {"16-bit big-endian", 16, 1, 1, 0, 1, {0x40, 0x00, 0xC0, 0x00}, {0.5f, -0.5f}},
        {"24-bit", 24, 1, 0, 0, 1, {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0}, {0.5f, -0.25f}},
        {"float", 32, 2, 0, 0, 1, {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0xBF}, {0.25f, -0.5f}},
        {"16-bit stereo, one buffer per channel",
         16,
         1,
         0,
         2,
         2,
         {0x00, 0x40, 0x00, 0x20, 0x00, 0xC0, 0x00, 0xE0},
         {0.5f, 0.25f, -0.5f, -0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref stream(new MemoryAudioStream);
        stream->sampleSize = c.sampleSize;
        stream->sampleFormat = c.sampleFormat;
        stream->byteOrder = c.byteOrder;
        stream->frameFormat = c.frameFormat;
        stream->channels = c.channels;
        stream->frameSize = c.channels * c.sampleSize / 8;
        stream->data = c.bytes;
        AudioAccessor accessor(stream.get(), 5, false);
        accessor.setFrameFormat(0);
        accessor.setSampleFormat(2);
        accessor.setSampleSize(32);
        accessor.setByteOrder(0);
        std::vector<float> out(c.expected.size(), 9.0f);
        ASSERT_EQ(accessor.readFrames(2, out.data()), 2);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], c.expected[i]) << i;
    }
}

} // namespace
} // namespace Korvane

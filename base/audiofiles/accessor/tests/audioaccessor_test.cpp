#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/accessor/audioformat.h"
#include "base/audiofiles/accessor/tests/memoryaudiostream.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"

#include <gtest/gtest.h>

#include <limits>

namespace Korvane {
namespace {

using AfTest::MemoryAudioStream;

constexpr int64 kNoPosition = std::numeric_limits<int32>::min();

using AudioFileTestSupport::Ref;

TEST(AfAccessor, WithoutSourceIsInvalid) {
    Ref stream(MemoryAudioStream::make16(10));
    stream->failOpen = true;
    AudioAccessor accessor(stream.get(), 5, true);
    EXPECT_FALSE(accessor.hasSource());
    char buffer[8] = {};
    EXPECT_EQ(accessor.readFrames(1, buffer), kAudioAccessFailed);
    EXPECT_EQ(accessor.writeFrames(1, buffer, false), kAudioAccessFailed);
    EXPECT_EQ(accessor.seekFrame(3), kNoPosition);
    EXPECT_EQ(accessor.tellFrame(), kNoPosition);
    EXPECT_EQ(accessor.getFrameCount(), 0);
    EXPECT_FALSE(accessor.needsConversion());
    // The start values stay.
    EXPECT_EQ(accessor.getSampleRate(), 44100.0f);
    EXPECT_EQ(accessor.getSampleSize(), 1);
    EXPECT_EQ(accessor.getChannelCount(), 1);
}

TEST(AfAccessor, WriteModeOnRefusingStreamGetsNoSource) {
    Ref stream(MemoryAudioStream::make16(10));
    stream->refuseWrite = true;
    AudioAccessor writing(stream.get(), 2 | 1, false);
    EXPECT_FALSE(writing.hasSource());
    AudioAccessor reading(stream.get(), 5, false);
    EXPECT_TRUE(reading.hasSource());
}

TEST(AfAccessor, TakesTheStreamFormatAndReadsStraight) {
    Ref stream(MemoryAudioStream::make16(50, 2, 48000.0f));
    stream->byteOrder = 1;
    AudioAccessor accessor(stream.get(), 5, true);
    ASSERT_TRUE(accessor.hasSource());
    EXPECT_EQ(accessor.getSampleRate(), 48000.0f);
    EXPECT_EQ(accessor.getChannelCount(), 2);
    EXPECT_EQ(accessor.getFrameSize(), 4);
    EXPECT_EQ(accessor.getSampleSize(), 16);
    // The target byte order is the machine's: a big-endian source needs converting.
    EXPECT_EQ(accessor.getByteOrder(), 0);
    EXPECT_TRUE(accessor.needsConversion());
    accessor.setByteOrder(1);
    EXPECT_FALSE(accessor.needsConversion());

    int16 frames[2 * 8] = {};
    EXPECT_EQ(accessor.seekFrame(45), 45);
    EXPECT_EQ(accessor.readFrames(8, frames), 5);
    EXPECT_EQ(frames[0], MemoryAudioStream::value(45, 0));
    EXPECT_EQ(frames[9], MemoryAudioStream::value(49, 1));
    EXPECT_EQ(accessor.tellFrame(), 50);
    EXPECT_EQ(accessor.getFrameCount(), 50);
    EXPECT_EQ(accessor.readFrames(-1, frames), kAudioAccessFailed);
    EXPECT_EQ(accessor.tellFrame(), 50);

    accessor.setGain(0.5f);
    EXPECT_TRUE(accessor.needsConversion());
}

TEST(AfAccessor, WritesStraightAndAdvances) {
    Ref stream(MemoryAudioStream::make16(0));
    AudioAccessor accessor(stream.get(), 2, false);
    ASSERT_TRUE(accessor.hasSource());
    const int16 samples[3] = {7, 8, 9};
    EXPECT_EQ(accessor.writeFrames(3, samples, false), 3);
    EXPECT_EQ(accessor.writeFrames(2, nullptr, false), 2);
    EXPECT_EQ(accessor.tellFrame(), 5);
    ASSERT_EQ(stream->getFrameCount(), 5);
    auto* written = reinterpret_cast<const int16*>(stream->data.data());
    EXPECT_EQ(written[2], 9);
    EXPECT_EQ(written[4], 0);
}

TEST(AfAccessor, PositionsCountAtTheTargetRate) {
    Ref stream(MemoryAudioStream::make16(1000, 1, 44100.0f));
    AudioAccessor accessor(stream.get(), 5, false);
    accessor.setSampleRate(22050.0f);
    EXPECT_TRUE(accessor.needsConversion());
    EXPECT_EQ(accessor.seekFrame(100), 100);
    EXPECT_EQ(accessor.getSourcePosition(), 200);
    EXPECT_EQ(accessor.tellFrame(), 100);
    EXPECT_EQ(accessor.getFrameCount(), 500);
    accessor.setSampleRate(0.0f);
    EXPECT_EQ(accessor.getFrameCount(), 0);
    EXPECT_LT(accessor.seekFrame(10), 0);
}

struct SizeCase {
    const char* what;
    int32 sampleSize, frameSize, channels; // start
    int32 setter;                          // 0 sample size, 1 frame size, 2 channels
    int32 value;
    int32 sampleSizeAfter, frameSizeAfter;
};

TEST(AfAccessor, SizeSettersKeepFramesWideEnough) {
    const SizeCase cases[] = {
        {"24-bit in 32-bit containers", 32, 8, 2, 0, 24, 24, 8},
        {"16-bit stereo narrows the frame", 24, 8, 2, 0, 16, 16, 4},
        {"stereo to mono", 16, 4, 2, 2, 1, 16, 2},
        {"mono to stereo widens", 16, 2, 1, 2, 2, 16, 4},
        {"frame too small for samples", 16, 4, 2, 1, 2, 8, 2},
        {"frame wider than 16-bit samples", 16, 4, 2, 1, 8, 32, 8},
        {"frame wider than 24-bit samples", 24, 6, 2, 1, 8, 24, 8},
        {"no channels: nothing divided", 16, 2, 1, 2, 0, 16, 2},
    };
    Ref stream(MemoryAudioStream::make16(1));
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        AudioAccessor accessor(stream.get(), 5, false);
        accessor.setChannelCount(c.channels);
        accessor.setSampleSize(c.sampleSize);
        accessor.setFrameSize(c.frameSize);
        ASSERT_EQ(accessor.getSampleSize(), c.sampleSize);
        ASSERT_EQ(accessor.getFrameSize(), c.frameSize);
        if (c.setter == 0) {
            EXPECT_TRUE(accessor.setSampleSize(c.value));
        }
        if (c.setter == 1) {
            EXPECT_TRUE(accessor.setFrameSize(c.value));
        }
        if (c.setter == 2) {
            EXPECT_TRUE(accessor.setChannelCount(c.value));
        }
        EXPECT_EQ(accessor.getSampleSize(), c.sampleSizeAfter);
        EXPECT_EQ(accessor.getFrameSize(), c.frameSizeAfter);
    }
}

TEST(AfAccessor, FormatCopiesByClassName) {
    Ref stream(MemoryAudioStream::make16(1, 2, 96000.0f));
    stream->byteOrder = 1;
    stream->sampleFormat = 2;
    Ref source(MemoryAudioStream::make16(1));
    AudioAccessor accessor(source.get(), 5, false);
    accessor.setGain(0.25f);

    accessor.takeFormatOfStream(static_cast<FObject*>(stream.get()), false);
    EXPECT_EQ(accessor.getSampleRate(), 96000.0f);
    EXPECT_EQ(accessor.getChannelCount(), 2);
    EXPECT_EQ(accessor.getSampleFormat(), 2);
    EXPECT_EQ(accessor.getByteOrder(), 0);
    accessor.takeFormatOfStream(static_cast<FObject*>(stream.get()), true);
    EXPECT_EQ(accessor.getByteOrder(), 1);
    EXPECT_EQ(accessor.getGain(), 0.25f);

    AudioAccessor other(source.get(), 5, false);
    other.copyFormatFrom(static_cast<FObject*>(&accessor));
    EXPECT_EQ(other.getSampleRate(), 96000.0f);
    EXPECT_EQ(other.getByteOrder(), 1);
    EXPECT_EQ(other.getGain(), 1.0f);
    // Objects of other classes change nothing.
    other.copyFormatFrom(static_cast<FObject*>(stream.get()));
    other.takeFormatOfStream(static_cast<FObject*>(&accessor), true);
    other.copyFormatFrom(nullptr);
    EXPECT_EQ(other.getSampleRate(), 96000.0f);
}

TEST(AfAccessor, InterfaceAndLifetime) {
    auto* stream = MemoryAudioStream::make16(4);
    IAudioStreamAccessor* accessor = stream->createAccessor();
    ASSERT_NE(accessor, nullptr);
    // The accessor holds the stream.
    EXPECT_EQ(stream->addRef(), 3u);
    stream->release();
    IAudioStreamAccessor* view = nullptr;
    ASSERT_EQ(accessor->queryInterface(IAudioStreamAccessor::iid.toTUID(), reinterpret_cast<void**>(&view)), kResultOk);
    EXPECT_EQ(view, accessor);
    view->release();
    EXPECT_EQ(stream->log.opened, 1);
    accessor->release();
    EXPECT_EQ(stream->log.closed, 1);
    EXPECT_EQ(stream->log.released, 1);
    EXPECT_EQ(stream->addRef(), 2u);
    stream->release();
    stream->release();
}

TEST(AfAccessor, AccessStreamNotOwnedStaysOpen) {
    Ref stream(MemoryAudioStream::make16(4));
    AudioAccessStream* access = stream->createReadStream(5);
    {
        AudioAccessor accessor(access, false, false);
        EXPECT_TRUE(accessor.hasSource());
    }
    EXPECT_EQ(stream->log.closed, 0);
    EXPECT_EQ(stream->log.released, 0);
    access->releaseStream();
}

TEST(AfAccessor, CloneHasNoSource) {
    Ref stream(MemoryAudioStream::make16(4, 2));
    AudioAccessor accessor(stream.get(), 5, true);
    accessor.setGain(2.0f);
    Ref clone(static_cast<AudioAccessor*>(accessor.clone()));
    ASSERT_NE(clone.get(), nullptr);
    EXPECT_FALSE(clone->hasSource());
    EXPECT_EQ(clone->getChannelCount(), 2);
    EXPECT_EQ(clone->getGain(), 2.0f);
    EXPECT_TRUE(clone->getQuality());
}

TEST(AfAccessor, AudioFormatAttributesKeepMissingFields) {
    AudioFormat format(48000.0f, 24, 6);
    FAttributes attributes;
    ASSERT_TRUE(format.storeAttributes(attributes));
    AudioFormat restored(1.0f, 8, 3);
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.rate, 48000.0f);
    EXPECT_EQ(restored.sampleSize, 24);
    EXPECT_EQ(restored.channels, 6);

    attributes.remove("channels");
    AudioFormat partial(1.0f, 8, 3);
    ASSERT_TRUE(partial.restoreAttributes(attributes));
    EXPECT_EQ(partial.sampleSize, 24);
    EXPECT_EQ(partial.channels, 3);

    Ref made(static_cast<AudioFormat*>(AudioFormat::metaClassRecord.createInstance()));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->channels, 0);
    Ref copy(static_cast<AudioFormat*>(format.clone()));
    EXPECT_EQ(copy->rate, 48000.0f);

    // Archive form: a float and two 16-bit numbers.
    FMemoryStream stored;
    {
        BinaryObjectArchive archive(&stored, true);
        ASSERT_TRUE(format.write(archive));
    }
    ASSERT_EQ(stored.getSize(), 8);
    FMemoryStream input(stored.getData(), stored.getSize());
    BinaryObjectArchive reader(&input, false);
    AudioFormat back;
    ASSERT_TRUE(back.read(reader));
    EXPECT_EQ(back.rate, 48000.0f);
    EXPECT_EQ(back.sampleSize, 24);
    EXPECT_EQ(back.channels, 6);
}

} // namespace
} // namespace Korvane

#include "ombrix4/streaming/compressed/tests/vm3testblocks.h"
#include "ombrix4/streaming/compressed/vm3csamplestreaminfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace Ombrix {
namespace {

struct Sample {
    std::vector<int16> frames;
    std::vector<uint8> file;
    VM3DecoderInfo index;
    int32 channels;
    int64 frameCount;
};

Sample makeSample(int32 channels, int64 frameCount, uint32_t seed) {
    Sample sample;
    sample.channels = channels;
    sample.frameCount = frameCount;
    std::mt19937 generator(seed);
    for (int64 done = 0; done < frameCount * channels; done += 128) {
        const std::vector<int16> part = TestBlocks::randomBlock(generator, 128);
        sample.frames.insert(sample.frames.end(), part.begin(), part.end());
    }
    sample.frames.resize(static_cast<size_t>(frameCount * channels));
    EXPECT_TRUE(vm3WriteFile(sample.frames.data(), channels, frameCount, 48000, sample.file));
    VM3CHeader header;
    vm3ReadHeader(sample.file.data(), header);
    EXPECT_EQ(vm3CheckHeader(header, static_cast<int64>(sample.file.size()), sample.index), nullptr);
    return sample;
}

// Reads frames as the sample stream does: the block of each frame by its position, then its range.
bool readFrames(VM3CSampleStreamInfo& info, const std::vector<uint8>& file, float* out, int64 first, int64 count,
                int32 channel, int32 channels) {
    const int64 width = channel < 0 ? channels : 1;
    int64 done = 0;
    while (done < count) {
        const int64 frame = first + done;
        int32 size = 0;
        const int64 position = info.getBlockPosition(frame, &size);
        if (position < 0 || size < 1) return false;
        // The block alone, in a heap block of its own size.
        std::unique_ptr<uint8[]> block(new uint8[static_cast<size_t>(size)]);
        std::memcpy(block.get(), file.data() + position, static_cast<size_t>(size));
        const int64 start = info.getBlockStartFrame(position);
        const int32 offset = static_cast<int32>(frame - start);
        const int32 n = static_cast<int32>(std::min<int64>(count - done, info.getFramesPerBlock() - offset));
        if (!info.decodeBlock(block.get(), size, out + done * width, offset, n, channel)) return false;
        done += n;
    }
    return true;
}

TEST(VM3CSampleStreamInfo, RandomSeeksDecodeTheRightFrames) {
    for (int32 channels : {1, 2, 5}) {
        Sample sample = makeSample(channels, 5000, 40 + channels);
        VM3CSampleStreamInfo info(sample.index);
        EXPECT_EQ(info.getCompressionKind(), 1);
        EXPECT_EQ(info.getFramesPerBlock(), 128);
        std::mt19937 generator(9);
        for (int round = 0; round < 300; ++round) {
            const int64 first = std::uniform_int_distribution<int64>(0, 4999)(generator);
            const int64 count = std::uniform_int_distribution<int64>(1, 5000 - first)(generator) % 700 + 1;
            const int64 n = std::min<int64>(count, 5000 - first);
            const int32 channel = std::uniform_int_distribution<int32>(-1, channels - 1)(generator);
            const int64 width = channel < 0 ? channels : 1;
            std::vector<float> out(static_cast<size_t>(n * width + 1), -9.0f);
            ASSERT_TRUE(readFrames(info, sample.file, out.data(), first, n, channel, channels));
            for (int64 f = 0; f < n; ++f)
                for (int64 c = 0; c < width; ++c) {
                    const int64 sourceChannel = channel < 0 ? c : channel;
                    ASSERT_EQ(out[static_cast<size_t>(f * width + c)],
                              sample.frames[static_cast<size_t>((first + f) * channels + sourceChannel)] / 32768.0f)
                        << "channels " << channels << ", frame " << first + f << ", channel " << sourceChannel;
                }
            EXPECT_EQ(out.back(), -9.0f); // exactly count values written
        }
    }
}

TEST(VM3CSampleStreamInfo, PositionsOfFramesAndBlockStarts) {
    Sample sample = makeSample(2, 300, 3);
    VM3CSampleStreamInfo info(sample.index);
    int32 size = 0;
    EXPECT_EQ(info.getBlockPosition(0, &size), 420);
    EXPECT_EQ(info.getBlockPosition(127, nullptr), 420);
    const int64 second = info.getBlockPosition(128, &size);
    EXPECT_GT(second, 420);
    EXPECT_EQ(info.getBlockStartFrame(second), 128);
    EXPECT_EQ(info.getBlockStartFrame(second + size - 1), 128);
    EXPECT_EQ(info.getBlockStartFrame(419), -1);
    // The frame after the last block: the end of the data with size 0; beyond it nothing.
    EXPECT_EQ(info.getBlockPosition(3 * 128, &size), static_cast<int64>(sample.file.size()));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(info.getBlockPosition(4 * 128, &size), -1);
    EXPECT_EQ(info.getBlockPosition(-1, &size), -1);
    EXPECT_EQ(info.getBlockPosition(int64(1) << 40, &size), -1);
    // An empty decoder has no blocks.
    VM3CSampleStreamInfo empty;
    EXPECT_EQ(empty.getBlockPosition(0, &size), -1);
    EXPECT_EQ(empty.getBlockStartFrame(420), -1);
    float out[2];
    const uint8 block[40] = {};
    EXPECT_FALSE(empty.decodeBlock(block, sizeof block, out, 0, 1, 0));
}

TEST(VM3CSampleStreamInfo, DecodeRefusesRangesChannelsAndBlocksThatDoNotFit) {
    // Two blocks of two narrow channels.
    const std::vector<int16> left = TestBlocks::blockOfWidth(3), right = TestBlocks::blockOfWidth(4);
    Sample sample;
    for (int repeat = 0; repeat < 2; ++repeat)
        for (int32 i = 0; i < 128; ++i) {
            sample.frames.push_back(left[i]);
            sample.frames.push_back(right[i]);
        }
    ASSERT_TRUE(vm3WriteFile(sample.frames.data(), 2, 256, 48000, sample.file));
    VM3CHeader header;
    vm3ReadHeader(sample.file.data(), header);
    ASSERT_EQ(vm3CheckHeader(header, static_cast<int64>(sample.file.size()), sample.index), nullptr);
    VM3CSampleStreamInfo info(sample.index);
    int32 size = 0;
    const int64 position = info.getBlockPosition(0, &size);
    const uint8* block = sample.file.data() + position;
    std::vector<float> out(300, -9.0f);
    EXPECT_TRUE(info.decodeBlock(block, size, out.data(), 0, 128, 1));
    EXPECT_EQ(out[128], -9.0f); // channel 1 of a stereo block: exactly count values
    EXPECT_FALSE(info.decodeBlock(block, size, out.data(), 0, 1, 2));
    EXPECT_FALSE(info.decodeBlock(block, size, out.data(), 127, 2, 0));
    EXPECT_FALSE(info.decodeBlock(block, size, out.data(), -1, 1, 0));
    EXPECT_FALSE(info.decodeBlock(block, size, out.data(), 0, -1, 0));
    // Cut short, the block is refused and nothing is written.
    std::fill(out.begin(), out.end(), -9.0f);
    EXPECT_FALSE(info.decodeBlock(block, size - 1, out.data(), 0, 128, -1));
    EXPECT_EQ(out[0], -9.0f);
    // A mode byte that claims a raw channel larger than the block: refused.
    std::vector<uint8> damaged(block, block + size);
    damaged[0] = 0xF0;
    const auto copy = std::make_unique<uint8[]>(damaged.size());
    std::memcpy(copy.get(), damaged.data(), damaged.size());
    ASSERT_EQ(size, TestBlocks::codedSizeOfWidth(3) + TestBlocks::codedSizeOfWidth(4)); // a raw channel cannot fit
    EXPECT_FALSE(info.decodeBlock(copy.get(), size, out.data(), 0, 128, -1));
}

SampleFileFacts factsOf(const Sample& sample) {
    SampleFileFacts facts;
    facts.sampleRate = 48000.0f;
    facts.frameCount = sample.frameCount;
    facts.channelCount = static_cast<uint32>(sample.channels);
    setCompressedKind(facts, 1);
    return facts;
}

TEST(VM3CSampleStreamInfo, CodecDataRoundTripsThroughTheFileFacts) {
    Sample sample = makeSample(2, 1000, 8);
    VM3CSampleStreamInfo info(sample.index);
    SampleFileFacts facts = factsOf(sample);
    ASSERT_TRUE(info.storeFileInfo(facts));
    EXPECT_EQ(facts.extraSize, 36 + 4 * sample.index.getRunCount());
    VM3CHeader image;
    uint8 bytes[420] = {};
    std::memcpy(bytes, facts.extra, static_cast<size_t>(facts.extraSize));
    vm3ReadHeader(bytes, image);
    EXPECT_EQ(image.magic, kVM3Magic);
    EXPECT_EQ(image.sampleRate, 48000u);
    EXPECT_EQ(image.frameCount, 1000u);
    EXPECT_EQ(image.dataSize, 0u);
    EXPECT_EQ(image.channelCount, 2);

    VM3CSampleStreamInfo restored;
    ASSERT_TRUE(restored.restoreFileInfo(facts));
    for (int64 frame = 0; frame <= 1000; frame += 50) {
        int32 a = 0, b = 0;
        EXPECT_EQ(restored.getBlockPosition(frame, &a), info.getBlockPosition(frame, &b)) << frame;
        EXPECT_EQ(a, b);
    }
    std::vector<float> out(2 * 1000);
    ASSERT_TRUE(readFrames(restored, sample.file, out.data(), 0, 1000, -1, 2));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], sample.frames[i] / 32768.0f) << i;
}

TEST(VM3CSampleStreamInfo, RestoreRefusesCodecDataThatDoesNotFit) {
    Sample sample = makeSample(1, 1000, 4);
    VM3CSampleStreamInfo info(sample.index);
    SampleFileFacts stored = factsOf(sample);
    ASSERT_TRUE(info.storeFileInfo(stored));
    std::vector<uint8> blob(stored.extra, stored.extra + stored.extraSize);
    struct Case {
        const char* name;
        void (*change)(std::vector<uint8>&, SampleFileFacts&);
    };
    const Case cases[] = {
        {"39 bytes", [](std::vector<uint8>& b, SampleFileFacts&) { b.resize(39); }},
        {"296 bytes", [](std::vector<uint8>& b, SampleFileFacts&) { b.resize(296, 0); }},
        {"another rate", [](std::vector<uint8>&, SampleFileFacts& f) { f.sampleRate = 44100.0f; }},
        {"another frame count", [](std::vector<uint8>&, SampleFileFacts& f) { f.frameCount = 999; }},
        {"no end of table within the data",
         [](std::vector<uint8>& b, SampleFileFacts&) {
             b.resize(b.size() - 4); // the terminator cut off
         }},
        {"blocks that do not hold the frames",
         [](std::vector<uint8>& b, SampleFileFacts&) {
             b[36 + 2] = static_cast<uint8>(b[36 + 2] + 1); // one more block in the first run
         }},
        {"no channels", [](std::vector<uint8>& b, SampleFileFacts&) { b[18] = b[19] = 0; }},
        {"another header size", [](std::vector<uint8>& b, SampleFileFacts&) { b[4] = 0; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8> changed = blob;
        SampleFileFacts facts = factsOf(sample);
        c.change(changed, facts);
        ASSERT_TRUE(setFactsExtra(facts, changed.data(), static_cast<int32>(changed.size())));
        VM3CSampleStreamInfo restored(sample.index);
        EXPECT_FALSE(restored.restoreFileInfo(facts)) << c.name;
        // A refusal leaves the decoder as it was.
        EXPECT_EQ(restored.getBlockPosition(0, nullptr), 420) << c.name;
    }
    // Up to three bytes after the last entry are ignored.
    std::vector<uint8> longer = blob;
    longer.resize(longer.size() + 3, 0xEE);
    SampleFileFacts facts = factsOf(sample);
    ASSERT_TRUE(setFactsExtra(facts, longer.data(), static_cast<int32>(longer.size())));
    VM3CSampleStreamInfo restored;
    EXPECT_TRUE(restored.restoreFileInfo(facts));
}

} // namespace
} // namespace Ombrix

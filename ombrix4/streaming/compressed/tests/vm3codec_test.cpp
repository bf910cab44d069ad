#include "ombrix4/streaming/compressed/tests/vm3testblocks.h"
#include "ombrix4/streaming/compressed/vm3codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Ombrix {
namespace {

std::vector<uint8> encode(const std::vector<int16>& samples) {
    std::vector<uint8> out(2 * samples.size() + 1);
    const int32 size = vm3EncodeChannel(out.data(), samples.data(), static_cast<int32>(samples.size()));
    out.resize(static_cast<size_t>(std::max(size, 0)));
    return out;
}

// A copy in a heap block of exactly its size, so that AddressSanitizer sees any read past it.
std::unique_ptr<uint8[]> exactCopy(const std::vector<uint8>& bytes) {
    std::unique_ptr<uint8[]> copy(new uint8[bytes.size()]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

TEST(VM3Codec, ChannelBlocksCodeAsTheFormatSays) {
    struct Case {
        const char* name;
        std::vector<int16> samples;
        int32 size;
        uint8 mode;
        uint16 slope; // coded blocks only
    };
    std::vector<int16> silence(128, 0), ramp(128), triangular(128), alternating(128);
    for (int32 i = 0; i < 128; ++i) {
        ramp[i] = static_cast<int16>(i);
        triangular[i] = static_cast<int16>(3 * i * (i + 1) / 2);
        alternating[i] = i % 2 ? int16(-32768) : int16(32767);
    }
    const Case cases[] = {
        {"one sample is raw", {1234}, 3, 240, 0},
        {"silence: width 1", silence, 21, 0x0A, 0},
        {"the ramp 0 ... 127: slope 0, residuals 1, width 2", ramp, 37, 0x1A, 0},
        {"differences 3i: slope 3, residuals 0", triangular, 21, 0x0A, 3},
        {"full-scale alternation wraps to differences of +-1: width 2", alternating, 37, 0x1A, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8> coded = encode(c.samples);
        ASSERT_EQ(static_cast<int32>(coded.size()), c.size) << c.name;
        EXPECT_EQ(coded[0], c.mode) << c.name;
        EXPECT_EQ(vm3ChannelSize(coded.data(), static_cast<int32>(c.samples.size())), c.size) << c.name;
        if (c.mode < kVM3RawMode) {
            EXPECT_EQ(coded[1] | (coded[2] << 8), static_cast<uint16>(c.samples[0])) << c.name;
            EXPECT_EQ(coded[3] | (coded[4] << 8), c.slope) << c.name;
        }
        std::vector<int16> decoded(c.samples.size());
        EXPECT_EQ(vm3DecodeChannel(coded.data(), c.size, decoded.data(), static_cast<int32>(decoded.size())), c.size);
        EXPECT_EQ(decoded, c.samples) << c.name;
    }
    // The ramp's residuals are all 1 in two bits: 0b01 repeated, lowest bits first.
    const std::vector<uint8> coded = encode(ramp);
    for (size_t i = 5; i + 1 < coded.size(); ++i)
        EXPECT_EQ(coded[i], 0x55) << i;
    EXPECT_EQ(coded.back(), 0x15); // 127 residuals: the last byte holds three, its top bits are padding
}

TEST(VM3Codec, FullScaleNoiseIsRawAndNothingCodesForNoSamples) {
    std::mt19937 generator(1);
    std::uniform_int_distribution<int32> full(-32768, 32767);
    std::vector<int16> noise(128);
    for (int16& s : noise)
        s = static_cast<int16>(full(generator));
    const std::vector<uint8> coded = encode(noise);
    EXPECT_EQ(coded.size(), 257u);
    EXPECT_EQ(coded[0], 240);
    uint8 out[4] = {7, 7, 7, 7};
    EXPECT_EQ(vm3EncodeChannel(out, noise.data(), 0), 0);
    EXPECT_EQ(vm3EncodeChannel(out, noise.data(), -5), -5);
    EXPECT_EQ(out[0], 7);
}

TEST(VM3Codec, DecodeOfEncodeIsLosslessOnRandomBlocks) {
    std::mt19937 generator(7);
    std::uniform_int_distribution<int32> length(1, 300);
    for (int round = 0; round < 3000; ++round) {
        const int32 n = round % 3 == 0 ? 128 : length(generator);
        const std::vector<int16> samples = TestBlocks::randomBlock(generator, n);
        const std::vector<uint8> coded = encode(samples);
        ASSERT_LE(coded.size(), 2 * samples.size() + 1);
        const auto exact = exactCopy(coded);
        std::vector<int16> decoded(samples.size());
        ASSERT_EQ(vm3DecodeChannel(exact.get(), static_cast<int32>(coded.size()), decoded.data(), n),
                  static_cast<int32>(coded.size()));
        ASSERT_EQ(decoded, samples) << "round " << round;
        EXPECT_EQ(vm3ChannelSize(exact.get(), n), static_cast<int32>(coded.size()));
    }
}

// Decoding reads no byte past the channel block, at every residual width, also when the last group of
// residuals is not whole; and a block whose bytes are not all there is refused without reading past them.
TEST(VM3Codec, DecodingStaysInsideTheBytesGiven) {
    for (int32 w = 1; w <= 14; ++w) {
        const std::vector<int16> samples = TestBlocks::blockOfWidth(w);
        const std::vector<uint8> coded = encode(samples);
        ASSERT_EQ(static_cast<int32>(coded.size()), TestBlocks::codedSizeOfWidth(w)) << w;
        for (size_t available = 0; available <= coded.size(); ++available) {
            std::vector<uint8> part(coded.begin(), coded.begin() + available);
            const auto exact = exactCopy(part);
            std::vector<int16> decoded(128);
            const int32 result = vm3DecodeChannel(exact.get(), static_cast<int32>(available), decoded.data(), 128);
            if (available < coded.size()) {
                EXPECT_EQ(result, -1) << "width " << w << ", " << available << " bytes";
            } else {
                EXPECT_EQ(result, static_cast<int32>(coded.size()));
                EXPECT_EQ(decoded, samples);
            }
        }
    }
}

TEST(VM3Codec, RangesDecodeToTheSamplesOfTheBlock) {
    std::mt19937 generator(3);
    for (int round = 0; round < 500; ++round) {
        const std::vector<int16> samples = TestBlocks::randomBlock(generator, 128);
        const std::vector<uint8> coded = encode(samples);
        const auto exact = exactCopy(coded);
        const int32 first = std::uniform_int_distribution<int32>(0, 127)(generator);
        const int32 count = std::uniform_int_distribution<int32>(0, 128 - first)(generator);
        const int32 step = 1 + round % 3;
        std::vector<float> out(static_cast<size_t>(128 * step + 1), -9.0f);
        ASSERT_EQ(
            vm3DecodeChannelRange(exact.get(), static_cast<int32>(coded.size()), 128, out.data(), first, count, step),
            static_cast<int32>(coded.size()));
        for (int32 i = 0; i < count; ++i)
            ASSERT_EQ(out[static_cast<size_t>(i * step)], samples[first + i] / 32768.0f) << round;
        EXPECT_EQ(out[static_cast<size_t>(count * step)], -9.0f); // nothing written past the range
    }
    // A range outside the block, or bytes that are not all there, write nothing.
    const std::vector<uint8> coded = encode(TestBlocks::blockOfWidth(5));
    float out[4] = {-9, -9, -9, -9};
    EXPECT_EQ(vm3DecodeChannelRange(coded.data(), static_cast<int32>(coded.size()), 128, out, 127, 2, 1), -1);
    EXPECT_EQ(vm3DecodeChannelRange(coded.data(), static_cast<int32>(coded.size()), 128, out, -1, 1, 1), -1);
    EXPECT_EQ(vm3DecodeChannelRange(coded.data(), static_cast<int32>(coded.size()) - 1, 128, out, 0, 1, 1), -1);
    EXPECT_EQ(out[0], -9.0f);
}

// Readers take what the mode byte says, also sizes of the first sample and slope other than the two bytes
// that writers use: zero bytes give 0, three bytes keep their low 16 bits.
TEST(VM3Codec, FirstSampleAndSlopeOfAnyByteCount) {
    struct Case {
        std::vector<uint8> block; // 4 samples, width 2 residuals (6 bits: one byte)
        std::vector<int16> expected;
    };
    // Residuals 1, -1, 0 in two bits each, lowest first: 01, 11, 00 -> 0b00001101.
    const Case cases[] = {
        {{0x10, 0x0D}, {0, 1, 0, 0}},                                       // no first sample, no slope
        {{0x11, 0x05, 0x0D}, {5, 6, 5, 5}},                                 // one byte of first sample
        {{0x13, 0x05, 0x01, 0x77, 0x0D}, {0x0105, 0x0106, 0x0105, 0x0105}}, // three bytes: 0x770105 -> 0x0105
        {{0x14, 0x02, 0x0D}, {0, 3, 6, 12}},                                // one byte of slope: + 2i
    };
    for (const Case& c : cases) {
        std::vector<int16> decoded(4);
        const auto exact = exactCopy(c.block);
        EXPECT_EQ(vm3DecodeChannel(exact.get(), static_cast<int32>(c.block.size()), decoded.data(), 4),
                  static_cast<int32>(c.block.size()));
        EXPECT_EQ(decoded, c.expected);
        EXPECT_EQ(vm3ChannelSize(exact.get(), 4), static_cast<int32>(c.block.size()));
    }
}

TEST(VM3Codec, ChannelPairCodesLeftThenRight) {
    const std::vector<int16> left = TestBlocks::blockOfWidth(3), right = TestBlocks::blockOfWidth(9);
    std::vector<uint8> out(2 * 257);
    const int32 size = vm3EncodeChannelPair(out.data(), left.data(), right.data(), 128);
    const std::vector<uint8> l = encode(left), r = encode(right);
    ASSERT_EQ(size, static_cast<int32>(l.size() + r.size()));
    EXPECT_TRUE(std::equal(l.begin(), l.end(), out.begin()));
    EXPECT_TRUE(std::equal(r.begin(), r.end(), out.begin() + static_cast<long>(l.size())));
}

TEST(VM3Codec, HeaderBytesRoundTrip) {
    VM3CHeader header;
    vm3InitHeader(header);
    EXPECT_EQ(header.magic, kVM3Magic);
    EXPECT_EQ(header.headerSize, 420u);
    EXPECT_EQ(header.version1, 0x10000u);
    EXPECT_EQ(header.version2, 0x10000u);
    EXPECT_EQ(header.channelCount, 0);
    EXPECT_EQ(header.table[0].blockSize, 0);
    header.bitsPerSample = 16;
    header.channelCount = 2;
    header.framesPerBlock = 128;
    header.sampleRate = 48000;
    header.frameCount = 300;
    header.dataSize = 1234;
    header.table[0] = {514, 2};
    header.table[62] = {7, 65535};
    uint8 bytes[kVM3HeaderSize];
    vm3WriteHeader(header, bytes);
    // The magic's bytes on disk are 'C', '3', 'M', 'V'; fields are little-endian.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "C3MV");
    EXPECT_EQ(bytes[4], 0xA4);
    EXPECT_EQ(bytes[5], 0x01);
    EXPECT_EQ(bytes[36], 0x02);
    EXPECT_EQ(bytes[37], 0x02);
    EXPECT_EQ(bytes[38], 2);
    VM3CHeader back;
    vm3ReadHeader(bytes, back);
    uint8 again[kVM3HeaderSize];
    vm3WriteHeader(back, again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
    EXPECT_EQ(back.table[62].blockCount, 65535);
    EXPECT_EQ(back.frameCount, 300u);
}

TEST(VM3Codec, WholeBlocksDecodeInterleaved) {
    std::mt19937 generator(5);
    for (int32 channels : {1, 2, 3}) {
        std::vector<int16> frames(static_cast<size_t>(128 * channels));
        std::vector<uint8> block;
        for (int32 c = 0; c < channels; ++c) {
            const std::vector<int16> samples = TestBlocks::randomBlock(generator, 128);
            for (int32 i = 0; i < 128; ++i)
                frames[static_cast<size_t>(i * channels + c)] = samples[i];
            const std::vector<uint8> coded = encode(samples);
            block.insert(block.end(), coded.begin(), coded.end());
        }
        const auto exact = exactCopy(block);
        std::vector<int16> decoded(frames.size());
        EXPECT_TRUE(vm3DecodeBlock(exact.get(), static_cast<int32>(block.size()), channels, 128, decoded.data()));
        EXPECT_EQ(decoded, frames);
        EXPECT_FALSE(vm3DecodeBlock(exact.get(), static_cast<int32>(block.size()) - 1, channels, 128, decoded.data()));
    }
}

} // namespace
} // namespace Ombrix

#include "ombrix4/engine/components/samplefilecacheinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Ombrix {
namespace {

std::vector<uint8> storedForm(SampleOscFileCacheInfo& info) {
    std::vector<uint8> bytes(static_cast<size_t>(info.getDataSize()));
    EXPECT_TRUE(info.getData(bytes.data()));
    return bytes;
}

void fill(SampleOscFileCacheInfo& info) {
    info.facts.modificationTime = 1000;
    info.facts.creationTime = 900;
    info.facts.fileSize = 160044;
    info.facts.sampleFormat = 1;
    info.facts.flags = 0;
    info.facts.channelCount = 2;
    info.facts.bytesPerSample = 2;
    info.facts.sampleRate = 44100.0f;
    info.facts.frameCount = 40000;
    info.facts.dataOffset = 44;
    info.fileName = Korvane::FString(u"Kick.wav");
}

// The stored form written in the other byte order.
std::vector<uint8> swappedForm(const std::vector<uint8>& bytes) {
    std::vector<uint8> out = bytes;
    out[0] = 1;
    auto reverse = [&](size_t at, size_t width) {
        for (size_t i = 0; i < width / 2; ++i)
            std::swap(out[at + i], out[at + width - 1 - i]);
    };
    reverse(2, 4);
    reverse(6, 4);
    reverse(10, 8);
    for (size_t at = 18; at < 42; at += 4)
        reverse(at, 4);
    for (size_t at = 42; at < 66; at += 8)
        reverse(at, 8);
    reverse(66, 4);
    for (size_t at = 70; at + 2 <= out.size(); at += 2)
        reverse(at, 2);
    return out;
}

TEST(SampleOscFileCacheInfo, EmptyRecordStoresSeventyTwoBytes) {
    SampleOscFileCacheInfo info;
    std::vector<uint8> bytes = storedForm(info);
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 2);
    for (size_t i = 2; i < 72; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    SampleOscFileCacheInfo back;
    EXPECT_TRUE(back.setData(bytes.data(), 72));
    EXPECT_TRUE(back.equals(info));
}

TEST(SampleOscFileCacheInfo, OtherByteOrderReadsBackTheSameFactsAndName) {
    SampleOscFileCacheInfo info;
    fill(info);
    const std::vector<uint8> swapped = swappedForm(storedForm(info));
    SampleOscFileCacheInfo back;
    ASSERT_TRUE(back.setData(swapped.data(), static_cast<int32>(swapped.size())));
    EXPECT_TRUE(back.equals(info));
    EXPECT_EQ(back.fileName.compare(Korvane::String(u"Kick.wav")), 0);
    EXPECT_EQ(back.facts.frameCount, 40000);
}

TEST(SampleOscFileCacheInfo, RefusedBlocksLeaveTheRecordAsItWas) {
    SampleOscFileCacheInfo info;
    fill(info);
    info.facts.flags = 1u << 2; // compressed: the decoder block is stored
    const uint8 block[3] = {7, 8, 9};
    ASSERT_TRUE(setFactsExtra(info.facts, block, 3));
    const std::vector<uint8> good = storedForm(info);
    ASSERT_EQ(good.size(), 72u + 2 * 8 + 3);

    std::vector<std::vector<uint8>> bad;
    bad.push_back(std::vector<uint8>(good.begin(), good.begin() + 69)); // shorter than 70
    bad.push_back(good);
    bad.back().push_back(0);                                         // one byte longer than name and block need
    bad.push_back(std::vector<uint8>(good.begin(), good.end() - 1)); // one byte short
    for (uint8 version : {uint8(1), uint8(3)}) {
        bad.push_back(good);
        bad.back()[1] = version;
    }
    std::vector<uint8> negative(70, 0);
    negative[1] = 2;
    std::memset(negative.data() + 66, 0xFF, 4); // a name length of -1
    bad.push_back(negative);

    SampleOscFileCacheInfo target;
    fill(target);
    target.fileName = Korvane::FString(u"Other.wav");
    ASSERT_TRUE(setFactsExtra(target.facts, block, 2));
    for (const auto& bytes : bad) {
        EXPECT_FALSE(target.setData(bytes.data(), static_cast<int32>(bytes.size()))) << bytes.size();
        EXPECT_EQ(target.fileName.compare(Korvane::String(u"Other.wav")), 0);
        EXPECT_EQ(target.facts.extraSize, 2);
    }
    ASSERT_TRUE(target.setData(good.data(), static_cast<int32>(good.size())));
    EXPECT_EQ(target.facts.extraSize, 3);
    ASSERT_NE(target.facts.extra, nullptr);
    EXPECT_EQ(std::memcmp(target.facts.extra, block, 3), 0);
}

TEST(SampleOscFileCacheInfo, UncompressedFactsStoreNoDecoderBlock) {
    SampleOscFileCacheInfo info;
    fill(info);
    info.facts.extraSize = 12; // without a compressed kind the size is not counted
    const std::vector<uint8> bytes = storedForm(info);
    EXPECT_EQ(bytes.size(), 72u + 2 * 8);
    SampleOscFileCacheInfo back;
    const uint8 block[4] = {1, 2, 3, 4};
    ASSERT_TRUE(setFactsExtra(back.facts, block, 4));
    ASSERT_TRUE(back.setData(bytes.data(), static_cast<int32>(bytes.size())));
    EXPECT_EQ(back.facts.extra, nullptr);
    EXPECT_EQ(back.facts.extraSize, 0);
}

TEST(SampleOscFileCacheInfo, EqualityIgnoresTheDecoderBlockButNotTheNameCase) {
    SampleOscFileCacheInfo a;
    SampleOscFileCacheInfo b;
    fill(a);
    fill(b);
    const uint8 block[2] = {1, 2};
    ASSERT_TRUE(setFactsExtra(b.facts, block, 2));
    EXPECT_TRUE(a.equals(b));
    b.fileName = Korvane::FString(u"kick.wav");
    EXPECT_FALSE(a.equals(b));
}

// The seeds of the record reader's fuzz target are records this writer wrote (plain, empty, compressed with
// a decoder block, and a plain one turned to the other byte order); KR_WRITE_FUZZ_SEEDS=1 writes them again.
TEST(SampleOscFileCacheInfoFuzzSeeds, SeedsAreRecordsOfTheWriter) {
    SampleOscFileCacheInfo plain;
    fill(plain);
    SampleOscFileCacheInfo empty;
    SampleOscFileCacheInfo compressed;
    fill(compressed);
    compressed.fileName = Korvane::FString(u"Pad Loop.vm3c");
    setCompressedKind(compressed.facts, 1);
    const uint8 block[8] = {0x56, 0x4D, 0x33, 0x43, 1, 0, 0, 0};
    ASSERT_TRUE(setFactsExtra(compressed.facts, block, 8));
    const std::vector<uint8> plainBytes = storedForm(plain);
    struct Seed {
        const char* name;
        std::vector<uint8> bytes;
    } seeds[] = {
        {"plain", plainBytes},
        {"empty", storedForm(empty)},
        {"compressed", storedForm(compressed)},
        {"other-order", swappedForm(plainBytes)},
    };
    const std::string folder = KR_TEST_DATA_DIR "/engine/components/fuzz/corpus/samplefilecacheinfo/";
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const Seed& seed : seeds) {
        const std::string path = folder + seed.name + ".bin";
        if (write) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                      static_cast<std::streamsize>(seed.bytes.size()));
        }
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, seed.bytes) << seed.name;
        SampleOscFileCacheInfo record;
        EXPECT_TRUE(record.setData(stored.data(), static_cast<int32>(stored.size()))) << seed.name;
    }
}

} // namespace
} // namespace Ombrix

// Fitting the block table into the header, the block index built from it, and the checks of a file's header.
#include "ombrix4/streaming/compressed/tests/vm3testblocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace Ombrix {
namespace {

// The fitting as the format describes it, step by step: runs from the last block to the first; while 64
// or more, merge the first pair (from the end of the file) of least added padding.
std::vector<std::pair<int32, int32>> referenceRuns(const std::vector<int32>& sizes) {
    std::vector<std::pair<int32, int32>> list; // (size, count), from the end of the file
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
        if (!list.empty() && list.back().first == *it && list.back().second < 65535)
            ++list.back().second;
        else
            list.push_back({*it, 1});
    }
    while (list.size() >= 64) {
        int best = -1;
        long long bestCost = 0;
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            const auto& a = list[i];
            const auto& b = list[i + 1];
            if (a.second + b.second > 65535) continue;
            const long long cost =
                a.first < b.first ? 1LL * a.second * (b.first - a.first) : 1LL * b.second * (a.first - b.first);
            if (best < 0 || cost < bestCost) {
                best = static_cast<int>(i);
                bestCost = cost;
            }
        }
        if (best < 0) return {};
        list[best] = {std::max(list[best].first, list[best + 1].first), list[best].second + list[best + 1].second};
        list.erase(list.begin() + best + 1);
    }
    std::reverse(list.begin(), list.end());
    return list;
}

// A mono encoder fed blocks of the given residual widths.
VM3BlockEncoder encoderOfWidths(const std::vector<int32>& widths) {
    VM3BlockEncoder encoder(1);
    for (int32 w : widths) {
        const std::vector<int16> block = TestBlocks::blockOfWidth(w);
        EXPECT_TRUE(encoder.addBlock(block.data(), 128));
    }
    return encoder;
}

std::vector<std::pair<int32, int32>> runsOf(const VM3BlockEncoder& encoder) {
    std::vector<std::pair<int32, int32>> runs;
    for (const VM3BlockEncoder::Run& run : encoder.getRuns())
        runs.push_back({run.blockSize, run.blockCount});
    return runs;
}

TEST(VM3BlockTable, AlternatingSizesFitIn63RunsMergedNearTheEnd) {
    std::vector<int32> widths;
    for (int i = 0; i < 100; ++i)
        widths.push_back(i % 2 ? 5 : 2);
    VM3BlockEncoder encoder = encoderOfWidths(widths);
    std::vector<int32> sizes;
    for (int32 w : widths)
        sizes.push_back(TestBlocks::codedSizeOfWidth(w));
    ASSERT_TRUE(encoder.fitBlockTable());
    EXPECT_EQ(encoder.getRuns().size(), 63u);
    EXPECT_EQ(runsOf(encoder), referenceRuns(sizes));
    // Every merge costs the same: those nearest the end go first, so the file's first blocks keep runs of
    // their own.
    EXPECT_EQ(encoder.getRuns()[0].blockCount, 1);
    EXPECT_EQ(encoder.getRuns()[0].blockSize, sizes[0]);
    EXPECT_GT(encoder.getRuns().back().blockCount, 1);

    // The blocks in the file: each padded with zeros up to its run's size.
    std::vector<uint8> data;
    encoder.appendData(data);
    EXPECT_EQ(static_cast<int64>(data.size()), encoder.getDataSize());
    size_t at = 0;
    for (int32 b = 0; b < encoder.getBlockCount(); ++b) {
        const int32 coded = encoder.getCodedSize(b), padded = encoder.getPaddedSize(b);
        ASSERT_EQ(coded, sizes[b]);
        ASSERT_GE(padded, coded);
        EXPECT_TRUE(std::equal(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at) + coded,
                               encoder.getBlockBytes(b)));
        EXPECT_TRUE(std::all_of(data.begin() + static_cast<long>(at + coded),
                                data.begin() + static_cast<long>(at + padded), [](uint8 v) { return v == 0; }));
        at += static_cast<size_t>(padded);
    }
}

TEST(VM3BlockTable, FittingMatchesTheStepByStepMergingOnRandomSizes) {
    std::mt19937 generator(11);
    for (int round = 0; round < 40; ++round) {
        const int32 blocks = std::uniform_int_distribution<int32>(1, 400)(generator);
        const int32 kinds = std::uniform_int_distribution<int32>(1, 14)(generator);
        std::uniform_int_distribution<int32> width(1, kinds);
        std::vector<int32> widths, sizes;
        int32 w = width(generator);
        for (int32 b = 0; b < blocks; ++b) {
            if (std::uniform_int_distribution<int32>(0, 3)(generator) == 0) w = width(generator);
            widths.push_back(w);
            sizes.push_back(TestBlocks::codedSizeOfWidth(w));
        }
        VM3BlockEncoder encoder = encoderOfWidths(widths);
        ASSERT_TRUE(encoder.fitBlockTable());
        const auto runs = runsOf(encoder);
        EXPECT_LE(runs.size(), 63u);
        EXPECT_EQ(runs, referenceRuns(sizes)) << "round " << round;
    }
}

TEST(VM3BlockTable, RunsHoldAtMost65535Blocks) {
    // 70000 blocks of silence: one size, but two runs.
    VM3BlockEncoder encoder(1);
    const std::vector<int16> silence(128, 0);
    for (int i = 0; i < 70000; ++i)
        ASSERT_TRUE(encoder.addBlock(silence.data(), 128));
    ASSERT_TRUE(encoder.fitBlockTable());
    ASSERT_EQ(encoder.getRuns().size(), 2u);
    EXPECT_EQ(encoder.getRuns()[0].blockCount + encoder.getRuns()[1].blockCount, 70000);
    EXPECT_EQ(encoder.getRuns()[1].blockCount, 65535); // the runs are taken from the end
    VM3CHeader header;
    encoder.fillHeader(header, 44100, 70000u * 128);
    VM3DecoderInfo index;
    ASSERT_TRUE(index.setHeader(header));
    EXPECT_EQ(index.getBlockCount(), 70000);
}

TEST(VM3BlockTable, EncoderRefusesWhatTheFormatCannotHold) {
    EXPECT_FALSE(VM3BlockEncoder(0).isValid());
    EXPECT_FALSE(VM3BlockEncoder(256).isValid());
    EXPECT_TRUE(VM3BlockEncoder(255).isValid());
    VM3BlockEncoder encoder(2);
    const std::vector<int16> frames(2 * 129, 0);
    EXPECT_FALSE(encoder.addBlock(frames.data(), 0));
    EXPECT_FALSE(encoder.addBlock(frames.data(), 129));
    EXPECT_EQ(encoder.getBlockCount(), 0);
    std::vector<uint8> file;
    EXPECT_FALSE(vm3WriteFile(frames.data(), 0, 1, 44100, file));
    EXPECT_FALSE(vm3WriteFile(frames.data(), 2, -1, 44100, file));
}

// --- The block index ---

VM3CHeader headerWithTable(std::vector<VM3CRunEntry> entries) {
    VM3CHeader header;
    vm3InitHeader(header);
    header.channelCount = 1;
    header.bitsPerSample = 16;
    header.framesPerBlock = 128;
    for (size_t i = 0; i < entries.size(); ++i)
        header.table[i] = entries[i];
    return header;
}

TEST(VM3DecoderInfo, PositionsAndSizesFollowFromTheRuns) {
    // 3 blocks of 100 bytes, an empty run, 2 blocks of 200 bytes.
    VM3DecoderInfo index;
    ASSERT_TRUE(index.setHeader(headerWithTable({{100, 3}, {50, 0}, {200, 2}})));
    EXPECT_EQ(index.getRunCount(), 4);
    EXPECT_EQ(index.getBlockCount(), 5);
    EXPECT_EQ(index.getDataSize(), 700);
    EXPECT_EQ(index.getDataOffset(), 420);
    EXPECT_EQ(index.getMaxBlockSize(), 200);
    EXPECT_EQ(index.getBytesPerSample(), 2);
    struct Case {
        int32 block;
        int64 position;
        int32 size;
    };
    const Case cases[] = {{0, 420, 100}, {2, 620, 100}, {3, 720, 200}, {4, 920, 200},
                          {5, 1120, 0},  {6, -1, 0},    {-1, -1, 0}};
    for (const Case& c : cases) {
        int32 size = -7;
        EXPECT_EQ(index.getBlockPosition(c.block, &size), c.position) << c.block;
        EXPECT_EQ(size, c.size) << c.block;
        EXPECT_EQ(index.getBlockSize(c.block), c.position < 0 || c.size == 0 ? -1 : c.size) << c.block;
    }
    const std::pair<int64, int32> atPositions[] = {{419, -1}, {420, 0}, {519, 0}, {520, 1},  {719, 2},
                                                   {720, 3},  {919, 3}, {920, 4}, {1120, 5}, {1121, -1}};
    for (const auto& [position, block] : atPositions)
        EXPECT_EQ(index.getBlockAtPosition(position, nullptr), block) << position;
    // Block starts and positions are inverse for every block boundary.
    for (int32 block = 0; block <= index.getBlockCount(); ++block) {
        int32 size = 0, sizeAt = 0;
        const int64 position = index.getBlockPosition(block, &size);
        EXPECT_EQ(index.getBlockAtPosition(position, &sizeAt), block);
        EXPECT_EQ(sizeAt, size);
    }
    // The header again: the runs in use with their terminator.
    VM3CHeader back;
    vm3InitHeader(back);
    back.table[5] = {9, 9};
    index.getHeader(back);
    EXPECT_EQ(back.table[0].blockSize, 100);
    EXPECT_EQ(back.table[1].blockCount, 0);
    EXPECT_EQ(back.table[2].blockCount, 2);
    EXPECT_EQ(back.table[3].blockSize, 0);
    EXPECT_EQ(back.table[5].blockSize, 0);
    EXPECT_EQ(back.channelCount, 1);
    EXPECT_EQ(back.bitsPerSample, 16);
}

TEST(VM3DecoderInfo, ATableWithoutEndIsRefused) {
    std::vector<VM3CRunEntry> full(64, VM3CRunEntry{40, 1});
    VM3DecoderInfo index;
    EXPECT_FALSE(index.setHeader(headerWithTable(full)));
    EXPECT_TRUE(index.isEmpty());
    EXPECT_EQ(index.getBlockPosition(0, nullptr), -1);
    EXPECT_EQ(index.getBlockAtPosition(420, nullptr), -1);
    full[63] = VM3CRunEntry{};
    EXPECT_TRUE(index.setHeader(headerWithTable(full)));
    EXPECT_EQ(index.getBlockCount(), 63);
    // Only the entries given count: the first two entries hold no end.
    EXPECT_FALSE(index.setHeader(headerWithTable({{40, 1}, {40, 1}}), 2));
    EXPECT_TRUE(index.setHeader(headerWithTable({{40, 1}, {40, 1}}), 3));
}

// A file of 300 stereo frames: three blocks.
std::vector<uint8> stereoFile() {
    std::mt19937 generator(2);
    std::vector<int16> frames(600);
    for (int16& s : frames)
        s = static_cast<int16>(std::uniform_int_distribution<int32>(-3000, 3000)(generator));
    std::vector<uint8> file;
    EXPECT_TRUE(vm3WriteFile(frames.data(), 2, 300, 44100, file));
    return file;
}

TEST(VM3DecoderInfo, FileHeaderChecksRefuseDamagedFiles) {
    const std::vector<uint8> file = stereoFile();
    VM3CHeader good;
    vm3ReadHeader(file.data(), good);
    VM3DecoderInfo index;
    ASSERT_EQ(vm3CheckHeader(good, static_cast<int64>(file.size()), index), nullptr);
    EXPECT_EQ(index.getBlockCount(), 3);
    EXPECT_EQ(good.frameCount, 300u);
    EXPECT_EQ(good.dataSize, file.size() - 420);
    struct Case {
        const char* name;
        void (*damage)(VM3CHeader&);
        int64 sizeChange;
    };
    const Case cases[] = {
        {"magic", [](VM3CHeader& h) { h.magic = 0x43334D56; }, 0},
        {"version word 2", [](VM3CHeader& h) { h.version2 = 0x10001; }, 0},
        {"header size", [](VM3CHeader& h) { h.headerSize = 421; }, 0},
        {"frames per block", [](VM3CHeader& h) { h.framesPerBlock = 64; }, 0},
        {"no channels", [](VM3CHeader& h) { h.channelCount = 0; }, 0},
        {"too many channels", [](VM3CHeader& h) { h.channelCount = 256; }, 0},
        {"one channel: blocks too large", [](VM3CHeader& h) { h.channelCount = 1; }, 0},
        {"no end of table",
         [](VM3CHeader& h) {
             for (VM3CRunEntry& e : h.table)
                 e = {60, 1};
         },
         0},
        {"block size below any block", [](VM3CHeader& h) { h.table[0].blockSize = 20; }, 0},
        {"block size above any block", [](VM3CHeader& h) { h.table[0].blockSize = 515; }, 0},
        {"more blocks than the file holds",
         [](VM3CHeader& h) {
             ++h.table[0].blockCount;
             h.frameCount += 128;
         },
         0},
        {"frame count past the blocks", [](VM3CHeader& h) { h.frameCount = 3 * 128 + 1; }, 0},
        {"frame count short of the blocks", [](VM3CHeader& h) { h.frameCount = 2 * 128; }, 0},
        {"file cut short", [](VM3CHeader&) {}, -1},
        {"file shorter than a header", [](VM3CHeader&) {}, -static_cast<int64>(file.size()) + 419},
    };
    for (const Case& c : cases) {
        VM3CHeader damaged = good;
        c.damage(damaged);
        VM3DecoderInfo refused;
        const char* error = vm3CheckHeader(damaged, static_cast<int64>(file.size()) + c.sizeChange, refused);
        EXPECT_NE(error, nullptr) << c.name;
        EXPECT_TRUE(refused.isEmpty()) << c.name;
    }
}

} // namespace
} // namespace Ombrix

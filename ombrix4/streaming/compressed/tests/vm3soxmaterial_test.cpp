// The compressed format on material made by sox at test time: white noise, sines, silence and a full-scale
// square wave, in one and two channels. Coding is lossless, random seeks decode the right frames, and a
// damaged block table is refused.
#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"
#include "ombrix4/streaming/compressed/tests/vm3testblocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace Ombrix {
namespace {

using Korvane::TestSupport::TemporaryFolder;

struct Material {
    const char* name;
    int32 channels;
    std::vector<std::string> effect; // what follows the output file on sox's command line
};

const std::vector<Material>& materials() {
    static const std::vector<Material> all = {
        {"noise", 2, {"synth", "3", "whitenoise"}},
        {"noise-mono", 1, {"synth", "3", "whitenoise"}},
        {"sines", 2, {"synth", "3", "sine", "440", "sine", "1234.5"}},
        {"sine-mono", 1, {"synth", "3", "sine", "440"}},
        {"silence", 2, {"trim", "0", "3"}},
        {"square", 1, {"synth", "3", "square", "1000"}},
        {"square-stereo", 2, {"synth", "3", "square", "1000", "square", "250"}},
    };
    return all;
}

// The material as 16-bit little-endian frames at 44.1 kHz, made by sox without dither.
std::vector<int16> makeWithSox(const TemporaryFolder& folder, const Material& material) {
    const std::string path = folder.file(std::string(material.name) + ".raw");
    std::vector<std::string> arguments = {
        "sox", "-D",  "-r", "44100", "-c", std::to_string(material.channels), "-n", "-b", "16", "-e", "signed-integer",
        "-t",  "raw", path};
    arguments.insert(arguments.end(), material.effect.begin(), material.effect.end());
    EXPECT_TRUE(Korvane::TestSupport::run(arguments)) << material.name;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16> frames(bytes.size() / 2);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16>(static_cast<uint8>(bytes[2 * i]) | (static_cast<uint8>(bytes[2 * i + 1]) << 8));
    return frames;
}

class VM3SoxMaterial : public ::testing::Test {
protected:
    void SetUp() override {
        // sox is installed by the project's set-up; these tests need it.
        ASSERT_TRUE(Korvane::TestSupport::hasProgram("sox")) << "sox is missing (scripts/packages.txt)";
    }
    TemporaryFolder folder;
};

TEST_F(VM3SoxMaterial, CodingIsLosslessAndSeeksDecodeTheRightFrames) {
    std::mt19937 generator(12);
    for (const Material& material : materials()) {
        const std::vector<int16> frames = makeWithSox(folder, material);
        const int32 channels = material.channels;
        const int64 frameCount = static_cast<int64>(frames.size()) / channels;
        ASSERT_EQ(frameCount, 3 * 44100) << material.name;
        std::vector<uint8> file;
        ASSERT_TRUE(vm3WriteFile(frames.data(), channels, frameCount, 44100, file)) << material.name;
        std::printf("%-14s %d channel(s): %zu bytes coded, %zu raw (%.1f %%)\n", material.name, channels, file.size(),
                    frames.size() * 2, 100.0 * file.size() / (frames.size() * 2));

        // The whole file decodes to the material.
        std::vector<int16> decoded;
        VM3CHeader header;
        ASSERT_TRUE(TestBlocks::decodeFile(file, decoded, header)) << material.name;
        EXPECT_EQ(header.frameCount, static_cast<uint32>(frameCount));
        EXPECT_EQ(header.sampleRate, 44100u);
        EXPECT_EQ(header.dataSize, file.size() - 420);
        ASSERT_TRUE(decoded == frames) << material.name;

        // Random seeks through the sample stream's decoder.
        VM3DecoderInfo index;
        ASSERT_EQ(vm3CheckHeader(header, static_cast<int64>(file.size()), index), nullptr);
        VM3CSampleStreamInfo info(index);
        for (int round = 0; round < 200; ++round) {
            const int64 frame = std::uniform_int_distribution<int64>(0, frameCount - 1)(generator);
            int32 size = 0;
            const int64 position = info.getBlockPosition(frame, &size);
            ASSERT_GT(position, 0);
            ASSERT_LE(position + size, static_cast<int64>(file.size()));
            const int64 start = info.getBlockStartFrame(position);
            ASSERT_EQ(start, frame / 128 * 128) << material.name;
            const int32 offset = static_cast<int32>(frame - start);
            const int32 count = static_cast<int32>(std::min<int64>(128 - offset, frameCount - frame));
            std::vector<float> out(static_cast<size_t>(count * channels));
            ASSERT_TRUE(info.decodeBlock(file.data() + position, size, out.data(), offset, count, -1));
            for (int32 i = 0; i < count * channels; ++i)
                ASSERT_EQ(out[static_cast<size_t>(i)], frames[static_cast<size_t>(frame * channels + i)] / 32768.0f)
                    << material.name << " at frame " << frame;
        }
    }
}

TEST_F(VM3SoxMaterial, SilenceAndTheSquareCodeSmallNoiseStaysRaw) {
    const std::vector<int16> silence = makeWithSox(folder, materials()[4]);
    const std::vector<int16> square = makeWithSox(folder, materials()[5]);
    const std::vector<int16> noise = makeWithSox(folder, materials()[0]);
    std::vector<uint8> file;
    // Silence: 21 bytes per channel block.
    ASSERT_TRUE(vm3WriteFile(silence.data(), 2, static_cast<int64>(silence.size()) / 2, 44100, file));
    EXPECT_EQ(file.size(), 420 + 42 * ((3 * 44100 + 127) / 128));
    // Full-scale noise cannot be coded smaller than raw: 257 bytes per channel block.
    ASSERT_TRUE(vm3WriteFile(noise.data(), 2, static_cast<int64>(noise.size()) / 2, 44100, file));
    EXPECT_EQ(file.size(), 420 + 2 * 257 * ((3 * 44100 + 127) / 128));
    // The square wave's steps cost a wide residual now and then, but most blocks are narrow.
    ASSERT_TRUE(vm3WriteFile(square.data(), 1, static_cast<int64>(square.size()), 44100, file));
    EXPECT_LT(file.size(), square.size() * 2 / 2);
}

TEST_F(VM3SoxMaterial, DamagedBlockTablesAndBlocksAreRefusedWithoutHarm) {
    const std::vector<int16> frames = makeWithSox(folder, materials()[2]);
    std::vector<uint8> file;
    ASSERT_TRUE(vm3WriteFile(frames.data(), 2, static_cast<int64>(frames.size()) / 2, 44100, file));
    std::mt19937 generator(21);
    VM3CHeader good;
    vm3ReadHeader(file.data(), good);
    VM3DecoderInfo index;
    ASSERT_EQ(vm3CheckHeader(good, static_cast<int64>(file.size()), index), nullptr);
    const int32 runs = index.getRunCount() - 1; // without the terminator
    ASSERT_GE(runs, 1);
    for (int round = 0; round < 300; ++round) {
        // A changed block count of a run: the table no longer holds the frames, always refused.
        std::vector<uint8> damaged = file;
        const int32 run = std::uniform_int_distribution<int32>(0, runs - 1)(generator);
        const size_t at = 36 + 4 * static_cast<size_t>(run) + 2 + static_cast<size_t>(round % 2);
        damaged[at] = static_cast<uint8>(damaged[at] + std::uniform_int_distribution<int>(1, 255)(generator));
        std::vector<int16> decoded;
        VM3CHeader header;
        EXPECT_FALSE(TestBlocks::decodeFile(damaged, decoded, header)) << "run " << run;
        // Any other damage to the table: refused, or a table that still fits the file, decoded without harm.
        damaged = file;
        const int bytes = std::uniform_int_distribution<int>(1, 4)(generator);
        for (int i = 0; i < bytes; ++i)
            damaged[static_cast<size_t>(std::uniform_int_distribution<int>(36, 291)(generator))] =
                static_cast<uint8>(std::uniform_int_distribution<int>(0, 255)(generator));
        TestBlocks::decodeFile(damaged, decoded, header);
    }
    // Damaged block content: decoding refuses or gives other samples, never reads outside the file.
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8> damaged = file;
        const int bytes = std::uniform_int_distribution<int>(1, 8)(generator);
        for (int i = 0; i < bytes; ++i)
            damaged[std::uniform_int_distribution<size_t>(420, damaged.size() - 1)(generator)] =
                static_cast<uint8>(std::uniform_int_distribution<int>(0, 255)(generator));
        std::vector<int16> decoded;
        VM3CHeader header;
        TestBlocks::decodeFile(damaged, decoded, header);
    }
}

} // namespace
} // namespace Ombrix

// A voice reads compressed samples on the audio thread: finding and decoding blocks must not touch the
// heap or take a lock. This test unit installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/streaming/compressed/tests/vm3testblocks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Ombrix {
namespace {

TEST(VM3CRealTime, FindingAndDecodingBlocksNeitherAllocatesNorLocks) {
    std::mt19937 generator(6);
    std::vector<int16> frames;
    for (int block = 0; block < 40; ++block) {
        const std::vector<int16> part = TestBlocks::randomBlock(generator, 256);
        frames.insert(frames.end(), part.begin(), part.end());
    }
    std::vector<uint8> file;
    ASSERT_TRUE(vm3WriteFile(frames.data(), 2, static_cast<int64>(frames.size()) / 2, 44100, file));
    VM3CHeader header;
    vm3ReadHeader(file.data(), header);
    VM3DecoderInfo index;
    ASSERT_EQ(vm3CheckHeader(header, static_cast<int64>(file.size()), index), nullptr);
    VM3CSampleStreamInfo info(index);
    std::vector<float> out(2 * 128);
    int decoded = 0;

    Korvane::Counting::Scope counting;
    for (int64 frame = 0; frame < 40 * 128; frame += 37) {
        int32 size = 0;
        const int64 position = info.getBlockPosition(frame, &size);
        const int64 start = info.getBlockStartFrame(position);
        const int32 offset = static_cast<int32>(frame - start);
        decoded += info.decodeBlock(file.data() + position, size, out.data(), offset, 128 - offset, -1);
        decoded += info.decodeBlock(file.data() + position, size, out.data(), offset, 128 - offset, 1);
    }
    const Korvane::Counting::Counts counted = counting.stop();
    EXPECT_EQ(counted, Korvane::Counting::Counts{});
    EXPECT_EQ(decoded, 2 * ((40 * 128 + 36) / 37));
}

} // namespace
} // namespace Ombrix

// Blocks and files of the compressed sample format for the tests: audio whose blocks code to a chosen size,
// and reading a whole file back.
#pragma once

#include "ombrix4/streaming/compressed/vm3blockencoder.h"
#include "ombrix4/streaming/compressed/vm3csamplestreaminfo.h"

#include <cstdint>
#include <random>
#include <vector>

namespace Ombrix::TestBlocks {

// The coded size of a mono block whose residuals are w bits wide (slope 0): 5 + ceil (127 w / 8).
inline int32 codedSizeOfWidth(int32 w) {
    return 5 + (127 * w + 7) / 8;
}

// 128 mono samples whose block codes with residual width w (1 to 14): differences alternating between
// +a and -a with a = 2^(w-1) - 1, whose slope truncates to 0.
inline std::vector<int16> blockOfWidth(int32 w) {
    std::vector<int16> block(kVM3FramesPerBlock);
    const int32 a = (1 << (w - 1)) - 1;
    int32 value = 0;
    for (int32 i = 1; i < kVM3FramesPerBlock; ++i) {
        value += (i % 2) ? a : -a;
        block[i] = static_cast<int16>(value);
    }
    return block;
}

// Random blocks of every kind: silence, quiet and loud noise, ramps, full-scale steps, single spikes.
inline std::vector<int16> randomBlock(std::mt19937& generator, int32 samples) {
    std::vector<int16> block(static_cast<size_t>(samples));
    std::uniform_int_distribution<int32> kind(0, 6);
    std::uniform_int_distribution<int32> full(-32768, 32767);
    const int32 k = kind(generator);
    const int32 amplitude = 1 << std::uniform_int_distribution<int32>(0, 15)(generator);
    std::uniform_int_distribution<int32> small(-amplitude, amplitude - 1);
    const int32 start = full(generator);
    const int32 slope = std::uniform_int_distribution<int32>(-300, 300)(generator);
    for (int32 i = 0; i < samples; ++i) {
        int32 v = 0;
        switch (k) {
        case 0:
            v = 0;
            break;
        case 1:
            v = small(generator);
            break;
        case 2:
            v = full(generator);
            break;
        case 3:
            v = start + slope * i;
            break; // wraps through 16 bits
        case 4:
            v = (i / 8) % 2 ? 32767 : -32768;
            break;
        case 5:
            v = i == samples / 2 ? full(generator) : 0;
            break;
        default:
            v = start + slope * i + small(generator);
            break;
        }
        block[i] = static_cast<int16>(static_cast<uint16_t>(v));
    }
    return block;
}

// Decodes every block of a checked file into interleaved frames (frame count of them).
inline bool decodeFile(const std::vector<uint8>& file, std::vector<int16>& frames, VM3CHeader& header) {
    if (file.size() < static_cast<size_t>(kVM3HeaderSize)) return false;
    vm3ReadHeader(file.data(), header);
    VM3DecoderInfo index;
    if (vm3CheckHeader(header, static_cast<int64>(file.size()), index)) return false;
    const int32 channels = index.getChannelCount();
    std::vector<int16> block(static_cast<size_t>(channels) * kVM3FramesPerBlock);
    frames.clear();
    for (int32 b = 0; b < index.getBlockCount(); ++b) {
        int32 size = 0;
        const int64 position = index.getBlockPosition(b, &size);
        if (!vm3DecodeBlock(file.data() + position, size, channels, kVM3FramesPerBlock, block.data())) return false;
        frames.insert(frames.end(), block.begin(), block.end());
    }
    frames.resize(static_cast<size_t>(header.frameCount) * channels);
    return true;
}

} // namespace Ombrix::TestBlocks

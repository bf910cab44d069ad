// The writing side of the compressed sample format: blocks are coded as they come and kept in memory,
// because their sizes in the file are only known once the block table has been fitted to the header's
// 63 runs; then the header and the padded blocks are written in file order.
#pragma once

#include "ombrix4/streaming/compressed/vm3codec.h"

#include <vector>

namespace Ombrix {

class VM3BlockEncoder {
public:
    // A run of the fitted table, in file order.
    struct Run {
        int32 blockSize = 0;
        int32 blockCount = 0;
    };

    // For 1 to 255 channels (a raw block of more would not fit the table's 16-bit block size).
    explicit VM3BlockEncoder(int32 channels);

    bool isValid() const { return channels >= 1 && channels <= kVM3MaxChannels; }
    int32 getChannelCount() const { return channels; }

    // Codes one block from frames interleaved frames (1 to 128); the block's frames after them are zero.
    // False when the encoder is not valid, for a bad frame count, or when the table could not hold one more
    // block (63 runs of 65535 blocks).
    bool addBlock(const int16* interleaved, int32 frames);
    int32 getBlockCount() const { return static_cast<int32>(codedSizes.size()); }

    // Fits the block table: runs of equal coded size, taken from the last block to the first; while 64 or
    // more remain, the neighbouring pair whose merging adds the fewest padding bytes is merged (on equal
    // cost the one nearer the end of the file), the merged run taking the larger size. A run holds at most
    // 65535 blocks: longer stretches of one size become several runs, and pairs that would exceed it are
    // not merged. False when no more than 63 runs can describe the blocks.
    bool fitBlockTable();
    // The fitted runs in file order.
    const std::vector<Run>& getRuns() const { return runs; }
    int32 getCodedSize(int32 block) const { return codedSizes[block]; }
    // The size the block takes in the file (its run's size), once fitted.
    int32 getPaddedSize(int32 block) const { return paddedSizes[block]; }
    const uint8* getBlockBytes(int32 block) const { return coded.data() + offsets[block]; }
    // The size of the data area once fitted.
    int64 getDataSize() const;

    // A fresh header with the fitted table, the channel count, 16 bits, 128 frames per block, the rate, the
    // frame count and the data size.
    void fillHeader(VM3CHeader& header, uint32 sampleRate, uint32 frameCount) const;
    // Appends every block in file order, each followed by zero bytes up to its padded size.
    void appendData(std::vector<uint8>& out) const;

private:
    int32 channels;
    std::vector<uint8> coded;
    std::vector<int64> offsets;
    std::vector<int32> codedSizes;
    std::vector<int32> paddedSizes;
    std::vector<Run> runs;
    std::vector<int16> samples; // one channel of a block, de-interleaved
};

// A whole file in memory: the header and the coded blocks of frames interleaved frames of channels
// channels. False when the encoder refuses the channel count or the length, or the frames do not fit the
// header's 32-bit frame count.
bool vm3WriteFile(const int16* interleaved, int32 channels, int64 frames, uint32 sampleRate, std::vector<uint8>& file);

} // namespace Ombrix

// The block index of a compressed sample: the header's block table with running sums, so that the position
// and size of any block, and the block at any position, follow by arithmetic.
#pragma once

#include "ombrix4/streaming/compressed/vm3codec.h"

namespace Ombrix {

class VM3DecoderInfo {
public:
    // One run of the table with its running sums; the record after the last run is the terminator (its
    // first block is the total block count, its byte position the size of the data area).
    struct Run {
        int32 blockSize = 0;
        int32 blockCount = 0;
        int32 firstBlock = 0;
        int64 bytePosition = 0; // relative to the data offset
    };

    // Builds the index from a header: its run entries up to the first of size 0. A table without such an
    // entry is refused (false, and the index is left empty).
    bool setHeader(const VM3CHeader& header);
    // Builds the index from the first entryCount run entries of a header (at most 64); without a zero-size
    // entry among them the table ends after them. Used for a stored image that ends with its table.
    bool setHeader(const VM3CHeader& header, int32 entryCount);
    // Writes channel count, bits per sample, header size, frames per block and the run entries of every
    // record in use (the terminator included) into the header.
    void getHeader(VM3CHeader& header) const;

    // The absolute position of a block (data offset + the run's byte position + its place in the run
    // times the run's block size) and, when asked, its size. The block count itself gives the end of the
    // data area with size 0; any other block outside 0 ... count gives -1.
    int64 getBlockPosition(int32 block, int32* size) const;
    // The size of the block's run; -1 at or beyond the block count.
    int32 getBlockSize(int32 block) const;
    int32 getBlockCount() const { return runCount > 0 ? runs[runCount - 1].firstBlock : 0; }
    // The block that holds an absolute position inside the data area and (when asked) its size; the end of
    // the data area gives the block count with size 0; a position outside gives -1.
    int32 getBlockAtPosition(int64 position, int32* size) const;

    int32 getDataOffset() const { return dataOffset; }
    int32 getChannelCount() const { return channelCount; }
    int32 getBytesPerSample() const { return bytesPerSample; }
    int32 getFramesPerBlock() const { return framesPerBlock; }
    // Records in use, the terminator included (0 for an empty index).
    int32 getRunCount() const { return runCount; }
    const Run& getRun(int32 index) const { return runs[index]; }
    // The size of the data area that the table describes.
    int64 getDataSize() const { return runCount > 0 ? runs[runCount - 1].bytePosition : 0; }
    // The largest block size of the table.
    int32 getMaxBlockSize() const { return maxBlockSize; }
    bool isEmpty() const { return runCount == 0; }

private:
    // The run whose block range holds the block (the block count itself: the terminator); -1 outside.
    int32 runOfBlock(int32 block) const;

    int32 dataOffset = 0;
    int32 channelCount = 0;
    int32 bytesPerSample = 0;
    int32 framesPerBlock = 0;
    int32 runCount = 0;
    int32 maxBlockSize = 0;
    Run runs[kVM3TableEntries];
};

// Checks a file's header against the file: the magic, the header size, both version words, 128 frames per
// block, 1 to 255 channels, a block table that ends within its 64 entries, block sizes a block of that
// many channels can have, blocks that all lie inside the file and a frame count that the blocks hold
// exactly. Fills the index and answers null when the file passes; else the reason, and the index is left
// empty.
const char* vm3CheckHeader(const VM3CHeader& header, int64 fileSize, VM3DecoderInfo& index);

// Checks an index against what the format allows: a header size of 420, 128 frames per block, 1 to 255
// channels, block sizes a block of that many channels can have, and a table that holds exactly the frames
// (its blocks are the frames' 128-frame blocks). Null when it passes, else the reason.
const char* vm3CheckIndex(const VM3DecoderInfo& index, int64 frameCount);

// The size a channel block of the format's 128 samples takes at least (coded, width 1, no first sample or
// slope bytes) and at most (raw).
constexpr int32 kVM3MinChannelBlock = 1 + (kVM3FramesPerBlock - 1 + 7) / 8;
constexpr int32 kVM3MaxChannelBlock = 2 * kVM3FramesPerBlock + 1;

} // namespace Ombrix

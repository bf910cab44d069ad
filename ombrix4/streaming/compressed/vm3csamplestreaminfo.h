// The decoder a sample stream attaches to a compressed sample of the VM3C format: it finds the block that
// holds a frame from the block index alone and decodes single blocks, or ranges of one, into floats. It
// keeps its index in the sample's file facts as a header image, so that a zone reopens the sample without
// reading the file's header.
//
// The index is fixed once built, so one object serves every voice and thread reading the stream; nothing
// here allocates or locks after set-up.
#pragma once

#include "ombrix4/streaming/compressed/vm3decoderinfo.h"
#include "ombrix4/streaming/samplestream/compressedsamplestreaminfo.h"

namespace Ombrix {

class VM3CSampleStreamInfo : public ICompressedSampleStreamInfo {
public:
    static constexpr int32 kCompressionKind = 1;
    // The stored image: the header's first 36 bytes and 1 to 64 run entries (up to 3 bytes more are ignored).
    static constexpr int32 kMinStoredSize = kVM3TableOffset + 4;
    static constexpr int32 kMaxStoredSize = kVM3TableOffset + 4 * kVM3TableEntries + 3;

    // Empty: ready for restoreFileInfo.
    VM3CSampleStreamInfo() = default;
    // With an index built already (the file handler's, from a checked header).
    explicit VM3CSampleStreamInfo(const VM3DecoderInfo& index) : index(index) {}

    int32 getCompressionKind() override { return kCompressionKind; }
    // The absolute position (in the sample's own bytes, the header included) and size of the block that
    // holds the frame; the frame just past the last block gives the end of the data with size 0, any frame
    // beyond -1.
    int64 getBlockPosition(int64 frame, int32* blockSize) override;
    // The first frame of the block at an absolute position; -1 outside the data.
    int64 getBlockStartFrame(int64 position) override;
    int32 getFramesPerBlock() override { return kVM3FramesPerBlock; }
    // Decodes frames firstFrame ... firstFrame + count - 1 of one block of blockSize bytes: one channel
    // (channel >= 0, one value per frame) or all channels interleaved (channel < 0). Nothing past blockSize
    // bytes is read. False for a range or channel outside the block, or a block whose content does not fit
    // its size.
    bool decodeBlock(const uint8* block, int32 blockSize, float* out, int32 firstFrame, int32 count,
                     int32 channel) override;
    // Keeps the index in the facts' decoder block: a header image with the index's channel count, bits,
    // header size, frames per block and run entries (terminator included), the facts' rate (whole Hz) and
    // frame count and data size 0; its first 36 + 4 x runs bytes.
    bool storeFileInfo(SampleFileFacts& facts) override;
    // Rebuilds the index from the facts' decoder block. False (the decoder stays as it was) unless the block
    // has 40 to 295 bytes, its rate and frame count are the facts', and its table ends within it and
    // describes blocks of its channels that hold exactly its frames.
    bool restoreFileInfo(const SampleFileFacts& facts) override;

    const VM3DecoderInfo& getIndex() const { return index; }
    int32 getMaxBlockSize() const { return index.getMaxBlockSize(); }

private:
    VM3DecoderInfo index;
};

} // namespace Ombrix

// The decoder a sample stream attaches to a compressed sample: where the block holding a frame lies, how
// a block decodes into floats, and how the decoder keeps its set-up in the sample's file facts.
#pragma once

#include "base/core/object/funknown.h"
#include "ombrix4/engine/zoneops/samplefilefacts.h"

namespace Ombrix {

class ICompressedSampleStreamInfo {
public:
    virtual ~ICompressedSampleStreamInfo() = default;
    // The compression kind (kept in flag bits 2 to 4 of the file facts).
    virtual int32 getCompressionKind() = 0;
    // The position of the block holding the frame, counted from the sample's data offset, and (when asked)
    // its size in bytes; -1 for a frame past the blocks.
    virtual int64 getBlockPosition(int64 frame, int32* blockSize) = 0;
    // The first frame of the block at a position (counted as getBlockPosition counts); -1 outside the data.
    virtual int64 getBlockStartFrame(int64 position) = 0;
    virtual int32 getFramesPerBlock() = 0;
    // Decodes the frames first ... first + count - 1 of one block of blockSize bytes (the size that
    // getBlockPosition gave) into floats: one channel (channel >= 0, one value per frame) or all channels
    // interleaved (channel < 0). Nothing past blockSize bytes is read. False when the block is refused.
    virtual bool decodeBlock(const Korvane::uint8* block, int32 blockSize, float* out, int32 firstFrame, int32 count,
                             int32 channel) = 0;
    // Writes the decoder's set-up into the facts' decoder block.
    virtual bool storeFileInfo(SampleFileFacts& facts) = 0;
    // Takes the set-up from the facts; false when it does not fit them.
    virtual bool restoreFileInfo(const SampleFileFacts& facts) = 0;
};

// Answered by the file handler of a compressed format: makes the decoder of its file.
class ICompressedSampleStreamInfoCreator : public Korvane::FUnknown {
public:
    static constexpr Korvane::FUID iid{0x821132A9, 0x2F704DC0, 0x92FE95CD, 0xDF3C0767};
    // A new decoder bound to the handler's block table, owned by the caller.
    virtual ICompressedSampleStreamInfo* createSampleStreamInfo() = 0;

protected:
    ~ICompressedSampleStreamInfoCreator() = default;
};

// A new, empty decoder of a compression kind, to be set up by restoreFileInfo (kind 1: the VM3C format);
// null for a kind no decoder is known for.
ICompressedSampleStreamInfo* createCompressedSampleStreamInfo(int32 kind);

} // namespace Ombrix

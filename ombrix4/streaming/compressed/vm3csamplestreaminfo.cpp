#include "ombrix4/streaming/compressed/vm3csamplestreaminfo.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Ombrix {

namespace {

// The facts' rate as the header keeps it: whole Hz, truncated (0 for no rate).
uint32 wholeRate(float rate) {
    if (!(rate > 0.0f)) return 0;
    if (rate >= 4294967295.0f) return std::numeric_limits<uint32>::max();
    return static_cast<uint32>(rate);
}

} // namespace

int64 VM3CSampleStreamInfo::getBlockPosition(int64 frame, int32* blockSize) {
    if (frame < 0 || frame / kVM3FramesPerBlock > std::numeric_limits<int32>::max()) {
        if (blockSize) *blockSize = 0;
        return -1;
    }
    return index.getBlockPosition(static_cast<int32>(frame / kVM3FramesPerBlock), blockSize);
}

int64 VM3CSampleStreamInfo::getBlockStartFrame(int64 position) {
    const int32 block = index.getBlockAtPosition(position, nullptr);
    return block < 0 ? -1 : static_cast<int64>(block) * kVM3FramesPerBlock;
}

bool VM3CSampleStreamInfo::decodeBlock(const uint8* block, int32 blockSize, float* out, int32 firstFrame, int32 count,
                                       int32 channel) {
    const int32 channels = index.getChannelCount();
    if (channels < 1 || !block || blockSize < 1 || channel >= channels) return false;
    if (firstFrame < 0 || count < 0 || firstFrame > kVM3FramesPerBlock - count) return false;
    // Where each channel block starts, checked before anything is written.
    const int32 last = channel >= 0 ? channel : channels - 1;
    int32 offset = 0;
    int32 starts[kVM3MaxChannels];
    for (int32 c = 0; c <= last; ++c) {
        if (offset >= blockSize) return false;
        const int32 size = vm3ChannelSize(block + offset, kVM3FramesPerBlock);
        if (size > blockSize - offset) return false;
        starts[c] = offset;
        offset += size;
    }
    if (count == 0) return true;
    if (channel >= 0)
        return vm3DecodeChannelRange(block + starts[channel], blockSize - starts[channel], kVM3FramesPerBlock, out,
                                     firstFrame, count, 1) >= 0;
    for (int32 c = 0; c < channels; ++c)
        if (vm3DecodeChannelRange(block + starts[c], blockSize - starts[c], kVM3FramesPerBlock, out + c, firstFrame,
                                  count, channels) < 0)
            return false;
    return true;
}

bool VM3CSampleStreamInfo::storeFileInfo(SampleFileFacts& facts) {
    if (index.isEmpty()) return false;
    VM3CHeader image;
    vm3InitHeader(image);
    index.getHeader(image);
    image.sampleRate = wholeRate(facts.sampleRate);
    image.frameCount = static_cast<uint32>(facts.frameCount);
    image.dataSize = 0;
    uint8 bytes[kVM3HeaderSize];
    vm3WriteHeader(image, bytes);
    return setFactsExtra(facts, bytes, kVM3TableOffset + 4 * index.getRunCount());
}

bool VM3CSampleStreamInfo::restoreFileInfo(const SampleFileFacts& facts) {
    const int32 size = facts.extra ? facts.extraSize : 0;
    if (size < kMinStoredSize || size > kMaxStoredSize) return false;
    uint8 bytes[kVM3HeaderSize] = {};
    std::memcpy(bytes, facts.extra, static_cast<size_t>(size));
    VM3CHeader image;
    vm3ReadHeader(bytes, image);
    if (image.sampleRate != wholeRate(facts.sampleRate) || static_cast<int64>(image.frameCount) != facts.frameCount)
        return false;
    // The table ends within the stored entries: an image without its zero entry is refused.
    VM3DecoderInfo restored;
    if (!restored.setHeader(image, (size - kVM3TableOffset) / 4)) return false;
    if (vm3CheckIndex(restored, facts.frameCount)) return false;
    index = restored;
    return true;
}

} // namespace Ombrix

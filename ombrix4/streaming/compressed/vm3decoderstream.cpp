#include "ombrix4/streaming/compressed/vm3decoderstream.h"

#include <limits>

namespace Ombrix {

using namespace Korvane;

VM3DecoderStream::VM3DecoderStream(FStream* source, const VM3DecoderInfo& index) : source(source), index(index) {
    if (source) source->addRef();
    channels = index.getChannelCount();
    if (channels < 1 || channels > kVM3MaxChannels || index.getFramesPerBlock() != kVM3FramesPerBlock) {
        channels = 0;
        return;
    }
    rawBlockSize = channels * kVM3FramesPerBlock * 2;
    readBuffer.resize(static_cast<size_t>(kVM3FramesPerBlock + 1) * channels * 2);
    frames.resize(static_cast<size_t>(kVM3FramesPerBlock) * channels);
    seek(0, kSeekSet);
}

VM3DecoderStream::~VM3DecoderStream() {
    if (source) source->release();
}

int64 VM3DecoderStream::readRaw(void* buffer, int64 size) {
    if (!source || !buffer || channels == 0 || size < rawBlockSize) return 0;
    int32 blockSize = 0;
    const int64 position = index.getBlockPosition(currentBlock, &blockSize);
    // Past the last block, or a block the read buffer cannot hold (only a damaged file has one).
    if (position < 0 || blockSize <= 0 || blockSize > static_cast<int32>(readBuffer.size())) return 0;
    if (sourcePosition != position) {
        sourcePosition = -1;
        if (source->seek(position, kSeekSet) != position) return 0;
    }
    const int64 got = source->readRaw(readBuffer.data(), blockSize);
    if (got != blockSize) return 0;
    sourcePosition = position + blockSize;
    if (!vm3DecodeBlock(readBuffer.data(), blockSize, channels, kVM3FramesPerBlock, frames.data())) return 0;
    auto* out = static_cast<uint8*>(buffer);
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto value = static_cast<uint16>(frames[i]);
        out[2 * i] = static_cast<uint8>(value);
        out[2 * i + 1] = static_cast<uint8>(value >> 8);
    }
    ++currentBlock;
    return rawBlockSize;
}

int64 VM3DecoderStream::writeRaw(const void*, int64) {
    return 0;
}

int64 VM3DecoderStream::seek(int64 offset, int32 mode) {
    if (!source || rawBlockSize == 0) return -1;
    int64 base = 0;
    if (mode == kSeekCurrent)
        base = static_cast<int64>(currentBlock) * rawBlockSize;
    else if (mode == kSeekEnd)
        base = static_cast<int64>(index.getBlockCount()) * rawBlockSize;
    else if (mode != kSeekSet)
        return -1;
    int64 target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
    const int64 block = target / rawBlockSize;
    if (block > std::numeric_limits<int32>::max()) return -1;
    const int64 position = index.getBlockPosition(static_cast<int32>(block), nullptr);
    if (position < 0) return -1;
    if (source->seek(position, kSeekSet) != position) {
        sourcePosition = -1;
        return -1;
    }
    sourcePosition = position;
    currentBlock = static_cast<int32>(block);
    return target;
}

int64 VM3DecoderStream::tell() {
    return static_cast<int64>(currentBlock) * rawBlockSize;
}

CmObject* VM3DecoderStream::clone() const {
    return nullptr;
}

void VM3DecoderStream::flush() {
    if (source) source->flush();
}

} // namespace Ombrix

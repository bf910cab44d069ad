#include "base/io/streams/fblockstreamreader.h"

#include <algorithm>
#include <cstring>

namespace Korvane {

FBlockStreamReader::FBlockStreamReader() noexcept = default;

FBlockStreamReader::FBlockStreamReader(FStream* source, uint32 blockSize) : source(source), block(blockSize) {
    if (source) {
        source->addRef();
        position = std::max<int64>(source->tell(), 0);
    }
}

FBlockStreamReader::FBlockStreamReader(const FBlockStreamReader& other)
    : FStream(other), source(other.source), block(other.block), position(other.position), offset(other.offset),
      remaining(other.remaining) {
    if (source) source->addRef();
    // A copy that could not get its memory has nothing to serve.
    if (block.getSize() != other.block.getSize()) offset = remaining = 0;
}

FBlockStreamReader::~FBlockStreamReader() {
    if (source) source->release();
}

CmObject* FBlockStreamReader::clone() const {
    return new FBlockStreamReader(*this);
}

int64 FBlockStreamReader::readSource(void* buffer, int64 size) {
    if (!source || size <= 0) return 0;
    return std::clamp<int64>(source->readRaw(buffer, size), 0, size);
}

int64 FBlockStreamReader::readRaw(void* buffer, int64 size) {
    if (!buffer || size <= 0) return 0;
    uint8* destination = static_cast<uint8*>(buffer);
    const int64 blockSize = block.getSize();
    int64 total = 0;

    if (remaining > 0) {
        const uint32 k = static_cast<uint32>(std::min<int64>(remaining, size));
        std::memcpy(destination, block.getMemory() + offset, k);
        offset += k;
        remaining -= k;
        destination += k;
        size -= k;
        total += k;
    }
    if (blockSize == 0) {
        total += readSource(destination, size);
        position += total;
        return total;
    }
    while (size >= blockSize) {
        const int64 got = readSource(destination, blockSize);
        if (got == 0) break;
        // The block no longer lies just behind the position: a seek back must not be served from it.
        offset = 0;
        destination += got;
        size -= got;
        total += got;
    }
    if (size > 0 && size < blockSize) {
        while (size > 0) {
            const int64 count = readSource(block.getMemory(), blockSize);
            if (count == 0) break;
            const int64 k = std::min(size, count);
            std::memcpy(destination, block.getMemory(), static_cast<size_t>(k));
            remaining = static_cast<uint32>(count - k);
            offset = static_cast<uint32>(k);
            destination += k;
            size -= k;
            total += k;
        }
    }
    position += total;
    return total;
}

int64 FBlockStreamReader::writeRaw(const void*, int64) {
    return 0;
}

int64 FBlockStreamReader::moveTo(int64 target) {
    if (!source || target < 0) return -1;
    // Inside the block: from its first consumed byte to its last unread one.
    if (target >= position - offset && target <= position + remaining) {
        const int64 distance = target - position;
        offset = static_cast<uint32>(offset + distance);
        remaining = static_cast<uint32>(remaining - distance);
        position = target;
        return position;
    }
    remaining = 0;
    offset = 0;
    const int64 result = source->seek(target, kSeekSet);
    if (result >= 0) {
        position = result;
    } else {
        const int64 now = source->tell();
        if (now >= 0) position = now;
    }
    return result;
}

int64 FBlockStreamReader::seek(int64 offset, int32 mode) {
    int64 target;
    if (mode == kSeekSet)
        target = offset;
    else if (mode == kSeekCurrent) {
        if (__builtin_add_overflow(position, offset, &target)) return -1;
    } else
        return -1;
    return moveTo(target);
}

void FBlockStreamReader::flush() {
    remaining = 0;
    offset = 0;
    if (!source) return;
    source->flush();
    const int64 now = source->tell();
    if (now >= 0) position = now;
}

} // namespace Korvane

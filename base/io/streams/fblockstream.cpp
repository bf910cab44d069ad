#include "base/io/streams/fblockstream.h"

#include <algorithm>
#include <cstring>

namespace Korvane {

FBlockStream::FBlockStream(bool writing, FStream* source, uint32 blockSize, int64 origin)
    : FBlockStreamReader(source, blockSize), origin(origin), writing(writing) {}

FBlockStream::FBlockStream(const FBlockStream& other)
    : FBlockStreamReader(other), origin(other.origin), writing(other.writing) {}

CmObject* FBlockStream::clone() const {
    return new FBlockStream(*this);
}

int64 FBlockStream::readRaw(void* buffer, int64 size) {
    if (writing) return 0;
    return FBlockStreamReader::readRaw(buffer, size);
}

int64 FBlockStream::writeRaw(const void* buffer, int64 size) {
    if (!writing || !source || !buffer || size <= 0) return 0;
    const uint8* bytes = static_cast<const uint8*>(buffer);
    const int64 blockSize = block.getSize();
    int64 total = 0;
    if (blockSize == 0) {
        total = std::clamp<int64>(source->writeRaw(bytes, size), 0, size);
        position += total;
        return total;
    }

    if (remaining > 0) {
        const uint32 k = static_cast<uint32>(std::min<int64>(blockSize - remaining, size));
        std::memcpy(block.getMemory() + remaining, bytes, k);
        remaining += k;
        bytes += k;
        size -= k;
        total += k;
        if (remaining == blockSize) {
            const int64 written = source->writeRaw(block.getMemory(), blockSize);
            offset = remaining = 0;
            if (written != blockSize) {
                // The block is lost; the position is where the source stands.
                const int64 now = source->tell();
                if (now >= 0) position = now;
                return 0;
            }
        } else {
            offset = remaining;
        }
    }
    while (size >= blockSize) {
        const int64 written = std::clamp<int64>(source->writeRaw(bytes, blockSize), 0, blockSize);
        total += written;
        // A block not taken whole ends the write: what follows would no longer lie on block boundaries.
        if (written < blockSize) {
            position += total;
            return total;
        }
        bytes += blockSize;
        size -= blockSize;
    }
    if (size > 0) {
        std::memcpy(block.getMemory(), bytes, static_cast<size_t>(size));
        offset = remaining = static_cast<uint32>(size);
        total += size;
    }
    position += total;
    return total;
}

int64 FBlockStream::seek(int64 offset, int32 mode) {
    int64 t;
    if (mode == kSeekSet)
        t = offset;
    else if (mode == kSeekCurrent) {
        if (__builtin_add_overflow(tell(), offset, &t)) return -1;
    } else
        return -1;
    int64 target;
    // Stream positions start at 0; nothing lies before the origin.
    if (t < 0 || __builtin_add_overflow(origin, t, &target)) return -1;
    const int64 blockSize = block.getSize();
    const int64 r = blockSize > 0 ? t % blockSize : 0;

    if (writing) {
        if (t == tell()) return t;
        if (remaining > 0 || r != 0) return -1;
        const int64 result = moveTo(target);
        return result < 0 ? result : result - origin;
    }
    if (r == 0) {
        const int64 result = moveTo(target);
        return result < 0 ? result : result - origin;
    }
    // A target inside the block held needs no re-read.
    if (source && target >= position - this->offset && target <= position + remaining) return moveTo(target) - origin;
    // Otherwise the source goes to the block start (the block held is dropped first, so that the move
    // cannot be taken for one inside it).
    remaining = 0;
    this->offset = 0;
    if (source) {
        const int64 now = source->tell();
        if (now >= 0) position = now;
    }
    const int64 result = moveTo(target - r);
    if (result < 0) return result;
    // Read the block's leading part so that the block is held and its offset stands at r.
    uint8 skipped[1024];
    int64 got = 0;
    while (got < r) {
        const int64 step = std::min<int64>(r - got, static_cast<int64>(sizeof(skipped)));
        const int64 n = FBlockStreamReader::readRaw(skipped, step);
        if (n <= 0) break;
        got += n;
        if (n < step) break;
    }
    return got == r ? t : -1;
}

void FBlockStream::flush() {
    if (writing && remaining > 0 && source) {
        const uint32 size = block.getSize();
        std::memset(block.getMemory() + remaining, 0, size - remaining);
        source->writeRaw(block.getMemory(), size);
    }
    FBlockStreamReader::flush();
}

} // namespace Korvane

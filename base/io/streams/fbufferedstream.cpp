#include "base/io/streams/fbufferedstream.h"

#include "base/core/collections/buffers/cmbufferpool.h"
#include "base/io/files/ffilestream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Korvane {

namespace {

constexpr int64 kMaxPosition = std::numeric_limits<int64>::max();

// a + b, saturated to the int64 range.
int64 addSaturated(int64 a, int64 b) {
    int64 sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMaxPosition : std::numeric_limits<int64>::min();
    return sum;
}

} // namespace

FBufferedStream::FBufferedStream(FStream* source, uint32 blockSize, bool writable, CmBufferPool* pool)
    : pool(pool), blockSize(blockSize) {
    if (writable) flags |= kWritable;
    if (!takeMemory(block)) this->blockSize = 0;
    setSource(source);
}

FBufferedStream::FBufferedStream(const FBufferedStream& other)
    : FStream(other), blockIndex(other.blockIndex), position(other.position), end(other.end), flags(other.flags),
      pool(other.pool), blockSize(other.blockSize) {
    if (takeMemory(block)) {
        std::memcpy(block.getMemory(), other.block.getMemory(), blockSize);
        block.setFillSize(other.block.getFillSize());
    } else {
        blockSize = 0;
    }
    source = other.source;
    if (source) source->addRef();
}

FBufferedStream::~FBufferedStream() {
    if (isWritable() && source) {
        FBufferedStream::flush();
        if (FFileStream* file = asFileStream(source)) {
            if (file->getSize() != end) file->setSize(end);
        }
    }
    setSource(nullptr);
    giveMemory(block);
}

FBufferedStream* FBufferedStream::create(FStream* stream, uint32 blockSize) {
    if (!stream) return nullptr;
    if (FFileStream* file = asFileStream(stream)) {
        const uint32 sector = file->getSectorSize();
        if (sector > 0 && (blockSize < sector || blockSize % sector != 0)) blockSize = sector;
    }
    return new FBufferedStream(stream, blockSize, true, nullptr);
}

CmObject* FBufferedStream::clone() const {
    return new FBufferedStream(*this);
}

bool FBufferedStream::takeMemory(Buffer& buffer) {
    if (blockSize == 0) return false;
    if (pool)
        pool->acquire(buffer, blockSize);
    else
        buffer.setSize(blockSize);
    if (buffer.getSize() < blockSize) {
        giveMemory(buffer);
        return false;
    }
    // Pooled memory may hold old bytes; unwritten parts of a block must reach the source as zeros.
    buffer.fillAll(0);
    buffer.setFillSize(0);
    return true;
}

void FBufferedStream::giveMemory(Buffer& buffer) {
    if (pool && buffer.getMemory())
        pool->giveBack(buffer);
    else
        buffer.setSize(0);
}

void FBufferedStream::setSource(FStream* stream) {
    if (source) source->release();
    source = stream;
    if (!source) return;
    source->addRef();
    byteOrder = source->byteOrder;
    position = std::max<int64>(source->tell(), 0);
    blockIndex = blockSize > 0 ? position / blockSize : 0;
    block.setFillSize(0);
    end = std::max<int64>(source->seek(0, kSeekEnd), 0);
    if (source->tell() != position) source->seek(position, kSeekSet);
    flags &= static_cast<uint16>(~kBlockChanged);
}

void FBufferedStream::setWritable(bool state) {
    if (state)
        flags |= kWritable;
    else
        flags &= static_cast<uint16>(~kWritable);
}

void FBufferedStream::prepareAccess(bool) {}

uint32 FBufferedStream::loadBlock(Buffer& buffer, int64 index) {
    buffer.setFillSize(0);
    const int64 start = blockStart(index);
    const int64 wanted = std::min<int64>(blockSize, end - start);
    if (!source || wanted <= 0) return 0;
    if (source->seek(start, kSeekSet) != start) return 0;
    const int64 got = source->readRaw(buffer.getMemory(), wanted);
    const uint32 count = static_cast<uint32>(std::clamp<int64>(got, 0, wanted));
    buffer.setFillSize(count);
    return count;
}

int64 FBufferedStream::serveFrom(Buffer& buffer, uint8* destination, int64 size) {
    const uint32 at = static_cast<uint32>(position % blockSize);
    const uint32 fill = buffer.getFillSize();
    if (at >= fill) return 0;
    const int64 k = std::min<int64>(fill - at, size);
    std::memcpy(destination, buffer.getMemory() + at, static_cast<size_t>(k));
    seek(position + k, kSeekSet);
    return k;
}

int64 FBufferedStream::readRaw(void* buffer, int64 size) {
    if (!buffer || size <= 0 || blockSize == 0) return 0;
    uint8* destination = static_cast<uint8*>(buffer);
    int64 total = 0;
    while (size > 0) {
        prepareAccess(true);
        if (block.getFillSize() == 0) loadBlock(block, blockIndex);
        const int64 k = serveFrom(block, destination, size);
        if (k == 0) break;
        destination += k;
        size -= k;
        total += k;
    }
    return total;
}

int64 FBufferedStream::writeRaw(const void* buffer, int64 size) {
    if (size < 0 || (size > 0 && !buffer)) flags |= kWriteFailed;
    if (!isWritable() || (flags & kWriteFailed) || blockSize == 0) return -1;
    // Nothing may end beyond the largest position.
    size = std::min(size, kMaxPosition - position);
    if (size == 0) return 0;
    const uint8* bytes = static_cast<const uint8*>(buffer);
    int64 total = 0;
    while (size > 0) {
        prepareAccess(false);
        const uint32 at = static_cast<uint32>(position % blockSize);
        const uint32 k = static_cast<uint32>(std::min<int64>(blockSize - at, size));
        if (block.getFillSize() == 0 && blockStart(blockIndex) < end) {
            // Writing the block back later would put zeros over bytes that could not be read now.
            const int64 expected = std::min<int64>(blockSize, end - blockStart(blockIndex));
            if (loadBlock(block, blockIndex) != expected) {
                flags |= kWriteFailed;
                return -1;
            }
        }
        flags |= kBlockChanged;
        std::memcpy(block.getMemory() + at, bytes, k);
        // The valid bytes reach at least to the end of this write, also inside a block that came back
        // short or ended before the write.
        if (at + k > block.getFillSize()) block.setFillSize(at + k);
        seek(position + k, kSeekSet);
        end = std::max(end, position);
        if (flags & kWriteFailed) return -1;
        bytes += k;
        size -= k;
        total += k;
    }
    return total;
}

int64 FBufferedStream::seek(int64 offset, int32 mode) {
    switch (mode) {
    case kSeekSet:
        position = offset;
        break;
    case kSeekCurrent:
        position = addSaturated(position, offset);
        break;
    case kSeekEnd:
        position = addSaturated(end, offset);
        break;
    default:
        break;
    }
    if (position < 0) position = 0;
    if (!isWritable() && position > end) position = end;
    if (flags & kDoubleBuffer) return position;
    if (blockSize > 0) {
        const int64 index = position / blockSize;
        if (index != blockIndex) {
            flush();
            blockIndex = index;
        }
    }
    return position;
}

void FBufferedStream::flush() {
    if (flags & kBlockChanged) {
        const int64 start = blockStart(blockIndex);
        if (!source || source->seek(start, kSeekSet) != start ||
            source->writeRaw(block.getMemory(), blockSize) != static_cast<int64>(blockSize))
            flags |= kWriteFailed;
        flags &= static_cast<uint16>(~kBlockChanged);
    }
    block.setFillSize(0);
    block.fillAll(0);
}

} // namespace Korvane

#include "base/io/streams/fdoublebufferedstream.h"

#include <algorithm>
#include <cstring>

namespace Korvane {

FDoubleBufferedStream::FDoubleBufferedStream(FStream* source, uint32 blockSize, bool writable, CmBufferPool* pool)
    : FBufferedStream(source, blockSize, writable, pool) {
    if (this->blockSize > 0 && !takeMemory(readBlock)) {
        giveMemory(block);
        this->blockSize = 0;
    }
    flags |= kDoubleBuffer;
    writeBlockIndex = blockIndex;
}

FDoubleBufferedStream::FDoubleBufferedStream(const FDoubleBufferedStream& other)
    : FBufferedStream(other), readBlockIndex(other.readBlockIndex), writeBlockIndex(other.writeBlockIndex) {
    if (blockSize > 0 && takeMemory(readBlock)) {
        std::memcpy(readBlock.getMemory(), other.readBlock.getMemory(), blockSize);
        readBlock.setFillSize(other.readBlock.getFillSize());
    } else if (blockSize > 0) {
        giveMemory(block);
        blockSize = 0;
    }
}

FDoubleBufferedStream::~FDoubleBufferedStream() {
    giveMemory(readBlock);
}

CmObject* FDoubleBufferedStream::clone() const {
    return new FDoubleBufferedStream(*this);
}

void FDoubleBufferedStream::prepareAccess(bool reading) {
    if (blockSize == 0) return;
    const int64 b = position / blockSize;
    if (!reading) {
        // The block about to be written must not be served from a copy that goes stale.
        if (readBlockIndex == b) readBlockIndex = -1;
        writeBlockIndex = b;
    }
    if (b == blockIndex) return;
    if (!reading && block.getFillSize() > 0) {
        // Keep the block left behind for reading back (an empty one holds nothing worth keeping).
        std::memcpy(readBlock.getMemory(), block.getMemory(), blockSize);
        readBlock.setFillSize(block.getFillSize());
        readBlockIndex = blockIndex;
    }
    flush();
    blockIndex = b;
}

int64 FDoubleBufferedStream::readRaw(void* buffer, int64 size) {
    if (!buffer || size <= 0 || blockSize == 0) return 0;
    uint8* destination = static_cast<uint8*>(buffer);
    int64 total = 0;
    while (size > 0) {
        prepareAccess(true);
        const int64 e = position / blockSize;
        int64 k;
        if (e == readBlockIndex) {
            // A write further on may have moved the end behind bytes this copy stopped short of.
            if (readBlock.getFillSize() < std::min<int64>(blockSize, end - blockStart(e))) loadBlock(readBlock, e);
            k = serveFrom(readBlock, destination, size);
        } else if (e == writeBlockIndex) {
            if (block.getFillSize() == 0) loadBlock(block, blockIndex);
            k = serveFrom(block, destination, size);
        } else {
            // Only up to the logical size: the source holds zeros behind it in the last block.
            loadBlock(readBlock, e);
            readBlockIndex = e;
            k = serveFrom(readBlock, destination, size);
        }
        if (k == 0) break;
        destination += k;
        size -= k;
        total += k;
    }
    return total;
}

} // namespace Korvane

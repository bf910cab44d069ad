// Variable-size allocations carved from large zero-filled blocks.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/thread/flock.h"

#include <vector>

namespace Korvane {

// Hands out pieces of large blocks. Each piece (chunk) is a 12-byte header (a fixed marker, the
// payload size, a used flag) followed by its payload; the caller gets the payload's address (which is
// therefore aligned to 4 bytes only). Released chunks are reused first fit, split when much larger
// than asked and merged lazily with a free neighbour by later allocations. Blocks are freed only by
// the destructor. All operations take the allocator's lock.
class FBlockAllocator {
public:
    struct Block {
        int32 size;
        uint8* memory;
    };

    static constexpr uint32 kChunkMarker = 0x4B4C4B42; // "BKLK"
    static constexpr int32 kHeaderSize = 12;

    // The size of the first block; later blocks double it as needed.
    explicit FBlockAllocator(uint32 blockSize);
    ~FBlockAllocator();
    FBlockAllocator(const FBlockAllocator&) = delete;
    FBlockAllocator& operator=(const FBlockAllocator&) = delete;

    // n bytes; null for 0, for sizes whose chunk does not fit a signed 32-bit count, or when a new
    // block cannot be had.
    void* allocate(int32 n);
    // Marks the chunk free. Pointers that no block of this allocator produced are ignored.
    void release(void* p);

    int32 getBlockCount() const;
    // The block at index (size and memory), for inspection.
    Block getBlock(int32 index) const;
    uint32 getBlockSize() const { return blockSize; }

private:
    std::vector<Block> blocks;
    uint32 blockSize;
    mutable FLock lock{"FLock"};
};

} // namespace Korvane

// A pool of equal-size objects in blocks of 65535 slots each.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/thread/flock.h"

#include <vector>

namespace Korvane {

// One block of 65535 slots of one size, with a stack of released slot indices.
class FObjectBlock {
public:
    static constexpr int32 kSlots = 65535;

    // Element size at least 1. The two arrays come from the heap (std::bad_alloc when exhausted).
    explicit FObjectBlock(uint16 elementSize);
    ~FObjectBlock();
    FObjectBlock(const FObjectBlock&) = delete;
    FObjectBlock& operator=(const FObjectBlock&) = delete;

    // True when a released slot or a never-used one is left.
    bool hasRoom() const { return depth > 0 || handedOut < kSlots; }
    // A released slot (last released first), else the next never-used one; null when full.
    void* allocate();
    // True when p lies in this block's slots.
    bool contains(const void* p) const;
    // Puts the slot of p on the stack of released slots.
    void release(void* p);

    uint16 getDepth() const { return depth; }
    uint16 getHandedOut() const { return handedOut; }

private:
    uint16* freeIndices;
    uint8* memory;
    uint16 depth = 0;
    uint16 handedOut = 0;
    uint16 elementSize;
};

// Objects of one size from a growing list of FObjectBlocks; shared by several threads under its lock.
class ObjectBlockPool {
public:
    // Creates the first block at once.
    explicit ObjectBlockPool(uint16 elementSize);
    // Deletes every block.
    ~ObjectBlockPool();
    ObjectBlockPool(const ObjectBlockPool&) = delete;
    ObjectBlockPool& operator=(const ObjectBlockPool&) = delete;

    // A slot from the first block with room; a new block when every block is full.
    void* allocate();
    // Gives a slot back to the block it came from; pointers of no block are ignored.
    void release(void* p);

    int32 getBlockCount() const;

private:
    mutable FLock lock{"FLock"};
    uint16 elementSize;
    std::vector<FObjectBlock*> blocks;
};

} // namespace Korvane

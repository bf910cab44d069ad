// Pools for frequent small allocations of one size. Each pool guards its lists with its own lock, so
// several threads can share one pool.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/thread/flock.h"

#include <atomic>
#include <vector>

namespace Korvane {

// A free list of equal-size blocks: released blocks are kept (up to a maximum count) for the next
// allocations; the rest go back to the heap.
class FreeListPool {
public:
    // Blocks are at least 8 bytes (a free block holds the link to the next one).
    FreeListPool(int32 maxFreeCount, int32 blockSize);
    // Deletes every block on the free list.
    ~FreeListPool();
    FreeListPool(const FreeListPool&) = delete;
    FreeListPool& operator=(const FreeListPool&) = delete;

    // A block from the free list, or a new one from the heap (which throws std::bad_alloc when
    // exhausted).
    void* allocate();
    // Keeps the block on the free list, or deletes it when the list holds the maximum already (under
    // contention the list may hold a few more). Nothing for null.
    void release(void* block);

    int32 getFreeCount() const { return freeCount.load(std::memory_order_relaxed); }
    int32 getBlockSize() const { return blockSize; }

private:
    int32 maxFreeCount;
    int32 blockSize;
    std::atomic<int32> freeCount{0};
    std::atomic<void*> head{nullptr};
    FLock lock{"FLock"};
};

// Elements of one size carved from chunks of a fixed number of elements; chunks go back to the heap
// only when the pool is destroyed.
class ChunkPool {
public:
    // Elements are at least 8 bytes (a free element holds the link to the next one); at least one
    // element per chunk.
    ChunkPool(int32 elementsPerChunk, int32 elementSize);
    ~ChunkPool();
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // An element; null when a new chunk was needed and could not be had.
    void* allocate();
    // Gives an element of this pool back; nothing for null.
    void release(void* element);

    int32 getChunkCount() const;
    int32 getElementSize() const { return elementSize; }

private:
    int32 elementsPerChunk;
    int32 elementSize;
    void* head = nullptr;
    std::vector<void*> chunks;
    mutable FLock lock{"FLock"};
};

} // namespace Korvane

// Lock-free pools of fixed-size elements, shared between the editing side and the audio threads.
//
// A pool takes its storage from the heap in whole blocks of a fixed number of elements and never gives
// single elements back to the heap; allocate and free are lock-free (a compare-and-swap loop on a
// tagged index, see TaggedIndexStack) and touch the heap only when the pool is empty and grows by a
// block. All blocks are freed when the pool is destroyed; elements still in use then become invalid.
//
// Elements are addressed by a 32-bit index (block number * elements per block + slot); the pool keeps
// a small fixed directory of its blocks, so the number of blocks is bounded (maxBlocks). Each element
// is preceded by a private header with its index and its free-list link, so the element's own bytes
// are never touched by the pool: an element keeps its contents while it sits on the free list.
#pragma once

#include "base/core/lockfree/taggedindexstack.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace Korvane {

class LockFreePool {
public:
    static constexpr uint32 kNoIndex = TaggedIndexStack::kNoIndex;
    static constexpr int32 kDefaultMaxBlocks = 4096;

    // elementSize and elementAlign describe one element (the alignment a power of two); initialBlocks
    // are taken at once. At most maxBlocks blocks are ever taken (the directory of blocks is fixed).
    LockFreePool(size_t elementSize, size_t elementAlign, int32 elementsPerBlock, int32 initialBlocks = 1,
                 int32 maxBlocks = kDefaultMaxBlocks);
    ~LockFreePool();
    LockFreePool(const LockFreePool&) = delete;
    LockFreePool& operator=(const LockFreePool&) = delete;

    // An element's storage, or null when the pool is empty and cannot grow (block limit reached, or
    // the heap refused, or other threads took the new block's elements first).
    void* allocate() noexcept;
    // Gives an element of this pool back.
    void free(void* element) noexcept;

    // The same by index.
    uint32 allocateIndex() noexcept;
    // An element from the free list only, never growing the pool (so never touching the heap); kNoIndex
    // when the free list is empty. For real-time threads, whose pools are grown beforehand elsewhere.
    uint32 tryAllocateIndex() noexcept;
    void freeIndex(uint32 index) noexcept;
    void* elementAt(uint32 index) const noexcept;
    uint32 indexOf(const void* element) const noexcept;

    // The element's link word, free for the owner of an allocated element to chain it on a
    // TaggedIndexStack of its own (an element is on at most one stack at a time).
    std::atomic<uint32>& link(uint32 index) const noexcept { return header(elementAt(index))->next; }

    // Adds one block and puts its elements on the free list; false at the block limit or when the heap
    // refuses.
    bool grow() noexcept;

    int32 blockCount() const noexcept { return blocksPublished.load(std::memory_order_acquire); }
    int32 elementsPerBlock() const noexcept { return perBlock; }
    int32 maxBlockCount() const noexcept { return maxBlocks; }
    int64 capacity() const noexcept { return static_cast<int64>(blockCount()) * perBlock; }
    size_t elementSize() const noexcept { return elemSize; }

private:
    struct Header {
        uint32 index;
        std::atomic<uint32> next;
    };
    Header* header(void* element) const noexcept {
        return reinterpret_cast<Header*>(static_cast<char*>(element) - headerSize);
    }
    const Header* header(const void* element) const noexcept {
        return reinterpret_cast<const Header*>(static_cast<const char*>(element) - headerSize);
    }
    auto linkAccessor() const noexcept {
        return [this](uint32 index) -> std::atomic<uint32>& { return link(index); };
    }

    size_t elemSize;
    size_t align;
    size_t headerSize;
    size_t stride;
    int32 perBlock;
    int32 maxBlocks;
    std::unique_ptr<std::atomic<char*>[]> blocks;
    std::atomic<int32> blocksClaimed{0};
    std::atomic<int32> blocksPublished{0};
    TaggedIndexStack freeList;
};

// A pool of T-sized elements with construction helpers.
template <class T> class TLockFreePool : public LockFreePool {
public:
    explicit TLockFreePool(int32 elementsPerBlock, int32 initialBlocks = 1, int32 maxBlocks = kDefaultMaxBlocks)
        : LockFreePool(sizeof(T), alignof(T), elementsPerBlock, initialBlocks, maxBlocks) {}

    // A new T built in pool storage, or null when the pool gives nothing.
    template <class... Args> T* create(Args&&... args) {
        void* p = allocate();
        return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
    }
    // Destroys a T made by create and gives its storage back.
    void destroy(T* object) noexcept {
        if (!object) return;
        object->~T();
        free(object);
    }
};

} // namespace Korvane

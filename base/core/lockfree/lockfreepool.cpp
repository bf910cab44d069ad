#include "base/core/lockfree/lockfreepool.h"

#include <algorithm>
#include <cassert>

namespace Korvane {

namespace {
size_t roundUp(size_t value, size_t to) {
    return (value + to - 1) / to * to;
}
} // namespace

LockFreePool::LockFreePool(size_t elementSize, size_t elementAlign, int32 elementsPerBlock, int32 initialBlocks,
                           int32 maxBlockCount)
    : elemSize(std::max<size_t>(elementSize, 1)), align(std::max(elementAlign, alignof(Header))),
      headerSize(roundUp(sizeof(Header), align)), stride(roundUp(headerSize + elemSize, align)),
      perBlock(std::max(elementsPerBlock, 1)), maxBlocks(std::max(maxBlockCount, 1)) {
    assert((align & (align - 1)) == 0);
    // Every index must stay below kNoIndex.
    const int64 indexLimit = static_cast<int64>(kNoIndex) / perBlock;
    if (maxBlocks > indexLimit) maxBlocks = static_cast<int32>(indexLimit);
    blocks = std::make_unique<std::atomic<char*>[]>(static_cast<size_t>(maxBlocks));
    for (int32 i = 0; i < maxBlocks; ++i)
        blocks[i].store(nullptr, std::memory_order_relaxed);
    for (int32 i = 0; i < initialBlocks; ++i)
        grow();
}

LockFreePool::~LockFreePool() {
    for (int32 i = 0; i < maxBlocks; ++i) {
        if (char* block = blocks[i].load(std::memory_order_acquire)) ::operator delete(block, std::align_val_t(align));
    }
}

bool LockFreePool::grow() noexcept {
    char* block = static_cast<char*>(
        ::operator new(stride* static_cast<size_t>(perBlock), std::align_val_t(align), std::nothrow));
    if (!block) return false;
    int32 slot = blocksClaimed.load(std::memory_order_relaxed);
    do {
        if (slot >= maxBlocks) {
            ::operator delete(block, std::align_val_t(align));
            return false;
        }
    } while (!blocksClaimed.compare_exchange_weak(slot, slot + 1, std::memory_order_relaxed));

    // Headers are written before the block becomes reachable through the free list.
    const uint32 first = static_cast<uint32>(slot) * static_cast<uint32>(perBlock);
    for (int32 i = 0; i < perBlock; ++i) {
        Header* h = new (block + static_cast<size_t>(i) * stride) Header;
        h->index = first + static_cast<uint32>(i);
        h->next.store(i + 1 < perBlock ? first + static_cast<uint32>(i) + 1 : kNoIndex, std::memory_order_relaxed);
    }
    blocks[slot].store(block, std::memory_order_release);
    blocksPublished.fetch_add(1, std::memory_order_acq_rel);
    freeList.pushChain(first, first + static_cast<uint32>(perBlock) - 1, linkAccessor());
    return true;
}

void* LockFreePool::elementAt(uint32 index) const noexcept {
    const uint32 b = index / static_cast<uint32>(perBlock);
    const uint32 s = index % static_cast<uint32>(perBlock);
    char* block = blocks[b].load(std::memory_order_acquire);
    return block + static_cast<size_t>(s) * stride + headerSize;
}

uint32 LockFreePool::indexOf(const void* element) const noexcept {
    return header(element)->index;
}

uint32 LockFreePool::allocateIndex() noexcept {
    // Empty: add a block and try again. Other threads may take the new block's elements first, so this
    // repeats until an element is had or no block can be added (the limit or the heap); each round adds a
    // block, so it ends.
    for (;;) {
        const uint32 index = freeList.pop(linkAccessor());
        if (index != kNoIndex) return index;
        if (!grow()) return freeList.pop(linkAccessor());
    }
}

uint32 LockFreePool::tryAllocateIndex() noexcept {
    return freeList.pop(linkAccessor());
}

void LockFreePool::freeIndex(uint32 index) noexcept {
    freeList.push(index, linkAccessor());
}

void* LockFreePool::allocate() noexcept {
    const uint32 index = allocateIndex();
    return index == kNoIndex ? nullptr : elementAt(index);
}

void LockFreePool::free(void* element) noexcept {
    if (element) freeIndex(indexOf(element));
}

} // namespace Korvane

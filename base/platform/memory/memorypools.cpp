#include "base/platform/memory/memorypools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Korvane {

namespace {
// Free blocks and elements are linked through their first 8 bytes.
void* nextOf(void* block) {
    void* next = nullptr;
    std::memcpy(&next, block, sizeof(next));
    return next;
}
void setNext(void* block, void* next) {
    std::memcpy(block, &next, sizeof(next));
}
} // namespace

//------------------------------------------------------------------------------------------------
// FreeListPool
//------------------------------------------------------------------------------------------------

FreeListPool::FreeListPool(int32 maxFreeCount, int32 blockSize)
    : maxFreeCount(maxFreeCount), blockSize(std::max<int32>(blockSize, 8)) {}

FreeListPool::~FreeListPool() {
    void* block = head.load();
    while (block) {
        void* next = nextOf(block);
        ::operator delete(block);
        block = next;
    }
}

void* FreeListPool::allocate() {
    if (head.load(std::memory_order_relaxed)) {
        LockGuard guard(lock);
        if (void* block = head.load(std::memory_order_relaxed)) {
            head.store(nextOf(block), std::memory_order_relaxed);
            freeCount.fetch_sub(1, std::memory_order_relaxed);
            return block;
        }
    }
    return ::operator new(static_cast<size_t>(blockSize));
}

void FreeListPool::release(void* block) {
    if (!block) return;
    if (freeCount.load(std::memory_order_relaxed) >= maxFreeCount) {
        ::operator delete(block);
        return;
    }
    LockGuard guard(lock);
    setNext(block, head.load(std::memory_order_relaxed));
    head.store(block, std::memory_order_relaxed);
    freeCount.fetch_add(1, std::memory_order_relaxed);
}

//------------------------------------------------------------------------------------------------
// ChunkPool
//------------------------------------------------------------------------------------------------

ChunkPool::ChunkPool(int32 elementsPerChunk, int32 elementSize)
    : elementsPerChunk(std::max<int32>(elementsPerChunk, 1)), elementSize(std::max<int32>(elementSize, 8)) {
    chunks.reserve(10);
}

ChunkPool::~ChunkPool() {
    for (void* chunk : chunks)
        std::free(chunk);
}

void* ChunkPool::allocate() {
    LockGuard guard(lock);
    if (!head) {
        const size_t bytes = static_cast<size_t>(elementsPerChunk) * static_cast<size_t>(elementSize);
        auto* chunk = static_cast<char*>(std::malloc(bytes));
        if (!chunk) return nullptr;
        try {
            chunks.push_back(chunk);
        } catch (const std::bad_alloc&) {
            std::free(chunk);
            return nullptr;
        }
        for (int32 i = 0; i < elementsPerChunk; ++i) {
            char* element = chunk + static_cast<size_t>(i) * elementSize;
            setNext(element, i + 1 < elementsPerChunk ? element + elementSize : nullptr);
        }
        head = chunk;
    }
    void* element = head;
    head = nextOf(element);
    return element;
}

void ChunkPool::release(void* element) {
    if (!element) return;
    LockGuard guard(lock);
    setNext(element, head);
    head = element;
}

int32 ChunkPool::getChunkCount() const {
    LockGuard guard(lock);
    return static_cast<int32>(chunks.size());
}

} // namespace Korvane

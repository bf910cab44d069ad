// A lock-free LIFO of values, for handing items between threads without locks (for example from the
// editing side to the audio thread). Values live in nodes of a private LockFreePool; push takes a node
// from it (growing it by a block when empty), pop gives the node back.
#pragma once

#include "base/core/lockfree/lockfreepool.h"

#include <new>
#include <utility>

namespace Korvane {

template <class T> class TLockFreeStack {
public:
    explicit TLockFreeStack(int32 nodesPerBlock = 256, int32 initialBlocks = 1,
                            int32 maxBlocks = LockFreePool::kDefaultMaxBlocks)
        : pool(sizeof(T), alignof(T), nodesPerBlock, initialBlocks, maxBlocks) {}
    ~TLockFreeStack() {
        T value;
        while (pop(value)) {
        }
    }
    TLockFreeStack(const TLockFreeStack&) = delete;
    TLockFreeStack& operator=(const TLockFreeStack&) = delete;

    // False when no node could be had (the pool reached its block limit or the heap refused).
    bool push(T value) {
        const uint32 index = pool.allocateIndex();
        if (index == LockFreePool::kNoIndex) return false;
        new (pool.elementAt(index)) T(std::move(value));
        stack.push(index, links());
        return true;
    }

    // The same with a node of the pool's free list only: never grows the pool, so it never touches the heap
    // (for real-time threads). False when no free node is left.
    bool tryPush(T value) {
        const uint32 index = pool.tryAllocateIndex();
        if (index == LockFreePool::kNoIndex) return false;
        new (pool.elementAt(index)) T(std::move(value));
        stack.push(index, links());
        return true;
    }

    // Grows the pool by whole blocks until it has made at least nodes nodes (in use or free); false when
    // the block limit or the heap stops it. Meant for a non-real-time thread that keeps nodes ready for
    // tryPush.
    bool reserve(int64 nodes) {
        while (pool.capacity() < nodes)
            if (!pool.grow()) return false;
        return true;
    }
    int64 capacity() const noexcept { return pool.capacity(); }

    // False when the stack is empty.
    bool pop(T& value) {
        const uint32 index = stack.pop(links());
        if (index == LockFreePool::kNoIndex) return false;
        T* node = static_cast<T*>(pool.elementAt(index));
        value = std::move(*node);
        node->~T();
        pool.freeIndex(index);
        return true;
    }

    // A snapshot: may be outdated as soon as it is returned.
    bool isEmpty() const noexcept { return stack.isEmpty(); }

private:
    // A node is either on the pool's free list or on this stack, so both share its link word.
    auto links() noexcept {
        return [this](uint32 index) -> std::atomic<uint32>& { return pool.link(index); };
    }

    LockFreePool pool;
    TaggedIndexStack stack;
};

} // namespace Korvane

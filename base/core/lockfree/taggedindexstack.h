// A lock-free LIFO of 32-bit element indices, the building block of the lock-free pools and stacks.
//
// The head is one 64-bit word: the top index in its low half and a change tag in its high half. Every
// successful push and pop increases the tag, so a thread whose view of the head went stale while the
// same index was popped and pushed back fails its compare-and-swap instead of corrupting the list
// (the ABA problem). Nothing depends on the layout of machine addresses.
//
// The stack keeps no storage of its own: each element's "next" link is a std::atomic<uint32> that the
// caller provides through a link accessor, linkOf(index) -> std::atomic<uint32>&. An element must sit
// on at most one stack at a time, and its link must stay valid while the element can be reached.
#pragma once

#include "base/core/object/ftypes.h"

#include <atomic>

namespace Korvane {

class TaggedIndexStack {
public:
    // The index that marks "no element" (an empty stack, the end of a chain).
    static constexpr uint32 kNoIndex = 0xFFFFFFFFu;

    TaggedIndexStack() noexcept = default;
    TaggedIndexStack(const TaggedIndexStack&) = delete;
    TaggedIndexStack& operator=(const TaggedIndexStack&) = delete;

    // Pushes one element.
    template <class LinkOf> void push(uint32 index, LinkOf&& linkOf) noexcept { pushChain(index, index, linkOf); }

    // Pushes a chain that the caller linked beforehand (first -> ... -> last through their links) in
    // one step; last's link is overwritten.
    template <class LinkOf> void pushChain(uint32 first, uint32 last, LinkOf&& linkOf) noexcept {
        uint64 old = head.load(std::memory_order_relaxed);
        for (;;) {
            linkOf(last).store(indexOf(old), std::memory_order_relaxed);
            if (head.compare_exchange_weak(old, make(first, tagOf(old) + 1), std::memory_order_acq_rel,
                                           std::memory_order_relaxed))
                return;
        }
    }

    // Pops the top element; kNoIndex when the stack is empty.
    template <class LinkOf> uint32 pop(LinkOf&& linkOf) noexcept {
        uint64 old = head.load(std::memory_order_acquire);
        for (;;) {
            const uint32 top = indexOf(old);
            if (top == kNoIndex) return kNoIndex;
            // The link may be rewritten by a thread that popped the element meanwhile; the tag makes
            // the swap below fail in that case, so a stale value is never installed.
            const uint32 next = linkOf(top).load(std::memory_order_relaxed);
            if (head.compare_exchange_weak(old, make(next, tagOf(old) + 1), std::memory_order_acq_rel,
                                           std::memory_order_acquire))
                return top;
        }
    }

    // Takes the whole chain at once (for draining); kNoIndex when empty. The chain ends in kNoIndex.
    uint32 popAll() noexcept {
        uint64 old = head.load(std::memory_order_acquire);
        while (!head.compare_exchange_weak(old, make(kNoIndex, tagOf(old) + 1), std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
        }
        return indexOf(old);
    }

    // A snapshot: may be outdated as soon as it is returned.
    bool isEmpty() const noexcept { return indexOf(head.load(std::memory_order_acquire)) == kNoIndex; }

    // The current change tag (for tests and diagnostics).
    uint32 tag() const noexcept { return tagOf(head.load(std::memory_order_acquire)); }

private:
    static constexpr uint64 make(uint32 index, uint32 tag) noexcept { return (static_cast<uint64>(tag) << 32) | index; }
    static constexpr uint32 indexOf(uint64 word) noexcept { return static_cast<uint32>(word); }
    static constexpr uint32 tagOf(uint64 word) noexcept { return static_cast<uint32>(word >> 32); }

    std::atomic<uint64> head{make(kNoIndex, 0)};
    static_assert(std::atomic<uint64>::is_always_lock_free, "the head must be a lock-free 64-bit word");
};

} // namespace Korvane

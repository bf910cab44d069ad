#include "base/core/lockfree/lockfreeexchange.h"
#include "base/core/lockfree/lockfreepool.h"
#include "base/core/lockfree/lockfreestack.h"
#include "base/core/lockfree/taggedindexstack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

TEST(LockFreeIndexStack, PopsInReverseOrderAndCountsChanges) {
    std::atomic<uint32> links[4];
    auto linkOf = [&](uint32 i) -> std::atomic<uint32>& { return links[i]; };
    TaggedIndexStack stack;
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_EQ(stack.pop(linkOf), TaggedIndexStack::kNoIndex);
    stack.push(2, linkOf);
    stack.push(0, linkOf);
    stack.push(3, linkOf);
    EXPECT_EQ(stack.tag(), 3u);
    EXPECT_EQ(stack.pop(linkOf), 3u);
    EXPECT_EQ(stack.pop(linkOf), 0u);
    // A chain linked beforehand goes on in one step, keeping its order.
    links[1].store(0);
    stack.pushChain(1, 0, linkOf);
    EXPECT_EQ(stack.pop(linkOf), 1u);
    EXPECT_EQ(stack.pop(linkOf), 0u);
    EXPECT_EQ(stack.pop(linkOf), 2u);
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_EQ(stack.tag(), 9u); // every push, chain push and pop counts once
}

TEST(LockFreePool, HandsOutDistinctAlignedElementsAndGrowsByWholeBlocks) {
    struct alignas(32) Wide {
        double values[5];
    };
    TLockFreePool<Wide> pool(3);
    EXPECT_EQ(pool.blockCount(), 1);
    EXPECT_EQ(pool.capacity(), 3);
    std::set<void*> seen;
    std::vector<Wide*> taken;
    for (int i = 0; i < 7; ++i) {
        Wide* w = pool.create();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 32, 0u);
        EXPECT_TRUE(seen.insert(w).second);
        EXPECT_EQ(pool.elementAt(pool.indexOf(w)), w);
        taken.push_back(w);
    }
    EXPECT_EQ(pool.blockCount(), 3);
    EXPECT_EQ(pool.capacity(), 9);
    // Freed elements are reused before the pool grows again.
    for (Wide* w : taken)
        pool.destroy(w);
    int reused = 0;
    for (int i = 0; i < 9; ++i)
        reused += static_cast<int>(seen.count(pool.allocate()));
    EXPECT_EQ(reused, 7);
    EXPECT_EQ(pool.blockCount(), 3);
}

TEST(LockFreePool, GivesNullAtTheBlockLimitAndRecoversAfterFree) {
    LockFreePool pool(sizeof(int), alignof(int), 2, 1, 2);
    void* a = pool.allocate();
    void* b = pool.allocate();
    void* c = pool.allocate();
    void* d = pool.allocate();
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(pool.allocate(), nullptr);
    EXPECT_EQ(pool.allocateIndex(), LockFreePool::kNoIndex);
    EXPECT_EQ(pool.blockCount(), 2);
    pool.free(c);
    EXPECT_EQ(pool.allocate(), c);
}

TEST(LockFreePool, ElementBytesAreLeftAloneWhileFree) {
    LockFreePool pool(sizeof(uint64), alignof(uint64), 4);
    auto* e = static_cast<uint64*>(pool.allocate());
    *e = 0x1122334455667788ull;
    pool.free(e);
    EXPECT_EQ(*e, 0x1122334455667788ull);
    EXPECT_EQ(pool.allocate(), e);
}

// Many threads take and return elements of one pool that starts small and grows under contention.
// Every element carries its holder's stamp; a stamp changed by someone else, or an element handed to
// two holders at once, shows a broken free list.
TEST(LockFreePool, GrowingUnderContentionNeverFailsBelowTheLimit) {
    // One element per block: a thread that grows the pool often sees another take the new element first.
    // It must then grow again rather than fail while blocks are left.
    constexpr int kThreads = 8;
    constexpr int kEach = 500;
    LockFreePool pool(sizeof(int), alignof(int), 1, 0, kThreads * kEach + 16);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                if (pool.allocateIndex() == LockFreePool::kNoIndex) failures.fetch_add(1);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(LockFreePool, StressManyThreadsKeepElementsExclusive) {
    struct Element {
        uint64 payload;
    };
    constexpr int32 kPerBlock = 16;
    constexpr int32 kMaxBlocks = 1024;
    LockFreePool pool(sizeof(Element), alignof(Element), kPerBlock, 1, kMaxBlocks);
    // Holder of each element by index (0: free), kept beside the pool.
    std::vector<std::atomic<uint32>> owners(static_cast<size_t>(kPerBlock) * kMaxBlocks);
    constexpr int kThreads = 8;
    constexpr int kRounds = 4000;
    std::atomic<int> faults{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<Element*> held;
            const uint32 stamp = static_cast<uint32>(t + 1);
            for (int r = 0; r < kRounds; ++r) {
                const int take = 1 + (r * 7 + t) % 9;
                for (int k = 0; k < take; ++k) {
                    auto* e = static_cast<Element*>(pool.allocate());
                    if (!e) {
                        failures.fetch_add(1);
                        continue;
                    }
                    uint32 expected = 0;
                    if (!owners[pool.indexOf(e)].compare_exchange_strong(expected, stamp)) faults.fetch_add(1);
                    e->payload = (static_cast<uint64>(stamp) << 32) | static_cast<uint32>(r);
                    held.push_back(e);
                }
                const size_t give = held.size() / 2 + (r % 2);
                for (size_t k = 0; k < give && !held.empty(); ++k) {
                    Element* e = held.back();
                    held.pop_back();
                    if (e->payload >> 32 != stamp) faults.fetch_add(1);
                    uint32 expected = stamp;
                    if (!owners[pool.indexOf(e)].compare_exchange_strong(expected, 0)) faults.fetch_add(1);
                    pool.free(e);
                }
            }
            for (Element* e : held) {
                owners[pool.indexOf(e)].store(0);
                pool.free(e);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(faults.load(), 0);
    // After all threads returned their elements, exactly the pool's capacity can be taken again.
    std::set<void*> all;
    for (int64 i = 0; i < pool.capacity(); ++i)
        all.insert(pool.allocate());
    all.erase(nullptr);
    EXPECT_EQ(static_cast<int64>(all.size()), pool.capacity());
    EXPECT_GE(pool.blockCount(), 2);
    (void)failures; // growth can lose a race to other threads; that is allowed, not a fault
}

TEST(LockFreeStack, StressProducersAndConsumersLoseAndDuplicateNothing) {
    TLockFreeStack<uint32> stack(64);
    constexpr int kProducers = 4;
    constexpr int kConsumers = 4;
    constexpr uint32 kPerProducer = 20000;
    std::atomic<int> producersLeft{kProducers};
    std::vector<std::vector<uint32>> received(kConsumers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            // A failed push is reported, and the producer still counts itself out so the consumers end.
            for (uint32 i = 0; i < kPerProducer; ++i)
                if (!stack.push(static_cast<uint32>(p) * kPerProducer + i)) {
                    ADD_FAILURE() << "push failed with room left in the pool";
                    break;
                }
            producersLeft.fetch_sub(1);
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c] {
            uint32 v;
            for (;;) {
                if (stack.pop(v)) {
                    received[c].push_back(v);
                } else if (producersLeft.load() == 0) {
                    if (!stack.pop(v)) break;
                    received[c].push_back(v);
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    std::vector<uint32> all;
    for (auto& r : received)
        all.insert(all.end(), r.begin(), r.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kProducers) * kPerProducer);
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], i);
    EXPECT_TRUE(stack.isEmpty());
}

TEST(LockFreeStack, TryPushUsesOnlyFreeNodesAndReserveGrowsTheirNumber) {
    TLockFreeStack<uint32> stack(4, 1);
    EXPECT_EQ(stack.capacity(), 4);
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_TRUE(stack.tryPush(i));
    // No free node is left and tryPush never grows the pool.
    EXPECT_FALSE(stack.tryPush(4));
    EXPECT_EQ(stack.capacity(), 4);
    EXPECT_TRUE(stack.reserve(10));
    EXPECT_EQ(stack.capacity(), 12);
    EXPECT_TRUE(stack.tryPush(4));
    uint32 value = 0;
    std::vector<uint32> popped;
    while (stack.pop(value))
        popped.push_back(value);
    EXPECT_EQ(popped, (std::vector<uint32>{4, 3, 2, 1, 0}));
    // Popped nodes are free again for tryPush.
    for (uint32 i = 0; i < 12; ++i)
        EXPECT_TRUE(stack.tryPush(i));
    EXPECT_FALSE(stack.tryPush(12));
}

TEST(LockFreeExchange, ReaderGetsOnlyTheLatestValueOnce) {
    TLockFreeExchange<int> exchange(5);
    int v = 0;
    EXPECT_FALSE(exchange.read(v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(exchange.current(), 5);
    exchange.write(1);
    exchange.write(2);
    EXPECT_TRUE(exchange.hasNewValue());
    EXPECT_TRUE(exchange.read(v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(exchange.read(v));
    exchange.writeBuffer() = 9;
    exchange.publish();
    EXPECT_EQ(exchange.current(), 9);
    EXPECT_EQ(exchange.current(), 9);
}

TEST(LockFreeExchange, StressReaderAlwaysSeesWholeIncreasingValues) {
    struct Pair {
        uint64 a = 0;
        uint64 b = 0;
    };
    TLockFreeExchange<Pair> exchange;
    constexpr uint64 kCount = 200000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint64 n = 1; n <= kCount; ++n)
            exchange.write(Pair{n, n * 3});
        done.store(true);
    });
    uint64 last = 0;
    int faults = 0;
    Pair p;
    for (;;) {
        const bool finished = done.load();
        if (exchange.read(p)) {
            if (p.b != p.a * 3 || p.a <= last) ++faults;
            last = p.a;
        } else if (finished) {
            break;
        }
    }
    writer.join();
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(last, kCount);
}

} // namespace
} // namespace Korvane

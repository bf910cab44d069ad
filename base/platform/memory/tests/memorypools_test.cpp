#include "base/platform/memory/alignedmemory.h"
#include "base/platform/memory/fblockallocator.h"
#include "base/platform/memory/memorypools.h"
#include "base/platform/memory/objectblockpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

uintptr_t address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

TEST(MemPoolAlignedTest, BlocksAreAlignedAsAsked) {
    for (size_t alignment : {2, 4, 6, 8, 16, 24, 32, 64, 128, 256, 4096}) {
        for (size_t size : {0, 1, 7, 100, 1000}) {
            void* p = allocateAligned(size, alignment);
            ASSERT_NE(p, nullptr) << alignment << "/" << size;
            EXPECT_EQ(address(p) % alignment, 0u) << alignment << "/" << size;
            std::memset(p, 0xA5, size); // the whole block is usable (checked by the address sanitizer)
            EXPECT_TRUE(releaseAligned(p));
        }
    }
}

TEST(MemPoolAlignedTest, InvalidAlignmentGivesNull) {
    for (size_t alignment : {0, 1, 3, 7, 17})
        EXPECT_EQ(allocateAligned(100, alignment), nullptr) << alignment;
    EXPECT_TRUE(releaseAligned(nullptr));
}

TEST(MemPoolAlignedTest, ImpossibleSizeThrowsTheMessage) {
    try {
        allocateAligned(SIZE_MAX - 4, 16);
        FAIL() << "no exception";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Not enough memory!");
    }
}

TEST(MemPoolFreeListTest, KeepsAtMostTheMaximumAndReusesLastReleased) {
    FreeListPool pool(2, 64);
    void* a = pool.allocate();
    void* b = pool.allocate();
    void* c = pool.allocate();
    std::memset(a, 1, 64);
    pool.release(a);
    pool.release(b);
    pool.release(c); // the list holds two already: deleted
    EXPECT_EQ(pool.getFreeCount(), 2);
    EXPECT_EQ(pool.allocate(), b);
    EXPECT_EQ(pool.allocate(), a);
    EXPECT_EQ(pool.getFreeCount(), 0);
    void* fresh = pool.allocate();
    EXPECT_NE(fresh, nullptr);
    pool.release(fresh);
    pool.release(nullptr);
    EXPECT_EQ(pool.getFreeCount(), 1);
    pool.release(a);
    pool.release(b);
}

TEST(MemPoolFreeListTest, SmallBlocksStillHoldTheLink) {
    FreeListPool pool(4, 1);
    EXPECT_EQ(pool.getBlockSize(), 8);
    void* a = pool.allocate();
    pool.release(a);
    EXPECT_EQ(pool.allocate(), a);
    pool.release(a);
}

TEST(MemPoolChunkTest, CarvesChunksAndReusesReleasedElements) {
    ChunkPool pool(4, 16);
    std::set<void*> seen;
    std::vector<void*> elements;
    for (int i = 0; i < 5; ++i) {
        void* e = pool.allocate();
        ASSERT_NE(e, nullptr);
        std::memset(e, i, 16);
        EXPECT_TRUE(seen.insert(e).second);
        elements.push_back(e);
    }
    EXPECT_EQ(pool.getChunkCount(), 2);
    EXPECT_EQ(address(elements[1]) - address(elements[0]), 16u); // consecutive within a chunk
    pool.release(elements[2]);
    EXPECT_EQ(pool.allocate(), elements[2]);
    EXPECT_EQ(pool.getChunkCount(), 2);
    EXPECT_EQ(ChunkPool(1, 3).getElementSize(), 8);
}

class MemPoolBlockAllocatorTest : public ::testing::Test {
protected:
    static uint32 headerSize(const void* payload) {
        uint32 size;
        std::memcpy(&size, static_cast<const uint8*>(payload) - 8, 4);
        return size;
    }
    static uint8 headerUsed(const void* payload) { return static_cast<const uint8*>(payload)[-4]; }
};

TEST_F(MemPoolBlockAllocatorTest, ReusesWithoutSplittingOrSplitsAsSizesDemand) {
    FBlockAllocator allocator(1024);
    void* p = allocator.allocate(100);
    ASSERT_EQ(allocator.getBlockCount(), 1);
    const FBlockAllocator::Block block = allocator.getBlock(0);
    EXPECT_EQ(block.size, 1024);
    EXPECT_EQ(p, block.memory + 12);
    EXPECT_EQ(headerUsed(p), 1);

    allocator.release(p);
    EXPECT_EQ(headerUsed(p), 0);
    EXPECT_EQ(allocator.allocate(40), p); // 100 is not above 2 * 40 + 24
    EXPECT_EQ(headerSize(p), 100u);

    allocator.release(p);
    EXPECT_EQ(allocator.allocate(30), p); // 100 > 84: split into 30 and 58
    EXPECT_EQ(headerSize(p), 30u);
    const uint8* rest = static_cast<uint8*>(p) + 30 + 12;
    EXPECT_EQ(headerSize(rest), 58u);
    EXPECT_EQ(headerUsed(rest), 0);
    EXPECT_EQ(allocator.allocate(58), rest);
    EXPECT_EQ(allocator.getBlockCount(), 1);
}

TEST_F(MemPoolBlockAllocatorTest, NewBlockDoublesUntilTwiceTheRequest) {
    FBlockAllocator allocator(1024);
    void* p = allocator.allocate(600);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(allocator.getBlock(0).size, 2048);
    EXPECT_EQ(p, allocator.getBlock(0).memory + 12);
    std::memset(p, 0xFF, 600);
    void* q = allocator.allocate(1500); // 2048 - 612 left is too small: a block of 4096
    ASSERT_EQ(allocator.getBlockCount(), 2);
    EXPECT_EQ(allocator.getBlock(1).size, 4096);
    EXPECT_EQ(q, allocator.getBlock(1).memory + 12);
}

TEST_F(MemPoolBlockAllocatorTest, MergesAFreeNeighbourLazily) {
    FBlockAllocator allocator(1024);
    void* a = allocator.allocate(20);
    void* b = allocator.allocate(20);
    void* c = allocator.allocate(200);
    EXPECT_EQ(b, static_cast<uint8*>(a) + 32);
    allocator.release(a);
    allocator.release(b);
    EXPECT_EQ(allocator.allocate(40), a); // a (20) grows by b's whole 32 bytes
    EXPECT_EQ(headerSize(a), 52u);
    EXPECT_NE(c, nullptr);
}

TEST_F(MemPoolBlockAllocatorTest, RejectsBadSizesAndForeignPointers) {
    FBlockAllocator allocator(1024);
    EXPECT_EQ(allocator.allocate(0), nullptr);
    EXPECT_EQ(allocator.allocate(-5), nullptr);
    EXPECT_EQ(allocator.allocate(INT32_MAX - 11), nullptr);
    EXPECT_EQ(allocator.allocate(INT32_MAX / 2 + 1), nullptr); // its block would pass 2^31 - 1 bytes
    EXPECT_EQ(allocator.getBlockCount(), 0);
    void* p = allocator.allocate(16);
    int onStack = 0;
    allocator.release(&onStack);                   // not from any block
    allocator.release(static_cast<uint8*>(p) + 4); // inside a chunk, no header before it
    allocator.release(nullptr);
    EXPECT_EQ(headerUsed(p), 1);
}

TEST_F(MemPoolBlockAllocatorTest, TinyBlockSizeStillHoldsTheChunk) {
    for (uint32 initial : {0u, 1u, 4u}) {
        FBlockAllocator allocator(initial);
        void* p = allocator.allocate(1);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(allocator.getBlock(0).size, 13);
        *static_cast<uint8*>(p) = 7;
    }
}

TEST(MemPoolObjectBlockTest, SecondBlockAfter65535AndReleasedSlotComesBackFirst) {
    ObjectBlockPool pool(8);
    std::vector<void*> objects;
    for (int i = 0; i < 65535; ++i)
        objects.push_back(pool.allocate());
    EXPECT_EQ(pool.getBlockCount(), 1);
    EXPECT_EQ(address(objects[65534]) - address(objects[0]), 65534u * 8);
    void* next = pool.allocate();
    EXPECT_EQ(pool.getBlockCount(), 2);
    pool.release(objects[1234]);
    EXPECT_EQ(pool.allocate(), objects[1234]);
    pool.release(next);
    EXPECT_EQ(pool.allocate(), next);
    int onStack = 0;
    pool.release(&onStack);
    EXPECT_EQ(pool.getBlockCount(), 2);
}

TEST(MemPoolObjectBlockTest, BlockNeverOverflowsItsStack) {
    FObjectBlock block(4);
    void* p = block.allocate();
    block.release(p);
    block.release(p); // twice: the stack just grows by one more entry
    EXPECT_EQ(block.getDepth(), 2);
    EXPECT_EQ(block.allocate(), p);
}

// Threads take elements, fill them with their own mark, give up the processor, check the mark and give
// the elements back: an element handed to two threads at once shows up as a foreign mark.
void stress(const std::function<void*(int)>& allocate, const std::function<void(void*)>& release, size_t bytes) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> clashes{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<void*> held;
            for (int round = 0; round < kRounds; ++round) {
                void* p = allocate(round);
                if (!p) {
                    failures.fetch_add(1);
                    continue;
                }
                std::memset(p, t + 1, bytes);
                held.push_back(p);
                if (held.size() == 4 || round == kRounds - 1) {
                    std::this_thread::yield();
                    for (void* h : held) {
                        for (size_t i = 0; i < bytes; ++i)
                            if (static_cast<uint8*>(h)[i] != t + 1) {
                                clashes.fetch_add(1);
                                break;
                            }
                        release(h);
                    }
                    held.clear();
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}

TEST(MemPoolStressTest, PoolsHoldUnderManyThreads) {
    {
        FreeListPool pool(16, 48);
        stress([&](int) { return pool.allocate(); }, [&](void* p) { pool.release(p); }, 48);
    }
    {
        ChunkPool pool(32, 24);
        stress([&](int) { return pool.allocate(); }, [&](void* p) { pool.release(p); }, 24);
    }
    {
        FBlockAllocator allocator(4096);
        // Variable sizes, at least the checked 32 bytes.
        stress([&](int round) { return allocator.allocate(32 + (round * 37) % 200); },
               [&](void* p) { allocator.release(p); }, 32);
    }
    {
        ObjectBlockPool pool(16);
        stress([&](int) { return pool.allocate(); }, [&](void* p) { pool.release(p); }, 16);
    }
}

} // namespace
} // namespace Korvane

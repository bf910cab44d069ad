#include "base/core/collections/buffers/cmbufferpool.h"

#include "base/core/collections/keyed/tests/sortedhashtesthelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Korvane::CollectionsTests {
namespace {

// Puts a new pooled buffer of the given size into the pool and answers it with one reference of the
// test's own, so that the test sees when the pool lets go of it.
CmBuffer* pooledBuffer(CmBufferPool& pool, uint32 size) {
    auto* buffer = new CmBuffer(size);
    buffer->addRef();
    pool.store(buffer);
    return buffer;
}

TEST(CollectionsQueueBufferPool, AcquireTakesTheMemoryOfTheFirstLargeEnoughBuffer) {
    CmBufferPool pool;
    CmBuffer* small = pooledBuffer(pool, 100);
    CmBuffer* large = pooledBuffer(pool, 1000);
    ASSERT_EQ(pool.count(), 2);
    const uint8* largeMemory = large->getMemory();
    large->setFillSize(7);

    Buffer buffer;
    pool.acquire(buffer, 500);
    EXPECT_EQ(buffer.getMemory(), largeMemory);
    EXPECT_EQ(buffer.getSize(), 1000u);
    EXPECT_EQ(buffer.getFillSize(), 7u); // taken over with the memory
    EXPECT_EQ(pool.count(), 1);
    EXPECT_EQ(refCountOf(large), 1u); // released by the pool
    EXPECT_EQ(large->getSize(), 0u);  // and left empty
    EXPECT_EQ(refCountOf(small), 2u);
    large->release();

    // A buffer with memory is only resized.
    pool.acquire(buffer, 50);
    EXPECT_EQ(buffer.getSize(), 50u);
    EXPECT_EQ(pool.count(), 1);
    // Size 0 does nothing.
    pool.acquire(buffer, 0);
    EXPECT_EQ(buffer.getSize(), 50u);
    // Nothing large enough: new memory, the pool untouched.
    Buffer other;
    pool.acquire(other, 5000);
    EXPECT_EQ(other.getSize(), 5000u);
    EXPECT_EQ(pool.count(), 1);
    small->release();
}

TEST(CollectionsQueueBufferPool, GiveBackMovesTheMemoryIntoThePool) {
    CmBufferPool pool;
    Buffer buffer(300);
    const uint8* memory = buffer.getMemory();
    pool.giveBack(buffer);
    EXPECT_EQ(buffer.getSize(), 0u);
    EXPECT_EQ(buffer.getMemory(), nullptr);
    EXPECT_EQ(pool.count(), 1);
    Buffer empty;
    pool.giveBack(empty);
    EXPECT_EQ(pool.count(), 1);

    Buffer again;
    pool.acquire(again, 200);
    EXPECT_EQ(again.getMemory(), memory);
    EXPECT_EQ(pool.count(), 0);
}

TEST(CollectionsQueueBufferPool, ObtainAndStore) {
    CmBufferPool pool;
    CmBuffer* large = pooledBuffer(pool, 800);
    CmBuffer* fitting = pool.obtain(600);
    EXPECT_EQ(fitting, large);
    EXPECT_EQ(pool.count(), 0);
    EXPECT_EQ(refCountOf(large), 2u); // the pool's reference went to the caller

    CmBuffer* fresh = pool.obtain(2000);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getSize(), 2000u);
    CmBuffer* none = pool.obtain(0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getSize(), 0u);

    pool.store(nullptr);
    EXPECT_EQ(pool.count(), 0);
    // An empty buffer is released instead of pooled.
    none->addRef();
    pool.store(none);
    EXPECT_EQ(pool.count(), 0);
    EXPECT_EQ(refCountOf(none), 1u);
    none->release();

    pool.store(fresh);
    pool.store(fitting);
    EXPECT_EQ(pool.count(), 2);
    // Size 0 never takes from the pool.
    CmBuffer* zero = pool.obtain(0);
    EXPECT_EQ(pool.count(), 2);
    zero->release();
    // The first pooled buffer large enough, in pool order.
    CmBuffer* first = pool.obtain(100);
    EXPECT_EQ(first, fresh);
    first->release();
    large->release();
}

TEST(CollectionsQueueBufferPool, TrimAndDestructionReleaseThePooledBuffers) {
    std::vector<CmBuffer*> watched;
    {
        CmBufferPool pool;
        for (uint32 size : {10u, 20u, 30u, 40u})
            watched.push_back(pooledBuffer(pool, size));
        pool.trim(-1);
        EXPECT_EQ(pool.count(), 4);
        pool.trim(2);
        EXPECT_EQ(pool.count(), 2);
        EXPECT_EQ(refCountOf(watched[0]), 2u);
        EXPECT_EQ(refCountOf(watched[1]), 2u);
        EXPECT_EQ(refCountOf(watched[2]), 1u);
        EXPECT_EQ(refCountOf(watched[3]), 1u);
        // Trimming leaves the pool in mode 0: obtaining hands the reference over.
        CmBuffer* taken = pool.obtain(20);
        EXPECT_EQ(taken, watched[1]);
        EXPECT_EQ(refCountOf(taken), 2u);
        pool.store(taken);
        pool.trim(0);
        EXPECT_EQ(pool.count(), 0);
        EXPECT_EQ(refCountOf(watched[0]), 1u);
        EXPECT_EQ(refCountOf(watched[1]), 1u);
        pool.store(watched[0]);
        watched[0]->addRef();
    }
    EXPECT_EQ(refCountOf(watched[0]), 1u); // the pool's destruction released it
    for (CmBuffer* buffer : watched)
        buffer->release();
}

TEST(CollectionsQueueBufferPool, ThreadsShareOnePool) {
    CmBufferPool pool;
    constexpr int kThreads = 4;
    constexpr int kRounds = 1500;
    std::atomic<int> faults{0};
    auto work = [&pool, &faults](int id) {
        std::mt19937 random(static_cast<uint32>(id) * 977u + 5u);
        const uint8 stamp = static_cast<uint8>(0x10 + id);
        for (int round = 0; round < kRounds; ++round) {
            const uint32 size = 16 + random() % 512;
            switch (random() % 5) {
            case 0:
            case 1: {
                CmBuffer* buffer = pool.obtain(size);
                if (!buffer || buffer->getSize() < size) {
                    ++faults;
                    break;
                }
                // Nobody else may hold this memory while this thread does.
                std::memset(buffer->getMemory(), stamp, size);
                std::this_thread::yield();
                for (uint32 i = 0; i < size; ++i)
                    if (buffer->getMemory()[i] != stamp) {
                        ++faults;
                        break;
                    }
                pool.store(buffer);
                break;
            }
            case 2:
            case 3: {
                Buffer buffer;
                pool.acquire(buffer, size);
                if (buffer.getSize() < size) {
                    ++faults;
                    break;
                }
                std::memset(buffer.getMemory(), stamp, size);
                std::this_thread::yield();
                if (buffer.getMemory()[size - 1] != stamp || buffer.getMemory()[0] != stamp) ++faults;
                pool.giveBack(buffer);
                if (buffer.getSize() != 0) ++faults;
                break;
            }
            default:
                pool.trim(6);
                break;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back(work, id);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_GT(pool.count(), 0);
    pool.trim(0);
    EXPECT_EQ(pool.count(), 0);
}

} // namespace
} // namespace Korvane::CollectionsTests

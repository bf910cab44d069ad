#include "base/platform/barriers/semaphorebarrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

// Lets a test look at the semaphores once every thread has gone: counts left over would mean a
// release that no waiter took.
template <class Barrier> class Inspectable : public Barrier {
public:
    using Barrier::Barrier;
    bool semaphoresEmpty() { return !this->semaphores[0].wait(0) && !this->semaphores[1].wait(0); }
};

TEST(BarrierTest, OneThreadNeverBlocksAndAlwaysWins) {
    Inspectable<SemaphoreBarrier> plain(1);
    Inspectable<HybridBarrier> hybrid(1, 1);
    for (int cycle = 0; cycle < 3; ++cycle) {
        EXPECT_TRUE(plain.wait());
        EXPECT_TRUE(hybrid.wait());
    }
    EXPECT_TRUE(plain.semaphoresEmpty());
    EXPECT_TRUE(hybrid.semaphoresEmpty());
}

TEST(BarrierTest, CountBelowOneCountsAsOne) {
    SemaphoreBarrier barrier(0);
    EXPECT_EQ(barrier.getCount(), 1);
    barrier.setCount(-3);
    EXPECT_EQ(barrier.getCount(), 1);
    EXPECT_TRUE(barrier.wait());
}

TEST(BarrierTest, FirstTwoOfThreeWaitForTheThird) {
    SemaphoreBarrier barrier(3);
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            barrier.wait();
            ++passed;
            barrier.wait(); // second cycle, on the other semaphore
            ++passed;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(passed.load(), 0);
    barrier.wait();
    barrier.wait();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(passed.load(), 4);
}

TEST(BarrierTest, SpinTimeFollowsProcessorCount) {
    struct Case {
        int32 processors, microseconds;
    };
    for (const Case& c : {Case{1, 50}, Case{2, 50}, Case{5, 50}, Case{6, 75}, Case{8, 100}, Case{16, 200}})
        EXPECT_EQ(HybridBarrier::spinTimeFor(c.processors), c.microseconds) << c.processors;
    HybridBarrier barrier(2);
    EXPECT_GE(HybridBarrier::spinTime(), 50);
}

TEST(BarrierTest, SpinWhileSetSeesClearedFlagOrTimesOut) {
    std::atomic<int32> flag{0};
    EXPECT_TRUE(HybridBarrier::spinWhileSet(flag, 0));
    flag = 1;
    EXPECT_FALSE(HybridBarrier::spinWhileSet(flag, 10));
    std::thread clearer([&] { flag = 0; });
    EXPECT_TRUE(HybridBarrier::spinWhileSet(flag, -1));
    clearer.join();
}

// Many threads over many cycles: nobody leaves a cycle before all have arrived, exactly one thread per
// cycle wins the phase change, and no release is left over.
template <class Barrier> void stress(Barrier& barrier, int threads, int cycles) {
    std::vector<std::atomic<int>> arrivals(cycles);
    std::vector<std::atomic<int>> winners(cycles);
    std::atomic<int> early{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int c = 0; c < cycles; ++c) {
                arrivals[c].fetch_add(1);
                if (barrier.wait()) winners[c].fetch_add(1);
                if (arrivals[c].load() != threads) early.fetch_add(1);
            }
        });
    for (auto& thread : pool)
        thread.join();
    EXPECT_EQ(early.load(), 0);
    for (int c = 0; c < cycles; ++c)
        ASSERT_EQ(winners[c].load(), 1) << "cycle " << c;
    EXPECT_TRUE(barrier.semaphoresEmpty());
}

TEST(BarrierTest, SemaphoreBarrierHoldsUnderStress) {
    Inspectable<SemaphoreBarrier> barrier(8);
    stress(barrier, 8, 400);
}

TEST(BarrierTest, HybridBarrierHoldsUnderStressWithEverySleeperCount) {
    for (int32 sleepers : {0, 1, 3, 7}) {
        Inspectable<HybridBarrier> barrier(8, sleepers);
        stress(barrier, 8, 300);
    }
}

TEST(BarrierTest, HybridBarrierFourThreadsOneSleeper) {
    Inspectable<HybridBarrier> barrier(4, 1);
    stress(barrier, 4, 500);
}

TEST(BarrierTest, SetCountChangesTheMeeting) {
    Inspectable<HybridBarrier> barrier(2);
    stress(barrier, 2, 50);
    barrier.setCount(5);
    barrier.setSleepers(2);
    stress(barrier, 5, 50);
}

} // namespace
} // namespace Korvane

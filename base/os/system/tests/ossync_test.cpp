#include "base/os/system/ossync.h"

#include "base/os/system/tests/systemtesthelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace Korvane::Os {
namespace {

using SystemTest::eventually;

TEST(OsSyncMutex, ReentrantAndTryLockFromOtherThread) {
    RecursiveMutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.tryLock()); // same thread: re-entrant
    bool otherGot = true;
    std::thread([&] { otherGot = mutex.tryLock(); }).join();
    EXPECT_FALSE(otherGot);
    mutex.unlock();
    std::thread([&] { otherGot = mutex.tryLock(); }).join();
    EXPECT_FALSE(otherGot) << "still held once";
    mutex.unlock();
    std::thread([&] {
        otherGot = mutex.tryLock();
        if (otherGot) mutex.unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(OsSyncEvent, AutoResetLetsOneWaitThrough) {
    EventHandle event = createEvent(false, false);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(waitEvent(event, 0), kWaitTimeout);
    EXPECT_TRUE(setEvent(event));
    EXPECT_TRUE(setEvent(event)); // not counted
    EXPECT_EQ(waitEvent(event, 0), kWaitSignalled);
    EXPECT_EQ(waitEvent(event, 0), kWaitTimeout);
    EXPECT_TRUE(setEvent(event));
    EXPECT_TRUE(resetEvent(event));
    EXPECT_EQ(waitEvent(event, 0), kWaitTimeout);
    closeEvent(event);
}

TEST(OsSyncEvent, ManualResetStaysSignalledUntilReset) {
    EventHandle event = createEvent(true, true);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(waitEvent(event, 0), kWaitSignalled);
    EXPECT_EQ(waitEvent(event, kInfinite), kWaitSignalled);
    EXPECT_TRUE(resetEvent(event));
    EXPECT_EQ(waitEvent(event, 0), kWaitTimeout);
    closeEvent(event);
}

TEST(OsSyncEvent, TimedWaitTimesOutNoEarlierThanAsked) {
    EventHandle event = createEvent(false, false);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(waitEvent(event, 30), kWaitTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    closeEvent(event);
}

TEST(OsSyncEvent, SetFromAnotherThreadWakesWaiters) {
    for (bool manual : {false, true}) {
        EventHandle event = createEvent(manual, false);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        const int count = manual ? 3 : 1;
        for (int i = 0; i < count; ++i)
            waiters.emplace_back([&] {
                if (waitEvent(event, kInfinite) == kWaitSignalled) ++released;
            });
        EXPECT_TRUE(setEvent(event));
        for (auto& waiter : waiters)
            waiter.join();
        EXPECT_EQ(released.load(), count);
        EXPECT_EQ(waitEvent(event, 0), manual ? kWaitSignalled : kWaitTimeout);
        closeEvent(event);
    }
}

TEST(OsSyncEvent, PulseWithoutWaiterLeavesEventUnsignalled) {
    for (bool manual : {false, true}) {
        EventHandle event = createEvent(manual, true);
        EXPECT_TRUE(pulseEvent(event));
        EXPECT_EQ(waitEvent(event, 0), kWaitTimeout);
        closeEvent(event);
    }
}

TEST(OsSyncEvent, PulseReleasesCurrentWaiters) {
    for (bool manual : {false, true}) {
        EventHandle event = createEvent(manual, false);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
            waiters.emplace_back([&] {
                if (waitEvent(event, kInfinite) == kWaitSignalled) ++released;
            });
        // A pulse only reaches threads that wait at that moment: pulse until everyone is out.
        EXPECT_TRUE(eventually([&] {
            pulseEvent(event);
            return released.load() == 2;
        }));
        for (auto& waiter : waiters)
            waiter.join();
        EXPECT_EQ(waitEvent(event, 0), kWaitTimeout);
        closeEvent(event);
    }
}

TEST(OsSyncEvent, NullHandleFails) {
    EXPECT_FALSE(setEvent(nullptr));
    EXPECT_FALSE(resetEvent(nullptr));
    EXPECT_FALSE(pulseEvent(nullptr));
    EXPECT_EQ(waitEvent(nullptr, 0), kWaitFailed);
    closeEvent(nullptr);
}

TEST(OsSyncSemaphore, CountsAndLimits) {
    EXPECT_EQ(createSemaphore(-1, 5), nullptr);
    EXPECT_EQ(createSemaphore(6, 5), nullptr);
    EXPECT_EQ(createSemaphore(0, 0), nullptr);

    SemaphoreHandle semaphore = createSemaphore(1, 3);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(waitSemaphore(semaphore, 0), kWaitSignalled);
    EXPECT_EQ(waitSemaphore(semaphore, 0), kWaitTimeout);
    int32_t previous = -1;
    EXPECT_TRUE(releaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(releaseSemaphore(semaphore, 2)) << "would pass the maximum";
    EXPECT_FALSE(releaseSemaphore(semaphore, 0));
    EXPECT_FALSE(releaseSemaphore(semaphore, -1));
    EXPECT_TRUE(releaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(waitSemaphore(semaphore, kInfinite), kWaitSignalled);
    EXPECT_EQ(waitSemaphore(semaphore, 5), kWaitTimeout);
    closeSemaphore(semaphore);

    EXPECT_EQ(waitSemaphore(nullptr, 0), kWaitFailed);
    EXPECT_FALSE(releaseSemaphore(nullptr, 1));
}

TEST(OsSyncSemaphore, ReleaseWakesBlockedWaiter) {
    SemaphoreHandle semaphore = createSemaphore(0, 0x7FFFFFFF);
    uint32_t result = kWaitFailed;
    std::thread waiter([&] { result = waitSemaphore(semaphore, kInfinite); });
    EXPECT_TRUE(releaseSemaphore(semaphore, 1));
    waiter.join();
    EXPECT_EQ(result, kWaitSignalled);
    EXPECT_EQ(waitSemaphore(semaphore, 0), kWaitTimeout);
    closeSemaphore(semaphore);
}

TEST(OsSyncReadWriteLock, ReadersShareAndWriterWaitsForTheLast) {
    ReadWriteLockHandle lock = createReadWriteLock();
    ASSERT_NE(lock, nullptr);
    constexpr int kReaders = 3;
    std::atomic<int> inside{0};
    std::atomic<bool> leave{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&] {
            EXPECT_EQ(lockRead(lock), kWaitSignalled);
            ++inside;
            while (!leave.load())
                std::this_thread::yield();
            --inside;
            EXPECT_TRUE(unlockRead(lock));
        });
    // All readers are inside at once.
    EXPECT_TRUE(eventually([&] { return inside.load() == kReaders; }));

    std::atomic<bool> writing{false};
    int readersSeenByWriter = -1;
    std::thread writer([&] {
        EXPECT_EQ(lockWrite(lock), kWaitSignalled);
        readersSeenByWriter = inside.load();
        writing = true;
        EXPECT_TRUE(unlockWrite(lock));
    });
    EXPECT_FALSE(writing.load());
    leave = true;
    for (auto& reader : readers)
        reader.join();
    writer.join();
    EXPECT_TRUE(writing.load());
    EXPECT_EQ(readersSeenByWriter, 0);
    closeReadWriteLock(lock);
}

TEST(OsSyncReadWriteLock, WriterExcludesReadersAndMayReenter) {
    ReadWriteLockHandle lock = createReadWriteLock();
    EXPECT_EQ(lockWrite(lock), kWaitSignalled);
    EXPECT_EQ(lockWrite(lock), kWaitSignalled); // the writer again
    std::atomic<bool> read{false};
    std::thread reader([&] {
        lockRead(lock);
        read = true;
        unlockRead(lock);
    });
    bool otherUnlock = true;
    std::thread([&] { otherUnlock = unlockWrite(lock); }).join();
    EXPECT_FALSE(otherUnlock) << "only the writer gives the write lock back";
    EXPECT_TRUE(unlockWrite(lock));
    EXPECT_FALSE(read.load()) << "still written once";
    EXPECT_TRUE(unlockWrite(lock));
    reader.join();
    EXPECT_TRUE(read.load());
    EXPECT_FALSE(unlockWrite(lock));
    EXPECT_FALSE(unlockRead(lock)) << "no reader inside";
    closeReadWriteLock(lock);

    EXPECT_EQ(lockRead(nullptr), kWaitFailed);
    EXPECT_EQ(lockWrite(nullptr), kWaitFailed);
    EXPECT_FALSE(unlockRead(nullptr));
    EXPECT_FALSE(unlockWrite(nullptr));
}

TEST(OsSyncStress, MutexAndReadWriteLockKeepDataConsistent) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    RecursiveMutex mutex;
    ReadWriteLockHandle lock = createReadWriteLock();
    long counter = 0;
    long first = 0;
    long second = 0;
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                mutex.lock();
                mutex.lock();
                ++counter;
                mutex.unlock();
                mutex.unlock();
                if ((i + t) % 4 == 0) {
                    lockWrite(lock);
                    ++first;
                    ++second;
                    unlockWrite(lock);
                } else {
                    lockRead(lock);
                    if (first != second) ++torn;
                    unlockRead(lock);
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
    EXPECT_EQ(first, long{kThreads} * kRounds / 4);
    EXPECT_EQ(second, first);
    EXPECT_EQ(torn.load(), 0);
    closeReadWriteLock(lock);
}

} // namespace
} // namespace Korvane::Os

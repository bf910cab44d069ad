#include "base/core/thread/flock.h"

#include "base/core/thread/freadwritelock.h"
#include "base/core/thread/fthread.h"
#include "base/core/thread/tests/threadtesthelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Korvane {
namespace {

using ThreadTest::tryLockFromOtherThread;

TEST(ThreadLock, ReentrantAndTryLockFromAnotherThread) {
    FLock lock("FLock");
    EXPECT_TRUE(tryLockFromOtherThread(lock));
    lock.lock();
    lock.lock();
    EXPECT_TRUE(lock.tryLock()) << "the holder takes it again";
    EXPECT_FALSE(tryLockFromOtherThread(lock));
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(tryLockFromOtherThread(lock)) << "still held once";
    lock.unlock();
    EXPECT_TRUE(tryLockFromOtherThread(lock));
}

TEST(ThreadLock, GuardHoldsTheLockForItsScope) {
    FLock lock;
    {
        LockGuard guard(lock);
        EXPECT_FALSE(tryLockFromOtherThread(lock));
        {
            LockGuard inner(&lock);
            EXPECT_FALSE(tryLockFromOtherThread(lock));
        }
        EXPECT_FALSE(tryLockFromOtherThread(lock));
    }
    EXPECT_TRUE(tryLockFromOtherThread(lock));
    LockGuard none(static_cast<ILock*>(nullptr));
}

// Several threads change shared data under the locks; nothing may be lost or seen half done.
class LockUser : public FThread {
public:
    LockUser(FLock& lock, FReadWriteLock& rwLock, long& counter, long& first, long& second, int32 seed)
        : FThread("LockUser"), lock(lock), rwLock(rwLock), counter(counter), first(first), second(second), seed(seed) {}

    int32 run() override {
        for (int32 i = 0; i < kRounds; ++i) {
            {
                LockGuard guard(lock);
                LockGuard again(lock);
                ++counter;
            }
            if ((i + seed) % 4 == 0) {
                rwLock.lockWrite();
                ++first;
                ++second;
                rwLock.unlockWrite();
            } else {
                rwLock.lockRead();
                if (first != second) ++torn;
                rwLock.unlockRead();
            }
        }
        return 0;
    }

    static constexpr int32 kRounds = 2000;
    FLock& lock;
    FReadWriteLock& rwLock;
    long& counter;
    long& first;
    long& second;
    int32 seed;
    int32 torn = 0;
};

TEST(ThreadLockStress, LocksKeepSharedDataConsistent) {
    constexpr int32 kThreads = 8;
    FLock lock;
    FReadWriteLock rwLock;
    long counter = 0;
    long first = 0;
    long second = 0;
    std::vector<std::unique_ptr<LockUser>> threads;
    for (int32 t = 0; t < kThreads; ++t) {
        threads.push_back(std::make_unique<LockUser>(lock, rwLock, counter, first, second, t));
        ASSERT_EQ(threads.back()->start(), 1);
    }
    for (auto& thread : threads) {
        EXPECT_TRUE(thread->waitForEnd(kWaitInfinite));
        EXPECT_EQ(thread->torn, 0);
    }
    EXPECT_EQ(counter, long{kThreads} * LockUser::kRounds);
    EXPECT_EQ(first, long{kThreads} * LockUser::kRounds / 4);
    EXPECT_EQ(second, first);
}

} // namespace
} // namespace Korvane

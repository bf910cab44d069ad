// The counting fixture sees the core's locks, events and semaphores beside the standard library's and
// the system layer's, and counts nothing where none is used.
#include "base/os/counting/tests/countinghooks.h"

#include "base/core/thread/fevent.h"
#include "base/core/thread/flock.h"
#include "base/core/thread/freadwritelock.h"
#include "base/core/thread/fsemaphore.h"
#include "base/os/system/ossync.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

namespace Korvane {
namespace {

TEST(CountingCoreLocks, EachLockAndWaitIsCounted) {
    std::mutex standardMutex;
    FLock lock;
    Os::RecursiveMutex osMutex;
    FEvent event;

    Counting::Scope counting;
    standardMutex.lock();
    standardMutex.unlock();
    lock.lock();
    lock.unlock();
    osMutex.lock();
    osMutex.unlock();
    const bool signalled = event.waitFor(0);
    const Counting::Counts counted = counting.stop();

    EXPECT_EQ(counted, (Counting::Counts{0, 0, 4}));
    EXPECT_FALSE(signalled);
}

TEST(CountingCoreLocks, EveryCoreLockIsCounted) {
    FLock lock;
    FEvent event;
    FSemaphore semaphore(1);
    FReadWriteLock readWriteLock;
    ASSERT_TRUE(semaphore.isValid() && readWriteLock.isValid());
    struct Case {
        const char* name;
        std::function<void()> act; // made before counting starts
        long lockWaits;
    };
    const std::vector<Case> cases = {
        {"FLock::lock", [&] { lock.lock(), lock.unlock(); }, 1},
        {"FLock::tryLock", [&] { lock.tryLock() ? lock.unlock() : void(); }, 1},
        {"LockGuard", [&] { LockGuard guard(lock); }, 1},
        {"FEvent::waitFor(0), not signalled", [&] { event.waitFor(0); }, 1},
        {"FEvent::signal, then waitFor(0)", [&] { event.signal(), event.waitFor(0); }, 2},
        {"FSemaphore::wait(0), then signal", [&] { semaphore.wait(0), semaphore.signal(); }, 2},
        {"FReadWriteLock, reading", [&] { readWriteLock.lockRead(), readWriteLock.unlockRead(); }, 2},
        {"FReadWriteLock, writing", [&] { readWriteLock.lockWrite(), readWriteLock.unlockWrite(); }, 2},
    };
    for (const Case& c : cases) {
        Counting::Scope counting;
        c.act();
        EXPECT_EQ(counting.stop(), (Counting::Counts{0, 0, c.lockWaits})) << c.name;
    }
}

TEST(CountingCoreLocks, WithoutLocksNothingIsCounted) {
    long sum = 0;

    Counting::Scope counting;
    for (long i = 0; i < 1000; ++i)
        sum += i % 7;
    ILock* none = nullptr;
    { LockGuard guard(none); } // a guard of no lock takes nothing
    const Counting::Counts counted = counting.stop();

    EXPECT_EQ(counted, Counting::Counts{});
    EXPECT_EQ(sum, 2997);
}

} // namespace
} // namespace Korvane

// The counting fixture sees every allocation, release and lock wait of the counting thread, in every
// build (optimised, debug, sanitized), and nothing else.
#include "base/os/counting/tests/countinghooks.h"

#include "base/os/realtime/osrealtime.h"
#include "base/os/system/ossync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

struct Case {
    const char* name;
    std::function<void()> act; // made before counting starts: calling it does not allocate
    Counting::Counts expected;
};

void expectCounted(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Counting::begin();
        c.act();
        const Counting::Counts counted = Counting::end();
        EXPECT_EQ(counted, c.expected) << c.name;
    }
}

struct alignas(128) Wide {
    unsigned char bytes[128];
};

TEST(CountingAllocations, EveryFormIsCounted) {
    using Counting::keep;
    const Counting::Counts one{1, 1, 0};
    const std::vector<Case> cases = {
        {"malloc, free",
         [] {
             void* block = std::malloc(24);
             keep(block);
             std::free(block);
         },
         one},
        {"calloc",
         [] {
             void* block = std::calloc(4, 8);
             keep(block);
             std::free(block);
         },
         one},
        {"realloc from null, then larger",
         [] {
             void* block = std::realloc(nullptr, 8);
             keep(block);
             block = std::realloc(block, 64 * 1024);
             keep(block);
             std::free(block);
         },
         {2, 2, 0}},
        {"reallocarray",
         [] {
             void* block = reallocarray(nullptr, 4, 8);
             keep(block);
             std::free(block);
         },
         one},
        {"posix_memalign",
         [] {
             void* block = nullptr;
             if (posix_memalign(&block, 64, 100) == 0) keep(block);
             std::free(block);
         },
         one},
        {"aligned_alloc",
         [] {
             void* block = std::aligned_alloc(64, 128);
             keep(block);
             std::free(block);
         },
         one},
        {"memalign",
         [] {
             void* block = memalign(64, 100);
             keep(block);
             std::free(block);
         },
         one},
        {"valloc",
         [] {
             void* block = valloc(100);
             keep(block);
             std::free(block);
         },
         one},
        {"strdup, strndup",
         [] {
             char* copy = strdup("text");
             keep(copy);
             char* part = strndup("text", 2);
             keep(part);
             std::free(copy);
             std::free(part);
         },
         {2, 2, 0}},
        {"new, delete",
         [] {
             auto* value = new int(3);
             keep(value);
             delete value;
         },
         one},
        {"new[], delete[]",
         [] {
             auto* values = new int[8];
             keep(values);
             delete[] values;
         },
         one},
        {"nothrow new",
         [] {
             auto* value = new (std::nothrow) int(3);
             keep(value);
             delete value;
         },
         one},
        {"over-aligned new, delete",
         [] {
             auto* wide = new Wide;
             keep(wide);
             delete wide;
         },
         one},
        {"over-aligned new[], delete[]",
         [] {
             auto* wide = new Wide[3];
             keep(wide);
             delete[] wide;
         },
         one},
        {"operator new, sized operator delete",
         [] {
             void* block = ::operator new(16);
             keep(block);
             ::operator delete(block, 16);
         },
         one},
        {"aligned operator new and delete",
         [] {
             void* block = ::operator new (16, std::align_val_t{256});
             keep(block);
             ::operator delete (block, std::align_val_t{256});
         },
         one},
        {"nothrow aligned operator new",
         [] {
             void* block = ::operator new (16, std::align_val_t{64}, std::nothrow);
             keep(block);
             ::operator delete (block, std::align_val_t{64}, std::nothrow);
         },
         one},
        {"long string",
         [] {
             std::string text(100, 'x');
             keep(text.data());
         },
         one},
        {"vector",
         [] {
             std::vector<int> values(100);
             keep(values.data());
         },
         one},
        {"make_shared",
         [] {
             auto shared = std::make_shared<int>(1);
             keep(shared.get());
         },
         one},
        {"releasing null",
         [] {
             int* none = nullptr;
             keep(&none);
             delete none;
             std::free(none);
         },
         {}},
    };
    expectCounted(cases);
}

TEST(CountingLocks, EveryPrimitiveIsCounted) {
    const Counting::Counts one{0, 0, 1};
    std::mutex mutex;
    std::recursive_mutex recursiveMutex;
    std::timed_mutex timedMutex;
    std::shared_mutex sharedMutex;
    std::condition_variable condition;
    std::mutex conditionMutex;
    std::unique_lock<std::mutex> conditionLock(conditionMutex); // held before counting
    pthread_mutex_t pthreadMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_rwlock_t rwlock = PTHREAD_RWLOCK_INITIALIZER;
    pthread_spinlock_t spinlock;
    ASSERT_EQ(pthread_spin_init(&spinlock, PTHREAD_PROCESS_PRIVATE), 0);
    pthread_barrier_t barrier;
    ASSERT_EQ(pthread_barrier_init(&barrier, nullptr, 1), 0);
    sem_t semaphore;
    ASSERT_EQ(sem_init(&semaphore, 0, 1), 0);
    Os::RecursiveMutex osMutex;
    Os::EventHandle event = Os::createEvent(false, false);
    Os::SemaphoreHandle osSemaphore = Os::createSemaphore(0, 1);
    Os::ReadWriteLockHandle osLock = Os::createReadWriteLock();
    ASSERT_TRUE(event && osSemaphore && osLock);
    std::thread finished([] {});

    const std::vector<Case> cases = {
        {"std::mutex", [&] { std::lock_guard<std::mutex> guard(mutex); }, one},
        {"std::mutex::try_lock",
         [&] {
             if (mutex.try_lock()) mutex.unlock();
         },
         one},
        {"std::recursive_mutex", [&] { std::lock_guard<std::recursive_mutex> guard(recursiveMutex); }, one},
        {"std::timed_mutex::try_lock_for",
         [&] {
             if (timedMutex.try_lock_for(std::chrono::milliseconds(0))) timedMutex.unlock();
         },
         one},
        {"std::shared_mutex, shared", [&] { std::shared_lock<std::shared_mutex> guard(sharedMutex); }, one},
        {"std::shared_mutex, exclusive", [&] { std::unique_lock<std::shared_mutex> guard(sharedMutex); }, one},
        {"std::condition_variable::wait_for zero",
         [&] { condition.wait_for(conditionLock, std::chrono::milliseconds(0)); }, one},
        {"pthread_mutex_lock",
         [&] {
             pthread_mutex_lock(&pthreadMutex);
             pthread_mutex_unlock(&pthreadMutex);
         },
         one},
        {"pthread_rwlock_rdlock, wrlock",
         [&] {
             pthread_rwlock_rdlock(&rwlock);
             pthread_rwlock_unlock(&rwlock);
             pthread_rwlock_wrlock(&rwlock);
             pthread_rwlock_unlock(&rwlock);
         },
         {0, 0, 2}},
        {"pthread_spin_lock",
         [&] {
             pthread_spin_lock(&spinlock);
             pthread_spin_unlock(&spinlock);
         },
         one},
        {"pthread_barrier_wait", [&] { pthread_barrier_wait(&barrier); }, one},
        {"sem_wait, sem_trywait",
         [&] {
             sem_wait(&semaphore);
             sem_trywait(&semaphore); // none left: fails at once, still counted
             sem_post(&semaphore);
         },
         {0, 0, 2}},
        {"sem_timedwait",
         [&] {
             timespec past{};
             sem_timedwait(&semaphore, &past);
             sem_post(&semaphore);
         },
         one},
        {"std::thread::join", [&] { finished.join(); }, one},
        {"os mutex",
         [&] {
             osMutex.lock();
             osMutex.unlock();
         },
         one},
        {"os mutex tryLock",
         [&] {
             if (osMutex.tryLock()) osMutex.unlock();
         },
         one},
        {"os event, zero time-out", [&] { Os::waitEvent(event, 0); }, one},
        {"os semaphore, zero time-out", [&] { Os::waitSemaphore(osSemaphore, 0); }, one},
        {"os reader/writer lock, reading", [&] { Os::lockRead(osLock); }, one},
    };
    expectCounted(cases);

    Os::unlockRead(osLock);
    Os::closeReadWriteLock(osLock);
    Os::closeSemaphore(osSemaphore);
    Os::closeEvent(event);
    sem_destroy(&semaphore);
    pthread_barrier_destroy(&barrier);
    pthread_spin_destroy(&spinlock);
}

// Plain computation, atomics, the clock and the spin hint: nothing is counted.
TEST(CountingFixture, CodeWithoutAllocationOrLockCountsNothing) {
    std::array<int, 64> values{};
    std::atomic<int> shared{0};
    std::unique_ptr<int> empty;
    Counting::begin();
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        values[i] = (i * 7919) % 61;
    std::sort(values.begin(), values.end());
    shared.fetch_add(values[5]);
    int expected = shared.load();
    shared.compare_exchange_strong(expected, expected + 1);
    empty.reset();
    std::string shortText("short"); // fits in the string itself
    Counting::keep(shortText.data());
    const int64_t now = Os::nanoseconds();
    Os::spinPause();
    const Counting::Counts counted = Counting::end();
    EXPECT_EQ(counted, Counting::Counts{});
    EXPECT_GT(now, 0);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST(CountingFixture, CountsOnlyTheCountingThreadWhileItCounts) {
    std::mutex mutex;
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!go) {
        }
        // Another thread's allocations and locks are not the counting thread's.
        auto* value = new int(1);
        Counting::keep(value);
        delete value;
        { std::lock_guard<std::mutex> guard(mutex); }
        EXPECT_FALSE(Counting::active());
        done = true;
    });
    Counting::begin();
    EXPECT_TRUE(Counting::active());
    go = true;
    while (!done) {
    }
    const Counting::Counts whileOtherWorked = Counting::end();
    other.join();
    EXPECT_EQ(whileOtherWorked, Counting::Counts{});

    // After end() nothing more is counted; begin() starts again from zero.
    void* block = std::malloc(8);
    Counting::keep(block);
    std::free(block);
    EXPECT_FALSE(Counting::active());
    Counting::begin();
    block = std::malloc(8);
    Counting::keep(block);
    EXPECT_EQ(Counting::current(), (Counting::Counts{1, 0, 0}));
    Counting::begin();
    std::free(block);
    EXPECT_EQ(Counting::end(), (Counting::Counts{0, 1, 0}));
}

TEST(CountingFixture, ScopeCountsUntilStopped) {
    int* value = nullptr;
    Counting::Counts stopped;
    {
        Counting::Scope counting;
        value = new int(2);
        Counting::keep(value);
        EXPECT_EQ(counting.counts(), (Counting::Counts{1, 0, 0}));
        stopped = counting.stop();
        delete value;
        EXPECT_EQ(counting.stop(), stopped);
        EXPECT_EQ(counting.counts(), stopped);
        EXPECT_FALSE(Counting::active());
    }
    EXPECT_EQ(stopped, (Counting::Counts{1, 0, 0}));
    {
        Counting::Scope counting;
        EXPECT_TRUE(Counting::active());
    }
    EXPECT_FALSE(Counting::active());
}

} // namespace
} // namespace Korvane

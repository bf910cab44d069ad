// Meeting points for a fixed number of threads.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/thread/fsemaphore.h"

#include <atomic>

namespace Korvane {

// A barrier: each of count threads calls wait, and none continues until all have arrived. The barrier
// can be used again at once; consecutive cycles alternate between two semaphores, so a fast thread
// already in the next cycle never takes a release meant for the current one.
// setCount and destruction happen while no thread waits.
class SemaphoreBarrier {
public:
    // count: threads per cycle, at least 1 (smaller values count as 1).
    explicit SemaphoreBarrier(int32 count);
    virtual ~SemaphoreBarrier();
    SemaphoreBarrier(const SemaphoreBarrier&) = delete;
    SemaphoreBarrier& operator=(const SemaphoreBarrier&) = delete;

    virtual void setCount(int32 n);
    // Blocks until all threads of the cycle have arrived. True for exactly one thread per cycle.
    virtual bool wait();

    int32 getCount() const { return count; }

protected:
    // Every thread of a cycle tries to move the phase on; only the first succeeds.
    bool flipPhase(int32 from);

    int32 count;
    std::atomic<int32> arrived{0};
    std::atomic<int32> phase{0};
    FSemaphore semaphores[2];
};

// The same meeting point for short, frequent cycles: waiters first spin for a bounded time and only
// then sleep on the semaphore. A number of waiters per cycle (the sleeper count) sleeps at once without
// spinning, leaving the processors to the others.
class HybridBarrier : public SemaphoreBarrier {
public:
    explicit HybridBarrier(int32 count, int32 sleepers = 0);
    ~HybridBarrier() override;

    // Also resets the counts of waiters still to register.
    void setCount(int32 n) override;
    bool wait() override;

    // The number of waiters per cycle that sleep at once.
    void setSleepers(int32 n);

    // How long a waiter spins before it sleeps, in microseconds: set on the first construction from
    // the processors the process may use.
    static int32 spinTime();
    // The spin time for a number of processors: max(processors / 2, 2) * 25 microseconds.
    static int32 spinTimeFor(int32 processors);

    // Spins while the flag is not 0: true as soon as it reads 0, false when the time (microseconds;
    // negative: no limit) runs out first.
    static bool spinWhileSet(const std::atomic<int32>& flag, int32 microseconds);

protected:
    void resetCycleState();

    std::atomic<int32> remaining[2];
    std::atomic<int32> blocked[2];
    std::atomic<int32> gate[2];
    std::atomic<int32> sleepers[2];
    int32 savedSleepers;
};

} // namespace Korvane

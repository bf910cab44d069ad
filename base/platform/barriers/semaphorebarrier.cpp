#include "base/platform/barriers/semaphorebarrier.h"

#include "base/os/realtime/osrealtime.h"
#include "base/os/system/sysinfo.h"

#include <algorithm>

namespace Korvane {

//------------------------------------------------------------------------------------------------
// SemaphoreBarrier
//------------------------------------------------------------------------------------------------

SemaphoreBarrier::SemaphoreBarrier(int32 count) : count(std::max<int32>(count, 1)) {}

SemaphoreBarrier::~SemaphoreBarrier() = default;

void SemaphoreBarrier::setCount(int32 n) {
    count = std::max<int32>(n, 1);
}

bool SemaphoreBarrier::flipPhase(int32 from) {
    int32 expected = from;
    return phase.compare_exchange_strong(expected, 1 - from);
}

bool SemaphoreBarrier::wait() {
    const int32 i = phase.load();
    const int32 before = arrived.fetch_add(1);
    if (before == count - 1) {
        arrived.store(0);
        if (count > 1) semaphores[i].signal(count - 1);
    } else {
        semaphores[i].wait();
    }
    return flipPhase(i);
}

//------------------------------------------------------------------------------------------------
// HybridBarrier
//------------------------------------------------------------------------------------------------

namespace {
std::atomic<int32> processSpinTime{0};
}

int32 HybridBarrier::spinTimeFor(int32 processors) {
    return std::max<int32>(processors / 2, 2) * 25;
}

int32 HybridBarrier::spinTime() {
    int32 time = processSpinTime.load(std::memory_order_relaxed);
    if (time == 0) {
        time = spinTimeFor(Os::processorCount());
        processSpinTime.store(time, std::memory_order_relaxed);
    }
    return time;
}

bool HybridBarrier::spinWhileSet(const std::atomic<int32>& flag, int32 microseconds) {
    if (flag.load() == 0) return true;
    const int64 start = Os::nanoseconds();
    const int64 limit = static_cast<int64>(microseconds) * 1000;
    for (;;) {
        Os::spinPause();
        if (flag.load() == 0) return true;
        if (microseconds >= 0 && Os::nanoseconds() - start >= limit) return false;
    }
}

HybridBarrier::HybridBarrier(int32 count, int32 sleepers) : SemaphoreBarrier(count), savedSleepers(sleepers) {
    spinTime();
    resetCycleState();
}

HybridBarrier::~HybridBarrier() = default;

void HybridBarrier::resetCycleState() {
    for (int32 i = 0; i < 2; ++i) {
        remaining[i].store(count - 1);
        blocked[i].store(0);
        gate[i].store(1);
        sleepers[i].store(savedSleepers);
    }
}

void HybridBarrier::setCount(int32 n) {
    SemaphoreBarrier::setCount(n);
    remaining[0].store(count - 1);
    remaining[1].store(count - 1);
}

void HybridBarrier::setSleepers(int32 n) {
    savedSleepers = n;
    sleepers[0].store(n);
    sleepers[1].store(n);
}

bool HybridBarrier::wait() {
    const int32 i = phase.load();
    const int32 before = arrived.fetch_add(1);
    if (before != count - 1) {
        bool sleep = true;
        if (sleepers[i].fetch_sub(1) <= 0 && spinWhileSet(gate[i], spinTime())) {
            // Passed the open gate without sleeping.
            remaining[i].fetch_sub(1);
            sleep = false;
        }
        if (sleep) {
            // Registered as sleeping before counting down, so that the last waiter sees it.
            blocked[i].fetch_add(1);
            remaining[i].fetch_sub(1);
            semaphores[i].wait();
        }
    } else {
        arrived.store(0);
        gate[i].store(0);
        // Every other waiter either passes the gate or registers as sleeping.
        while (remaining[i].load() != 0)
            Os::spinPause();
        gate[i].store(1);
        remaining[i].store(count - 1);
        sleepers[i].store(savedSleepers);
        const int32 sleeping = blocked[i].exchange(0);
        if (sleeping > 0) semaphores[i].signal(sleeping);
    }
    return flipPhase(i);
}

} // namespace Korvane

#include "base/os/timer/ostimestamp.h"

#include <x86intrin.h>

#include <atomic>
#include <ctime>

namespace Korvane::Os {

namespace {

std::atomic<double> factor{0.0};

bool monotonicCounts(int64_t& counts) {
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    counts = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

bool monotonicFrequency(int64_t& countsPerSecond) {
    countsPerSecond = 1000000000;
    return true;
}

uint64_t timeStampCounter() {
    return __rdtsc();
}

} // namespace

const TimeStampSources& systemTimeStampSources() {
    static const TimeStampSources sources{&monotonicCounts, &monotonicFrequency, &timeStampCounter};
    return sources;
}

bool calibrateTimeStampCounter() {
    return calibrateTimeStampCounter(systemTimeStampSources());
}

bool calibrateTimeStampCounter(const TimeStampSources& sources) {
    if (factor.load(std::memory_order_acquire) != 0.0) return true;
    int64_t probe = 0;
    if (!sources.readPerformanceCounter || !sources.readPerformanceFrequency || !sources.readTimeStampCounter ||
        !sources.readPerformanceCounter(probe))
        return false;
    for (;;) {
        int64_t frequency = 0;
        if (!sources.readPerformanceFrequency(frequency) || frequency <= 0) return false;
        const int64_t wait = frequency * 5 / 1000;
        int64_t start = 0;
        if (!sources.readPerformanceCounter(start)) return false;
        const uint64_t t0 = sources.readTimeStampCounter();
        int64_t now = start;
        do {
            if (!sources.readPerformanceCounter(now)) return false;
        } while (now - start < wait);
        const int64_t elapsed = now - start;
        const uint64_t ticks = sources.readTimeStampCounter() - t0;
        // 5 ms (5,000,000 ns) over the ticks counted; a counter that did not move leaves the factor open.
        if (ticks == 0) return false;
        const double measured = 1e9 / (static_cast<double>(ticks) * 200.0);
        if (elapsed * 1000 / frequency < 500) {
            factor.store(measured, std::memory_order_release);
            return true;
        }
    }
}

double nanosecondsPerTick() {
    return factor.load(std::memory_order_acquire);
}

void resetTimeStampCalibration() {
    factor.store(0.0, std::memory_order_release);
}

} // namespace Korvane::Os

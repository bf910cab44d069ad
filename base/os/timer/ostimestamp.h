// The processor's time-stamp counter as a clock: how many nanoseconds one tick lasts, measured once per
// process against the system's monotonic clock.
#pragma once

#include <cstdint>

namespace Korvane::Os {

// Where the calibration reads its counters (tests give their own).
struct TimeStampSources {
    // The performance counter (counts) and its frequency (counts per second); false when unreadable.
    bool (*readPerformanceCounter)(int64_t& counts) = nullptr;
    bool (*readPerformanceFrequency)(int64_t& countsPerSecond) = nullptr;
    // The time-stamp counter.
    uint64_t (*readTimeStampCounter)() = nullptr;
};

// The system's sources: the monotonic clock in nanoseconds (frequency 10^9) and the processor's
// time-stamp counter.
const TimeStampSources& systemTimeStampSources();

// Fixes nanosecondsPerTick once per process: counts time-stamp ticks while the performance counter
// advances by 5 ms, and measures again when that interval took 500 ms or more (the thread was held up).
// True when the factor is known (already or now); false when the performance counter cannot be read.
// The first call busy-waits about 5 ms; later calls return at once without reading any counter.
// Concurrent first calls may both measure; the last result stands.
bool calibrateTimeStampCounter();
bool calibrateTimeStampCounter(const TimeStampSources& sources);

// The measured factor; 0 until a calibration succeeded.
double nanosecondsPerTick();
// Forgets the factor (for tests).
void resetTimeStampCalibration();

} // namespace Korvane::Os

#include "ombrix4/streaming/cache/streamclock.h"

#include "base/os/realtime/osrealtime.h"

namespace Ombrix {

namespace {
// Ticks are nanoseconds.
constexpr double kTicksPerSecond = 1e9;
} // namespace

Korvane::int64 readTicks() {
    return Korvane::Os::nanoseconds();
}

double ticksToSeconds(Korvane::int64 ticks) {
    return static_cast<double>(ticks) / kTicksPerSecond;
}

double secondsNow() {
    return ticksToSeconds(readTicks());
}

} // namespace Ombrix

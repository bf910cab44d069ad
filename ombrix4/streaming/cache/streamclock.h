// The streaming clock: the system's monotonic clock in seconds. Every deadline of the streaming code
// lies on it (0 meaning none).
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

// The clock's ticks (nanoseconds of the monotonic clock).
Korvane::int64 readTicks();
// Ticks in seconds.
double ticksToSeconds(Korvane::int64 ticks);
// The clock now, in seconds.
double secondsNow();

} // namespace Ombrix

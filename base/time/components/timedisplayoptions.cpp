#include "base/time/components/timedisplayoptions.h"

#include <atomic>

namespace Korvane {

namespace {
// Set on the user-interface thread, read by every time display: atomic, so no lock is needed.
std::atomic<int32> timeDisplayOptions{kFeetFramesFromProjectStart};
} // namespace

void setTimeDisplayOptions(int32 options) {
    timeDisplayOptions.store(options, std::memory_order_relaxed);
}

int32 getTimeDisplayOptions() {
    return timeDisplayOptions.load(std::memory_order_relaxed);
}

bool hasTimeDisplayOption(int32 mask) {
    return (getTimeDisplayOptions() & mask) != 0;
}

} // namespace Korvane

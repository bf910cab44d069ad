#include "base/time/components/timedisplayoptions.h"

namespace Korvane {

namespace {
int32 timeDisplayOptions = kFeetFramesFromProjectStart;
} // namespace

void setTimeDisplayOptions(int32 options) {
    timeDisplayOptions = options;
}

int32 getTimeDisplayOptions() {
    return timeDisplayOptions;
}

bool hasTimeDisplayOption(int32 mask) {
    return (timeDisplayOptions & mask) != 0;
}

} // namespace Korvane

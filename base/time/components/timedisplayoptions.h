// The process-wide options of time displays.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

enum TimeDisplayOption : int32 {
    kShowTimecodeSubframes = 0x1,      // timecode texts show subframes, 35 mm film texts quarter frames
    kFeetFramesFromProjectStart = 0x2, // feet and frames shown without the project's time offset
};

// One word, 2 at start; read without a lock.
void setTimeDisplayOptions(int32 options);
int32 getTimeDisplayOptions();
// Whether any bit of the mask is set.
bool hasTimeDisplayOption(int32 mask);

} // namespace Korvane

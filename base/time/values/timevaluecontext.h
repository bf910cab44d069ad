// What the time values take from the project: the project's time format value, the project domain and
// the display offsets of time texts.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class TTime;
class TimeDomain;
class UValue;

// The transport device installs the finder of its "timeFormat" value (tag 4025); without a finder
// there is no format value to follow, and values that follow the project format only change their
// domain.
using ProjectTimeFormatFinder = UValue* (*)();
void setProjectTimeFormatFinder(ProjectTimeFormatFinder finder);
// The project's time format value (no reference added), or null.
UValue* projectTimeFormatValue();

// The domain values that follow the project format are shown in: the shared transport's seconds domain.
const TimeDomain& projectTimeDomain();
// Added to linear times shown as positions: a zero time here (no project offset in this system).
const TTime& projectTimeDisplayOffset();
// Added to the bars of musical positions: 0 here.
int32 projectBarDisplayOffset();

} // namespace Korvane

#include "base/time/values/timevaluecontext.h"

#include "base/time/position/ttime.h"
#include "base/time/transport/durezidadad.h"

namespace Korvane {

namespace {
ProjectTimeFormatFinder formatFinder = nullptr;
} // namespace

void setProjectTimeFormatFinder(ProjectTimeFormatFinder finder) {
    formatFinder = finder;
}

UValue* projectTimeFormatValue() {
    return formatFinder ? formatFinder() : nullptr;
}

const TimeDomain& projectTimeDomain() {
    return DURezidadad::getSecondsDomain();
}

const TTime& projectTimeDisplayOffset() {
    static const TTime zero;
    return zero;
}

int32 projectBarDisplayOffset() {
    return 0;
}

} // namespace Korvane

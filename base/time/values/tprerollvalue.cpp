#include "base/time/values/tprerollvalue.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(TPrerollValue, TTimeValue)

TPrerollValue::TPrerollValue() : TTimeValue(TimeDomain(kTimeSeconds, 1.0), false) {
    setMax(30);
    setCompact(true);
    setAbsolute(true);
    setLength(true);
    setHideLastField(true);
    setStepwise(true);
}

TPrerollValue::~TPrerollValue() = default;

} // namespace Korvane

// TPrerollValue: a pre-roll or post-roll time of up to 30 seconds.
#pragma once

#include "base/time/values/ttimevalue.h"

namespace Korvane {

// A seconds value from 0 to 30, shown compact, absolute, as a length, without its last field, and
// stepped by its own steps.
class TPrerollValue : public TTimeValue {
public:
    KR_DECLARE_CMOBJECT(TPrerollValue, TTimeValue)

    TPrerollValue();
    TPrerollValue(const TPrerollValue& other) = default;
    ~TPrerollValue() override;
};

} // namespace Korvane

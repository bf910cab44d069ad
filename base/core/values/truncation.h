// Doubles truncated toward zero into the integer ranges: values beyond a range are held at its ends
// instead of being undefined, and NaN gives 0.
#pragma once

#include "base/core/object/ftypes.h"

#include <limits>

namespace Korvane {

constexpr int32 truncateToInt32(double value) {
    if (value != value) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32>::max())) return std::numeric_limits<int32>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32>::min())) return std::numeric_limits<int32>::min();
    return static_cast<int32>(value);
}

constexpr int64 truncateToInt64(double value) {
    if (value != value) return 0;
    // 2^63: the first double above the range (the range's largest value is not a double).
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64>::min();
    return static_cast<int64>(value);
}

} // namespace Korvane

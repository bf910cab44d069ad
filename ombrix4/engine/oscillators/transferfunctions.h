// Fixed transfer functions that shape modulation sources: ten curves sampled once at start-up into
// process-wide tables of 4098 floats. Entry i holds the curve at i / 4096; entry 4097 repeats entry 4096,
// so that interpolating at x = 1 reads inside the table without a bounds test.
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

using Korvane::int32;

namespace TransferFunctions {

inline constexpr int32 kTableSize = 4098;
inline constexpr int32 kSteps = 4096;

enum Table : int32 {
    kLinear,
    kLogPositive,
    kLogNegative,
    kSine,
    kTriangle,
    kPulse,
    kSawPulse,
    kPulse15_85,
    kPulse30_70,
    kSineComplex,
    kTableCount
};

// Builds every table (the start-up procedure "TransferFunctions", priority 50, runs it); true.
bool build();

// The table of a curve (zero until built); null for an index outside the list.
const float* table(int32 which);

// The table a modulation row's function index selects: 1..9 the curves above; 0 ("Linear") and any
// other index none.
const float* forFunctionIndex(int32 functionIndex);

// The curve at x in 0..1, interpolated linearly between neighbouring entries.
inline float lookup(const float* values, float x) {
    const float position = x * static_cast<float>(kSteps);
    const int32 index = static_cast<int32>(position);
    const float fraction = position - static_cast<float>(index);
    return values[index] + (values[index + 1] - values[index]) * fraction;
}

} // namespace TransferFunctions

} // namespace Ombrix

#include "ombrix4/engine/services/gridsnap.h"

#include <cmath>
#include <limits>

namespace Ombrix {

namespace {

// A grid line as a position; lines outside the position range leave the position as it was.
bool toPosition(float value, Korvane::int32& position) {
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return false;
    position = static_cast<Korvane::int32>(value);
    return true;
}

} // namespace

Korvane::int32 snapToGrid(const GridSnap& grid, Korvane::int32 position) {
    // A zero step has no grid lines (and would divide by zero).
    if (!(grid.step > 0.0f)) return position;
    const float x = static_cast<float>(position);
    const float r = std::fmod(x, grid.step) / grid.step;
    const float k = std::trunc(x / grid.step);
    Korvane::int32 snapped = position;
    if (0.5f * grid.window >= r) {
        if (toPosition(k * grid.step, snapped)) return snapped;
    } else if (r >= 1.0f - 0.5f * grid.window) {
        if (toPosition((k + 1.0f) * grid.step, snapped)) return snapped;
    }
    return position;
}

} // namespace Ombrix

// The plain rectangle of four signed edges used by the user-interface code.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

// Edges in the order left, top, right, bottom; y grows downwards as on the screen. No virtual operations.
struct Rect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    // True when the point lies inside: left and top edges belong to the rectangle, right and bottom
    // edges do not.
    bool pointInside(int32 x, int32 y) const { return x >= left && x < right && y >= top && y < bottom; }
};

} // namespace Korvane

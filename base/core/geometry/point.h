// A point of the user-interface code and the small geometry on it.
#pragma once

#include "base/core/geometry/rect.h"
#include "base/core/object/ftypes.h"

namespace Korvane {

// A pair of signed coordinates, x then y, with y growing downwards. No virtual operations.
struct Point {
    int32 x = 0;
    int32 y = 0;

    // Directions for isInDirection, clockwise from straight up.
    enum Direction : int32 {
        kAbove = 0,
        kAboveRight = 1,
        kRight = 2,
        kBelowRight = 3,
        kBelow = 4,
        kBelowLeft = 5,
        kLeft = 6,
        kAboveLeft = 7,
        kSamePlace = 8
    };

    // Clamps the point into the rectangle; unlike isInside, the right and bottom edges are reachable.
    // Returns true.
    bool bound(const Rect& rect);
    // The rectangle's pointInside for this point (right and bottom edges excluded).
    bool isInside(const Rect& rect) const;
    // Euclidean distance to the other point.
    double distance(const Point& other) const;
    // Distance from the origin.
    double length() const;
    // Arc tangent of the slope from this point to the other, in radians (-pi/2 to pi/2). A vertical line
    // gives +pi/2 when the other point lies below (greater y), -pi/2 when above; equal points give NaN.
    double angle(const Point& other) const;
    // Projects this point onto the line through the origin along the direction and stores the result,
    // each coordinate truncated towards zero (and kept within the 32-bit range). A zero direction gives
    // (0, 0). Returns the result.
    Point& project(Point& result, const Point& direction) const;
    // True when this point lies in the direction (a Direction) as seen from the other point; false for
    // any other direction value.
    bool isInDirection(const Point& other, int32 direction) const;
};

} // namespace Korvane

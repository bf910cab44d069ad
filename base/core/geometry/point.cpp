// Small geometry on points.
#include "base/core/geometry/point.h"

#include "base/core/values/truncation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Korvane {

bool Point::bound(const Rect& rect) {
    rect.clampPoint(*this);
    return true;
}

bool Point::isInside(const Rect& rect) const {
    return rect.pointInside(x, y);
}

double Point::distance(const Point& other) const {
    // Differences in 64 bits: two 32-bit coordinates may lie further apart than 32 bits can hold.
    const auto dx = static_cast<double>(int64(x) - other.x);
    const auto dy = static_cast<double>(int64(y) - other.y);
    return std::sqrt(dx * dx + dy * dy);
}

double Point::length() const {
    const auto dx = static_cast<double>(x);
    const auto dy = static_cast<double>(y);
    return std::sqrt(dx * dx + dy * dy);
}

double Point::angle(const Point& other) const {
    const int64 dx = int64(other.x) - x;
    const int64 dy = int64(other.y) - y;
    if (dx == 0) {
        if (dy == 0) return std::numeric_limits<double>::quiet_NaN();
        return dy > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    }
    return std::atan(static_cast<double>(dy) / static_cast<double>(dx));
}

Point& Point::project(Point& result, const Point& direction) const {
    // Each product fits 64 bits; the sums are taken in double precision, so that large coordinates do not
    // wrap around.
    const double dot = static_cast<double>(int64(x) * direction.x) + static_cast<double>(int64(y) * direction.y);
    double squaredLength =
        static_cast<double>(int64(direction.x) * direction.x) + static_cast<double>(int64(direction.y) * direction.y);
    if (squaredLength == 0) squaredLength = 1;
    const double factor = dot / squaredLength;
    result.x = truncateToInt32(direction.x * factor);
    result.y = truncateToInt32(direction.y * factor);
    return result;
}

bool Point::isInDirection(const Point& other, int32 direction) const {
    switch (direction) {
    case kAbove:
        return y < other.y;
    case kAboveRight:
        return y < other.y && x > other.x;
    case kRight:
        return x > other.x;
    case kBelowRight:
        return y > other.y && x > other.x;
    case kBelow:
        return y > other.y;
    case kBelowLeft:
        return y > other.y && x < other.x;
    case kLeft:
        return x < other.x;
    case kAboveLeft:
        return y < other.y && x < other.x;
    case kSamePlace:
        return x == other.x && y == other.y;
    default:
        return false;
    }
}

} // namespace Korvane

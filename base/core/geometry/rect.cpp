// Rectangle geometry.
#include "base/core/geometry/rect.h"

#include "base/core/geometry/point.h"

namespace Korvane {

namespace {

// Sums and differences taken in 64 bits and brought back modulo 2^32, so that extreme edges wrap
// instead of overflowing.
int32 wrap(int64 value) {
    return static_cast<int32>(value);
}

// Half the difference, rounded towards zero.
int32 halfDifference(int32 outer, int32 inner) {
    return wrap((int64(outer) - inner) / 2);
}

// The parametric clipping of a segment against the closed rect. True when some of it lies there, with
// the parameter range of that part in t0..t1.
bool clipRange(const Rect& rect, const Point& p1, const Point& p2, double& t0, double& t1) {
    const double dx = static_cast<double>(int64(p2.x) - p1.x);
    const double dy = static_cast<double>(int64(p2.y) - p1.y);
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(int64(p1.x) - rect.left), static_cast<double>(int64(rect.right) - p1.x),
                         static_cast<double>(int64(p1.y) - rect.top), static_cast<double>(int64(rect.bottom) - p1.y)};
    t0 = 0.0;
    t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] < 0) {
            const double t = q[i] / p[i];
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else if (p[i] > 0) {
            const double t = q[i] / p[i];
            if (t < t0) return false;
            if (t < t1) t1 = t;
        } else if (q[i] < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

Rect& Rect::moveTo(const Point& point) {
    const int64 dx = int64(point.x) - left;
    const int64 dy = int64(point.y) - top;
    left = point.x;
    top = point.y;
    right = wrap(right + dx);
    bottom = wrap(bottom + dy);
    return *this;
}

Rect& Rect::inset(int32 d) {
    return insetEdges(d, d, d, d);
}

Rect& Rect::insetXY(int32 dx, int32 dy) {
    return insetEdges(dx, dy, dx, dy);
}

Rect& Rect::insetEdges(int32 l, int32 t, int32 r, int32 b) {
    left = wrap(int64(left) + l);
    top = wrap(int64(top) + t);
    right = wrap(int64(right) - r);
    bottom = wrap(int64(bottom) - b);
    return *this;
}

Rect& Rect::centerIn(const Rect& other) {
    centerHorizontally(other);
    return centerVertically(other);
}

Rect& Rect::centerHorizontally(const Rect& other) {
    const int32 width = getWidth();
    left = wrap(int64(other.left) + halfDifference(other.getWidth(), width));
    right = wrap(int64(left) + width);
    return *this;
}

Rect& Rect::centerVertically(const Rect& other) {
    const int32 height = getHeight();
    top = wrap(int64(other.top) + halfDifference(other.getHeight(), height));
    bottom = wrap(int64(top) + height);
    return *this;
}

bool Rect::moveInto(const Rect& other) {
    const int32 width = getWidth();
    const int32 height = getHeight();
    if (other.getWidth() < width || other.getHeight() < height) return false;
    if (left < other.left) {
        left = other.left;
        right = wrap(int64(left) + width);
    } else if (right > other.right) {
        right = other.right;
        left = wrap(int64(right) - width);
    }
    if (top < other.top) {
        top = other.top;
        bottom = wrap(int64(top) + height);
    } else if (bottom > other.bottom) {
        bottom = other.bottom;
        top = wrap(int64(bottom) - height);
    }
    return true;
}

bool Rect::unite(const Rect& other) {
    if (isEmpty()) {
        if (other.isEmpty()) return false;
        *this = other;
        return true;
    }
    if (other.isEmpty()) return false;
    left = minOf(left, other.left);
    top = minOf(top, other.top);
    right = maxOf(right, other.right);
    bottom = maxOf(bottom, other.bottom);
    return true;
}

bool Rect::subtract(const Rect& other) {
    if (other.left <= left && other.top <= top && other.right >= right && other.bottom >= bottom) {
        *this = Rect{};
        return false;
    }
    Rect i;
    i.left = maxOf(other.left, left);
    i.right = maxOf(minOf(other.right, right), i.left);
    i.top = maxOf(other.top, top);
    i.bottom = maxOf(minOf(other.bottom, bottom), i.top);
    if (!i.isEmpty()) {
        if (int64(i.right) - i.left >= int64(right) - left) {
            if (top < i.top)
                bottom = i.top;
            else if (i.bottom < bottom)
                top = i.bottom;
        }
        if (int64(i.bottom) - i.top >= int64(bottom) - top) {
            if (left < i.left)
                right = i.left;
            else if (i.right < right)
                left = i.right;
        }
    }
    return !isEmpty();
}

bool Rect::pointInside(const Point& point) const {
    return pointInside(point.x, point.y);
}

Point& Rect::clampPoint(Point& point) const {
    point.x = minOf(maxOf(point.x, left), right);
    point.y = minOf(maxOf(point.y, top), bottom);
    return point;
}

bool Rect::containsLine(const Point& p1, const Point& p2) const {
    return pointInside(p1) && pointInside(p2);
}

bool Rect::intersectsLine(const Point& p1, const Point& p2) const {
    if (containsLine(p1, p2)) return true;
    double t0 = 0;
    double t1 = 1;
    return clipRange(*this, p1, p2, t0, t1);
}

bool Rect::clipLine(Point& p1, Point& p2) const {
    if (containsLine(p1, p2)) return true;
    double t0 = 0;
    double t1 = 1;
    if (!clipRange(*this, p1, p2, t0, t1)) return false;
    // Both new ends are computed from the first point passed in; steps are truncated towards zero.
    const Point start = p1;
    const double fullDx = static_cast<double>(int64(p2.x) - start.x);
    const double fullDy = static_cast<double>(int64(p2.y) - start.y);
    if (t1 < 1.0) {
        p2.x = wrap(int64(start.x) + static_cast<int64>(fullDx * t1));
        p2.y = wrap(int64(start.y) + static_cast<int64>(fullDy * t1));
    }
    if (t0 > 0.0) {
        p1.x = wrap(int64(start.x) + static_cast<int64>(fullDx * t0));
        p1.y = wrap(int64(start.y) + static_cast<int64>(fullDy * t0));
    }
    return true;
}

void Rect::anchorPoint(int32 kind, Point& out) const {
    const int32 centerX = wrap(int64(left) + getWidth() / 2);
    const int32 centerY = wrap(int64(top) + getHeight() / 2);
    switch (kind) {
    case kTopCenter:
        out = Point{centerX, top};
        break;
    case kTopRight:
        out = Point{right, top};
        break;
    case kRightCenter:
        out = Point{right, centerY};
        break;
    case kBottomRight:
        out = Point{right, bottom};
        break;
    case kBottomCenter:
        out = Point{centerX, bottom};
        break;
    case kBottomLeft:
        out = Point{left, bottom};
        break;
    case kLeftCenter:
        out = Point{left, centerY};
        break;
    case kTopLeft:
        out = Point{left, top};
        break;
    case kCenter:
        out = Point{centerX, centerY};
        break;
    default:
        break;
    }
}

bool Rect::intersection(const Rect& a, const Rect& b, Rect& out) {
    out = Rect{maxOf(a.left, b.left), maxOf(a.top, b.top), minOf(a.right, b.right), minOf(a.bottom, b.bottom)};
    if (out.right >= out.left && out.bottom >= out.top) return true;
    out = Rect{};
    return false;
}

int32 Rect::overlapWidth(const Rect& a, const Rect& b) {
    const int64 extent = int64(minOf(a.right, b.right)) - maxOf(a.left, b.left);
    return extent > 0 ? wrap(extent) : 0;
}

int32 Rect::overlapHeight(const Rect& a, const Rect& b) {
    const int64 extent = int64(minOf(a.bottom, b.bottom)) - maxOf(a.top, b.top);
    return extent > 0 ? wrap(extent) : 0;
}

} // namespace Korvane

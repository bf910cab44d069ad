// The plain rectangle of four signed edges used by the user-interface code, and its geometry: layout,
// hit testing, clipping and invalidation. Free of state and allocation.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

struct Point;

// Edges in the order left, top, right, bottom; y grows downwards as on the screen. No virtual operations.
// A rect is empty when left >= right or top >= bottom. Operations that change the rect return it, so
// that calls can be chained. Edge arithmetic wraps around at the ends of the 32-bit range instead of
// overflowing.
struct Rect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    // Any other record of four 32-bit edges in the order left, top, right, bottom (the platform's
    // rectangle) converts to and from a Rect by copying the four values.
    template <class Edges> static Rect fromEdges(const Edges& edges) {
        return Rect{static_cast<int32>(edges.left), static_cast<int32>(edges.top), static_cast<int32>(edges.right),
                    static_cast<int32>(edges.bottom)};
    }
    template <class Edges> void toEdges(Edges& edges) const {
        edges.left = left;
        edges.top = top;
        edges.right = right;
        edges.bottom = bottom;
    }

    int32 getWidth() const { return static_cast<int32>(int64(right) - left); }
    int32 getHeight() const { return static_cast<int32>(int64(bottom) - top); }

    // Anchor kinds of anchorPoint, clockwise from the top centre.
    enum Anchor : int32 {
        kTopCenter = 0,
        kTopRight = 1,
        kRightCenter = 2,
        kBottomRight = 3,
        kBottomCenter = 4,
        kBottomLeft = 5,
        kLeftCenter = 6,
        kTopLeft = 7,
        kCenter = 8
    };

    // Moves the top-left corner to the point, keeping the size.
    Rect& moveTo(const Point& point);
    // Moves every edge inwards by d (a negative d grows the rect).
    Rect& inset(int32 d);
    Rect& insetXY(int32 dx, int32 dy);
    Rect& insetEdges(int32 l, int32 t, int32 r, int32 b);
    // Centres the rect in the other, keeping its size (half the difference, rounded towards zero).
    Rect& centerIn(const Rect& other);
    Rect& centerHorizontally(const Rect& other);
    Rect& centerVertically(const Rect& other);
    // Moves the rect, keeping its size, so that it lies inside the other; false (unchanged) when the
    // other is narrower or lower than this rect.
    bool moveInto(const Rect& other);
    // Becomes the bounding box of both; an empty rect takes a non-empty other. False when nothing
    // changed because either rect is empty (and this one took nothing).
    bool unite(const Rect& other);
    // Removes the part the other covers where what remains is one rectangle; true when something is
    // left. A covering rect empties this one to all zeros; a band cut out of the middle keeps the part
    // above (or, for a vertical band, the part to the left).
    bool subtract(const Rect& other);

    bool isEmpty() const { return left >= right || top >= bottom; }
    bool containsRect(const Rect& other) const {
        return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
    }
    // True when the point lies inside: left and top edges belong to the rectangle, right and bottom
    // edges do not.
    bool pointInside(int32 x, int32 y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool pointInside(const Point& point) const;
    // Clamps the point into the rect in place; the right and bottom edges themselves are reachable.
    Point& clampPoint(Point& point) const;
    // Both ends inside (pointInside).
    bool containsLine(const Point& p1, const Point& p2) const;
    // Whether any part of the segment lies in the closed rect [left, right] x [top, bottom].
    bool intersectsLine(const Point& p1, const Point& p2) const;
    // Clips the segment to the closed rect; false (points unchanged) when none of it lies there.
    bool clipLine(Point& p1, Point& p2) const;
    // One of nine reference points (an Anchor) into out; any other kind leaves out unchanged.
    void anchorPoint(int32 kind, Point& out) const;

    // Touching rects intersect.
    static bool intersects(const Rect& a, const Rect& b) { return overlapsX(a, b) && overlapsY(a, b); }
    // out := the overlap; true when it has no negative extent (a zero-width or zero-height overlap
    // counts); otherwise out is all zeros and the answer false.
    static bool intersection(const Rect& a, const Rect& b, Rect& out);
    static bool overlapsX(const Rect& a, const Rect& b) { return minOf(a.right, b.right) >= maxOf(a.left, b.left); }
    static bool overlapsY(const Rect& a, const Rect& b) { return minOf(a.bottom, b.bottom) >= maxOf(a.top, b.top); }
    // Extent of the overlap along one axis, 0 when there is none.
    static int32 overlapWidth(const Rect& a, const Rect& b);
    static int32 overlapHeight(const Rect& a, const Rect& b);

    bool operator==(const Rect& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator!=(const Rect& other) const { return !(*this == other); }

private:
    static int32 minOf(int32 a, int32 b) { return a < b ? a : b; }
    static int32 maxOf(int32 a, int32 b) { return a > b ? a : b; }
};

} // namespace Korvane

// Rectangle geometry: insets, centring, moving into, uniting, subtracting, overlaps, clamping, line
// clipping and anchor points.
#include "base/core/geometry/point.h"
#include "base/core/geometry/rect.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace Korvane {

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr int32 kMax = std::numeric_limits<int32>::max();
constexpr int32 kMin = std::numeric_limits<int32>::min();

struct PlatformRect {
    long left, top, right, bottom;
};

TEST(RectGeometry, EmptinessAndConversions) {
    EXPECT_TRUE((Rect{}).isEmpty());
    EXPECT_TRUE((Rect{0, 0, 0, 10}).isEmpty());
    EXPECT_TRUE((Rect{0, 0, 10, 0}).isEmpty());
    EXPECT_TRUE((Rect{5, 5, 4, 9}).isEmpty());
    EXPECT_FALSE((Rect{0, 0, 1, 1}).isEmpty());
    EXPECT_EQ((Rect{2, 3, 12, 8}).getWidth(), 10);
    EXPECT_EQ((Rect{2, 3, 12, 8}).getHeight(), 5);

    const PlatformRect native{1, 2, 3, 4};
    const Rect converted = Rect::fromEdges(native);
    EXPECT_EQ(converted, (Rect{1, 2, 3, 4}));
    PlatformRect back{};
    (Rect{-1, -2, 7, 8}).toEdges(back);
    EXPECT_EQ(back.left, -1);
    EXPECT_EQ(back.bottom, 8);
    EXPECT_NE((Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 5}));
}

TEST(RectGeometry, InsetsAndMoveTo) {
    Rect r{0, 0, 10, 10};
    EXPECT_EQ(&r.inset(2), &r);
    EXPECT_EQ(r, (Rect{2, 2, 8, 8}));
    EXPECT_EQ(r.inset(-1), (Rect{1, 1, 9, 9}));
    EXPECT_EQ(r.insetXY(1, -2), (Rect{2, -1, 8, 11}));
    EXPECT_EQ(r.insetEdges(1, 2, 3, 4), (Rect{3, 1, 5, 7}));
    // Insetting past the middle leaves an inverted, empty rect.
    EXPECT_TRUE((Rect{0, 0, 4, 4}).inset(3).isEmpty());
    EXPECT_EQ((Rect{1, 1, 5, 4}).moveTo(Point{-10, 20}), (Rect{-10, 20, -6, 23}));
    // Extreme edges wrap instead of overflowing.
    EXPECT_EQ((Rect{kMin, 0, kMax, 1}).inset(-1).left, kMax);
}

TEST(RectGeometry, CenteringRoundsTowardsZero) {
    const Rect frame{0, 0, 10, 10};
    struct Case {
        Rect in;
        Rect centred;
        Rect horizontal;
        Rect vertical;
    };
    const Case cases[] = {
        {{0, 0, 3, 3}, {3, 3, 6, 6}, {3, 0, 6, 3}, {0, 3, 3, 6}},
        {{0, 0, 12, 12}, {-1, -1, 11, 11}, {-1, 0, 11, 12}, {0, -1, 12, 11}},
        {{50, 50, 53, 55}, {3, 2, 6, 7}, {3, 50, 6, 55}, {50, 2, 53, 7}},
        {{0, 0, 13, 4}, {-1, 3, 12, 7}, {-1, 0, 12, 4}, {0, 3, 13, 7}}, // -1.5 rounds to -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in);
        Rect r = c.in;
        EXPECT_EQ(r.centerIn(frame), c.centred);
        r = c.in;
        EXPECT_EQ(r.centerHorizontally(frame), c.horizontal);
        r = c.in;
        EXPECT_EQ(r.centerVertically(frame), c.vertical);
    }
}

TEST(RectGeometry, MoveIntoKeepsSizeOrRefuses) {
    const Rect frame{0, 0, 10, 10};
    struct Case {
        Rect in;
        bool moved;
        Rect out;
    };
    const Case cases[] = {
        {{8, 8, 12, 12}, true, {6, 6, 10, 10}},  {{-3, -5, 1, 1}, true, {0, 0, 4, 6}},
        {{2, 2, 5, 5}, true, {2, 2, 5, 5}},      {{0, 0, 10, 10}, true, {0, 0, 10, 10}},
        {{-5, 0, 15, 4}, false, {-5, 0, 15, 4}}, // 20 wide
        {{0, 20, 4, 31}, false, {0, 20, 4, 31}}, // 11 high
        {{12, -4, 14, -2}, true, {8, 0, 10, 2}}, // both axes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in);
        Rect r = c.in;
        EXPECT_EQ(r.moveInto(frame), c.moved);
        EXPECT_EQ(r, c.out);
    }
}

TEST(RectGeometry, UniteWithEmptyRects) {
    struct Case {
        Rect a;
        Rect b;
        bool result;
        Rect out;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {5, 5, 6, 6}, true, {5, 5, 6, 6}},   {{0, 0, 10, 10}, {3, 3, 3, 9}, false, {0, 0, 10, 10}},
        {{0, 0, 0, 0}, {4, 4, 2, 2}, false, {0, 0, 0, 0}},  {{0, 0, 10, 10}, {5, -5, 20, 3}, true, {0, -5, 20, 10}},
        {{7, 7, 8, 8}, {-1, 2, 0, 3}, true, {-1, 2, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " + " << c.b);
        Rect r = c.a;
        EXPECT_EQ(r.unite(c.b), c.result);
        EXPECT_EQ(r, c.out);
    }
}

TEST(RectGeometry, SubtractKeepsOneRectangle) {
    const Rect base{0, 0, 10, 10};
    struct Case {
        Rect other;
        bool result;
        Rect out;
    };
    const Case cases[] = {
        {{-5, 5, 15, 20}, true, {0, 0, 10, 5}},                                         // lower part covered
        {{-5, -5, 15, 3}, true, {0, 3, 10, 10}},                                        // upper part covered
        {{6, -1, 11, 11}, true, {0, 0, 6, 10}},                                         // right part covered
        {{-1, -1, 4, 11}, true, {4, 0, 10, 10}},                                        // left part covered
        {{-1, -1, 11, 11}, false, {0, 0, 0, 0}},                                        // covered whole
        {{0, 0, 10, 10}, false, {0, 0, 0, 0}},    {{2, 2, 4, 4}, true, {0, 0, 10, 10}}, // a hole cannot be cut
        {{-1, 4, 11, 6}, true, {0, 0, 10, 4}},    // a horizontal band keeps the part above
        {{4, -1, 6, 11}, true, {0, 0, 4, 10}},    // a vertical band keeps the part to the left
        {{20, 20, 30, 30}, true, {0, 0, 10, 10}}, // no overlap
        {{10, 0, 20, 10}, true, {0, 0, 10, 10}},  // touching only
        {{5, 5, 5, 5}, true, {0, 0, 10, 10}},     // an empty rect removes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.other);
        Rect r = base;
        EXPECT_EQ(r.subtract(c.other), c.result);
        EXPECT_EQ(r, c.out);
    }
    // An empty rect stays empty.
    Rect empty{3, 3, 3, 8};
    EXPECT_FALSE(empty.subtract(Rect{20, 20, 30, 30}));
}

TEST(RectGeometry, IntersectionsAndOverlaps) {
    struct Case {
        Rect a;
        Rect b;
        bool intersects;
        bool hasIntersection;
        Rect intersection;
        int32 width;
        int32 height;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true, true, {10, 0, 10, 10}, 0, 10},
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, true, {5, 5, 10, 10}, 5, 5},
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false, false, {0, 0, 0, 0}, 0, 10},
        {{0, 0, 10, 10}, {0, 12, 10, 20}, false, false, {0, 0, 0, 0}, 10, 0},
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true, true, {2, 2, 4, 4}, 2, 2},
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true, true, {10, 10, 10, 10}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " & " << c.b);
        EXPECT_EQ(Rect::intersects(c.a, c.b), c.intersects);
        EXPECT_EQ(Rect::intersects(c.b, c.a), c.intersects);
        Rect out{9, 9, 9, 9};
        EXPECT_EQ(Rect::intersection(c.a, c.b, out), c.hasIntersection);
        EXPECT_EQ(out, c.intersection);
        EXPECT_EQ(Rect::overlapWidth(c.a, c.b), c.width);
        EXPECT_EQ(Rect::overlapHeight(c.a, c.b), c.height);
        EXPECT_EQ(Rect::overlapsX(c.a, c.b), Rect::overlapsX(c.b, c.a));
    }
    EXPECT_TRUE(Rect::overlapsX(Rect{0, 0, 10, 10}, Rect{5, 50, 6, 60}));
    EXPECT_FALSE(Rect::overlapsY(Rect{0, 0, 10, 10}, Rect{5, 50, 6, 60}));
    EXPECT_TRUE((Rect{0, 0, 10, 10}).containsRect(Rect{0, 0, 10, 10}));
    EXPECT_TRUE((Rect{0, 0, 10, 10}).containsRect(Rect{3, 3, 3, 3}));
    EXPECT_FALSE((Rect{0, 0, 10, 10}).containsRect(Rect{3, 3, 11, 4}));
}

TEST(RectGeometry, PointsInsideAndClamped) {
    const Rect r{0, 0, 10, 10};
    EXPECT_FALSE(r.pointInside(Point{10, 5}));
    EXPECT_TRUE(r.pointInside(Point{0, 9}));
    Point p{12, -3};
    EXPECT_EQ(&r.clampPoint(p), &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 0);
    EXPECT_TRUE(r.containsLine(Point{0, 0}, Point{9, 9}));
    EXPECT_FALSE(r.containsLine(Point{0, 0}, Point{10, 9}));
}

TEST(RectGeometry, LineClipping) {
    const Rect r{0, 0, 10, 10};
    struct Case {
        Point p1, p2;
        bool result;
        Point out1, out2;
    };
    const Case cases[] = {
        {{-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},    {{-5, -5}, {-1, 20}, false, {-5, -5}, {-1, 20}},
        {{2, 2}, {8, 3}, true, {2, 2}, {8, 3}},       // inside: unchanged
        {{5, 5}, {5, 25}, true, {5, 5}, {5, 10}},     // only the far end moves
        {{15, 15}, {-5, -5}, true, {10, 10}, {0, 0}}, // diagonal, reversed
        {{-3, 0}, {4, 7}, true, {0, 3}, {4, 7}},      {{0, -1}, {3, -1}, false, {0, -1}, {3, -1}}, // parallel outside
        {{10, 0}, {10, 20}, true, {10, 0}, {10, 10}}, // along the closed right edge
        {{-1, 11}, {11, -1}, true, {0, 10}, {10, 0}}, {{-10, 1}, {20, 2}, true, {0, 1}, {10, 1}}, // truncated steps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p1.x << "," << c.p1.y << " -> " << c.p2.x << "," << c.p2.y);
        EXPECT_EQ(r.intersectsLine(c.p1, c.p2), c.result);
        Point a = c.p1;
        Point b = c.p2;
        EXPECT_EQ(r.clipLine(a, b), c.result);
        EXPECT_EQ(a.x, c.out1.x);
        EXPECT_EQ(a.y, c.out1.y);
        EXPECT_EQ(b.x, c.out2.x);
        EXPECT_EQ(b.y, c.out2.y);
    }
}

TEST(RectGeometry, AnchorPoints) {
    const Rect r{0, 0, 11, 7};
    const Point expected[9] = {{5, 0}, {11, 0}, {11, 3}, {11, 7}, {5, 7}, {0, 7}, {0, 3}, {0, 0}, {5, 3}};
    for (int32 kind = 0; kind < 9; ++kind) {
        Point out{-1, -1};
        r.anchorPoint(kind, out);
        EXPECT_EQ(out.x, expected[kind].x) << kind;
        EXPECT_EQ(out.y, expected[kind].y) << kind;
    }
    for (int32 kind : {-1, 9}) {
        Point out{-1, -2};
        r.anchorPoint(kind, out);
        EXPECT_EQ(out.x, -1);
        EXPECT_EQ(out.y, -2);
    }
    // Centre of a rect with negative edges rounds towards zero.
    Point centre;
    (Rect{-7, -7, 0, 0}).anchorPoint(Rect::kCenter, centre);
    EXPECT_EQ(centre.x, -4);
}

} // namespace
} // namespace Korvane

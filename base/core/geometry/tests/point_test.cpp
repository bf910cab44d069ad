// Point geometry: clamping, containment, distances, angles, projection and directions.
#include "base/core/geometry/point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace Korvane {
namespace {

constexpr int32 kMin = std::numeric_limits<int32>::min();
constexpr int32 kMax = std::numeric_limits<int32>::max();

TEST(GeometryPoint, LayoutIsTwoSigned32BitCoordinates) {
    static_assert(sizeof(Point) == 8);
    static_assert(sizeof(Rect) == 16);
    const Point p{7, -3};
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, -3);
}

TEST(GeometryPoint, BoundClampsIntoRectIncludingRightAndBottomEdges) {
    const Rect rect{0, 0, 100, 50};
    struct Case {
        Point in;
        Point out;
    };
    const Case cases[] = {
        {{150, -5}, {100, 0}}, {{-20, 70}, {0, 50}},    {{100, 50}, {100, 50}},
        {{42, 17}, {42, 17}},  {{kMin, kMax}, {0, 50}},
    };
    for (const auto& c : cases) {
        Point p = c.in;
        EXPECT_TRUE(p.bound(rect));
        EXPECT_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y;
    }
}

TEST(GeometryPoint, IsInsideExcludesRightAndBottomEdges) {
    const Rect rect{-10, -10, 100, 50};
    struct Case {
        Point p;
        bool inside;
    };
    const Case cases[] = {
        {{-10, -10}, true}, {{99, 49}, true},  {{0, 0}, true},    {{100, 0}, false},
        {{0, 50}, false},   {{-11, 0}, false}, {{0, -11}, false}, {{100, 50}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.p.isInside(rect), c.inside) << c.p.x << "," << c.p.y;

    // The corner bound reaches is not inside.
    Point corner{500, 500};
    corner.bound(rect);
    EXPECT_FALSE(corner.isInside(rect));
    EXPECT_FALSE(rect.pointInside(100, 50));
}

TEST(GeometryPoint, DistanceAndLength) {
    EXPECT_DOUBLE_EQ((Point{0, 0}).distance(Point{3, 4}), 5.0);
    EXPECT_DOUBLE_EQ((Point{3, 4}).distance(Point{0, 0}), 5.0);
    EXPECT_DOUBLE_EQ((Point{-1, -1}).distance(Point{2, 3}), 5.0);
    EXPECT_DOUBLE_EQ((Point{3, 4}).length(), 5.0);
    EXPECT_DOUBLE_EQ((Point{0, 0}).length(), 0.0);
    // Coordinates at the ends of the range do not wrap around.
    EXPECT_DOUBLE_EQ((Point{kMin, 0}).distance(Point{kMax, 0}), 4294967295.0);
    EXPECT_DOUBLE_EQ((Point{kMin, kMin}).length(), std::sqrt(2.0) * 2147483648.0);
}

TEST(GeometryPoint, AngleIsArcTangentOfSlope) {
    const Point origin{0, 0};
    constexpr double kPi = std::numbers::pi;
    EXPECT_DOUBLE_EQ(origin.angle(Point{1, 1}), kPi / 4);
    EXPECT_DOUBLE_EQ(origin.angle(Point{-1, 1}), -kPi / 4);
    EXPECT_DOUBLE_EQ(origin.angle(Point{5, 0}), 0.0);
    EXPECT_DOUBLE_EQ((Point{10, 10}).angle(Point{10, 15}), kPi / 2);
    EXPECT_DOUBLE_EQ((Point{10, 10}).angle(Point{10, 5}), -kPi / 2);
    EXPECT_TRUE(std::isnan(origin.angle(origin)));
    EXPECT_DOUBLE_EQ((Point{kMin, kMin}).angle(Point{kMax, kMax}), kPi / 4);
}

TEST(GeometryPoint, ProjectOntoDirection) {
    struct Case {
        Point p;
        Point direction;
        Point expected;
    };
    const Case cases[] = {
        {{3, 4}, {1, 0}, {3, 0}},
        {{3, 4}, {0, 0}, {0, 0}},
        {{3, 4}, {0, 2}, {0, 4}},
        {{3, 4}, {1, 1}, {3, 3}},                     // factor 3.5: truncated towards zero
        {{-3, -4}, {1, 1}, {-3, -3}},                 // factor -3.5
        {{4, -4}, {1, 1}, {0, 0}},                    // perpendicular
        {{100000, 100000}, {100000, 0}, {100000, 0}}, // products beyond 32 bits
        {{kMax, kMax}, {2, 1}, {kMax, 1288490188}},   // kept within the 32-bit range
    };
    for (const auto& c : cases) {
        Point result{-99, -99};
        Point& answer = c.p.project(result, c.direction);
        EXPECT_EQ(&answer, &result);
        EXPECT_EQ(result.x, c.expected.x) << c.p.x << "," << c.p.y << " on " << c.direction.x << "," << c.direction.y;
        EXPECT_EQ(result.y, c.expected.y) << c.p.x << "," << c.p.y << " on " << c.direction.x << "," << c.direction.y;
    }
}

TEST(GeometryPoint, IsInDirectionTable) {
    const Point from{0, 0};
    // Rows: a point and, for directions 0..8, whether it lies there as seen from the origin.
    struct Case {
        Point p;
        bool expected[9];
    };
    const Case cases[] = {
        {{0, -5}, {true, false, false, false, false, false, false, false, false}},
        {{5, -5}, {true, true, true, false, false, false, false, false, false}},
        {{5, 0}, {false, false, true, false, false, false, false, false, false}},
        {{5, 5}, {false, false, true, true, true, false, false, false, false}},
        {{0, 5}, {false, false, false, false, true, false, false, false, false}},
        {{-5, 5}, {false, false, false, false, true, true, true, false, false}},
        {{-5, 0}, {false, false, false, false, false, false, true, false, false}},
        {{-5, -5}, {true, false, false, false, false, false, true, true, false}},
        {{0, 0}, {false, false, false, false, false, false, false, false, true}},
        {{kMin, kMax}, {false, false, false, false, true, true, true, false, false}},
    };
    for (const auto& c : cases) {
        for (int32 direction = 0; direction < 9; ++direction)
            EXPECT_EQ(c.p.isInDirection(from, direction), c.expected[direction])
                << c.p.x << "," << c.p.y << " direction " << direction;
        EXPECT_FALSE(c.p.isInDirection(from, 9));
        EXPECT_FALSE(c.p.isInDirection(from, -1));
    }
}

} // namespace
} // namespace Korvane

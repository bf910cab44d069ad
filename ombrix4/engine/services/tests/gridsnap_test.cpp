#include "ombrix4/engine/services/gridsnap.h"

#include <gtest/gtest.h>

using namespace Ombrix;

TEST(GridSnap, PositionsWithinTheWindowSnapToTheNearLine) {
    struct Case {
        float window, step;
        Korvane::int32 position, snapped;
    } cases[] = {
        {0.2f, 100.0f, 209, 200}, {0.2f, 100.0f, 291, 300},   {0.2f, 100.0f, 250, 250}, {0.2f, 100.0f, 211, 211},
        {0.2f, 100.0f, 210, 200}, {0.2f, 100.0f, 290, 300},   {0.0f, 100.0f, 300, 300}, {0.0f, 100.0f, 301, 301},
        {0.0f, 100.0f, 299, 299}, {1.0f, 100.0f, 249, 200},   {1.0f, 100.0f, 250, 200}, {1.0f, 100.0f, 251, 300},
        {2.0f, 100.0f, 299, 200}, {0.2f, 100.0f, -209, -200}, {0.2f, 0.0f, 209, 209},   {0.2f, -100.0f, 209, 209},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapToGrid(GridSnap{c.window, c.step}, c.position), c.snapped)
            << c.window << " " << c.step << " " << c.position;
}

TEST(GridSnap, ScopedOverrideRestoresTheField) {
    int a = 1, b = 2;
    int* field = &a;
    {
        ScopedOverride<int*> override(&field, &b, &a);
        EXPECT_EQ(field, &b);
    }
    EXPECT_EQ(field, &a);
    field = nullptr;
    { ScopedOverride<int*> override(&field, &b, &a); }
    EXPECT_EQ(field, &a); // the restore value given, not the value found
}

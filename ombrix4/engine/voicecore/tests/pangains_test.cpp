#include "ombrix4/engine/voicecore/pangains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Ombrix {
namespace {

struct PanCase {
    int32_t law;
    float pan;
    float left;
    float right;
};

// Expected gains worked out by hand from each law's formula at the sides, the centre and between.
const PanCase kPanCases[] = {
    {0, -1.0f, 1.0f, 0.0f},
    {0, -0.5f, 1.0f, 0.5f},
    {0, 0.0f, 1.0f, 1.0f},
    {0, 0.5f, 0.5f, 1.0f},
    {0, 1.0f, 0.0f, 1.0f},
    {1, -1.0f, 1.0f, 0.0f},
    {1, 0.0f, 0.70710677f, 0.70710677f},
    {1, 1.0f, 0.0f, 1.0f},
    // a = 0.25, b = 2.25
    {1, -0.5f, 0.014297743f * 0.0625f + (-0.29289323f - 0.014297743f) * 0.25f + 1.0f,
     0.014297743f * 5.0625f + (-0.29289323f - 0.014297743f) * 2.25f + 1.0f},
    {2, -1.0f, 1.0f, 0.0f},
    {2, 0.0f, 0.5f, 0.5f},
    {2, 0.5f, 0.25f, 0.75f},
    {2, 1.0f, 0.0f, 1.0f},
    {3, -1.0f, 1.4142135f, 0.0f},
    {3, 0.0f, 1.0f, 1.0f},
    {3, 1.0f, 0.0f, 1.4142135f},
    {4, -1.0f, 1.0f, 0.0f},
    {4, 0.0f, 0.29289322f, 0.29289322f},
    {4, 1.0f, 0.0f, 1.0f},
    {4, 0.5f, 1.0f - std::cos(0.25f * std::numbers::pi_v<float> * 0.5f),
     1.0f - std::cos(0.75f * std::numbers::pi_v<float> * 0.5f)},
    {5, -1.0f, 1.0f, 1.0f},
    {5, 0.0f, 1.0f, 1.0f},
    {5, 0.7f, 1.0f, 1.0f},
};

TEST(PanGains, EveryLawMatchesItsFormula) {
    for (const PanCase& c : kPanCases) {
        PanGains g;
        g.set(c.pan, c.law);
        EXPECT_NEAR(g.leftGain, c.left, 2e-6f) << "law " << c.law << " pan " << c.pan;
        EXPECT_NEAR(g.rightGain, c.right, 2e-6f) << "law " << c.law << " pan " << c.pan;
        EXPECT_EQ(g.gain(0), g.leftGain);
        EXPECT_EQ(g.gain(1), g.rightGain);
        EXPECT_EQ(g.gain(2), 1.0f);
    }
}

TEST(PanGains, StartsCentredOnTheMinusThreeDecibelLaw) {
    PanGains g;
    EXPECT_EQ(g.law, 1);
    EXPECT_EQ(g.pan, 0.0f);
    EXPECT_NEAR(g.leftGain, 0.70710677f, 1e-6f);
    EXPECT_NEAR(g.rightGain, 0.70710677f, 1e-6f);
}

TEST(PanGains, RecomputesOnlyOnAChange) {
    PanGains g;
    g.setPan(0.5f);
    // Overwrite the gains: an unchanged position or law must not recompute them.
    g.leftGain = 7.0f;
    g.rightGain = 7.0f;
    g.setPan(0.5f);
    g.setLaw(1);
    EXPECT_EQ(g.leftGain, 7.0f);
    EXPECT_EQ(g.rightGain, 7.0f);
    g.setLaw(2);
    EXPECT_NEAR(g.leftGain, 0.25f, 1e-6f);
    EXPECT_NEAR(g.rightGain, 0.75f, 1e-6f);
    g.setPan(-1.0f);
    EXPECT_NEAR(g.leftGain, 1.0f, 1e-6f);
    EXPECT_NEAR(g.rightGain, 0.0f, 1e-6f);
}

TEST(PanGains, ALawOutOfRangeIsStoredAndKeepsTheGains) {
    PanGains g;
    g.set(0.5f, 2);
    g.setLaw(9);
    EXPECT_EQ(g.law, 9);
    EXPECT_NEAR(g.leftGain, 0.25f, 1e-6f);
    EXPECT_NEAR(g.rightGain, 0.75f, 1e-6f);
    g.setLaw(-1);
    EXPECT_EQ(g.law, -1);
    EXPECT_NEAR(g.leftGain, 0.25f, 1e-6f);
}

TEST(PanGains, CenterLevelGains) {
    struct Case {
        float pan, level, left, right;
    } cases[] = {
        {0.0f, 0.5f, 0.5f, 0.5f},    {-1.0f, 0.5f, 1.0f, 0.0f},  {1.0f, 0.5f, 0.0f, 1.0f},
        {-0.5f, 0.5f, 0.75f, 0.25f}, {0.5f, 0.5f, 0.25f, 0.75f}, {0.5f, 1.0f, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        PanGains g;
        g.set(c.pan, 2);
        g.centerLevelGains(c.level);
        EXPECT_NEAR(g.leftGain, c.left, 1e-6f) << c.pan << " " << c.level;
        EXPECT_NEAR(g.rightGain, c.right, 1e-6f) << c.pan << " " << c.level;
        EXPECT_EQ(g.law, 2);
    }
    // y = 1 equals law 0 everywhere.
    for (float x = -1.0f; x <= 1.0f; x += 0.125f) {
        PanGains a, b;
        a.set(x, 1);
        a.centerLevelGains(1.0f);
        b.set(x, 0);
        EXPECT_NEAR(a.leftGain, b.leftGain, 1e-6f) << x;
        EXPECT_NEAR(a.rightGain, b.rightGain, 1e-6f) << x;
    }
}

} // namespace
} // namespace Ombrix

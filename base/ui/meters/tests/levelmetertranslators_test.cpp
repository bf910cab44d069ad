// The level-meter translators: the exact mappings at the scales' marks, the tables of every mode against
// the exact formulas at their ends and between, the inverse mappings, the fast and loudness scales, labels,
// zones and ballistics.
#include "base/ui/meters/levelmetertranslators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Korvane {
namespace {

std::string narrow(const char16* text) {
    std::string out;
    for (; text && *text; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

TEST(UiMeterTranslators, ExactMappingsAtTheScaleMarks) {
    PeakMeterTranslator t;
    struct Case {
        int32 mode, reference;
        double dB, position;
    } const cases[] = {
        {0, 0, -20, 0.51},
        {0, 0, -60, 0.03},
        {0, 0, -90, 0.01},
        {0, 0, -95, 0.00707107},
        {0, 0, -100, 0},
        {0, 0, -130, 0},
        {0, 0, 0, 1},
        {0, 0, 4, 1},
        {3, 0, -18, 0.5},
        {3, 0, -22, 0.36666667},
        {3, 0, -3, 1},
        {2, 0, -18, 0.499772},
        {2, 0, -3.7, 1},
        {2, 1, -20, 0.499772},
        {2, 2, -24, 0.499772},
        {1, 0, -9, 0.85333333},
        {1, 0, -19, 0.56},
        {1, 0, -4, 1},
        {5, 0, -20, 0.68},
        {6, 0, -14, 0.77727273},
        {7, 0, -12, 0.80571429},
        {8, 0, 3, 1},
        {8, 0, -20, 0.51},
        {4, 0, -18, 0.11 + 0.89 * 36 / 48},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(t.dbToPositionExact(c.dB, c.mode, c.reference), c.position, 2e-6)
            << "mode " << c.mode << " ref " << c.reference << " at " << c.dB;
    EXPECT_EQ(t.gainToPositionExact(0, 0, 0), 0);
    EXPECT_NEAR(t.gainToPositionExact(0.1, 0, 0), 0.51, 1e-9);
}

TEST(UiMeterTranslators, InverseMappingsUndoTheForwardOnes) {
    PeakMeterTranslator t;
    for (int32 mode = 0; mode <= 8; ++mode)
        for (double p = 0.001; p < 1; p += 0.0173) {
            SCOPED_TRACE(mode);
            const double scale = t.positionToScale(p, mode, 0);
            const double dB = t.scaleToDb(scale, mode, 0);
            EXPECT_NEAR(t.dbToPositionExact(dB, mode, 0), p, 1e-9) << p;
        }
    EXPECT_EQ(t.positionToScale(0, 0, 0), -1e10);
    EXPECT_DOUBLE_EQ(t.positionToScale(1, 2, 0), static_cast<float>(14.3));
    EXPECT_DOUBLE_EQ(t.positionToScale(1, 3, 0), 7.75);
    // Below the square-root knee of mode 0: s = 10 (100 p)^2 - 100.
    EXPECT_NEAR(t.positionToScale(0.005, 0, 0), 10 * 0.25 - 100, 1e-9);
}

TEST(UiMeterTranslators, TablesAgreeWithTheFormulasAtTheirEndsAndBetween) {
    PeakMeterTranslator t;
    for (int32 resolution : {500, 1000}) {
        if (resolution != t.getResolution()) {
            ASSERT_EQ(t.setResolution(resolution), 0);
        }
        for (int32 mode = 0; mode <= 8; ++mode) {
            SCOPED_TRACE(mode);
            // Ends: silence at the bottom, the top level at the top.
            EXPECT_EQ(t.gainToPosition(0, mode, 0), 0);
            const double topDb = t.scaleToDb(t.positionToScale(1, mode, 0), mode, 0);
            EXPECT_EQ(t.gainToPosition(std::pow(10.0, topDb / 20) * 1.0001, mode, 0), 1);
            // Between: the table's interpolation stays within a table step of the exact mapping.
            double worst = 0;
            for (double dB = -80; dB < topDb; dB += 0.37) {
                const double exact = t.dbToPositionExact(dB, mode, 0);
                const double table = t.gainToPosition(std::pow(10.0, dB / 20), mode, 0);
                worst = std::max(worst, std::fabs(exact - table));
            }
            EXPECT_LT(worst, 2.0 / resolution) << resolution;
        }
    }
    EXPECT_EQ(t.setResolution(499), 1);
    EXPECT_EQ(t.setResolution(1000), 1);
}

TEST(UiMeterTranslators, DecibelTable) {
    DecibelTable::fill();
    EXPECT_EQ(DecibelTable::dbToLinear(-130), 0);
    EXPECT_EQ(DecibelTable::dbToLinear(-101), 0);
    EXPECT_NEAR(DecibelTable::dbToLinear(0), 1.000143, 1e-6);
    EXPECT_DOUBLE_EQ(DecibelTable::dbToLinear(0), DecibelTable::entry(3574));
    EXPECT_DOUBLE_EQ(DecibelTable::dbToLinear(50), DecibelTable::entry(4000));
    PeakMeterTranslator t;
    EXPECT_EQ(t.dbToPosition(-101, 0, 0), 0);
    EXPECT_EQ(t.dbToPosition(-150, 0, 0), 0);
}

TEST(UiMeterTranslators, ModeReferenceAndBallistics) {
    PeakMeterTranslator t;
    EXPECT_EQ(t.setPpmMode(2), 0);
    EXPECT_EQ(t.setReference(1), 0);
    EXPECT_EQ(t.getReference(), 1);
    // With reference 1 the "Test" mark sits at -20 dBFS.
    EXPECT_NEAR(t.gainToPositionCurrent(std::pow(10.0, -20 / 20.0)), t.dbToPositionExact(-18, 2, 0), 3e-3);
    EXPECT_EQ(t.setPpmMode(11), 1);
    EXPECT_EQ(t.getPpmMode(), 2);
    EXPECT_EQ(t.setPpmMode(1), 0);
    EXPECT_EQ(t.getReference(), 0);
    EXPECT_EQ(t.setReference(3), 1);
    // Fall-back rates of 20 dB in 1.7 s, 24 dB in 2.8 s, 26 dB in 3 s.
    EXPECT_NEAR(t.release(0.1f, 1.0f), 1 - 0.1 * 1.3544618, 1e-6);
    t.setPpmMode(2);
    EXPECT_NEAR(t.release(0.1f, 1.0f), 1 - 0.1 * 0.9868222, 1e-6);
    EXPECT_NEAR(t.peakHoldRelease(1.0f, 1.0f), 1 - 0.4605170, 1e-6);
    t.setPpmMode(5);
    EXPECT_NEAR(t.release(0.1f, 1.0f), 1 - 0.1 * 0.9977869, 1e-6);
    EXPECT_EQ(t.getPeakHoldTime(), 10);
    EXPECT_EQ(t.release(0, 0.8f), 0.75f * 0.8f);
    EXPECT_EQ(t.release(100, 0.8f), 0);
    EXPECT_EQ(t.attack(0.01f, 0.9f, 0.1f), 0.9f); // instant rise
    EXPECT_EQ(t.attackForMode(0.01f, 0.9f, 0.1f, 11), 0.9f);
    EXPECT_NEAR(t.attackForMode(0.01f, 0.9f, 0.1f, 1), 0.1 + 0.01 * 0.8 * 0.8 / 0.025, 1e-4);
    EXPECT_EQ(t.getPeakHoldTimeForMode(3), 2);
    EXPECT_EQ(t.getPeakHoldTimeForMode(0), 2);
    EXPECT_EQ(t.getPeakHoldTimeForMode(12), 0);
}

TEST(UiMeterTranslators, LabelsAndZones) {
    PeakMeterTranslator t;
    const int32 counts[11] = {28, 23, 14, 7, 17, 16, 16, 15, 34, 9, 11};
    for (int32 mode = 0; mode < 11; ++mode)
        EXPECT_EQ(t.getLabelCount(mode), counts[mode]) << mode;
    double position = 0;
    bool marked = false;
    EXPECT_EQ(narrow(t.getLabel(&position, &marked, 2, 6)), "Test");
    EXPECT_NEAR(position, 0.499772, 1e-6);
    EXPECT_EQ(narrow(t.getLabel(&position, &marked, 1, 8)), " ");
    EXPECT_TRUE(marked);
    EXPECT_EQ(narrow(t.getLabel(&position, &marked, 0, 0)), "60");
    EXPECT_NEAR(position, 0.03, 1e-9);
    EXPECT_EQ(t.getLabel(&position, &marked, 0, 28), nullptr);
    EXPECT_EQ(position, 0);
    EXPECT_FALSE(marked);
    double start = 5, end = 5;
    int32 kind = 7;
    EXPECT_EQ(t.getZoneCount(6), 3);
    EXPECT_EQ(t.getZone(&start, &end, &kind, 6, 1), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_NEAR(start, t.dbToPositionExact(-14, 6, 0), 1e-12);
    EXPECT_EQ(t.getZone(&start, &end, &kind, 6, 3), 1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(meterZone(&start, &end, &kind, 1, 0), 0);
    EXPECT_EQ(kind, 0x400);
    EXPECT_EQ(meterZone(&start, &end, &kind, 2002, 1), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(meterLabelCount(2003), 10);
    EXPECT_EQ(narrow(meterLabel(&position, &marked, 2002, 6)), "23");
    EXPECT_TRUE(marked);
    EXPECT_EQ(meterLabel(&position, &marked, -1, 0), nullptr);
}

TEST(UiMeterTranslators, FastScales) {
    PeakMeterTranslatorFast fast;
    EXPECT_NEAR(fast.positionToDb(1, 1000), 0.0012421875, 1e-9);
    EXPECT_NEAR(fast.positionToDb(0, 1002), -101, 1e-9);
    EXPECT_EQ(fast.gainToPosition(2, 1000), 1);
    EXPECT_EQ(fast.gainToPosition(0, 1000), 0);
    PeakMeterTranslator peak;
    // The digital fast scales follow the exact mappings of modes 0 and 8 within their table's steps.
    for (int32 mode : {1000, 1001}) {
        double worst = 0;
        for (double dB = -70; dB < (mode == 1000 ? 0 : 3); dB += 0.41)
            worst =
                std::max(worst, std::fabs(fast.dbToPosition(dB, mode) -
                                          peak.dbToPositionExact(DecibelTable::linearToDb(DecibelTable::dbToLinear(dB)),
                                                                 mode == 1000 ? 0 : 8, 0)));
        EXPECT_LT(worst, 0.01) << mode;
    }
    // Without a fader-taper object the fader scales stand at 0 below their top.
    EXPECT_EQ(fast.gainToPosition(0.5, 1002), 0);
    EXPECT_EQ(fast.setMode(999), 1);
    EXPECT_EQ(fast.setMode(1000), 0);
    EXPECT_EQ(fast.getLabelCount(1001), 10);
    EXPECT_EQ(fast.getLabelCount(1003), 11);
    double position = 0;
    bool marked = false;
    EXPECT_EQ(narrow(fast.getLabel(&position, &marked, 1001, 8)), "0");
    EXPECT_TRUE(marked);
}

TEST(UiMeterTranslators, LoudnessScales) {
    LoudnessMeterTranslator t;
    EXPECT_NEAR(t.valueToPosition(0, 2000), 19.0 / 29, 1e-12);
    EXPECT_EQ(t.valueToPosition(-30, 2000), 0);
    EXPECT_NEAR(t.valueToPosition(-23, 2002), 19.0 / 29, 1e-12);
    EXPECT_EQ(t.valueToPosition(40, 2001), 1);
    struct Case {
        int32 mode;
        double bottom, top;
    } const cases[] = {{2000, -19, 10}, {2001, -37, 19}, {2002, -42, -13}, {2003, -60, -4}};
    for (const Case& c : cases) {
        EXPECT_NEAR(t.positionToValue(0, c.mode), c.bottom, 1e-9);
        EXPECT_NEAR(t.positionToValue(1, c.mode), c.top, 1e-9);
        EXPECT_NEAR(t.valueToPosition(t.positionToValue(0.37, c.mode), c.mode), 0.37, 1e-9);
    }
    EXPECT_EQ(t.setMode(2004), 1);
    EXPECT_EQ(t.setMode(2003), 0);
    EXPECT_NEAR(t.valueToPositionCurrent(-23), 37.0 / 56, 1e-9);
    EXPECT_NEAR(meterDbToPosition(0, 2000), 19.0 / 29, 1e-12);
    EXPECT_NEAR(meterPositionToDb(19.0 / 29, 2002), -23, 1e-5);
}

} // namespace
} // namespace Korvane

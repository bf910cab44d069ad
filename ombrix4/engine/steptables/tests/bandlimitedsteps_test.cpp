#include "ombrix4/engine/steptables/bandlimitedsteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Ombrix;

namespace {

constexpr float kEngineBeta = 9.0f;

void buildForRate(float rate) {
    updateBandLimitedTables(rate, static_cast<float>(rate * 0.4), kEngineBeta);
}

int spanLength(int span) {
    return bandLimitedTableSize(span) - 1;
}

struct ReferenceEntry {
    int span;
    std::string table;
    int index;
    double value;
};

std::vector<ReferenceEntry> readReference() {
    std::ifstream in(KR_TEST_DATA_DIR "/engine/steptables/tests/data/steptables_reference.txt");
    std::vector<ReferenceEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ReferenceEntry e;
        fields >> e.span >> e.table >> e.index >> e.value;
        entries.push_back(e);
    }
    return entries;
}

} // namespace

TEST(BandLimitedSteps, TablesMatchTheIndependentlyComputedReference) {
    buildForRate(44100.0f);
    std::vector<ReferenceEntry> reference = readReference();
    ASSERT_GT(reference.size(), 2000u);
    for (const ReferenceEntry& e : reference) {
        ASSERT_GE(e.span, 0);
        ASSERT_LT(e.span, kBandLimitedSpanCount);
        ASSERT_LE(e.index, spanLength(e.span));
        const float* table = e.table == "step" ? stepResidualTables[e.span] : rampResidualTables[e.span];
        EXPECT_NEAR(table[e.index], e.value, 1e-6) << e.span << " " << e.table << " " << e.index;
    }
}

TEST(BandLimitedSteps, StepTablesEndAtOneAndStartNearZero) {
    buildForRate(44100.0f);
    for (int k = 0; k < kBandLimitedSpanCount; ++k) {
        const float* step = stepResidualTables[k];
        const int L = spanLength(k);
        EXPECT_EQ(step[L], 1.0f) << k;
        EXPECT_NEAR(step[L - 1], 1.0f, 1e-6f) << k;
        EXPECT_NEAR(step[0], 0.0f, 1e-3f) << k;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(step) % 128, 0u) << k;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(rampResidualTables[k]) % 128, 0u) << k;
    }
}

TEST(BandLimitedSteps, RampTablesPeakJustBeforeTheDiscontinuity) {
    buildForRate(44100.0f);
    for (int k = 0; k < kBandLimitedSpanCount; ++k) {
        const float* ramp = rampResidualTables[k];
        const int L = spanLength(k);
        EXPECT_EQ(std::max_element(ramp, ramp + L + 1) - ramp, L - 1) << k;
        EXPECT_NEAR(ramp[L - 1], 1.0f, 1e-6f) << k;
        EXPECT_LT(ramp[L], ramp[L - 1]) << k;
        EXPECT_NEAR(ramp[L], ramp[L - 2], 1e-5f) << k;
        EXPECT_NEAR(ramp[0], 0.0f, 1e-3f) << k;
    }
}

TEST(BandLimitedSteps, OnlyLongerSpansRing) {
    buildForRate(44100.0f);
    const float* shortest = stepResidualTables[0];
    for (int j = 0; j <= spanLength(0); ++j) {
        EXPECT_GE(shortest[j], 0.0f) << j;
        EXPECT_LE(shortest[j], 1.0f) << j;
    }
    for (int k = 1; k < kBandLimitedSpanCount; ++k) {
        const float* step = stepResidualTables[k];
        const int L = spanLength(k);
        const float* deepest = std::min_element(step, step + L + 1);
        EXPECT_LT(*deepest, 0.0f) << k;
        // About 1.25 output samples before the discontinuity.
        EXPECT_NEAR(static_cast<double>(L - (deepest - step)) / kBandLimitedResolution, 1.25, 0.1) << k;
    }
}

TEST(BandLimitedSteps, TablesDoNotDependOnTheSampleRate) {
    buildForRate(44100.0f);
    std::vector<std::vector<float>> at44k;
    for (int k = 0; k < kBandLimitedSpanCount; ++k) {
        at44k.emplace_back(stepResidualTables[k], stepResidualTables[k] + spanLength(k) + 1);
        at44k.back().insert(at44k.back().end(), rampResidualTables[k], rampResidualTables[k] + spanLength(k) + 1);
    }
    buildForRate(96000.0f);
    for (int k = 0; k < kBandLimitedSpanCount; ++k) {
        const int size = spanLength(k) + 1;
        for (int j = 0; j < size; ++j) {
            ASSERT_NEAR(stepResidualTables[k][j], at44k[k][j], 2e-5f) << k << " " << j;
            ASSERT_NEAR(rampResidualTables[k][j], at44k[k][size + j], 2e-5f) << k << " " << j;
        }
    }
}

TEST(BandLimitedSteps, SameParametersLeaveTheTablesUntouched) {
    buildForRate(48000.0f);
    const float saved = stepResidualTables[3][10];
    stepResidualTables[3][10] = 42.0f;
    buildForRate(48000.0f);
    EXPECT_EQ(stepResidualTables[3][10], 42.0f);
    // A cutoff that clamps to the same value counts as the same parameters.
    updateBandLimitedTables(48000.0f, 100.0f, kEngineBeta);
    EXPECT_EQ(bandLimitedTableParameters().cutoff, 500.0f);
    stepResidualTables[3][10] = 42.0f;
    updateBandLimitedTables(48000.0f, 400.0f, kEngineBeta);
    EXPECT_EQ(stepResidualTables[3][10], 42.0f);
    // Another rate rebuilds.
    buildForRate(48000.0f);
    EXPECT_NE(stepResidualTables[3][10], 42.0f);
    EXPECT_FLOAT_EQ(stepResidualTables[3][10], saved);
}

TEST(BandLimitedSteps, CutoffIsClampedToFiveHundredAndTheSampleRate) {
    struct Case {
        float rate, cutoff, remembered;
    } cases[] = {{44100.0f, 100.0f, 500.0f}, {44100.0f, 60000.0f, 44100.0f}, {22050.0f, 8820.0f, 8820.0f}};
    for (const Case& c : cases) {
        updateBandLimitedTables(c.rate, c.cutoff, kEngineBeta);
        BandLimitedTableParameters p = bandLimitedTableParameters();
        EXPECT_EQ(p.sampleRate, c.rate);
        EXPECT_EQ(p.cutoff, c.remembered);
        EXPECT_EQ(p.kaiserBeta, kEngineBeta);
    }
}

TEST(BandLimitedSteps, ARateNotAboveZeroLeavesTheTablesAsTheyAre) {
    buildForRate(44100.0f);
    std::vector<float> before(stepResidualTables[2], stepResidualTables[2] + spanLength(2) + 1);
    updateBandLimitedTables(0.0f, 0.0f, kEngineBeta);
    updateBandLimitedTables(-48000.0f, 19200.0f, kEngineBeta);
    updateBandLimitedTables(std::nanf(""), 19200.0f, kEngineBeta);
    EXPECT_EQ(bandLimitedTableParameters().sampleRate, 44100.0f);
    for (int j = 0; j <= spanLength(2); ++j)
        ASSERT_EQ(stepResidualTables[2][j], before[j]) << j;
}

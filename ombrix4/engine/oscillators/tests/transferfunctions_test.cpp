#include "ombrix4/engine/oscillators/transferfunctions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ombrix;
namespace TF = Ombrix::TransferFunctions;

namespace {

const float* built(int32 which) {
    static const bool done = TF::build();
    (void)done;
    return TF::table(which);
}

} // namespace

TEST(TransferFunctionTables, GuardEntryRepeatsTheLast) {
    for (int32 t = 0; t < TF::kTableCount; ++t)
        EXPECT_EQ(built(t)[4097], built(t)[4096]) << t;
    EXPECT_EQ(TF::table(TF::kTableCount), nullptr);
    EXPECT_EQ(TF::table(-1), nullptr);
}

TEST(TransferFunctionTables, EntriesAtKnownPlaces) {
    struct Case {
        int32 table;
        int32 entry;
        float expected;
        float tolerance;
    };
    const Case cases[] = {
        {TF::kLinear, 1024, 0.25f, 0.f},
        {TF::kTriangle, 2047, 4094.f / 4096.f, 0.f},
        {TF::kTriangle, 2048, 4094.f / 4096.f, 0.f},
        {TF::kTriangle, 4095, 0.f, 0.f},
        {TF::kTriangle, 4096, 0.f, 0.f},
        {TF::kTriangle, 1024, 0.5f, 0.f},
        {TF::kPulse15_85, 614, 0.f, 0.f},
        {TF::kPulse15_85, 615, 1.f, 0.f},
        {TF::kPulse30_70, 1228, 0.f, 0.f},
        {TF::kPulse30_70, 1229, 1.f, 0.f},
        {TF::kPulse, 2047, 0.f, 0.f},
        {TF::kPulse, 2048, 1.f, 0.f},
        {TF::kSawPulse, 820, 0.f, 0.f},
        {TF::kSawPulse, 821, 0.00030517578125f, 0.f},
        {TF::kSawPulse, 4096, 0.999755859375f, 1e-7f},
        {TF::kSine, 0, 0.f, 1e-7f},
        {TF::kSine, 2048, 1.f, 1e-7f},
        {TF::kSine, 4096, 0.f, 1e-7f},
        {TF::kSineComplex, 0, 0.0000005f, 1e-6f},
        {TF::kSineComplex, 1024, 0.6667f, 1e-4f},
        {TF::kSineComplex, 2048, 0.6667f, 1e-4f},
        {TF::kLogPositive, 2048, 0.125f, 0.f},
        {TF::kLogNegative, 0, 0.f, 0.f},
        {TF::kLogNegative, 4096, 1.f, 0.f},
        {TF::kLogNegative, 2048, 0.875f, 0.f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(built(c.table)[c.entry], c.expected, c.tolerance) << c.table << " " << c.entry;
    // "SineComplex" at x = 1/3, between entries.
    EXPECT_NEAR(TF::lookup(built(TF::kSineComplex), 1.f / 3.f), 0.5f, 1e-3f);
}

TEST(TransferFunctionTables, LookupAtTheEndsReadsTheGuardEntries) {
    for (int32 t = 0; t < TF::kTableCount; ++t) {
        const float* values = built(t);
        EXPECT_EQ(TF::lookup(values, 0.f), values[0]) << t;
        EXPECT_EQ(TF::lookup(values, 1.f), values[4096]) << t;
    }
    EXPECT_FLOAT_EQ(TF::lookup(built(TF::kLinear), 0.3f), 0.3f);
    // Linear interpolation across the pulse edge.
    EXPECT_NEAR(TF::lookup(built(TF::kPulse), 0.5f - 1.f / 4096.f), 0.f, 1e-6f);
    EXPECT_NEAR(TF::lookup(built(TF::kPulse), 0.5f - 0.5f / 4096.f), 0.5f, 1e-6f);
}

TEST(TransferFunctionTables, FunctionIndexSelectsTheTable) {
    built(0);
    EXPECT_EQ(TF::forFunctionIndex(0), nullptr);
    EXPECT_EQ(TF::forFunctionIndex(1), TF::table(TF::kLogPositive));
    EXPECT_EQ(TF::forFunctionIndex(4), TF::table(TF::kTriangle));
    EXPECT_EQ(TF::forFunctionIndex(9), TF::table(TF::kSineComplex));
    EXPECT_EQ(TF::forFunctionIndex(10), nullptr);
    EXPECT_EQ(TF::forFunctionIndex(-1), nullptr);
}

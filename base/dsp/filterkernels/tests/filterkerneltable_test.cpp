// The kernel table's places and the rules that pick a place from the filter type, mode and shapes.
#include "base/dsp/filterkernels/filterkernels.h"
#include "base/dsp/filterkernels/filterkerneltable.h"

#include "base/dsp/filterkernels/tests/kerneltestsupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace DSP {
namespace {

namespace Type = FilterTypeValue;
namespace Mode = FilterModeValue;

// Shape list values.
constexpr int32_t LP24 = 0, LP18 = 1, LP12 = 2, LP6 = 3, BP12 = 4, HP6 = 13, HP12 = 12, BR12 = 14, AP = 21, LP36 = 24,
                  HP36 = 25, CombPlus = 28, CombMinus = 29;

TEST(FilterKernelTable, HoldsEachFamilyAtItsColumnAndRow) {
    struct Case {
        int32_t column, row;
        FilterKernelFunc expected;
    };
    const Case cases[] = {
        {0, 1, classicDispatch},    {1, 1, tubeDriveDispatch}, {2, 1, hardClipDispatch},  {3, 1, bitRedDispatch},
        {4, 1, rateRedDispatch},    {0, 2, classicDispatch},   {1, 2, tubeDriveDispatch}, {2, 2, hardClipDispatch},
        {3, 2, bitRedDispatch},     {4, 2, rateRedDispatch},   {0, 3, dispatchPlain3},    {1, 3, dispatchTubeDrive3},
        {2, 3, dispatchHardClip3},  {3, 3, dispatchBitRed3},   {4, 3, dispatchRateRed3},  {0, 4, dispatchPlain4},
        {1, 4, dispatchTubeDrive4}, {2, 4, dispatchHardClip4}, {3, 4, dispatchBitRed4},   {4, 4, dispatchRateRed4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getFilterKernel(c.column, c.row), c.expected) << "column " << c.column << " row " << c.row;
        EXPECT_EQ(FilterKernelTable[(c.row - 1) * 5 + c.column], c.expected);
    }
}

// The named kernels are the ones the dispatchers call for their channel count.
TEST(FilterKernelTable, DispatchersCallTheKernelOfTheirChannelCount) {
    using Kernel = void (*)(FilterKernelState&, float*, int32_t);
    struct Case {
        FilterKernelFunc dispatch;
        Kernel kernel;
        int32_t channels;
    };
    const Case cases[] = {
        {classicDispatch, classicKernel<1>, 1},        {tubeDriveDispatch, tubeDriveKernel<2>, 2},
        {hardClipDispatch, hardClipKernel<5>, 5},      {bitRedDispatch, bitRedKernel<7>, 7},
        {rateRedDispatch, rateRedKernel<8>, 8},        {dispatchPlain3, processPlain3<3>, 3},
        {dispatchPlain4, processPlain4<4>, 4},         {dispatchTubeDrive3, processTubeDrive3<6>, 6},
        {dispatchTubeDrive4, processTubeDrive4<8>, 8}, {dispatchHardClip3, processHardClip3<7>, 7},
        {dispatchHardClip4, processHardClip4<1>, 1},   {dispatchBitRed3, processBitRed3<2>, 2},
        {dispatchBitRed4, processBitRed4<3>, 3},       {dispatchRateRed3, processRateRed3<4>, 4},
        {dispatchRateRed4, processRateRed4<5>, 5},
    };
    std::mt19937 random(13);
    for (const Case& c : cases) {
        const FilterKernelState start = KernelTest::randomRecord(random);
        std::vector<float> a(static_cast<std::size_t>(16) * c.channels);
        for (float& s : a)
            s = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
        std::vector<float> b = a;
        FilterKernelState viaDispatch = start, viaKernel = start;
        c.dispatch(viaDispatch, a.data(), 16, c.channels);
        c.kernel(viaKernel, b.data(), 16);
        EXPECT_EQ(a, b) << "channels " << c.channels;
        EXPECT_TRUE(KernelTest::sameRecord(viaDispatch, viaKernel)) << "channels " << c.channels;
        EXPECT_FALSE(KernelTest::sameRecord(viaDispatch, start));
    }
}

TEST(FilterKernelTable, ShapePoleCounts) {
    // The "Filter Shape" list in order, then values outside it.
    const int32_t expected[30] = {4, 3, 2, 1, 2, 4, 4, 3, 3, 4, 4, 3, 2, 1, 2,
                                  4, 3, 4, 4, 3, 4, 3, 4, 4, 6, 6, 6, 6, 8, 8};
    for (int32_t shape = 0; shape < 30; ++shape)
        EXPECT_EQ(filterShapePoleCount(shape), expected[shape]) << "shape " << shape;
    for (int32_t shape : {-1, 30, 31, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(filterShapePoleCount(shape), 4) << "shape " << shape;
}

TEST(FilterKernelTable, SelectionByTypeModeAndShapes) {
    struct Case {
        const char* what;
        int32_t type, mode;
        int32_t shapes[4];
        int32_t column, row;
    };
    const Case cases[] = {
        {"Off ignores shapes and mode", Type::Off, Mode::Morph4, {CombPlus, LP24, LP24, LP24}, 0, 1},
        {"Ombrix 3 ignores shapes", Type::Ombrix3, Mode::Single, {LP24, LP24, LP24, LP24}, 0, 1},
        {"Zezurad ignores shapes", Type::Zezurad, Mode::Single, {LP36, 0, 0, 0}, 0, 1},
        {"unknown type", 11, Mode::Single, {LP24, 0, 0, 0}, 0, 1},
        {"negative type", -1, Mode::Single, {LP24, 0, 0, 0}, 0, 1},
        {"Classic single LP24", Type::Classic, Mode::Single, {LP24, LP6, LP6, LP6}, 0, 4},
        {"Tube Drive single", Type::TubeDrive, Mode::Single, {LP12, 0, 0, 0}, 1, 2},
        {"Tube Drive dual serial", Type::TubeDrive, Mode::DualSerial, {LP12, LP6, 0, 0}, 0, 2},
        {"Tube Drive dual parallel", Type::TubeDrive, Mode::DualParallel, {LP6, LP6, 0, 0}, 0, 1},
        {"Tube Drive morph 2", Type::TubeDrive, Mode::Morph2, {LP6, LP18, 0, 0}, 1, 3},
        {"Hard Clip morph 4", Type::HardClip, Mode::Morph4, {LP6, LP6, LP6, LP12}, 2, 2},
        {"Hard Clip dual serial", Type::HardClip, Mode::DualSerial, {LP6, LP6, 0, 0}, 0, 1},
        {"Bit Red morph XY", Type::BitRed, Mode::MorphXY, {LP6, HP6, BP12, AP}, 3, 3},
        {"Rate Red single", Type::RateRed, Mode::Single, {HP12, 0, 0, 0}, 4, 2},
        {"Rate Red KF single", Type::RateRedKF, Mode::Single, {BR12, 0, 0, 0}, 4, 2},
        {"Rate Red KF dual parallel", Type::RateRedKF, Mode::DualParallel, {BR12, LP24, 0, 0}, 0, 4},
        {"Eco single", Type::Eco, Mode::Single, {LP6, 0, 0, 0}, 0, 1},
        {"Eco morph 2", Type::Eco, Mode::Morph2, {LP6, LP12, 0, 0}, 0, 2},
        {"Sampler morph 4", Type::Sampler, Mode::Morph4, {LP6, LP6, LP6, LP6}, 0, 1},
        {"Morph 2 with LP6 and LP12", Type::Classic, Mode::Morph2, {LP6, LP12, LP24, LP24}, 0, 2},
        {"Single LP6 alone", Type::Classic, Mode::Single, {LP6, LP24, LP24, LP24}, 0, 1},
        {"Single ignores shape B of LP 36", Type::Classic, Mode::Single, {LP6, LP36, 0, 0}, 0, 1},
        {"Comb+ selects row 4", Type::Classic, Mode::Single, {CombPlus, 0, 0, 0}, 0, 4},
        {"Comb- in morph XY slot D", Type::Classic, Mode::MorphXY, {LP6, LP6, LP6, CombMinus}, 0, 4},
        {"HP 36 in morph 2 slot B", Type::Classic, Mode::Morph2, {LP6, HP36, 0, 0}, 0, 4},
        {"Morph 2 ignores slots C and D", Type::Classic, Mode::Morph2, {LP6, LP6, LP24, LP24}, 0, 1},
        {"unknown mode counts as single", Type::TubeDrive, 6, {LP6, LP24, LP24, LP24}, 1, 1},
        {"shape outside the list counts 4", Type::Classic, Mode::Single, {30, 0, 0, 0}, 0, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filterKernelColumn(c.type, c.mode), c.column) << c.what;
        EXPECT_EQ(filterKernelRow(c.type, c.mode, c.shapes), c.row) << c.what;
    }
}

} // namespace
} // namespace DSP

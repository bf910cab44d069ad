#include "base/dsp/filterkernels/filterkerneltable.h"

#include "base/dsp/filterkernels/filterkernels.h"

#include <algorithm>

namespace DSP {

const FilterKernelFunc FilterKernelTable[kFilterKernelRows * kFilterKernelColumns] = {
    classicDispatch, tubeDriveDispatch,  hardClipDispatch,  bitRedDispatch,  rateRedDispatch,
    classicDispatch, tubeDriveDispatch,  hardClipDispatch,  bitRedDispatch,  rateRedDispatch,
    dispatchPlain3,  dispatchTubeDrive3, dispatchHardClip3, dispatchBitRed3, dispatchRateRed3,
    dispatchPlain4,  dispatchTubeDrive4, dispatchHardClip4, dispatchBitRed4, dispatchRateRed4,
};

FilterKernelFunc getFilterKernel(int32_t column, int32_t row) {
    return FilterKernelTable[(row - 1) * kFilterKernelColumns + column];
}

int32_t filterShapePoleCount(int32_t shape) {
    // "LP24" … "Comb-", in list order.
    static constexpr int32_t poles[30] = {4, 3, 2, 1, 2, 4, 4, 3, 3, 4, 4, 3, 2, 1, 2,
                                          4, 3, 4, 4, 3, 4, 3, 4, 4, 6, 6, 6, 6, 8, 8};
    return shape >= 0 && shape < 30 ? poles[shape] : 4;
}

namespace {

// Types that run a kernel of the table: "Classic" to "Rate Red KF", "Eco" and "Sampler".
bool runsTableKernel(int32_t filterType) {
    return (filterType >= FilterTypeValue::Classic && filterType <= FilterTypeValue::RateRedKF) ||
           filterType == FilterTypeValue::Eco || filterType == FilterTypeValue::Sampler;
}

} // namespace

int32_t filterKernelColumn(int32_t filterType, int32_t filterMode) {
    if (!runsTableKernel(filterType)) return 0;
    if (filterMode == FilterModeValue::DualSerial || filterMode == FilterModeValue::DualParallel) return 0;
    switch (filterType) {
    case FilterTypeValue::TubeDrive:
        return 1;
    case FilterTypeValue::HardClip:
        return 2;
    case FilterTypeValue::BitRed:
        return 3;
    case FilterTypeValue::RateRed:
    case FilterTypeValue::RateRedKF:
        return 4;
    default:
        return 0;
    }
}

int32_t filterKernelRow(int32_t filterType, int32_t filterMode, const int32_t shapes[4]) {
    if (!runsTableKernel(filterType)) return 1;
    int32_t shapesInUse = 1; // "Single" and any value outside the list
    switch (filterMode) {
    case FilterModeValue::DualSerial:
    case FilterModeValue::DualParallel:
    case FilterModeValue::Morph2:
        shapesInUse = 2;
        break;
    case FilterModeValue::Morph4:
    case FilterModeValue::MorphXY:
        shapesInUse = 4;
        break;
    default:
        break;
    }
    int32_t poles = 1;
    for (int32_t i = 0; i < shapesInUse; ++i)
        poles = std::max(poles, filterShapePoleCount(shapes[i]));
    return std::clamp(poles, 1, kFilterKernelRows);
}

} // namespace DSP

// The table of filter kernel dispatchers, four rows by five columns, and the rules by which a filter picks its
// place in it. The row is the ladder: rows 1 and 2 run two one-pole stages, row 3 three and row 4 four. The
// column is the post-pass: 0 none, 1 tube drive, 2 hard clip, 3 bit reduction, 4 rate reduction.
#pragma once

#include "base/dsp/filterkernels/filterkernelstate.h"

#include <cstdint>

namespace DSP {

constexpr int32_t kFilterKernelRows = 4;
constexpr int32_t kFilterKernelColumns = 5;

// Row after row: row 1 columns 0 to 4, then row 2, row 3 and row 4.
extern const FilterKernelFunc FilterKernelTable[kFilterKernelRows * kFilterKernelColumns];

// The dispatcher at column 0 to 4 and row 1 to 4; callers pass nothing else.
FilterKernelFunc getFilterKernel(int32_t column, int32_t row);

// Values of the voice filter's "Filter Type" and "Filter Mode" lists that the choice depends on.
namespace FilterTypeValue {
constexpr int32_t Off = 0, Classic = 1, TubeDrive = 2, HardClip = 3, BitRed = 4, RateRed = 5, RateRedKF = 6,
                  Ombrix3 = 7, Zezurad = 8, Eco = 9, Sampler = 10;
}
namespace FilterModeValue {
constexpr int32_t Single = 0, DualSerial = 1, DualParallel = 2, Morph2 = 3, Morph4 = 4, MorphXY = 5;
}

// Pole count of an entry of the "Filter Shape" list (0 "LP24" to 29 "Comb-"); 4 for any other value.
int32_t filterShapePoleCount(int32_t shape);

// Column for a filter type and mode: the type's post-pass in the modes that run one kernel per stage, 0 in the
// dual modes (where the filter applies the post-pass itself after both stages) and for every other type.
int32_t filterKernelColumn(int32_t filterType, int32_t filterMode);

// Row for a filter type, mode and the four shape slots A to D: the largest pole count among the shapes the mode
// uses, limited to 1 to 4. Types that run no kernel of their own yield row 1.
int32_t filterKernelRow(int32_t filterType, int32_t filterMode, const int32_t shapes[4]);

} // namespace DSP

// Helpers of the filter kernel tests: records set up for a case, channel copies and record comparison.
#pragma once

#include "base/dsp/filterkernels/filterkernelstate.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace DSP::KernelTest {

// The families of the table by column, with their names for test messages.
struct TablePlace {
    int32_t column;
    int32_t row;
};
std::vector<TablePlace> allTablePlaces();
std::string placeName(const TablePlace& place);
// One-pole stages of the ladder at a row: 2, 2, 3, 4.
int32_t stagesOfRow(int32_t row);

// A record whose ladder passes the input through unchanged: no feedback, input weight 1, output weight of the
// input node 1, no bias, no excitation, every step 0.
FilterKernelState transparentRecord();

// A record with every coefficient, step and memory drawn at random (channel by channel), feedback and
// resonance large enough to reach the limiter, and every post-pass switched on.
FilterKernelState randomRecord(std::mt19937& random);

// The record channel c of `source` would have on its own: every per-channel entry c moved to entry 0.
FilterKernelState channelRecord(const FilterKernelState& source, int32_t c);

// True when entry `c` of every per-channel array of `a` equals entry `d` of `b`, bit for bit.
bool sameChannel(const FilterKernelState& a, int32_t c, const FilterKernelState& b, int32_t d);

// True when the two records hold the same bytes (padding left out).
bool sameRecord(const FilterKernelState& a, const FilterKernelState& b);

// True when the twelve ramp values, steps and targets of the two records are the same, bit for bit.
bool sameRamps(const FilterKernelState& a, const FilterKernelState& b);

bool sameBits(float a, float b);

// A one-pole section's coefficients for a corner frequency, as the filter's owner sets them.
struct OnePole {
    float pole;
    float highPassGain;
    float lowPassGain;
};
OnePole onePole(double frequency, double sampleRate);

} // namespace DSP::KernelTest

// The twenty kernel families of the filter kernel table. Each family is one dispatcher over eight kernels, one
// for each count of interleaved channels from 1 to 8; every kernel runs the ladder of ladderkernel.h with the
// family's ladder length and post-pass, then multiplies the block by outputGain.
//
// Two-stage ladders (the table's rows 1 and 2): classic (no post-pass), tube drive, hard clip, bit reduction and
// rate reduction. Three- and four-stage ladders (rows 3 and 4): the same five post-passes.
#pragma once

#include "base/dsp/filterkernels/filterkernelstate.h"

#include <cstdint>

namespace DSP {

// Two-stage families.
void classicDispatch(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void classicKernel(FilterKernelState& state, float* samples, int32_t frameCount);
void tubeDriveDispatch(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void tubeDriveKernel(FilterKernelState& state, float* samples, int32_t frameCount);
void hardClipDispatch(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void hardClipKernel(FilterKernelState& state, float* samples, int32_t frameCount);
void bitRedDispatch(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void bitRedKernel(FilterKernelState& state, float* samples, int32_t frameCount);
void rateRedDispatch(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void rateRedKernel(FilterKernelState& state, float* samples, int32_t frameCount);

// Three- and four-stage families.
void dispatchPlain3(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
void dispatchPlain4(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void processPlain3(FilterKernelState& state, float* samples, int32_t frameCount);
template <int K> void processPlain4(FilterKernelState& state, float* samples, int32_t frameCount);
void dispatchTubeDrive3(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
void dispatchTubeDrive4(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void processTubeDrive3(FilterKernelState& state, float* samples, int32_t frameCount);
template <int K> void processTubeDrive4(FilterKernelState& state, float* samples, int32_t frameCount);
void dispatchHardClip3(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
void dispatchHardClip4(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void processHardClip3(FilterKernelState& state, float* samples, int32_t frameCount);
template <int K> void processHardClip4(FilterKernelState& state, float* samples, int32_t frameCount);
void dispatchBitRed3(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
void dispatchBitRed4(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void processBitRed3(FilterKernelState& state, float* samples, int32_t frameCount);
template <int K> void processBitRed4(FilterKernelState& state, float* samples, int32_t frameCount);
void dispatchRateRed3(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
void dispatchRateRed4(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels);
template <int K> void processRateRed3(FilterKernelState& state, float* samples, int32_t frameCount);
template <int K> void processRateRed4(FilterKernelState& state, float* samples, int32_t frameCount);

} // namespace DSP

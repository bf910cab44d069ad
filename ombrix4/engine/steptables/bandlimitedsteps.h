// Band-limited step tables: the correction shapes that the synthesis oscillators add at the
// discontinuities of their waveforms to remove aliasing. Process-wide tables of the step residual (a
// band-limited step minus the ideal step) and of its running sum (the ramp residual), at six reaches of
// 1, 2, 4, 8, 16 and 32 output samples on each side of the discontinuity, 1024 points per sample.
#pragma once

namespace Ombrix {

constexpr int kBandLimitedSpanCount = 6;
constexpr int kBandLimitedResolution = 1024;

// Points stored per table of span k: the side before the discontinuity and the discontinuity itself.
constexpr int bandLimitedTableSize(int span) {
    return kBandLimitedResolution * (1 << span) + 1;
}

// stepResidualTables[k][j], j = 0 .. L (L = 1024 * 2^k): the normalised step residual at
// (j - L + 0.00001) / 1024 output samples; entry L is exactly 1. The residual is odd about the
// discontinuity. Each table starts on a 128-byte boundary.
extern float* const stepResidualTables[kBandLimitedSpanCount];
// rampResidualTables[k][j], j = 0 .. L: the normalised running sum of the step residual at the same
// positions. It is even about the discontinuity.
extern float* const rampResidualTables[kBandLimitedSpanCount];

// The parameters of the last build (all zero before the first).
struct BandLimitedTableParameters {
    float sampleRate = 0;
    float cutoff = 0; // clamped
    float kaiserBeta = 0;
};
BandLimitedTableParameters bandLimitedTableParameters();

// Rebuilds the twelve tables for a sample rate, a cutoff (clamped to 500 .. sampleRate) and the
// parameter of the Kaiser window, unless all three equal those of the last build. Runs at processing
// set-up, never on the audio thread. A sample rate that is not above zero leaves the tables as they are.
void updateBandLimitedTables(float sampleRate, float cutoff, float kaiserBeta);

// Fills the two tables of one span (reach R output samples on each side) through the scratch buffer,
// which holds at least 2 * resolution * R + 1 floats; resolution is 1024.
template <int R> void buildSpanTables(float sampleRate, float cutoff, float kaiserBeta, int resolution, float* scratch);

} // namespace Ombrix

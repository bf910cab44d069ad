#include "ombrix4/engine/steptables/bandlimitedsteps.h"

#include "base/audiofiles/resampling/vsresamplestrategy.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Ombrix {

namespace {

constexpr double kPi = 3.14159265358979323846;
// 1 MiB of floats: the largest span needs 65,537.
constexpr int kScratchFloats = 262144;

template <int N> struct alignas(128) AlignedTable { float values[N]; };

template <int K> struct SpanStorage {
    static AlignedTable<bandLimitedTableSize(K)> step;
    static AlignedTable<bandLimitedTableSize(K)> ramp;
};
template <int K> AlignedTable<bandLimitedTableSize(K)> SpanStorage<K>::step;
template <int K> AlignedTable<bandLimitedTableSize(K)> SpanStorage<K>::ramp;

template <int R> constexpr int spanOfReach() {
    int k = 0;
    while ((1 << k) < R)
        ++k;
    return k;
}

BandLimitedTableParameters lastBuild;

} // namespace

float* const stepResidualTables[kBandLimitedSpanCount] = {SpanStorage<0>::step.values, SpanStorage<1>::step.values,
                                                          SpanStorage<2>::step.values, SpanStorage<3>::step.values,
                                                          SpanStorage<4>::step.values, SpanStorage<5>::step.values};
float* const rampResidualTables[kBandLimitedSpanCount] = {SpanStorage<0>::ramp.values, SpanStorage<1>::ramp.values,
                                                          SpanStorage<2>::ramp.values, SpanStorage<3>::ramp.values,
                                                          SpanStorage<4>::ramp.values, SpanStorage<5>::ramp.values};

BandLimitedTableParameters bandLimitedTableParameters() {
    return lastBuild;
}

template <int R>
void buildSpanTables(float sampleRate, float cutoff, float kaiserBeta, int resolution, float* scratch) {
    constexpr int k = spanOfReach<R>();
    static_assert((1 << k) == R && k < kBandLimitedSpanCount, "a reach of 1 to 32 samples");
    // The tables are sized for the one resolution.
    if (resolution != kBandLimitedResolution || scratch == nullptr) return;
    const int L = resolution * R;
    const int N = 2 * L;
    const double M = 2.0 * R;
    float* step = stepResidualTables[k];
    float* ramp = rampResidualTables[k];

    // 1. The Kaiser-windowed sinc, summed; scratch holds the running sums.
    const float twiceCutoff = 2.0f * cutoff;
    const double i0Beta = Korvane::besselI0(kaiserBeta);
    float sum = 0.0f;
    for (int j = 0; j <= N; ++j) {
        // The small offset keeps the centre point off zero.
        const float x = static_cast<float>((j + (0.00001 - N / 2)) * M / N);
        const float a = static_cast<float>(kPi * twiceCutoff / sampleRate * x);
        const float s = std::sin(a) / a;
        const float t = static_cast<float>(j) / static_cast<float>(N);
        const double u = static_cast<double>(t) - 1.0 + t;
        const double w = Korvane::besselI0(kaiserBeta * std::sqrt(1.0 - u * u)) / i0Beta;
        sum += static_cast<float>(s * w);
        scratch[j] = sum;
    }

    // 2. The step residual: the band-limited step from 0 to 2 minus the ideal step at the centre.
    const float total = scratch[N];
    const int centre = static_cast<int>((N + 1) * 0.5);
    for (int j = 0; j <= N; ++j) {
        float r = 2.0f * scratch[j] / total;
        if (j >= centre) r -= 2.0f;
        scratch[j] = r;
    }

    // 3. Peak normalisation (the peak lies just before the discontinuity).
    float peak = 0.0f;
    for (int j = 0; j <= N; ++j)
        peak = std::max(peak, scratch[j]);
    for (int j = 0; j <= N; ++j)
        scratch[j] /= peak;

    // 4. The step table: the side before the discontinuity, and exactly 1 at it.
    for (int j = 0; j < L; ++j)
        step[j] = scratch[j];
    step[L] = 1.0f;

    // 5. The ramp residual: running sum over the whole kernel, normalised to its peak.
    for (int j = 1; j <= N; ++j)
        scratch[j] = scratch[j - 1] + scratch[j];
    float rampPeak = std::max(scratch[0], 0.0f);
    for (int j = 1; j <= N; ++j)
        rampPeak = std::max(rampPeak, scratch[j]);
    for (int j = 0; j <= N; ++j)
        scratch[j] /= rampPeak;

    // 6. The ramp table, centre included.
    for (int j = 0; j <= L; ++j)
        ramp[j] = scratch[j];
}

template void buildSpanTables<1>(float, float, float, int, float*);
template void buildSpanTables<2>(float, float, float, int, float*);
template void buildSpanTables<4>(float, float, float, int, float*);
template void buildSpanTables<8>(float, float, float, int, float*);
template void buildSpanTables<16>(float, float, float, int, float*);
template void buildSpanTables<32>(float, float, float, int, float*);

void updateBandLimitedTables(float sampleRate, float cutoff, float kaiserBeta) {
    // A rate that is not above zero (or not a number) would make every sinc angle not a number.
    if (!(sampleRate > 0.0f)) return;
    if (cutoff < 500.0f) cutoff = 500.0f;
    if (cutoff > sampleRate) cutoff = sampleRate;
    if (sampleRate == lastBuild.sampleRate && cutoff == lastBuild.cutoff && kaiserBeta == lastBuild.kaiserBeta) return;
    lastBuild.sampleRate = sampleRate;
    lastBuild.cutoff = cutoff;
    lastBuild.kaiserBeta = kaiserBeta;

    std::vector<float> scratch(kScratchFloats);
    buildSpanTables<1>(sampleRate, cutoff, kaiserBeta, kBandLimitedResolution, scratch.data());
    buildSpanTables<2>(sampleRate, cutoff, kaiserBeta, kBandLimitedResolution, scratch.data());
    buildSpanTables<4>(sampleRate, cutoff, kaiserBeta, kBandLimitedResolution, scratch.data());
    buildSpanTables<8>(sampleRate, cutoff, kaiserBeta, kBandLimitedResolution, scratch.data());
    buildSpanTables<16>(sampleRate, cutoff, kaiserBeta, kBandLimitedResolution, scratch.data());
    buildSpanTables<32>(sampleRate, cutoff, kaiserBeta, kBandLimitedResolution, scratch.data());
}

} // namespace Ombrix

// Cost of the filter kernels per frame and channel: every family and ladder length of the kernel table, for one
// channel and for eight, on blocks of noise with the feedback, resonance and post-passes on. The counter
// "per_sample" is the time per frame per channel; each iteration also copies the block's input (one memcpy
// of the block), so that every call filters the same noise.
#include "base/dsp/filterkernels/filterkerneltable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace DSP {
namespace {

constexpr int32_t kBlockFrames = 256;

FilterKernelState benchRecord() {
    FilterKernelState state;
    state.mixRamp[1] = {0.3f, 0.3f, 0.0f};
    state.mixRamp[2] = {0.7f, 0.7f, 0.0f};
    state.mixRamp[3] = {0.2f, 0.2f, 0.0f};
    state.stageRamp[0] = {0.1f, 0.1f, 0.0f};
    state.stageRamp[1] = {0.2f, 0.2f, 0.0f};
    state.stageRamp[2] = {0.6f, 0.6f, 0.0f};
    state.stageRamp[3] = {2.0f, 2.0f, 0.0f};
    state.feedRamp[0] = {1.0f, 1.0f, 0.0f};
    state.feedRamp[3] = {1.0f, 1.0f, 0.0f};
    for (DriveShaperState* shaper : {&state.tubeShaper, &state.clipShaper}) {
        shaper->hpGain = 0.997f;
        shaper->hpPole = 0.994f;
        shaper->lpGain = 0.125f;
        shaper->lpPole = 0.75f;
        shaper->dcGain = 0.98f;
        shaper->dcPole = 0.96f;
        shaper->drive = 4.0f;
        shaper->driveBias = 0.1f;
        shaper->mixHigh = 0.5f;
        shaper->mixLow = 0.2f;
        shaper->mixShaped = 0.5f;
    }
    state.bitDepth = 8.0f;
    state.bitScale = 256.0f;
    state.bitStep = 1.0f / 256.0f;
    state.holdPeriod = 2.5f;
    return state;
}

void kernelBench(benchmark::State& bench, int32_t column, int32_t row, int32_t channels) {
    FilterKernelState state = benchRecord();
    std::vector<float> input(static_cast<std::size_t>(kBlockFrames) * channels);
    uint32_t seed = 1;
    for (float& s : input) {
        seed = seed * 214013u + 2531011u;
        s = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
    }
    std::vector<float> block(input.size());
    const FilterKernelFunc dispatch = getFilterKernel(column, row);
    for (auto _ : bench) {
        std::memcpy(block.data(), input.data(), input.size() * sizeof(float));
        dispatch(state, block.data(), kBlockFrames, channels);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    const double samples = static_cast<double>(bench.iterations()) * kBlockFrames * channels;
    bench.SetItemsProcessed(static_cast<int64_t>(samples));
    bench.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
    static const char* const columns[5] = {"Plain", "TubeDrive", "HardClip", "BitRed", "RateRed"};
    for (int32_t row = 1; row <= 4; ++row)
        for (int32_t column = 0; column < 5; ++column)
            for (int32_t channels : {1, 8}) {
                const std::string name = std::string("FilterKernel/") + columns[column] + "/row" + std::to_string(row) +
                                         "/channels" + std::to_string(channels);
                benchmark::RegisterBenchmark(name.c_str(), kernelBench, column, row, channels);
            }
    return true;
}();

} // namespace
} // namespace DSP

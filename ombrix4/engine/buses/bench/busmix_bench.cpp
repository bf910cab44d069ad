// The bus's mixing loops: one 512-sample stereo block mixed into a host output with steady gain and pan (the
// vectorized path), while gain and pan ramp, and gathered from four cores' input sets first. A plain
// multiply-add loop over the same buffers stands beside them as the baseline.
#include "ombrix4/engine/buses/busprocessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Ombrix::BusProcessor;
using Ombrix::EngineProcessData;

constexpr int kBlock = 512;

struct Output {
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);
    float* channels[2] = {left.data(), right.data()};
    Korvane::Qev::AudioBusBuffers bus{};
    Output() {
        bus.numChannels = 2;
        bus.silenceFlags = 3;
        bus.channelBuffers32 = channels;
    }
};

void fill(BusProcessor& bus, int core) {
    Korvane::Qev::AudioBusBuffers* set = bus.getInputSet(core);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kBlock; ++i)
            set->channelBuffers32[c][i] = static_cast<float>((i + c) % 17) * 0.01f;
        set->silenceFlags &= ~(uint64_t{1} << c);
    }
}

void runBus(benchmark::State& state, bool ramp, int cores) {
    auto* bus = new BusProcessor;
    bus->setCoreCount(cores);
    Korvane::Qev::ProcessSetup setup{0, 0, 1024, 0, 48000.0};
    bus->setupProcessing(setup);
    Output out;
    EngineProcessData data;
    data.numSamples = kBlock;
    data.numOutputs = 1;
    data.outputs = &out.bus;
    int block = 0;
    for (auto _ : state) {
        for (int core = 0; core < cores; ++core)
            fill(*bus, core);
        if (ramp) {
            bus->setParameter(BusProcessor::kVolume, (block & 1) ? 0.3 : 0.5);
            bus->setParameter(BusProcessor::kPan, (block & 1) ? 0.2 : 0.8);
        }
        bus->process(data);
        bus->postProcess(data);
        data.samplePosition += kBlock;
        ++block;
        benchmark::DoNotOptimize(out.left.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    bus->release();
}

// The same stereo block as a plain multiply-add with a fixed factor.
void runBaseline(benchmark::State& state) {
    std::vector<float> in(kBlock * 2), out(kBlock * 2);
    for (int i = 0; i < kBlock * 2; ++i)
        in[i] = static_cast<float>(i % 17) * 0.01f;
    for (auto _ : state) {
        for (int i = 0; i < kBlock * 2; ++i)
            out[i] += in[i] * 0.7f;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

BENCHMARK_CAPTURE(runBus, steady, false, 1);
BENCHMARK_CAPTURE(runBus, ramping, true, 1);
BENCHMARK_CAPTURE(runBus, gatherFourCores, false, 4);
BENCHMARK(runBaseline);

} // namespace

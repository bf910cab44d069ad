#include "base/audiofiles/conversion/alsamplerateconverter.h"
#include "base/audiofiles/conversion/audioconverter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace Korvane {
namespace {

void BM_SincStereo44To48(benchmark::State& state) {
    auto* src = new ALSampleRateConverter(2, 44100, 48000, 3);
    const int32 frames = 4096;
    std::vector<float> in(2 * frames), out(2 * 5000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(std::sin(0.01 * i));
    for (auto _ : state)
        benchmark::DoNotOptimize(src->process(in.data(), out.data(), frames, 2, false));
    state.SetItemsProcessed(state.iterations() * frames);
    src->release();
}
BENCHMARK(BM_SincStereo44To48);

void BM_LinearStereo48To44(benchmark::State& state) {
    auto* src = new ALSampleRateConverter(2, 48000, 44100, 0);
    const int32 frames = 4096;
    std::vector<float> in(2 * frames), out(2 * 5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(src->process(in.data(), out.data(), frames, 2, false));
    state.SetItemsProcessed(state.iterations() * frames);
    src->release();
}
BENCHMARK(BM_LinearStereo48To44);

AudioConverter::Format format(int16 size, uint32 sampleFormat, int16 channels, uint32 frameFormat, float rate) {
    AudioConverter::Format f;
    f.sampleRate = rate;
    f.sampleSize = size;
    f.sampleFormat = sampleFormat;
    f.channels = channels;
    f.frameFormat = frameFormat;
    f.frameSize = static_cast<int16>(channels * size / 8);
    return f;
}

// Fast path: interleaved 16-bit stereo to float channel buffers.
void BM_Int16StereoToFloatPlanes(benchmark::State& state) {
    auto* c = new AudioConverter(false);
    c->setSourceFormat(format(16, 1, 2, 0, 44100));
    c->setDestinationFormat(format(32, 2, 2, 2, 44100));
    const int32 frames = 4096;
    std::vector<int16> in(2 * frames, 1234);
    std::vector<float> l(frames), r(frames);
    float* planes[2] = {l.data(), r.data()};
    for (auto _ : state) {
        int32 n = frames;
        benchmark::DoNotOptimize(c->convert(planes, in.data(), n, false));
    }
    state.SetItemsProcessed(state.iterations() * frames);
    c->release();
}
BENCHMARK(BM_Int16StereoToFloatPlanes);

// General path: 24-bit stereo at 48 kHz to 16-bit mono at 44.1 kHz.
void BM_Int24StereoToInt16MonoResampled(benchmark::State& state) {
    auto* c = new AudioConverter(true);
    c->setSourceFormat(format(24, 1, 2, 0, 48000));
    c->setDestinationFormat(format(16, 1, 1, 0, 44100));
    const int32 frames = 4096;
    std::vector<uint8> in(3 * 2 * frames, 7);
    std::vector<int16> out(5000);
    for (auto _ : state) {
        int32 n = frames;
        benchmark::DoNotOptimize(c->convert(out.data(), in.data(), n, false));
    }
    state.SetItemsProcessed(state.iterations() * frames);
    c->release();
}
BENCHMARK(BM_Int24StereoToInt16MonoResampled);

} // namespace
} // namespace Korvane

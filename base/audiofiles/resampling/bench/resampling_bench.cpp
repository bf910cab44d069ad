// Per-voice cost of each interpolation strategy beside libsamplerate's converters on the same input.
//
// A voice renders one mono block of 256 output frames per call at a fixed step (pitch down by a tritone,
// 0.7071, and up by a semitone, 1.0595), reading on through a second of source. libsamplerate runs as a
// voice would use it: one converter state per voice, fed the same source and asked for the same 256 frames.
// Each strategy's benchmark reports its cost per output frame as a ratio to each libsamplerate converter's
// (counters "x <converter>": below 1 is cheaper); the converters run first.
#include "base/audiofiles/resampling/vsresampler.h"

#include <samplerate.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Korvane {
namespace {

constexpr int32 kBlock = 256;
constexpr size_t kSourceFrames = 44100;
constexpr int kHistory = 8; // the most any strategy needs before its read position (the sinc)

struct Converter {
    int type;
    const char* name;
};
const Converter kConverters[] = {{SRC_LINEAR, "SRC_LINEAR"},
                                 {SRC_SINC_FASTEST, "SRC_SINC_FASTEST"},
                                 {SRC_SINC_MEDIUM_QUALITY, "SRC_SINC_MEDIUM_QUALITY"},
                                 {SRC_SINC_BEST_QUALITY, "SRC_SINC_BEST_QUALITY"}};
const char* const kStrategyNames[7] = {"nearest", "linear", "quadratic", "cubic", "Hermite", "sinc", "spline"};

const std::vector<float>& source() {
    static const std::vector<float> frames = [] {
        std::vector<float> s(kSourceFrames + 64);
        for (size_t n = 0; n < s.size(); ++n)
            s[n] = static_cast<float>(0.5 * std::sin(0.031 * n) + 0.3 * std::sin(0.37 * n) + 0.1 * std::sin(1.9 * n));
        return s;
    }();
    return frames;
}

// Nanoseconds per output frame, by converter and step.
std::map<std::string, double>& converterCosts() {
    static std::map<std::string, double> costs;
    return costs;
}

std::string key(const char* name, int64_t stepPerMille) {
    return std::string(name) + "/" + std::to_string(stepPerMille);
}

using Clock = std::chrono::steady_clock;

void BM_Libsamplerate(benchmark::State& state) {
    const Converter& converter = kConverters[state.range(0)];
    const double step = state.range(1) / 1000.0;
    const std::vector<float>& input = source();
    int error = 0;
    SRC_STATE* src = src_new(converter.type, 1, &error);
    if (!src) {
        state.SkipWithError("src_new failed");
        return;
    }
    std::vector<float> out(kBlock);
    size_t position = 0;
    int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        SRC_DATA data{};
        data.data_in = input.data() + position;
        data.input_frames = static_cast<long>(kSourceFrames - position);
        data.data_out = out.data();
        data.output_frames = kBlock;
        data.src_ratio = 1.0 / step;
        src_process(src, &data);
        position += static_cast<size_t>(data.input_frames_used);
        frames += data.output_frames_gen;
        if (kSourceFrames - position < 4 * kBlock) {
            position = 0;
            src_reset(src);
        }
        benchmark::DoNotOptimize(out.data());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (frames > 0) converterCosts()[key(converter.name, state.range(1))] = seconds * 1e9 / frames;
    state.SetItemsProcessed(frames);
    state.SetLabel(converter.name);
    src_delete(src);
}
BENCHMARK(BM_Libsamplerate)->ArgsProduct({{0, 1, 2, 3}, {707, 1059}});

void BM_Strategy(benchmark::State& state) {
    const int32 index = static_cast<int32>(state.range(0));
    const float step = static_cast<float>(state.range(1) / 1000.0);
    const VsIResampleStrategy<float>* strategy = VsResampler<float>::instance()->getStrategy(index);
    const std::vector<float>& input = source();
    std::vector<float> out(kBlock);
    int64 position = kHistory;
    float fraction = 0.25f;
    int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        strategy->resampleFrames(input.data() + position - strategy->getStartFrame(), out.data(), 1, fraction, step,
                                 kBlock);
        position += VsIResampleStrategy<float>::advance(fraction, step, kBlock);
        frames += kBlock;
        if (position + 4 * kBlock > static_cast<int64>(kSourceFrames)) position = kHistory;
        benchmark::DoNotOptimize(out.data());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetItemsProcessed(frames);
    state.SetLabel(kStrategyNames[index]);
    const double cost = frames > 0 ? seconds * 1e9 / frames : 0.0;
    for (const Converter& converter : kConverters) {
        const auto peer = converterCosts().find(key(converter.name, state.range(1)));
        if (peer != converterCosts().end() && peer->second > 0)
            state.counters[std::string("x ") + converter.name] = cost / peer->second;
    }
}
BENCHMARK(BM_Strategy)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {707, 1059}});

} // namespace
} // namespace Korvane

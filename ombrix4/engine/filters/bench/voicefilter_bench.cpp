// The voice filter per shape and type: one control update and one 32-frame stereo sub-block per iteration.
#include "ombrix4/engine/components/filtercomponent.h"
#include "ombrix4/engine/components/type8filter.h"
#include "ombrix4/engine/filters/voicefilter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

using Ombrix::Filter;

void runVoiceFilter(benchmark::State& state, int32_t type, int32_t mode, int32_t shape) {
    Filter settings;
    settings.setSampleRate(48000.0);
    settings.setParameter(Filter::kType, type / 10.0);
    settings.setParameter(Filter::kMode, mode / 5.0);
    settings.setParameter(Filter::kShapeA, shape / 29.0);
    settings.setParameter(Filter::kShapeB, Ombrix::FilterShape::HP12 / 29.0);
    settings.setParameter(Filter::kCutoff, 0.6);
    settings.setParameter(Filter::kResonance, 0.5);
    settings.setParameter(Filter::kDistortion, 0.4);
    auto spare = std::make_unique<Ombrix::Type8Filter>(); // for the "Zezurad" type
    Ombrix::VoiceFilter<6> filter(&settings, 2, spare.get());
    filter.noteOn(60, 1.0);
    std::array<float, 64> block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(i % 9) * 0.05f - 0.2f;
    for (auto _ : state) {
        filter.envelope.target = filter.envelope.target > 0.5 ? 0.0 : 0.6;
        filter.controlUpdate();
        filter.entryPoints.processInterleavedBlock(filter, block.data(), 32);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * 32);
}

void ClassicSingle(benchmark::State& state) {
    runVoiceFilter(state, Ombrix::FilterType::Classic, Ombrix::FilterMode::Single,
                   static_cast<int32_t>(state.range(0)));
}
BENCHMARK(ClassicSingle)->DenseRange(0, 23, 1);

void TypesWithLP24(benchmark::State& state) {
    runVoiceFilter(state, static_cast<int32_t>(state.range(0)), Ombrix::FilterMode::Single, Ombrix::FilterShape::LP24);
}
BENCHMARK(TypesWithLP24)->DenseRange(1, 10, 1);

void DualModes(benchmark::State& state) {
    runVoiceFilter(state, Ombrix::FilterType::TubeDrive, static_cast<int32_t>(state.range(0)),
                   Ombrix::FilterShape::LP24);
}
BENCHMARK(DualModes)->DenseRange(1, 2, 1);

} // namespace

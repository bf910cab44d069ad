// Cost of one 32-frame sub-block of the voice building blocks: an envelope, an LFO, and each oscillator
// algorithm with 8 unison voices (at 440 Hz spread by a few cents, 48 kHz, waveform 0.5). Oscillators run
// with their band-limited tables built for 48 kHz; composites in normal and in high quality.
#include "ombrix4/engine/envelopes/multipointenvelope.h"
#include "ombrix4/engine/lfo/voicelfo.h"
#include "ombrix4/engine/oscillators/compositealgorithms.h"
#include "ombrix4/engine/oscillators/oscalgorithms.h"
#include "ombrix4/engine/steptables/bandlimitedsteps.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace Ombrix {
namespace {

constexpr float kRate = 48000.0f;

void oscillatorSubBlock(benchmark::State& run) {
    updateBandLimitedTables(kRate, kRate * 0.4f, 9.0f);
    const uint32 kind = static_cast<uint32>(run.range(0));
    struct alignas(16) Slot {
        unsigned char bytes[kOscAlgorithmSlotSize];
    } slots[8];
    OscAlgorithmState states[8];
    OscAlgorithmBase* voices[8];
    float increments[8];
    for (int v = 0; v < 8; ++v) {
        states[v].waveform = 0.5f;
        states[v].highQuality = run.range(1) != 0;
        states[v].levelCompensation = true;
        states[v].oscillatorIndex = v;
        increments[v] = 440.0f / kRate * std::exp2((v - 3.5f) * 0.05f / 12.0f);
        voices[v] = createOscAlgorithm(kind, slots[v].bytes);
        voices[v]->startNote(69, increments[v], &states[v]);
    }
    float mix[32] = {};
    float buffer[64];
    for (auto _ : run) {
        for (int v = 0; v < 8; ++v) {
            voices[v]->setFrequency(increments[v], &states[v]);
            voices[v]->render(buffer, 32, &states[v]);
            for (int i = 0; i < 32; ++i)
                mix[i] += buffer[i];
        }
        benchmark::DoNotOptimize(mix);
    }
    run.SetItemsProcessed(run.iterations() * 32);
}

void envelopeSubBlock(benchmark::State& run) {
    MultiPointEnvelopeN<128, 1> zone;
    const EnvelopePoint points[] = {{0.5f, 0.f, 0.5f, 0.f},
                                    {0.5f, 1.f, -0.5f, 0.f},
                                    {0.5f, 0.5f, 0.f, 0.f},
                                    {0.2f, 0.8f, 0.f, 0.f},
                                    {0.f, 0.f, 0.f, 0.f}};
    zone.setPoints(points, 5);
    zone.setOption(MultiPointEnvelope::kLoop, true);
    zone.setLoopStart(1);
    zone.setLoopEnd(3);
    VoiceEnvelopeN<128, 1> voice(&zone, kRate);
    voice.state.start(60, 1.f);
    for (auto _ : run)
        benchmark::DoNotOptimize(voice.state.step());
}

void lfoSubBlock(benchmark::State& run) {
    LFO lfo;
    lfo.setSampleRate(kRate);
    lfo.waveform = static_cast<int32>(run.range(0));
    lfo.shape = 0.5f;
    lfo.frequency = 5.0;
    VoiceLFO<LFORandom> voice(lfo, 1);
    voice.start(60);
    for (auto _ : run) {
        voice.advanceBlock();
        benchmark::DoNotOptimize(voice.shapeValue(voice.phase));
    }
}

BENCHMARK(oscillatorSubBlock)
    ->ArgsProduct({{0, 1, 3, 5, 7, 23}, {0}})
    ->ArgsProduct({{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {0, 1}})
    ->ArgNames({"kind", "hq"});
BENCHMARK(envelopeSubBlock);
BENCHMARK(lfoSubBlock)->DenseRange(0, 7)->ArgName("waveform");

} // namespace
} // namespace Ombrix

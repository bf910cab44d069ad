// Per-voice cost of each voice filter kind at 44.1 and 96 kHz: a mono tone played through one voice
// filter in blocks of 128 output frames (pitch up a fifth, speed 0.8), as the sample voice drives it.
// The counter "voices" is audio seconds made per second of processor time: the voices one core carries.
// The peer: the Rubber Band library driven directly on the same input with the same settings (the
// engine options the voice filters use), so that the ratio shows what the voice filter adds.
#include "ombrix4/streaming/filters/psolastreamfilter.h"
#include "ombrix4/streaming/timestretch/elastiquefilters.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Ombrix;

constexpr int32 kBlock = 128;

std::vector<float> toneAt(double rate, int64 frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int64 i = 0; i < frames; ++i)
        x[static_cast<size_t>(i)] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / rate));
    return x;
}

CPitchMarks* marksOf(const std::vector<float>& x, float rate) {
    CPitchMarks* marks = nullptr;
    CPitchMarks::create(marks);
    CPSOLAAnalysis* analysis = nullptr;
    CPSOLAAnalysis::create(analysis, marks, rate, 1024, 1, true);
    const float* channels[] = {x.data()};
    analysis->feed(channels, static_cast<int32>(x.size()));
    analysis->finish();
    CPSOLAAnalysis::destroy(analysis);
    return marks;
}

// One block of output through a voice filter, wrapping round the input.
void playBlock(VoiceStreamFilter& filter, const std::vector<float>& in, size_t& position, float* out) {
    int32 have = 0;
    for (int32 guard = 0; have < kBlock && guard < 1000; ++guard) {
        have += filter.getOutput(out + have, kBlock - have);
        if (have == kBlock) break;
        filter.setStreamPosition(static_cast<int64>(position), 0, 0);
        const int32 wanted = filter.prepareBlock(kBlock);
        if (wanted < 0) {
            filter.reset(0);
            position = 0;
            continue;
        }
        for (int32 put = 0; put < wanted; put += 32) {
            const int32 n = std::min(32, wanted - put);
            if (position + static_cast<size_t>(n) > in.size()) position = 0;
            if (!filter.putInput(in.data() + position, n)) break;
            position += static_cast<size_t>(n);
        }
        if (filter.process(nullptr, 0, nullptr) < 0) {
            filter.reset(0);
            position = 0;
        }
    }
}

void runFilter(benchmark::State& state, VoiceStreamFilter& filter, double rate) {
    const std::vector<float> in = toneAt(rate, static_cast<int64>(rate * 4));
    filter.setParameter(kParamPitchFactor, 1.5);
    filter.setParameter(kParamSpeedFactor, 0.8);
    float out[kBlock];
    size_t position = 0;
    int64 frames = 0;
    for (auto _ : state) {
        playBlock(filter, in, position, out);
        benchmark::DoNotOptimize(out[0]);
        frames += kBlock;
    }
    state.counters["voices"] = benchmark::Counter(static_cast<double>(frames) / rate, benchmark::Counter::kIsRate);
}

class PSOLAVoice : public VoicePSOLAStreamFilter {
public:
    PSOLAVoice(CPitchMarks* marks, float rate) : VoicePSOLAStreamFilter(1, rate, 0) {
        getSynthesis().setMarks(marks);
        getSynthesis().reset();
    }
};

void BM_PSOLA(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const std::vector<float> in = toneAt(rate, static_cast<int64>(rate * 4));
    CPitchMarks* marks = marksOf(in, static_cast<float>(rate));
    PSOLAVoice voice(marks, static_cast<float>(rate));
    runFilter(state, voice, rate);
    CPitchMarks::destroy(marks);
}

template <class T> void BM_TimeStretch(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    T voice(1, static_cast<float>(rate), 2);
    voice.reset(0);
    runFilter(state, voice, rate);
}

// The peer: Rubber Band's real-time stretcher fed directly (same flavour as the kind named).
void runPeer(benchmark::State& state, RubberBand::RubberBandStretcher::Options engine) {
    using RubberBand::RubberBandStretcher;
    const double rate = static_cast<double>(state.range(0));
    const std::vector<float> in = toneAt(rate, static_cast<int64>(rate * 4));
    RubberBandStretcher stretcher(static_cast<size_t>(rate), 1,
                                  RubberBandStretcher::OptionProcessRealTime |
                                      RubberBandStretcher::OptionThreadingNever |
                                      RubberBandStretcher::OptionPitchHighConsistency | engine);
    stretcher.setTimeRatio(1.0 / 0.8);
    stretcher.setPitchScale(1.5);
    stretcher.setMaxProcessSize(4096);
    float out[kBlock];
    float* outputs[] = {out};
    size_t position = 0;
    int64 frames = 0;
    for (auto _ : state) {
        while (stretcher.available() < kBlock) {
            size_t n = std::min<size_t>(std::max<size_t>(stretcher.getSamplesRequired(), 1), 4096);
            if (position + n > in.size()) position = 0;
            const float* inputs[] = {in.data() + position};
            stretcher.process(inputs, n, false);
            position += n;
        }
        stretcher.retrieve(outputs, kBlock);
        benchmark::DoNotOptimize(out[0]);
        frames += kBlock;
    }
    state.counters["voices"] = benchmark::Counter(static_cast<double>(frames) / rate, benchmark::Counter::kIsRate);
}

void BM_PeerRubberBandFaster(benchmark::State& state) {
    runPeer(state, RubberBand::RubberBandStretcher::OptionEngineFaster);
}
void BM_PeerRubberBandFiner(benchmark::State& state) {
    runPeer(state, RubberBand::RubberBandStretcher::OptionEngineFiner |
                       RubberBand::RubberBandStretcher::OptionFormantPreserved);
}

BENCHMARK(BM_PSOLA)->Arg(44100)->Arg(96000);
BENCHMARK(BM_TimeStretch<VoiceElastiqueEffDirectStreamFilter>)->Name("BM_EffDirect")->Arg(44100)->Arg(96000);
BENCHMARK(BM_TimeStretch<VoiceElastiqueProDirectStreamFilter>)->Name("BM_ProDirect")->Arg(44100)->Arg(96000);
BENCHMARK(BM_TimeStretch<VoiceElastiqueStreamFilter>)->Name("BM_Soloist")->Arg(44100)->Arg(96000);
BENCHMARK(BM_PeerRubberBandFaster)->Arg(44100)->Arg(96000);
BENCHMARK(BM_PeerRubberBandFiner)->Arg(44100)->Arg(96000);

} // namespace

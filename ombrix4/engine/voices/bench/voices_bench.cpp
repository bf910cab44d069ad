// Cost of starting a voice and of stealing one when 100 or 1,000 voices sound. A start goes through a program
// manager to the slot's root, takes a voice from the pool and builds its processor; a steal is the start of
// a note in a full program (the oldest note is stopped to make room) or the pool-wide choice of a voice to
// end under load (lowest priority, low notes protected). The block's bookkeeping runs every 256 starts,
// outside the timing.
#include "ombrix4/engine/voices/instancevoicemanager.h"
#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voicedatapool.h"
#include "ombrix4/engine/voices/voiceprocessor.h"
#include "ombrix4/engine/voices/voiceresources.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <benchmark/benchmark.h>

#include <new>

namespace Ombrix {
namespace {

class BenchZone : public ZoneProcessor {
public:
    int32 process(EngineProcessData&) override { return 0; }
    int32 getVoiceDataSize() const override { return sizeof(VoiceProcessor); }
    VoiceProcessor* buildVoiceProcessor(void* block, const VoiceStartInfo& info) override {
        return new (block) VoiceProcessor(info);
    }
};

struct Rig {
    explicit Rig(int32 sounding)
        : pool(new VoiceDataPool(sounding)), records(new AllocDataPool), limiter(new VoiceResourceLimiter(pool)),
          root(new InstanceVoiceManager(pool, records, limiter)), program(new VoiceManager(true)) {
        pool->addVoiceManager(root);
        program->setParent(root);
        program->setPolyphony(sounding);
        program->setProtectedVoices(2);
        for (int32 i = 0; i < sounding; ++i) {
            start();
            maybeEndBlock(nullptr);
        }
    }
    ~Rig() {
        pool->removeVoiceManager(root);
        root->shutdown();
        program->release();
        root->release();
        limiter->release();
        records->release();
        pool->release();
    }
    Voice* start(Voice** victim = nullptr) {
        VoiceStartInfo info;
        info.zone = &zone;
        info.key = static_cast<int32>(time % 128);
        info.startTime = time;
        info.noteId = static_cast<int32>(time % 100000) + 1;
        info.priority = static_cast<int32>(time % 3);
        info.state = kVoiceStarted;
        ++time;
        Voice* v = program->startVoice(info, false);
        if (v) v->start(info);
        if (victim) *victim = info.predecessor;
        return v;
    }
    void maybeEndBlock(benchmark::State* state) {
        if (++startsThisBlock < 256) return;
        if (state) state->PauseTiming();
        root->endOfBlock();
        root->beginBlock();
        startsThisBlock = 0;
        if (state) state->ResumeTiming();
    }

    BenchZone zone;
    VoiceDataPool* pool;
    AllocDataPool* records;
    VoiceResourceLimiter* limiter;
    InstanceVoiceManager* root;
    VoiceManager* program;
    int64 time = 0;
    int32 startsThisBlock = 0;
};

// A start while the program has room (the new voice ends at once, so the count stays).
void BM_VoiceStart(benchmark::State& state) {
    Rig rig(static_cast<int32>(state.range(0)));
    rig.program->setPolyphony(100000);
    for (auto _ : state) {
        Voice* v = rig.start();
        benchmark::DoNotOptimize(v);
        v->finish();
        rig.maybeEndBlock(&state);
    }
}
BENCHMARK(BM_VoiceStart)->Arg(100)->Arg(1000);

// A start in a full program: the oldest unprotected note is stopped for it (and ended).
void BM_VoiceStartWithSteal(benchmark::State& state) {
    Rig rig(static_cast<int32>(state.range(0)));
    for (auto _ : state) {
        Voice* victim = nullptr;
        benchmark::DoNotOptimize(rig.start(&victim));
        if (victim) victim->finish();
        rig.maybeEndBlock(&state);
    }
}
BENCHMARK(BM_VoiceStartWithSteal)->Arg(100)->Arg(1000);

// The pool-wide choice under load, the victim ended and replaced.
void BM_PoolStealVoice(benchmark::State& state) {
    Rig rig(static_cast<int32>(state.range(0)));
    rig.program->setPolyphony(100000);
    for (auto _ : state) {
        Voice* victim = rig.pool->stealVoice();
        victim->stop(true);
        victim->finish();
        benchmark::DoNotOptimize(rig.start());
        rig.maybeEndBlock(&state);
    }
}
BENCHMARK(BM_PoolStealVoice)->Arg(100)->Arg(1000);

} // namespace
} // namespace Ombrix

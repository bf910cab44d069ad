// The audio thread's work must not allocate, free, lock or wait. This test unit installs the counting hooks
// for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "base/os/counting/tests/countingfixture.h"
#include "ombrix4/engine/core/tests/enginetestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace Ombrix::EngineTest {
namespace {

class CountingHook : public IMidiProcessHook {
public:
    explicit CountingHook(bool pre) : pre(pre) {}
    tresult queryInterface(const Korvane::TUID, void** obj) override {
        *obj = nullptr;
        return Korvane::kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    bool isPreProcessHook() override { return pre; }
    void processEvent(EngineProcessData&, Korvane::Qev::Event& e) override {
        if (e.type == 0) ++notes;
    }
    bool pre;
    uint32 refs = 1;
    int64 notes = 0;
};

// A minute of playing at 44.1 kHz in blocks of mixed sizes, with notes, controllers (sustain and resets
// among them), host parameter changes, events and document changes posted from the editing side, and the
// idle pass running between blocks: the audio thread neither allocates, frees nor takes a lock.
TEST(EngineRealTime, AMinuteOfPlayingAllocatesFreesAndLocksNothing) {
    auto* instance = new RecordingProcessor(64);
    auto* module = new RecordingProcessor(64);
    CountingHook preHook(true), postHook(false);
    Korvane::Counting::Counts total;
    int64 notesPlayed = 0;
    {
        EngineHolder engine;
        engine->addProcessHook(&preHook);
        engine->addProcessHook(&postHook);
        engine->postInstanceProcessor(instance);
        engine->postHostRoutes(makeHostRoutes({{100, module}, {101, instance}}));
        engine->postControllerRoutes(makeHostRoutes({{Engine::midiControllerParamId(0, 0, 1), module}}));

        const int32 sizes[] = {32, 100, 512, 1024, 4096, 256, 64, 2000};
        // Every other block comes with the host's transport, the rest run on the simulated project time.
        Korvane::Qev::ProcessContext hostTransport{};
        hostTransport.state = 0x2 | 0x400;
        hostTransport.tempo = 100.0;
        hostTransport.sampleRate = 44100.0;
        std::vector<std::unique_ptr<HostBlock>> blocks;
        for (int32 i = 0; i < 8; ++i) {
            const int32 n = sizes[i];
            auto block = std::make_unique<HostBlock>(n);
            for (int32 k = 0; k < 6; ++k) {
                const int32 offset = (k * 997 + i * 31) % n;
                const int16_t pitch = static_cast<int16_t>(36 + (i * 7 + k * 5) % 60);
                block->addNoteOn(offset, pitch, (k % 2) ? 0.6f : 0.0f, 0);
                block->addNoteOff((offset + n / 2) % n, pitch, 0);
            }
            block->addController(n / 3, 64, static_cast<int16_t>(i % 2 ? 127 : 0), 0);
            block->addController(n / 4, 1, static_cast<int16_t>(i * 10), 0);
            block->addController(n / 5, 129, static_cast<int16_t>(i * 8 - 30), 1);
            if (i == 5) block->addController(n - 1, 121, 0, 2);
            block->addChange(100, n - 1, i / 8.0);
            block->addChange(101, 0, 1.0 - i / 8.0);
            block->addChange(Engine::midiControllerParamId(0, 0, 1), n / 2, i / 9.0);
            block->addChange(Engine::midiControllerParamId(0, 0, 123), 0, 1.0);
            if (i % 2) block->data.processContext = &hostTransport;
            blocks.push_back(std::move(block));
        }

        const int64 minute = 44100 * 60;
        int32 index = 0;
        Korvane::Qev::Event posted;
        std::memset(&posted, 0, sizeof posted);
        while (engine->getSamplesProcessed() < minute) {
            HostBlock& block = *blocks[static_cast<size_t>(index % 8)];
            // The editing side, between blocks.
            posted.type = 0;
            posted.noteOn.pitch = static_cast<int16_t>(index % 128);
            posted.noteOn.velocity = 0.5f;
            engine->postEvent(posted);
            engine->setProcessorParameter(module, static_cast<uint32>(index % 32), (index % 100) / 100.0);
            if (index % 10 == 0) engine->idle();

            Korvane::Counting::begin();
            engine->process(block.data);
            const Korvane::Counting::Counts counts = Korvane::Counting::end();
            total.allocations += counts.allocations;
            total.releases += counts.releases;
            total.lockWaits += counts.lockWaits;
            ++index;
        }
        notesPlayed = preHook.notes;
        EXPECT_GT(postHook.notes, 0);
        engine->removeProcessHook(&preHook);
        engine->removeProcessHook(&postHook);
    }
    EXPECT_EQ(total, Korvane::Counting::Counts{});
    EXPECT_GT(notesPlayed, 10000);
    EXPECT_GT(instance->blocks, 2500); // chunks of the host blocks
    EXPECT_EQ(EventList::droppedEvents(), 0);
    instance->release();
    module->release();
}

// The counter does count on this path: growing the event pool off the real-time thread allocates.
TEST(EngineRealTime, TheCounterSeesAnAllocation) {
    Korvane::Counting::Scope counting;
    EventList::reserveNodes(EventList::kNodesPerBlock);
    EXPECT_GT(counting.stop().allocations, 0);
}

} // namespace
} // namespace Ombrix::EngineTest

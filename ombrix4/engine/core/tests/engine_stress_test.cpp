#include "ombrix4/engine/core/tests/enginetestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Ombrix::EngineTest {
namespace {

std::atomic<int> aliveProcessors{0};

class Counted : public RecordingProcessor {
public:
    Counted() : RecordingProcessor(0) { ++aliveProcessors; }
    ~Counted() override { --aliveProcessors; }
};

// The editing side posts processors, route maps, document changes and events while the audio thread
// processes blocks: every processor is swapped in whole at a block start, retired ones are freed off the
// audio thread, and nothing is lost or freed twice (run under ThreadSanitizer as well).
TEST(EngineStress, PostingWhileProcessing) {
    constexpr int kPosts = 3000;
    {
        EngineHolder engine;
        std::atomic<bool> done{false};
        std::atomic<long> blocksRun{0};
        std::thread audio([&] {
            HostBlock block(128);
            block.addNoteOn(3, 60, 0.5f, 0);
            block.addChange(1, 5, 0.5);
            HostBlock longBlock(3000);
            longBlock.addNoteOff(2500, 60, 0);
            long n = 0;
            while (!done.load(std::memory_order_acquire)) {
                engine->process((n % 5 == 0) ? longBlock.data : block.data);
                blocksRun.store(++n, std::memory_order_release);
            }
            engine->process(block.data);
        });
        // The posts go while blocks run: they start once the audio thread is under way.
        while (blocksRun.load(std::memory_order_acquire) == 0)
            std::this_thread::yield();
        Korvane::Qev::Event e;
        std::memset(&e, 0, sizeof e);
        e.type = 0;
        e.noteOn.velocity = 0.5f;
        Counted* last = nullptr;
        for (int i = 0; i < kPosts; ++i) {
            auto* p = new Counted;
            // The routes name the new processor before it is handed over, as the controller side does.
            engine->postHostRoutes(makeHostRoutes({{1, p}}));
            engine->postInstanceProcessor(p);
            engine->setProcessorParameter(p, static_cast<uint32>(i % 16), 0.25);
            engine->postEvent(e);
            if (i % 4 == 0) engine->idle();
            if (last) last->release();
            last = p;
        }
        // At least one block more sees the last posts.
        const long seen = blocksRun.load(std::memory_order_acquire);
        while (blocksRun.load(std::memory_order_acquire) < seen + 2)
            std::this_thread::yield();
        done.store(true, std::memory_order_release);
        audio.join();
        EXPECT_EQ(engine->currentInstance(), last);
        EXPECT_GT(blocksRun.load(), 0);
        engine->postHostRoutes(nullptr);
        last->release();
    }
    EXPECT_EQ(aliveProcessors.load(), 0);
}

// A processor that gets a host change in every block is queued in every block; the references the audio
// thread hands to the idle pass take one node per processor, so blocks without an idle pass between them
// (a busy or stalled editing side) never run out of nodes, and every reference is dropped at the next idle.
TEST(EngineStress, AProcessorQueuedInEveryBlockNeverRunsOutOfHandOverNodes) {
    {
        EngineHolder engine;
        auto* p = new Counted;
        engine->postHostRoutes(makeHostRoutes({{1, p}}));
        engine->postInstanceProcessor(p);
        HostBlock block(64);
        block.addChange(1, 5, 0.5);
        for (int i = 0; i < 20000; ++i)
            engine->process(block.data);
        EXPECT_EQ(engine->getDroppedReleases(), 0);
        engine->idle();
        engine->postHostRoutes(nullptr);
        p->release();
    }
    EXPECT_EQ(aliveProcessors.load(), 0);
}

} // namespace
} // namespace Ombrix::EngineTest

#include "ombrix4/engine/core/tests/enginetestsupport.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/programprocessor.h"
#include "ombrix4/engine/processors/slotprocessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Ombrix::EngineTest {
namespace {

// The editing side replaces programs, inserts and removes slots and runs the idle pass while the audio
// thread plays: every list and program is handed over whole and freed off the audio thread (run under
// ThreadSanitizer as well).
TEST(TreeStress, EditingTheTreeWhileProcessing) {
    auto* instance = new InstanceProcessor;
    auto* engine = new Engine(1);
    engine->initialize();
    std::vector<SlotProcessor*> slots;
    for (int32 i = 0; i < 4; ++i) {
        auto* slot = new SlotProcessor;
        instance->insertSlot(i, slot);
        slots.push_back(slot);
    }
    engine->postInstanceProcessor(instance);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        HostBlock block(256);
        block.addNoteOn(5, 60, 0.5f, 0);
        block.addNoteOff(200, 60, 0);
        while (!done.load(std::memory_order_acquire))
            engine->process(block.data);
    });
    for (int32 i = 0; i < 2000; ++i) {
        auto* program = new ProgramProcessor;
        slots[static_cast<size_t>(i % 4)]->setProgram(program);
        program->release();
        if (i % 50 == 0) {
            auto* extra = new SlotProcessor;
            instance->insertSlot(instance->getSlotCount(), extra);
            extra->release();
        }
        if (i % 50 == 25) instance->removeSlot(instance->getSlotCount() - 1);
        if (i % 3 == 0) engine->idle();
    }
    done.store(true, std::memory_order_release);
    audio.join();
    engine->idle();
    EXPECT_EQ(instance->getSlotCount(), 4);
    engine->release();
    instance->release();
    for (auto* s : slots)
        s->release();
}

} // namespace
} // namespace Ombrix::EngineTest

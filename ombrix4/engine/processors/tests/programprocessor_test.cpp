#include "ombrix4/engine/core/tests/enginetestsupport.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/programprocessor.h"
#include "ombrix4/engine/processors/slotprocessor.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <gtest/gtest.h>

namespace Ombrix::EngineTest {
namespace {

class NoteZone : public ZoneProcessor {
public:
    NoteZone(int32 low, int32 high) {
        lowKey = low;
        highKey = high;
    }
    int32 process(EngineProcessData& data) override {
        if (processed == 0) firstPosition = data.samplePosition;
        ++processed;
        lastSlot = data.currentSlot;
        if (--blocksLeft <= 0) finished = true;
        return 0;
    }
    void clearIdleState() override {
        finished = false;
        blocksLeft = 2;
    }
    int32 processed = 0;
    int32 blocksLeft = 2;
    SlotProcessor* lastSlot = nullptr;
    int64 firstPosition = -1;
};

// instance -> slot -> program -> zones, all driven by the engine.
struct FullTree {
    FullTree() {
        slot->setProgram(program);
        instance->insertSlot(0, slot);
        program->addZone(low);
        program->addZone(high);
        engine->postInstanceProcessor(instance);
    }
    ~FullTree() {
        engine->idle();
        engine->release();
        instance->release();
        slot->release();
        program->release();
        low->release();
        high->release();
    }
    Engine* engine = [] {
        auto* e = new Engine(1);
        e->initialize();
        return e;
    }();
    InstanceProcessor* instance = new InstanceProcessor;
    SlotProcessor* slot = new SlotProcessor;
    ProgramProcessor* program = new ProgramProcessor;
    NoteZone* low = new NoteZone(0, 59);
    NoteZone* high = new NoteZone(60, 127);
};

TEST(ProgramProcessor, ANoteThroughTheWholeTreeStartsItsZoneOnly) {
    FullTree tree;
    HostBlock block(128);
    block.addNoteOn(10, 72, 0.5f, 0);
    tree.engine->process(block.data);
    EXPECT_EQ(tree.high->processed, 1);
    EXPECT_EQ(tree.low->processed, 0);
    EXPECT_EQ(tree.high->lastSlot, tree.slot);
    HostBlock empty(128);
    tree.engine->process(empty.data);
    tree.engine->process(empty.data);
    EXPECT_EQ(tree.high->processed, 2); // finished after its two blocks
    EXPECT_EQ(tree.program->getZoneManager().getActiveZoneCount(), 0);
}

TEST(ProgramProcessor, ALongBlockRunsTheTreePerChunk) {
    FullTree tree;
    HostBlock block(4096);
    block.addNoteOn(3000, 40, 0.5f, 0);
    tree.engine->process(block.data);
    EXPECT_EQ(tree.low->firstPosition, 2048); // activated in the chunk that holds offset 3000
    EXPECT_EQ(tree.low->processed, 2);        // that chunk and the last one
}

TEST(ProgramProcessor, NothingToDoSkipsTheBlock) {
    auto* program = new ProgramProcessor;
    EngineProcessData data;
    data.numSamples = 64;
    EventList events;
    data.inputEvents = &events;
    program->process(data); // the first block registers the tree
    EXPECT_TRUE(program->wasProcessedThisBlock());
    program->process(data);
    EXPECT_FALSE(program->wasProcessedThisBlock());
    program->postProcess(data); // does nothing
    program->release();
}

TEST(ProgramProcessor, RetiredProgramRebuildsOnlyWhenForced) {
    auto* program = new ProgramProcessor;
    auto* module = new RecordingProcessor(4);
    EngineProcessData data;
    data.numSamples = 64;
    EventList events;
    data.inputEvents = &events;
    program->process(data);
    program->markRetired();
    program->addMidiModule(module);
    program->requestControllerRefresh(false);
    program->process(data);
    EXPECT_EQ(program->getZoneManager().getMidiModuleCount(), 0);
    program->requestControllerRefresh(true);
    program->process(data);
    EXPECT_EQ(program->getZoneManager().getMidiModuleCount(), 1);
    EXPECT_EQ(module->blocks, 1);
    EXPECT_TRUE(program->isFinished());
    EXPECT_FALSE(program->markFinished());
    program->process(data);
    EXPECT_TRUE(program->markFinished() == false); // marked once only
    program->release();
    module->release();
}

TEST(ProgramProcessor, AllNotesOffForgetsHeldNotes) {
    auto* program = new ProgramProcessor;
    program->setNoteFlags(ZoneManager::kMono);
    EngineProcessData data;
    data.numSamples = 64;
    EventList events;
    data.inputEvents = &events;
    auto add = [&](Korvane::uint16 type, int16_t key, int16_t controller = 0) {
        Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        if (type == kEventController)
            controllerBody(e) = {controller, 0, 0};
        else {
            e.noteOn.pitch = key;
            e.noteOn.velocity = 0.5f;
        }
        events.addEvent(e);
    };
    add(kEventNoteOn, 60);
    program->process(data);
    events.clear();
    add(kEventController, 0, 123);
    program->process(data);
    events.clear();
    add(kEventNoteOn, 64);
    program->process(data);
    for (int32 i = 0; i < events.getEventCount(); ++i)
        EXPECT_NE(events.getEventPointer(i)->type, kEventMonoRelease); // 60 was forgotten
    program->release();
}

} // namespace
} // namespace Ombrix::EngineTest

namespace Ombrix::EngineTest {
namespace {

TEST(ProgramProcessor, AReplacedProgramSoundsOnUntilItsZonesEndThenLeaves) {
    FullTree tree;
    HostBlock block(128);
    block.addNoteOn(0, 72, 0.5f, 0);
    tree.engine->process(block.data);
    EXPECT_EQ(tree.high->processed, 1);

    auto* next = new ProgramProcessor;
    tree.slot->setProgram(next);
    EXPECT_EQ(tree.slot->getRetiredProgramCount(), 1);
    EXPECT_TRUE(tree.slot->setProgram(next)); // the same again changes nothing
    EXPECT_EQ(tree.slot->getRetiredProgramCount(), 1);
    HostBlock empty(128);
    tree.engine->process(empty.data);
    EXPECT_EQ(tree.slot->getProcessingProgram(), next);
    EXPECT_EQ(tree.slot->getProcessingRetiredProgramCount(), 1);
    EXPECT_EQ(tree.high->processed, 2); // the old program's zone finished its note
    tree.engine->idle();                // prunes the finished program
    EXPECT_EQ(tree.slot->getRetiredProgramCount(), 0);
    tree.engine->process(empty.data);
    EXPECT_EQ(tree.slot->getProcessingRetiredProgramCount(), 0);
    EXPECT_EQ(tree.high->processed, 2);
    next->release();
}

// The program's zone manager is an object of the object model: counted, so a holder keeps it beyond the
// program that made it.
TEST(ProgramProcessor, TheZoneManagerIsACountedObjectOfTheProgram) {
    auto* program = new ProgramProcessor;
    auto* zone = new NoteZone(10, 20);
    program->addZone(zone);
    zone->release(); // the program holds it
    ZoneManager& manager = program->getZoneManager();
    EXPECT_TRUE(manager.isTypeOf("ZoneManager"));
    EXPECT_TRUE(manager.isTypeOf("CmObject"));
    EXPECT_EQ(Korvane::CmObject::fromUnknown(static_cast<Korvane::FObject*>(&manager)), &manager);
    EXPECT_EQ(manager.getZoneCount(), 1);
    manager.addRef();
    program->release();
    EXPECT_EQ(manager.getZoneCount(), 0); // the program let its zones go
    manager.release();
}

} // namespace
} // namespace Ombrix::EngineTest

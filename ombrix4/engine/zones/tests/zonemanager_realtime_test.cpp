// A zone manager's block (key lookups in the default map and in a note source's map, activation, re-trigger
// and mono tracking, zones leaving when finished) must not touch the heap or lock. This test unit installs the
// counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/engine/core/tests/enginetestsupport.h"
#include "ombrix4/engine/zones/zonemanager.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Ombrix::EngineTest {
namespace {

// Plays one block once activated, then reports itself finished.
class OneBlockZone : public ZoneProcessor {
public:
    OneBlockZone(int32 low, int32 high) {
        lowKey = low;
        highKey = high;
    }
    int32 process(EngineProcessData&) override {
        ++processed;
        finished = true;
        return 0;
    }
    void clearIdleState() override { finished = false; }
    int32 processed = 0;
};

Event noteEvent(Korvane::uint16 type, int32 offset, int16_t key) {
    Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.sampleOffset = offset;
    if (isNoteOnType(type)) {
        e.noteOn.pitch = key;
        e.noteOn.velocity = 0.5f;
        e.noteOn.noteId = -1;
    } else {
        e.noteOff.pitch = key;
        e.noteOff.noteId = -1;
    }
    return e;
}

TEST(ZoneManagerRealTime, BlocksAllocateNothingAndTakeNoLock) {
    auto* program = new RecordingProcessor(4);
    ZoneManager manager;
    manager.setProgram(program);
    manager.setNoteFlags(ZoneManager::kRetrigger | ZoneManager::kMono);
    auto* plain = new OneBlockZone(60, 64);
    plain->setZoneManager(&manager);
    auto* below = new OneBlockZone(72, 72);
    auto* module = new RecordingProcessor(4);
    module->keyMap = new KeyMap;
    module->keyMap->addZone(below);
    EventList moduleOut;
    ConnectionRecord connection;
    connection.outputEvents = &moduleOut;
    module->connectBuffers(connection);
    manager.addNoteSource(module);
    {
        Event e = noteEvent(kEventNoteOn, 1, 72);
        moduleOut.addEvent(e);
    }

    EngineProcessData data;
    data.numSamples = 64;
    EventList input;
    auto block = [&] {
        input.clear();
        {
            Event e = noteEvent(kEventNoteOn, 0, 60);
            input.addEvent(e);
        }
        {
            Event e = noteEvent(kEventNoteOn, 2, 64);
            input.addEvent(e);
        }
        {
            Event e = noteEvent(kEventNoteOff, 4, 64);
            input.addEvent(e);
        } // a re-trigger of 60
        {
            Event e = noteEvent(kEventNoteOff, 6, 60);
            input.addEvent(e);
        }
        manager.preProcess(data);
        manager.processBlock(data, &input, program);
        manager.postProcess(data);
    };
    block(); // warm-up
    Korvane::Counting::Scope counting;
    for (int i = 0; i < 20; ++i)
        block();
    EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    EXPECT_EQ(plain->processed, 21);
    EXPECT_EQ(below->processed, 21);
    EXPECT_EQ(manager.getActiveZoneCount(), 0); // each leaves once finished

    manager.clearLists();
    module->release();
    plain->setZoneManager(nullptr);
    plain->release();
    below->release();
    program->release();
}

} // namespace
} // namespace Ombrix::EngineTest

#include "ombrix4/engine/core/tests/enginetestsupport.h"
#include "ombrix4/engine/zones/zonemanager.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Ombrix::EngineTest {
namespace {

// A zone that plays for a given number of blocks once activated, then reports itself finished.
class TestZone : public ZoneProcessor {
public:
    TestZone(int32 low, int32 high, int32 blocksToPlay = 1) : blocksLeft(blocksToPlay) {
        lowKey = low;
        highKey = high;
    }
    int32 process(EngineProcessData&) override {
        ++processed;
        if (--blocksLeft <= 0) finished = true;
        return 0;
    }
    void stopVoices() override { ++stops; }
    void clearIdleState() override { finished = false; }
    int32 processed = 0;
    int32 stops = 0;
    int32 blocksLeft;
};

Event note(Korvane::uint16 type, int32 offset, int16_t key, float velocity = 0.5f) {
    Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.sampleOffset = offset;
    if (isNoteOnType(type)) {
        e.noteOn.pitch = key;
        e.noteOn.velocity = velocity;
        e.noteOn.noteId = -1;
    } else {
        e.noteOff.pitch = key;
        e.noteOff.noteId = -1;
    }
    return e;
}

int16_t keyAt(const Event& e, size_t offset) {
    int16_t k;
    std::memcpy(&k, reinterpret_cast<const char*>(&e) + offset, sizeof k);
    return k;
}
float floatAt(const Event& e, size_t offset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const char*>(&e) + offset, sizeof v);
    return v;
}

struct Rig {
    Rig() {
        manager.setProgram(program);
        data.numSamples = 64;
        data.engine = engine.engine;
    }
    ~Rig() { program->release(); }
    void run(std::initializer_list<Event> list) {
        events.clear();
        for (Event e : list)
            events.addEvent(e);
        manager.processBlock(data, &events, program);
    }
    EngineHolder engine;
    RecordingProcessor* program = new RecordingProcessor(4);
    ZoneManager manager;
    EngineProcessData data;
    EventList events;
};

TEST(ZoneManager, KeyRangesFillTheirRows) {
    struct Case {
        int32 low, high, firstRow, lastRow;
    };
    for (const Case c : {Case{60, 64, 60, 64}, Case{-5, 200, 0, 127}, Case{0, 0, 0, 0}}) {
        ZoneManager manager;
        auto* zone = new TestZone(c.low, c.high);
        zone->setZoneManager(&manager);
        EXPECT_TRUE(zone->registered);
        for (int32 k = 0; k < 128; ++k)
            EXPECT_EQ(manager.zonesOnKey(k), (k >= c.firstRow && k <= c.lastRow) ? 1 : 0) << k;
        EXPECT_EQ(manager.getZoneCount(), 1);
        zone->setZoneManager(nullptr);
        for (int32 k = 0; k < 128; ++k)
            ASSERT_EQ(manager.zonesOnKey(k), 0);
        EXPECT_FALSE(zone->registered);
        zone->release();
    }
}

TEST(ZoneManager, KeyRangeChangeReRegisters) {
    ZoneManager manager;
    auto* zone = new TestZone(60, 64);
    zone->setZoneManager(&manager);
    zone->setKeyRange(10, 11);
    EXPECT_EQ(manager.zonesOnKey(60), 0);
    EXPECT_EQ(manager.zonesOnKey(11), 1);
    zone->setZoneManager(nullptr);
    zone->release();
}

TEST(ZoneManager, NotesActivateOnlyTheZonesOfTheirKeyAndVelocity) {
    Rig rig;
    auto* low = new TestZone(0, 59, 2);
    auto* high = new TestZone(60, 127, 2);
    auto* soft = new TestZone(60, 127, 2);
    soft->setVelocityRange(0, 40);
    for (ZoneProcessor* z :
         {static_cast<ZoneProcessor*>(low), static_cast<ZoneProcessor*>(high), static_cast<ZoneProcessor*>(soft)})
        z->setZoneManager(&rig.manager);
    EXPECT_TRUE(rig.manager.hasWork());
    rig.run({note(kEventNoteOn, 3, 64, 100 / 127.0f)});
    EXPECT_EQ(low->processed, 0);
    EXPECT_EQ(high->processed, 1);
    EXPECT_EQ(soft->processed, 0);
    EXPECT_EQ(rig.manager.getActiveZoneCount(), 1);
    rig.run({});
    EXPECT_EQ(high->processed, 2); // finished now: leaves the active set
    EXPECT_EQ(rig.manager.getActiveZoneCount(), 0);
    rig.run({});
    EXPECT_EQ(high->processed, 2);
    for (TestZone* z : {low, high, soft}) {
        z->setZoneManager(nullptr);
        z->release();
    }
}

TEST(ZoneManager, EventsOutsideTheBlockActivateNothing) {
    Rig rig;
    auto* zone = new TestZone(0, 127);
    zone->setZoneManager(&rig.manager);
    rig.run({note(kEventNoteOn, 64, 60)});
    EXPECT_EQ(zone->processed, 0);
    zone->setZoneManager(nullptr);
    zone->release();
}

TEST(ZoneManager, RetriggerRestartsThePreviousKey) {
    struct Case {
        const char* what;
        std::vector<Event> block;
        int32 retriggers;
        int16_t restartKey;
        int16_t releasedKey;
        float velocity;
    };
    const std::vector<Case> cases = {
        {"press 60, 64, release 64", {note(0, 0, 60, 0.3f), note(0, 1, 64, 0.8f), note(1, 5, 64)}, 1, 60, 64, 0.8f},
        {"press 60, 64, release 60, release 64",
         {note(0, 0, 60), note(0, 1, 64), note(1, 5, 60), note(1, 6, 64)},
         0,
         0,
         0,
         0.0f},
        {"both released at one offset",
         {note(0, 0, 60), note(0, 1, 64), note(1, 5, 64), note(1, 5, 60)},
         0,
         0,
         0,
         0.0f},
        {"key 0 like any other", {note(0, 0, 0), note(0, 1, 64), note(1, 5, 64)}, 1, 0, 64, 0.5f},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.manager.setNoteFlags(ZoneManager::kRetrigger);
        rig.events.clear();
        for (const Event& e : c.block)
            rig.events.addEvent(const_cast<Event&>(e));
        rig.manager.processBlock(rig.data, &rig.events, rig.program);
        int32 found = 0;
        for (int32 i = 0; i < rig.events.getEventCount(); ++i) {
            const Event& e = *rig.events.getEventPointer(i);
            if (e.type != kEventRetrigger) continue;
            ++found;
            EXPECT_EQ(keyAt(e, 36), c.restartKey) << c.what;
            EXPECT_EQ(keyAt(e, 24), c.releasedKey) << c.what;
            EXPECT_EQ(e.sampleOffset, 5) << c.what;
            EXPECT_FLOAT_EQ(floatAt(e, 32), c.velocity) << c.what; // the last note-on's velocity
        }
        EXPECT_EQ(found, c.retriggers) << c.what;
    }
}

TEST(ZoneManager, MonoEndsThePreviousKey) {
    Rig rig;
    rig.manager.setNoteFlags(ZoneManager::kMono);
    rig.run({note(0, 0, 60), note(0, 9, 64)});
    int32 found = 0;
    for (int32 i = 0; i < rig.events.getEventCount(); ++i) {
        const Event& e = *rig.events.getEventPointer(i);
        if (e.type != kEventMonoRelease) continue;
        ++found;
        EXPECT_EQ(keyAt(e, 26), 60);
        EXPECT_EQ(floatAt(e, 28), 0.0f);
        EXPECT_EQ(e.sampleOffset, 9);
    }
    EXPECT_EQ(found, 1);
    rig.manager.resetHeldNotes();
    rig.run({note(0, 0, 62)});
    for (int32 i = 0; i < rig.events.getEventCount(); ++i)
        EXPECT_NE(rig.events.getEventPointer(i)->type, kEventMonoRelease);
}

TEST(ZoneManager, ModulesAndBusesRunEveryBlockAndLeaveWhenFinishedOrDetached) {
    Rig rig;
    auto* module = new RecordingProcessor(4);
    auto* bus = new RecordingProcessor(4);
    rig.manager.addMidiModule(module);
    rig.manager.addBus(bus);
    rig.manager.takeStructureChanged();
    rig.run({});
    EXPECT_EQ(module->blocks, 1);
    EXPECT_EQ(bus->blocks, 1);
    EXPECT_EQ(rig.manager.getBusSilence(), ZoneManager::kAllBusesSilent);
    module->finished = true;
    rig.run({});
    EXPECT_EQ(module->blocks, 1);
    EXPECT_EQ(rig.manager.getMidiModuleCount(), 0);
    EXPECT_TRUE(rig.manager.takeStructureChanged());
    bus->detachRequested = true;
    rig.manager.preProcess(rig.data);
    EXPECT_EQ(rig.manager.getBusCount(), 0);
    EXPECT_FALSE(bus->listed);
    module->release();
    bus->release();
}

TEST(KeyMap, RowsHoldOneReferencePerKeyOfTheRange) {
    auto* zone = new TestZone(60, 64);
    auto* other = new TestZone(62, 62);
    {
        KeyMap map;
        map.addZone(zone);
        map.addZone(other);
        EXPECT_EQ(map.getZoneCount(), 2);
        for (int32 k = 0; k < 128; ++k)
            EXPECT_EQ(map.zonesOf(k).size(), size_t((k >= 60 && k <= 64) + (k == 62))) << k;
        EXPECT_TRUE(map.zonesOf(-1).empty());
        EXPECT_TRUE(map.zonesOf(128).empty());
        EXPECT_EQ(map.zonesOf(62)[0], zone); // in the order added
        map.removeZone(zone);
        EXPECT_EQ(map.getZoneCount(), 1);
        for (int32 k = 0; k < 128; ++k)
            ASSERT_EQ(map.zonesOf(k).size(), size_t(k == 62)) << k;
        // A zone that is not in a row removes nothing from it.
        auto* stranger = new TestZone(62, 62);
        map.removeZone(stranger);
        EXPECT_EQ(map.zonesOf(62).size(), 1u);
        stranger->release();
    } // the map releases what it still holds
    zone->release();
    other->release();
}

TEST(ZoneManager, NoteSourcesActivateTheZonesOfTheirOwnMap) {
    Rig rig;
    auto* below = new TestZone(72, 72, 2); // a zone below the MIDI module: only in the module's map
    auto* plain = new TestZone(72, 72, 2); // a zone of the default map
    plain->setZoneManager(&rig.manager);
    auto* module = new RecordingProcessor(4);
    module->keyMap = new KeyMap;
    module->keyMap->addZone(below);
    EventList moduleOut;
    ConnectionRecord connection;
    connection.outputEvents = &moduleOut;
    module->connectBuffers(connection);
    rig.manager.addNoteSource(module);
    EXPECT_EQ(rig.manager.getNoteSourceCount(), 1);
    EXPECT_FALSE(module->listed); // note sources are listed through their second link only

    {
        Event e = note(kEventNoteOn, 5, 72);
        moduleOut.addEvent(e);
    }
    rig.run({}); // nothing on the program's input
    EXPECT_EQ(below->processed, 1);
    EXPECT_EQ(plain->processed, 0);

    moduleOut.clear();
    rig.run({note(kEventNoteOn, 5, 72)}); // the program's input reaches the default map only
    EXPECT_EQ(plain->processed, 1);
    EXPECT_EQ(below->processed, 2);

    rig.manager.clearLists();
    EXPECT_EQ(rig.manager.getNoteSourceCount(), 0);
    EXPECT_EQ(module->noteSourceNext, nullptr);
    module->release(); // frees its map, which releases its zone entries
    plain->setZoneManager(nullptr);
    plain->release();
    below->release();
}

TEST(ZoneManager, NoteSourcesAreLetGoWithTheManager) {
    auto* module = new RecordingProcessor(4);
    module->addRef(); // the test's second reference proves the manager gives its own back
    {
        ZoneManager manager;
        manager.addNoteSource(module);
        auto* onlyListed = new RecordingProcessor(4);
        manager.addNoteSource(onlyListed);
        onlyListed->release(); // now only the manager holds it (ASan would report it if it were kept)
        EXPECT_EQ(manager.getNoteSourceCount(), 2);
        module->release(); // now only the manager and the test's first reference
    }
    EXPECT_EQ(module->noteSourceNext, nullptr);
    module->release();
}

TEST(ZoneManager, IteratorsAreEqualWhenTheirFirstWordsAre) {
    int values[3] = {1, 2, 3};
    int* a = values;
    int* b = values + 1;
    EXPECT_TRUE(iteratorEquals(a, a));
    EXPECT_FALSE(iteratorEquals(a, b));
    struct ListIterator {
        void* node;
        int extra;
    };
    EXPECT_TRUE(iteratorEquals(ListIterator{values, 1}, ListIterator{values, 2})); // only the node counts
    EXPECT_FALSE(iteratorEquals(ListIterator{values, 1}, ListIterator{values + 2, 1}));
}

} // namespace
} // namespace Ombrix::EngineTest

#include "ombrix4/engine/events/eventlist.h"

#include "base/plugininterface/interfaces/iparameterchanges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Ombrix {
namespace {

Event makeEvent(uint16 type, int32 offset, int16 pitch = 60, int32 tag = 0) {
    Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.sampleOffset = offset;
    e.noteOn.pitch = pitch;
    e.busIndex = tag; // tells events apart in the tests
    return e;
}

std::vector<int32> tags(EventList& list) {
    std::vector<int32> out;
    for (int32 i = 0; i < list.getEventCount(); ++i) {
        Event e;
        EXPECT_EQ(list.getEvent(i, e), Korvane::kResultOk);
        out.push_back(e.busIndex);
    }
    return out;
}

TEST(EngineEventList, KeepsSampleOrderAndAddingOrderForEqualOffsets) {
    EventList list;
    const int32 offsets[] = {5, 3, 5, 0};
    for (int32 i = 0; i < 4; ++i) {
        Event e = makeEvent(1006, offsets[i], 0, i);
        EXPECT_EQ(list.addEvent(e), Korvane::kResultOk);
    }
    EXPECT_EQ(tags(list), (std::vector<int32>{3, 1, 0, 2}));
}

TEST(EngineEventList, NoteOnGoesBeforeTheCopiesOfItsOffset) {
    struct Case {
        uint16 added;
        std::vector<int32> expected;
    };
    const Case cases[] = {
        {kEventNoteOn, {0, 9, 1, 2}}, {kEventController, {0, 1, 2, 9}}, {kEventNoteOff, {0, 1, 2, 9}}};
    for (const Case& c : cases) {
        EventList list;
        Event a = makeEvent(kEventController, 4, 0, 0);
        Event copy = makeEvent(kEventInternalNoteOn, 10, 60, 1);
        Event off = makeEvent(kEventNoteOff, 10, 60, 2);
        list.addEvent(a);
        list.addEvent(copy);
        list.addEvent(off);
        Event added = makeEvent(c.added, 10, 60, 9);
        list.addEvent(added);
        EXPECT_EQ(tags(list), c.expected) << "type " << c.added;
    }
}

TEST(EngineEventList, BadIndicesAnswerFalseOrNull) {
    EventList list;
    Event e = makeEvent(0, 0);
    list.addEvent(e);
    Event out;
    EXPECT_EQ(list.getEvent(1, out), Korvane::kResultFalse);
    EXPECT_EQ(list.getEvent(-1, out), Korvane::kResultFalse);
    EXPECT_EQ(list.getEventPointer(1), nullptr);
    EXPECT_NE(list.getEventPointer(0), nullptr);
}

TEST(EngineEventList, ReadingBackwardsAndForwardsThroughTheCursor) {
    EventList list;
    for (int32 i = 0; i < 50; ++i) {
        Event e = makeEvent(1006, i, 0, i);
        list.addEvent(e);
    }
    const int32 order[] = {10, 3, 49, 0, 25, 26, 24};
    for (int32 i : order) {
        Event e;
        ASSERT_EQ(list.getEvent(i, e), Korvane::kResultOk);
        EXPECT_EQ(e.busIndex, i);
    }
}

TEST(EngineEventList, KeyRangeReadSkipsNotesOutsideAndCopies) {
    EventList list;
    Event on = makeEvent(kEventNoteOn, 0, 60, 1);
    Event ctl = makeEvent(kEventController, 1, 0, 2);
    Event copy = makeEvent(kEventInternalNoteOn, 2, 65, 3);
    Event inRange = makeEvent(kEventNoteOff, 3, 65, 4);
    list.addEvent(on);
    list.addEvent(ctl);
    list.addEvent(copy);
    list.addEvent(inRange);
    int32 cursor = 0;
    std::vector<int32> seen;
    while (Event* e = list.nextEventInKeyRange(cursor, 61, 72))
        seen.push_back(e->busIndex);
    EXPECT_EQ(seen, (std::vector<int32>{2, 4}));
}

TEST(EngineEventList, CopyRangeShiftsOffsets) {
    EventList source;
    for (int32 off : {0, 1023, 1024, 2047, 2048}) {
        Event e = makeEvent(1006, off, 0, off);
        source.addEvent(e);
    }
    EventList chunk;
    chunk.copyRange(source, 1024, 1024, 1024);
    ASSERT_EQ(chunk.getEventCount(), 2);
    EXPECT_EQ(chunk.getEventPointer(0)->sampleOffset, 0);
    EXPECT_EQ(chunk.getEventPointer(1)->sampleOffset, 1023);
}

TEST(EngineEventList, PoolGrowsByABlockOffTheAudioThread) {
    EventList list;
    const int64 free = EventList::poolFree();
    const int64 capacity = EventList::poolCapacity();
    for (int64 i = 0; i < free + 1; ++i) {
        Event e = makeEvent(1006, 0);
        ASSERT_EQ(list.addEvent(e), Korvane::kResultOk);
    }
    EXPECT_EQ(EventList::poolCapacity(), capacity + EventList::kNodesPerBlock);
    list.clear();
    EXPECT_EQ(list.getEventCount(), 0);
    EXPECT_EQ(EventList::poolFree(), EventList::poolCapacity());
}

// On a real-time thread an empty pool drops the event and counts it; the last nodes are kept for note-offs,
// and a note-off that finds even those gone takes the place of the oldest non-note event.
TEST(EngineEventList, RealTimeDropsCountAndNeverLoseANoteOff) {
    EventList list;
    EventList::RealtimeScope realtime;
    const int64 droppedBefore = EventList::droppedEvents();
    const int64 usable = EventList::poolFree() - EventList::kNoteOffReserve;
    for (int64 i = 0; i < usable; ++i) {
        Event e = makeEvent(kEventController, 1, 0, 1);
        ASSERT_EQ(list.addEvent(e), Korvane::kResultOk);
    }
    Event more = makeEvent(kEventController, 1);
    EXPECT_EQ(list.addEvent(more), Korvane::kResultFalse);
    EXPECT_EQ(EventList::droppedEvents(), droppedBefore + 1);
    for (int64 i = 0; i < EventList::kNoteOffReserve; ++i) {
        Event off = makeEvent(kEventNoteOff, 2, 60, 7);
        ASSERT_EQ(list.addEvent(off), Korvane::kResultOk);
    }
    EXPECT_EQ(EventList::poolFree(), 0);
    const int32 countBefore = list.getEventCount();
    Event last = makeEvent(kEventNoteOff, 3, 61, 8);
    EXPECT_EQ(list.addEvent(last), Korvane::kResultOk);
    EXPECT_EQ(list.getEventCount(), countBefore); // a controller gave way
    EXPECT_EQ(list.getEventPointer(countBefore - 1)->busIndex, 8);
    EXPECT_EQ(EventList::droppedEvents(), droppedBefore + 2);
    list.clear();
}

TEST(EngineEventList, AnswersItsInterfaces) {
    auto* list = new EventList;
    void* obj = nullptr;
    EXPECT_EQ(list->queryInterface(Korvane::Qev::IEventList::iid.toTUID(), &obj), Korvane::kResultOk);
    EXPECT_EQ(obj, static_cast<Korvane::Qev::IEventList*>(list));
    list->release();
    EXPECT_EQ(list->queryInterface(Korvane::Qev::IParameterChanges::iid.toTUID(), &obj), Korvane::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(list->release(), 0u);
}

} // namespace
} // namespace Ombrix

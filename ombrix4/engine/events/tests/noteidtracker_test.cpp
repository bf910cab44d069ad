#include "ombrix4/engine/events/noteidtracker.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Ombrix {
namespace {

TEST(NoteIdTracker, IdentifiersOfTheTwoModes) {
    NoteIdTracker shared(false);
    NoteIdTracker exclusive(true);
    for (int32 i = 1; i <= 3; ++i) {
        EXPECT_EQ(shared.nextNoteId(), i);
        EXPECT_EQ(exclusive.nextNoteId(), 0x40000000 + i);
    }
}

TEST(NoteIdTracker, NoSourceConsumesAnIdentifierAndRemembersNothing) {
    NoteIdTracker t(false);
    const int32 id = t.assignNoteId(-1, false);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(t.findSourceId(id), -1);
    EXPECT_EQ(t.nextNoteId(), 2);
}

TEST(NoteIdTracker, ChainsCollapseToTheFirstSourceUnlessKept) {
    struct Case {
        bool keep;
        int32 expected; // source of the second generation
    };
    for (const Case c : {Case{false, 77}, Case{true, -2}}) {
        NoteIdTracker t(true);
        const int32 first = t.assignNoteId(77, false);
        const int32 second = t.assignNoteId(first, c.keep);
        EXPECT_EQ(t.findSourceId(first), 77);
        EXPECT_EQ(t.findSourceId(second), c.keep ? first : c.expected);
    }
}

TEST(NoteIdTracker, OldestUntouchedMappingGivesWay) {
    NoteIdTracker t(false);
    const int32 oldest = t.assignNoteId(5, true);
    for (int32 i = 0; i < NoteIdTracker::kEntryCount - 1; ++i)
        t.assignNoteId(1000 + i, true);
    EXPECT_EQ(t.findSourceId(oldest), 5); // still there after 511 more
    t.refreshTouched();                   // the look-up made it the most recent
    for (int32 i = 0; i < NoteIdTracker::kEntryCount - 1; ++i)
        t.assignNoteId(3000 + i, true);
    EXPECT_EQ(t.findSourceId(oldest), 5); // touched in the block before: survived 511 further mappings
    t.refreshTouched();
    NoteIdTracker v(false);
    const int32 untouched = v.assignNoteId(8, true);
    for (int32 i = 0; i < NoteIdTracker::kEntryCount - 1; ++i)
        v.assignNoteId(4000 + i, true);
    v.assignNoteId(9999, true); // the 512th further mapping takes the oldest entry
    EXPECT_EQ(v.findSourceId(untouched), -1);
    NoteIdTracker u(false);
    const int32 gone = u.assignNoteId(6, true);
    for (int32 i = 0; i < NoteIdTracker::kEntryCount; ++i)
        u.assignNoteId(2000 + i, true);
    EXPECT_EQ(u.findSourceId(gone), -1);
}

TEST(NoteIdTracker, IdentifierOfEachEventType) {
    struct Case {
        uint16 type;
        size_t at; // byte offset of the identifier in the record, 0 = none
    };
    const Case cases[] = {{0, 40}, {1007, 40}, {1, 32},    {1000, 32}, {1001, 32}, {1008, 32}, {1011, 32},
                          {4, 28}, {5, 28},    {1010, 28}, {1006, 0},  {2, 0},     {1002, 0}};
    for (const Case& c : cases) {
        Event e;
        std::memset(&e, 0, sizeof e);
        e.type = c.type;
        const int32 id = 4242;
        if (c.at) std::memcpy(reinterpret_cast<char*>(&e) + c.at, &id, sizeof id);
        EXPECT_EQ(NoteIdTracker::noteIdOfEvent(e), c.at ? id : -1) << "type " << c.type;
    }
}

} // namespace
} // namespace Ombrix

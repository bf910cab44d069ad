// Fresh note identifiers for notes the engine or a module makes itself, each remembered with the
// identifier of the note it came from, so that an event addressed to a made note can be traced back to
// its source. A tracker keeps 512 such mappings in a fixed pool, the least recently used giving way.
//
// A shared-mode tracker (the engine's) hands out identifiers with bit 30 clear and may be looked up by
// several audio threads in one block: look-ups only mark the entries they touch; the owner thread moves
// them to the front in refreshTouched at the block's end. An exclusive-mode tracker (a slot's) is used by
// one thread at a time and sets bit 30 of its identifiers, so the two kinds never collide.
#pragma once

#include "ombrix4/engine/events/eventlist.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace Ombrix {

class NoteIdTracker {
public:
    static constexpr int32 kEntryCount = 512;
    static constexpr int32 kBucketCount = 128;
    static constexpr int32 kTouchedCapacity = 1024;

    explicit NoteIdTracker(bool exclusive);
    NoteIdTracker(const NoteIdTracker&) = delete;
    NoteIdTracker& operator=(const NoteIdTracker&) = delete;

    // A fresh identifier, not remembered.
    int32 nextNoteId();
    // A fresh identifier remembered with its source (nothing remembered for a source of -1). Unless
    // keepSource, a source that is itself a made identifier is replaced by the source it came from.
    int32 assignNoteId(int32 source, bool keepSource);
    // The same with the event's note identifier as the source (-1 for types without one).
    int32 assignNoteIdForEvent(const Event& event, bool keepSource);
    // The source remembered for a made identifier, or -1.
    int32 findSourceId(int32 noteId);
    // End of block (owner thread): entries looked up during the block move to the front.
    void refreshTouched();

    static int32 bucketOf(int32 noteId) { return noteId & 0x7F; }
    // The note identifier an event carries, -1 when its type has none.
    static int32 noteIdOfEvent(const Event& event);
    bool isExclusive() const { return exclusive; }

private:
    struct Entry {
        int32 source = -1;
        int32 fresh = -1;
        uint32 serial = 0;
        std::atomic<uint8_t> touched{0};
        int16 recPrev = -1, recNext = -1;       // recency ring (all entries)
        int16 bucketPrev = -1, bucketNext = -1; // bucket chain (-1 ends)
    };

    void touch(int32 entry);
    void moveToFront(int32 entry);
    void removeFromBucket(int32 entry);
    void insertIntoBucket(int32 entry);
    int32 findEntry(int32 fresh) const;

    Entry entries[kEntryCount];
    int16 buckets[kBucketCount];
    int32 bucketCounts[kBucketCount] = {};
    int16 recencyFront = 0;
    std::unique_ptr<int16[]> touchedList; // shared mode only
    std::atomic<int32> touchedCount{0};
    uint32 counter = 0;
    const bool exclusive;
};

} // namespace Ombrix

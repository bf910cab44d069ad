#include "ombrix4/engine/events/noteidtracker.h"

#include <cstring>

namespace Ombrix {
namespace {

std::atomic<uint32> entrySerial{0};

int32 readInt32At(const Event& e, size_t byteOffset) {
    int32 v;
    std::memcpy(&v, reinterpret_cast<const char*>(&e) + byteOffset, sizeof v);
    return v;
}

} // namespace

NoteIdTracker::NoteIdTracker(bool exclusiveMode) : exclusive(exclusiveMode) {
    for (int16& b : buckets)
        b = -1;
    for (int32 i = 0; i < kEntryCount; ++i) {
        entries[i].recPrev = static_cast<int16>((i + kEntryCount - 1) % kEntryCount);
        entries[i].recNext = static_cast<int16>((i + 1) % kEntryCount);
        entries[i].serial = entrySerial.fetch_add(1) + 1;
    }
    if (!exclusive) touchedList = std::make_unique<int16[]>(kTouchedCapacity);
}

int32 NoteIdTracker::nextNoteId() {
    ++counter;
    if (exclusive)
        counter |= 0x40000000u;
    else
        counter &= ~0x40000000u;
    return static_cast<int32>(counter);
}

int32 NoteIdTracker::findEntry(int32 fresh) const {
    for (int32 e = buckets[bucketOf(fresh)]; e >= 0; e = entries[e].bucketNext)
        if (entries[e].fresh == fresh) return e;
    return -1;
}

void NoteIdTracker::removeFromBucket(int32 e) {
    Entry& en = entries[e];
    const int32 b = bucketOf(en.fresh);
    if (en.bucketPrev >= 0)
        entries[en.bucketPrev].bucketNext = en.bucketNext;
    else
        buckets[b] = en.bucketNext;
    if (en.bucketNext >= 0) entries[en.bucketNext].bucketPrev = en.bucketPrev;
    en.bucketPrev = en.bucketNext = -1;
    --bucketCounts[b];
}

void NoteIdTracker::insertIntoBucket(int32 e) {
    Entry& en = entries[e];
    const int32 b = bucketOf(en.fresh);
    en.bucketPrev = -1;
    en.bucketNext = buckets[b];
    if (buckets[b] >= 0) entries[buckets[b]].bucketPrev = static_cast<int16>(e);
    buckets[b] = static_cast<int16>(e);
    ++bucketCounts[b];
}

void NoteIdTracker::moveToFront(int32 e) {
    if (e == recencyFront) return;
    Entry& en = entries[e];
    // Unlink from the ring, then link in before the current front (the ring's back stays its back).
    entries[en.recPrev].recNext = en.recNext;
    entries[en.recNext].recPrev = en.recPrev;
    const int32 front = recencyFront;
    const int32 back = entries[front].recPrev;
    en.recNext = static_cast<int16>(front);
    en.recPrev = static_cast<int16>(back);
    entries[back].recNext = static_cast<int16>(e);
    entries[front].recPrev = static_cast<int16>(e);
    recencyFront = static_cast<int16>(e);
}

void NoteIdTracker::touch(int32 e) {
    if (exclusive) {
        moveToFront(e);
        return;
    }
    if (entries[e].touched.exchange(1, std::memory_order_acq_rel) != 0) return;
    const int32 at = touchedCount.fetch_add(1, std::memory_order_acq_rel);
    if (at < kTouchedCapacity)
        touchedList[at] = static_cast<int16>(e);
    else
        entries[e].touched.store(0, std::memory_order_relaxed); // not recorded beyond the capacity
}

int32 NoteIdTracker::assignNoteId(int32 source, bool keepSource) {
    const int32 answer = nextNoteId();
    if (source == -1) return answer;
    // The least recently used entry becomes the front.
    const int32 e = entries[recencyFront].recPrev;
    if (entries[e].fresh != -1) removeFromBucket(e);
    moveToFront(e);
    if (!keepSource) {
        const int32 found = findEntry(source);
        if (found >= 0) {
            touch(found);
            if (entries[found].source >= 0) source = entries[found].source;
        }
    }
    Entry& en = entries[e];
    en.source = source;
    en.fresh = answer;
    en.serial = entrySerial.fetch_add(1) + 1;
    if (answer >= 0)
        insertIntoBucket(e);
    else
        en.fresh = -1;
    return answer;
}

int32 NoteIdTracker::noteIdOfEvent(const Event& event) {
    switch (event.type) {
    case kEventNoteOn:
    case kEventEngineNoteOn:
        return event.noteOn.noteId;
    case kEventNoteOff:
    case kEventInternalNoteOff:
    case kEventInternalNoteOn:
    case 1005:
    case kEventEngineNoteOff:
    case 1009:
    case kEventMonoRelease:
        return event.noteOff.noteId;
    case kEventNoteExpressionValue:
    case kEventNoteExpressionText:
    case kEventRetrigger:
        return readInt32At(event, 28);
    default:
        return -1;
    }
}

int32 NoteIdTracker::assignNoteIdForEvent(const Event& event, bool keepSource) {
    return assignNoteId(noteIdOfEvent(event), keepSource);
}

int32 NoteIdTracker::findSourceId(int32 noteId) {
    if (noteId == -1) return -1;
    const int32 e = findEntry(noteId);
    if (e < 0) return -1;
    touch(e);
    return entries[e].source;
}

void NoteIdTracker::refreshTouched() {
    if (exclusive) return;
    const int32 n = std::min(touchedCount.load(std::memory_order_acquire), kTouchedCapacity);
    for (int32 i = 0; i < n; ++i) {
        const int32 e = touchedList[i];
        moveToFront(e);
        entries[e].touched.store(0, std::memory_order_relaxed);
    }
    touchedCount.store(0, std::memory_order_release);
}

} // namespace Ombrix

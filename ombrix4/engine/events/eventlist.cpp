#include "ombrix4/engine/events/eventlist.h"

#include "base/core/lockfree/lockfreepool.h"

#include <atomic>
#include <cstring>

namespace Ombrix {
namespace {

thread_local int realtimeDepth = 0;

// The process-wide node pool: a lock-free pool of nodes with a count of the free ones, so that the last
// kNoteOffReserve nodes can be kept for note-offs.
class EventNodePool {
public:
    EventNodePool() : pool(sizeof(EventList::Node), alignof(EventList::Node), EventList::kNodesPerBlock, 1) {
        freeCount.store(pool.capacity());
    }

    EventList::Node* take(bool noteOff, bool mayGrow) {
        const int64 keep = noteOff ? 0 : EventList::kNoteOffReserve;
        for (;;) {
            int64 f = freeCount.load(std::memory_order_acquire);
            if (f <= keep) {
                if (!mayGrow || !grow()) return nullptr;
                continue;
            }
            if (!freeCount.compare_exchange_weak(f, f - 1, std::memory_order_acq_rel)) continue;
            // The count promised a node: every node counted free sits on the free list before the count
            // is raised.
            const Korvane::uint32 index = pool.tryAllocateIndex();
            if (index == Korvane::LockFreePool::kNoIndex) { // cannot happen; give the count back
                freeCount.fetch_add(1, std::memory_order_acq_rel);
                return nullptr;
            }
            return static_cast<EventList::Node*>(pool.elementAt(index));
        }
    }

    void put(EventList::Node* node) {
        pool.free(node);
        freeCount.fetch_add(1, std::memory_order_acq_rel);
    }

    bool grow() {
        if (!pool.grow()) return false;
        freeCount.fetch_add(pool.elementsPerBlock(), std::memory_order_acq_rel);
        return true;
    }

    bool reserve(int64 nodes) {
        const int64 target = pool.capacity() + nodes;
        while (pool.capacity() < target)
            if (!grow()) return false;
        return true;
    }

    Korvane::LockFreePool pool;
    std::atomic<int64> freeCount{0};
    std::atomic<int64> dropped{0};
};

EventNodePool& nodePool() {
    static EventNodePool instance;
    return instance;
}

// Made at module start-up, so that the first real-time use finds the pool there.
[[maybe_unused]] const bool poolMadeAtStartUp = (nodePool(), true);

bool isNoteOffLike(uint16 type) {
    return isNoteOffType(type) || type == kEventInternalNoteOff;
}
bool isNoteLike(uint16 type) {
    return isNoteOnType(type) || isNoteOffLike(type) || type == kEventInternalNoteOn;
}

} // namespace

EventList::RealtimeScope::RealtimeScope() {
    ++realtimeDepth;
}
EventList::RealtimeScope::~RealtimeScope() {
    --realtimeDepth;
}
bool EventList::onRealtimeThread() {
    return realtimeDepth > 0;
}

EventList::EventList() {
    head.prev = head.next = &head;
}

EventList::~EventList() {
    clear();
}

tresult EventList::queryInterface(const Korvane::TUID iid, void** obj) {
    if (!obj) return Korvane::kInvalidArgument;
    if (Korvane::iidEqual(iid, Korvane::FUnknown::iid.toTUID()) ||
        Korvane::iidEqual(iid, Korvane::Qev::IEventList::iid.toTUID())) {
        addRef();
        *obj = static_cast<Korvane::Qev::IEventList*>(this);
        return Korvane::kResultOk;
    }
    *obj = nullptr;
    return Korvane::kNoInterface;
}

uint32 EventList::addRef() {
    return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 EventList::release() {
    const int32 left = refCount.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return static_cast<uint32>(left);
}

int32 EventList::getEventCount() {
    return static_cast<int32>(count);
}

void EventList::unlink(Node* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

void EventList::insertAfter(Node* where, Node* node) {
    node->prev = where;
    node->next = where->next;
    where->next->prev = node;
    where->next = node;
}

tresult EventList::addEvent(Event& event) {
    cursorIndex = -1;
    cursorNode = nullptr;
    EventNodePool& pool = nodePool();
    const bool realtime = onRealtimeThread();
    const bool noteOff = isNoteOffLike(event.type);
    Node* node = pool.take(noteOff, !realtime);
    if (!node) {
        pool.dropped.fetch_add(1, std::memory_order_relaxed);
        if (!noteOff) return Korvane::kResultFalse;
        // A note-off is never lost: it takes the place of the oldest non-note event of the list.
        Node* victim = head.next;
        while (victim != &head && isNoteLike(victim->event.type))
            victim = victim->next;
        if (victim == &head) return Korvane::kResultFalse; // only notes left: nothing to give way
        unlink(victim);
        --count;
        node = victim;
    }
    std::memcpy(&node->event, &event, sizeof(Event));
    const int32 offset = event.sampleOffset;

    // Walk back from the last event over every later one.
    Node* at = head.prev;
    while (at != &head && at->event.sampleOffset > offset)
        at = at->prev;
    if (at != &head && at->event.sampleOffset == offset && event.type == kEventNoteOn) {
        // A note-on goes before the earliest internal note-on copy of the same offset.
        Node* earliestCopy = nullptr;
        for (Node* n = at; n != &head && n->event.sampleOffset == offset; n = n->prev)
            if (n->event.type == kEventInternalNoteOn) earliestCopy = n;
        if (earliestCopy) at = earliestCopy->prev;
    }
    insertAfter(at, node);
    ++count;
    return Korvane::kResultOk;
}

EventList::Node* EventList::nodeAt(int32 index) {
    if (index < 0 || index >= count) return nullptr;
    Node* n;
    int32 i;
    if (cursorIndex >= 0 && cursorNode) {
        n = cursorNode;
        i = cursorIndex;
    } else {
        n = head.next;
        i = 0;
    }
    while (i < index) {
        n = n->next;
        ++i;
    }
    while (i > index) {
        n = n->prev;
        --i;
    }
    cursorIndex = index;
    cursorNode = n;
    return n;
}

tresult EventList::getEvent(int32 index, Event& event) {
    Node* n = nodeAt(index);
    if (!n) return Korvane::kResultFalse;
    std::memcpy(&event, &n->event, sizeof(Event));
    return Korvane::kResultOk;
}

Event* EventList::getEventPointer(int32 index) {
    Node* n = nodeAt(index);
    return n ? &n->event : nullptr;
}

Event* EventList::nextEventInKeyRange(int32& cursor, int32 low, int32 high) {
    int32 index;
    if (cursor == 0) {
        cursorIndex = -1;
        cursorNode = nullptr;
        index = 0;
    } else {
        index = cursor;
    }
    while (index < count) {
        Event* e = getEventPointer(index);
        ++index;
        const uint16 type = e->type;
        bool match;
        if (isNoteOnType(type) || isNoteOffType(type)) {
            const int32 pitch = e->noteOn.pitch;
            match = pitch >= low && pitch <= high;
        } else if (type == kEventRetrigger) {
            int16 key;
            std::memcpy(&key, reinterpret_cast<const char*>(e) + 36, sizeof key);
            match = key >= low && key <= high;
        } else {
            match = type != kEventInternalNoteOn;
        }
        if (match) {
            cursor = index;
            return e;
        }
    }
    cursor = index;
    return nullptr;
}

void EventList::copyRange(Korvane::Qev::IEventList& source, int32 first, int32 count, int32 shift) {
    const int32 n = source.getEventCount();
    const int64 end = static_cast<int64>(first) + count;
    for (int32 i = 0; i < n; ++i) {
        Event e;
        if (source.getEvent(i, e) != Korvane::kResultOk) continue;
        if (e.sampleOffset < first || e.sampleOffset >= end) continue;
        e.sampleOffset -= shift;
        addEvent(e);
    }
}

void EventList::clear() {
    EventNodePool& pool = nodePool();
    Node* n = head.next;
    while (n != &head) {
        Node* next = n->next;
        pool.put(n);
        n = next;
    }
    head.prev = head.next = &head;
    count = 0;
    cursorIndex = -1;
    cursorNode = nullptr;
}

bool EventList::reserveNodes(int64 nodes) {
    return nodePool().reserve(nodes);
}
int64 EventList::poolCapacity() {
    return nodePool().pool.capacity();
}
int64 EventList::poolFree() {
    return nodePool().freeCount.load();
}
int64 EventList::droppedEvents() {
    return nodePool().dropped.load();
}

} // namespace Ombrix

// The engine's list of the events of a block, kept in sample-offset order while events are added, so
// that every reader sees them in time order. List nodes come from one process-wide lock-free pool: adding
// and clearing events on the audio threads does not go to the heap.
//
// Real time: the pool is sized at set-up (reserveNodes). On a thread inside a RealtimeScope the pool is
// never grown; when it is empty there, the event is dropped and counted (droppedEvents), except that a
// note-off is never the one dropped: the last kNoteOffReserve free nodes are kept for note-offs, and
// when even those are gone a note-off takes the place of the oldest non-note event of the list.
// Elsewhere an empty pool grows by a block of 1000 nodes.
#pragma once

#include "base/core/object/atomic.h"
#include "base/plugininterface/interfaces/ieventlist.h"

namespace Ombrix {

using Korvane::int16;
using Korvane::int32;
using Korvane::int64;
using Korvane::tresult;
using Korvane::uint16;
using Korvane::uint32;
using Korvane::uint64;
using Korvane::Qev::Event;

// The engine's event types beside the kit's.
enum EngineEventType : uint16 {
    kEventNoteOn = 0,
    kEventNoteOff = 1,
    kEventNoteExpressionValue = 4,
    kEventNoteExpressionText = 5,
    kEventInternalNoteOff = 1000,
    kEventInternalNoteOn = 1001,
    kEventSustainDown = 1002,
    kEventSustainUp = 1003,
    kEventController = 1006,
    kEventEngineNoteOn = 1007,
    kEventEngineNoteOff = 1008,
    kEventRetrigger = 1010,
    kEventMonoRelease = 1011,
};

// Payload of a controller event (type 1006).
struct ControllerEventBody {
    int16 controller; // 128 channel pressure, 129 pitch bend
    int16 value;      // 0..127; pitch bend -127..127
    int16 channel;
};

inline ControllerEventBody& controllerBody(Event& e) {
    return *reinterpret_cast<ControllerEventBody*>(&e.noteOn);
}
inline const ControllerEventBody& controllerBody(const Event& e) {
    return *reinterpret_cast<const ControllerEventBody*>(&e.noteOn);
}
inline bool isNoteOnType(uint16 type) {
    return type == kEventNoteOn || type == kEventEngineNoteOn;
}
inline bool isNoteOffType(uint16 type) {
    return type == kEventNoteOff || type == kEventEngineNoteOff;
}

class EventList : public Korvane::Qev::IEventList {
public:
    // Nodes held back for note-offs when the pool runs low on a real-time thread.
    static constexpr int64 kNoteOffReserve = 256;
    static constexpr int32 kNodesPerBlock = 1000;

    EventList();
    virtual ~EventList();
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // FUnknown: FUnknown and IEventList with the list itself.
    tresult queryInterface(const Korvane::TUID iid, void** obj) override;
    uint32 addRef() override;
    // Deletes the list at 0.
    uint32 release() override;

    // IEventList
    int32 getEventCount() override;
    // kResultFalse for an index outside 0..count-1 (nothing copied).
    tresult getEvent(int32 index, Event& event) override;
    // Inserts a copy in sample-offset order. kResultFalse only when the event was dropped (see above).
    tresult addEvent(Event& event) override;

    // The stored event at an index, to read or change in place; null for a bad index.
    Event* getEventPointer(int32 index);
    // The next note event with a pitch (or re-trigger with a key) in [low, high], or any other event but
    // an internal note-on copy; cursor 0 restarts at the first event. Null at the end.
    Event* nextEventInKeyRange(int32& cursor, int32 low, int32 high);
    // Adds every event of source whose offset lies in [first, first + count), its offset reduced by shift.
    void copyRange(Korvane::Qev::IEventList& source, int32 first, int32 count, int32 shift);
    // Gives every node back to the pool.
    void clear();

    // Set-up (not real time): makes sure the pool has made at least `nodes` more nodes than it has now.
    static bool reserveNodes(int64 nodes);
    // Nodes the pool has made, and nodes free now.
    static int64 poolCapacity();
    static int64 poolFree();
    // Events dropped so far because the pool was empty on a real-time thread (the engine reports the
    // number off the audio thread).
    static int64 droppedEvents();

    // Marks the calling thread as a real-time thread for the scope's lifetime (nests).
    class RealtimeScope {
    public:
        RealtimeScope();
        ~RealtimeScope();
        RealtimeScope(const RealtimeScope&) = delete;
        RealtimeScope& operator=(const RealtimeScope&) = delete;
    };
    static bool onRealtimeThread();

    struct Node {
        Event event;
        Node* prev;
        Node* next;
    };

private:
    Node* nodeAt(int32 index);
    void unlink(Node* node);
    void insertAfter(Node* where, Node* node);

    Korvane::AtomicCounter refCount{1};
    Node head{};     // sentinel: head.next first, head.prev last
    int64 count = 0; // events in the list
    int32 cursorIndex = -1;
    Node* cursorNode = nullptr;
};

} // namespace Ombrix

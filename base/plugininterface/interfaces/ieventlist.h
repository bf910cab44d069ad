// The kit's 48-byte event record and the list of events that travels with a processing block.
#pragma once

#include <cstddef>

#include "base/core/object/funknown.h"

namespace Korvane::Qev {

// Payload of a note-on event.
struct NoteOnEvent {
    int16 channel;
    int16 pitch;    // 0 to 127
    float tuning;   // in cents
    float velocity; // 0 to 1
    int32 length;   // in samples, 0 when unknown
    int32 noteId;   // -1 when none
};

// Payload of a note-off event.
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity; // 0 to 1
    int32 noteId;
    float tuning;
};

// Payload of a data event: bytes that stay the sender's; they must live until the block is processed.
struct DataEvent {
    enum DataTypes : uint32 { kMidiSysEx = 0 };

    uint32 size; // in bytes
    uint32 type;
    const uint8* bytes;
};

// Payload of a polyphonic pressure event.
struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure; // 0 to 1
    int32 noteId;
};

// Payload of a note expression value event.
struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value; // normalized
};

// An event of a block. 48 bytes in a fixed layout shared with hosts and modules built apart.
struct Event {
    enum EventFlags : uint16 {
        kIsLive = 1 << 0, // played live rather than read from a recorded sequence
    };

    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
    };

    int32 busIndex;
    int32 sampleOffset;     // within the block
    double musicalPosition; // in quarter notes
    uint16 flags;
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
    };
};

static_assert(sizeof(Event) == 48, "the event record is 48 bytes");
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, musicalPosition) == 8 &&
                  offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24,
              "event record layout");
static_assert(offsetof(Event, noteOn.velocity) == 32 && offsetof(Event, noteOn.noteId) == 40 &&
                  offsetof(Event, noteOff.noteId) == 32 && offsetof(Event, data.bytes) == 32 &&
                  offsetof(Event, noteExpressionValue.value) == 32,
              "event payload layout");

// The events of a block, in the order they were added.
// The slot order is shared with hosts and modules built apart and must not change.
class IEventList : public FUnknown {
public:
    static constexpr FUID iid{0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44};

    // The number of events.
    virtual int32 getEventCount() = 0;
    // Copies the event at an index: kResultOk, or kResultFalse when the index is out of range.
    virtual tresult getEvent(int32 index, Event& event) = 0;
    // Appends a copy of the event: kResultOk, or kResultFalse when the list is full.
    virtual tresult addEvent(Event& event) = 0;

protected:
    ~IEventList() = default;
};

} // namespace Korvane::Qev

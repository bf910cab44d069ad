// The host side of a block's events: a list of fixed capacity.
#pragma once

#include <atomic>

#include "base/plugininterface/interfaces/ieventlist.h"

namespace Korvane::Qev {

// Events in the order they were added. The storage is allocated once, so adding and clearing events on
// the audio thread never allocates.
class EventList : public IEventList {
public:
    // Reference count 1, room for capacity events (none when negative), empty.
    explicit EventList(int32 capacity = 2048);
    virtual ~EventList();

    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // FUnknown: FUnknown and IEventList with the list itself.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IEventList
    int32 getEventCount() override;
    tresult getEvent(int32 index, Event& event) override;
    // kResultFalse when the list is full.
    tresult addEvent(Event& event) override;

    void clearEvents() { count = 0; }
    // The stored event at an index, null when the index is not below the count.
    Event* getEventByIndex(int32 index);
    int32 getCapacity() const { return capacity; }
    // Replaces the storage by room for n events; the events held are discarded.
    void setCapacity(int32 n);

private:
    std::atomic<int32> refCount{1};
    Event* events = nullptr;
    int32 capacity = 0;
    int32 count = 0;
};

} // namespace Korvane::Qev

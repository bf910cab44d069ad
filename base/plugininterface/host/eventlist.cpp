#include "base/plugininterface/host/eventlist.h"

namespace Korvane::Qev {

EventList::EventList(int32 capacity) {
    setCapacity(capacity);
}

EventList::~EventList() {
    delete[] events;
}

tresult EventList::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IEventList::iid.toTUID())) {
        addRef();
        *obj = static_cast<IEventList*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 EventList::addRef() {
    return static_cast<uint32>(++refCount);
}

uint32 EventList::release() {
    const int32 remaining = --refCount;
    if (remaining == 0) delete this;
    return static_cast<uint32>(remaining);
}

int32 EventList::getEventCount() {
    return count;
}

tresult EventList::getEvent(int32 index, Event& event) {
    if (index < 0 || index >= count) return kResultFalse;
    event = events[index];
    return kResultOk;
}

tresult EventList::addEvent(Event& event) {
    if (count >= capacity) return kResultFalse;
    events[count++] = event;
    return kResultOk;
}

Event* EventList::getEventByIndex(int32 index) {
    if (index < 0 || index >= count) return nullptr;
    return &events[index];
}

void EventList::setCapacity(int32 n) {
    delete[] events;
    events = nullptr;
    count = 0;
    capacity = n > 0 ? n : 0;
    if (capacity > 0) events = new Event[static_cast<size_t>(capacity)]{};
}

} // namespace Korvane::Qev

#include "base/plugininterface/processor/component.h"

#include <new>

namespace Korvane::Qev {

namespace {
// Appends a new bus; null (and nothing added) when it cannot be made.
template <class BusClass, class... Args> BusClass* appendBus(BusList& list, Args... args) {
    IPtr<Bus> bus(new (std::nothrow) BusClass(args...), false);
    if (!bus || !list.append(bus)) return nullptr;
    return static_cast<BusClass*>(bus.get());
}
} // namespace

Component::Component() = default;
Component::~Component() = default;

tresult Component::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IComponent)
    return ComponentBase::queryInterface(iid, obj);
}

tresult Component::initialize(FUnknown* context) {
    return ComponentBase::initialize(context);
}

tresult Component::terminate() {
    removeAllBusses();
    return ComponentBase::terminate();
}

tresult Component::getControllerClassId(TUID classId) {
    if (!classId) return E_INVALIDARG;
    if (!controllerClass.isValid()) return kResultFalse;
    controllerClass.copyBytesTo(classId);
    return kResultOk;
}

tresult Component::setIoMode(int32) {
    return E_NOTIMPL;
}

int32 Component::getBusCount(int32 type, int32 dir) {
    BusList* list = getBusList(type, dir);
    return list ? list->count() : 0;
}

tresult Component::getBusInfo(int32 type, int32 dir, int32 index, BusInfo& info) {
    Bus* bus = getBus(type, dir, index);
    if (!bus) return kResultFalse;
    info.mediaType = type;
    info.direction = dir;
    return bus->getInfo(info) ? kResultOk : kResultFalse;
}

tresult Component::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
    return E_NOTIMPL;
}

tresult Component::activateBus(int32 type, int32 dir, int32 index, bool state) {
    Bus* bus = getBus(type, dir, index);
    if (!bus) return kResultFalse;
    bus->setActive(state);
    return kResultOk;
}

tresult Component::setActive(bool) {
    return kResultOk;
}
tresult Component::setState(IBStream*) {
    return E_NOTIMPL;
}
tresult Component::getState(IBStream*) {
    return E_NOTIMPL;
}

AudioBus* Component::addAudioInput(const char16* name, SpeakerArrangement arrangement, int32 busType, uint32 flags) {
    return appendBus<AudioBus>(audioInputs, name, busType, flags, arrangement);
}

AudioBus* Component::addAudioOutput(const char16* name, SpeakerArrangement arrangement, int32 busType, uint32 flags) {
    return appendBus<AudioBus>(audioOutputs, name, busType, flags, arrangement);
}

EventBus* Component::addEventInput(const char16* name, int32 channels, int32 busType, uint32 flags) {
    return appendBus<EventBus>(eventInputs, name, busType, flags, channels);
}

EventBus* Component::addEventOutput(const char16* name, int32 channels, int32 busType, uint32 flags) {
    return appendBus<EventBus>(eventOutputs, name, busType, flags, channels);
}

AudioBus* Component::getAudioInput(int32 index) {
    return dynamic_cast<AudioBus*>(audioInputs.getBus(index));
}
AudioBus* Component::getAudioOutput(int32 index) {
    return dynamic_cast<AudioBus*>(audioOutputs.getBus(index));
}
EventBus* Component::getEventInput(int32 index) {
    return dynamic_cast<EventBus*>(eventInputs.getBus(index));
}
EventBus* Component::getEventOutput(int32 index) {
    return dynamic_cast<EventBus*>(eventOutputs.getBus(index));
}

tresult Component::removeAudioBusses() {
    audioInputs.removeAll();
    audioOutputs.removeAll();
    return kResultOk;
}

tresult Component::removeEventBusses() {
    eventInputs.removeAll();
    eventOutputs.removeAll();
    return kResultOk;
}

tresult Component::removeAllBusses() {
    removeAudioBusses();
    removeEventBusses();
    return kResultOk;
}

BusList* Component::getBusList(int32 type, int32 dir) {
    if (type == kAudio) return dir == kInput ? &audioInputs : &audioOutputs;
    if (type == kEvent) return dir == kInput ? &eventInputs : &eventOutputs;
    return nullptr;
}

Bus* Component::getBus(int32 type, int32 dir, int32 index) {
    BusList* list = getBusList(type, dir);
    return list ? list->getBus(index) : nullptr;
}

tresult Component::renameBus(int32 type, int32 dir, int32 index, const char16* newName) {
    Bus* bus = getBus(type, dir, index);
    if (!bus) return kResultFalse;
    bus->setName(String(newName));
    return kResultOk;
}

} // namespace Korvane::Qev

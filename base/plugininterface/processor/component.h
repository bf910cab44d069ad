// The processing side of a plug-in as a host sees it: the controller's class identifier and the four
// bus lists (audio and event, input and output).
#pragma once

#include "base/plugininterface/interfaces/icomponent.h"
#include "base/plugininterface/processor/buslist.h"
#include "base/plugininterface/processor/componentbase.h"

namespace Korvane::Qev {

// Derived classes build their buses in their constructors and override the slots that do real work
// (state, activation). The base answers every slot neutrally.
class Component : public ComponentBase, public IComponent {
public:
    KR_DECLARE_CLASS(Component, ComponentBase)

    Component();
    ~Component() override;

    // IComponent, then the ComponentBase interfaces, then FObject's answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(ComponentBase)

    // IPluginBase. terminate also removes every bus.
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // IComponent.
    // kResultFalse while no controller class is set.
    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(int32 mode) override;
    // 0 for an unknown media type.
    int32 getBusCount(int32 type, int32 dir) override;
    // kResultFalse for an unknown list or an index out of range.
    tresult getBusInfo(int32 type, int32 dir, int32 index, BusInfo& bus) override;
    tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
    // kResultFalse for an unknown list or an index out of range.
    tresult activateBus(int32 type, int32 dir, int32 index, bool state) override;
    tresult setActive(bool state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;

    // Bus set-up for derived classes. The list keeps the reference; the bus returned is borrowed
    // (null when it could not be made).
    AudioBus* addAudioInput(const char16* name, SpeakerArrangement arrangement, int32 busType = kMain,
                            uint32 flags = kDefaultActive);
    AudioBus* addAudioOutput(const char16* name, SpeakerArrangement arrangement, int32 busType = kMain,
                             uint32 flags = kDefaultActive);
    EventBus* addEventInput(const char16* name, int32 channels = 16, int32 busType = kMain,
                            uint32 flags = kDefaultActive);
    EventBus* addEventOutput(const char16* name, int32 channels = 16, int32 busType = kMain,
                             uint32 flags = kDefaultActive);
    // The bus at the index when it is of the list's kind, else null (borrowed).
    AudioBus* getAudioInput(int32 index);
    AudioBus* getAudioOutput(int32 index);
    EventBus* getEventInput(int32 index);
    EventBus* getEventOutput(int32 index);
    tresult removeAudioBusses();
    tresult removeEventBusses();
    tresult removeAllBusses();
    // The list of a media type and direction (any direction but kInput is output); null for an
    // unknown media type.
    BusList* getBusList(int32 type, int32 dir);
    // The selected bus, or null (borrowed).
    Bus* getBus(int32 type, int32 dir, int32 index);
    // Replaces the name of the selected bus; kResultFalse when there is no such bus.
    tresult renameBus(int32 type, int32 dir, int32 index, const char16* newName);

    const FUID& getControllerClass() const { return controllerClass; }
    void setControllerClass(const FUID& classId) { controllerClass = classId; }

protected:
    FUID controllerClass;
    BusList audioInputs{kAudio, kInput};
    BusList audioOutputs{kAudio, kOutput};
    BusList eventInputs{kEvent, kInput};
    BusList eventOutputs{kEvent, kOutput};
};

} // namespace Korvane::Qev

// The buses of a processing component: a named audio or event connection with a type and flags.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/text/fstring.h"
#include "base/plugininterface/interfaces/iaudioprocessor.h"
#include "base/plugininterface/interfaces/icomponent.h"

namespace Korvane::Qev {

// One bus. Its index is its position in the component's list of that media type and direction.
class Bus : public FObject {
public:
    static const char8* staticClassName() { return "Qev::Bus"; }
    const char8* className() const override { return "Qev::Bus"; }
    bool isTypeOf(const char8* name, bool askBaseClass = true) const override;

    Bus(const char16* name, int32 busType, uint32 flags);

    // Fills name (at most 127 characters), bus type and flags; true on success. Media type and
    // direction are the caller's, the channel count is left to the derived buses.
    virtual bool getInfo(BusInfo& info);

    const String& getName() const { return name; }
    void setName(const String& newName) { name = newName; }
    int32 getBusType() const { return busType; }
    uint32 getFlags() const { return flags; }
    bool isActive() const { return active; }
    void setActive(bool state) { active = state; }

protected:
    String name;
    int32 busType;
    uint32 flags;
    bool active = false;
};

// An audio bus: one channel per speaker of its arrangement.
class AudioBus : public Bus {
public:
    static const char8* staticClassName() { return "Qev::AudioBus"; }
    const char8* className() const override { return "Qev::AudioBus"; }
    bool isTypeOf(const char8* name, bool askBaseClass = true) const override;

    AudioBus(const char16* name, int32 busType, uint32 flags, SpeakerArrangement arrangement);

    // Also sets the channel count to the number of speakers.
    bool getInfo(BusInfo& info) override;

    SpeakerArrangement getArrangement() const { return arrangement; }
    void setArrangement(SpeakerArrangement newArrangement) { arrangement = newArrangement; }

protected:
    SpeakerArrangement arrangement;
};

// An event bus (MIDI-like) with a number of channels.
class EventBus : public Bus {
public:
    static const char8* staticClassName() { return "Qev::EventBus"; }
    const char8* className() const override { return "Qev::EventBus"; }
    bool isTypeOf(const char8* name, bool askBaseClass = true) const override;

    EventBus(const char16* name, int32 busType, uint32 flags, int32 channelCount);

    // Also sets the channel count.
    bool getInfo(BusInfo& info) override;

    int32 getChannelCount() const { return channelCount; }

protected:
    int32 channelCount;
};

} // namespace Korvane::Qev

#include "base/plugininterface/processor/bus.h"

#include "base/platform/text/widetextbuffer.h"

#include <bit>

namespace Korvane::Qev {

bool Bus::isTypeOf(const char8* typeName, bool askBaseClass) const {
    return classNameEquals(typeName, staticClassName()) || (askBaseClass && FObject::isTypeOf(typeName, true));
}

Bus::Bus(const char16* name, int32 busType, uint32 flags) : name(name), busType(busType), flags(flags) {}

bool Bus::getInfo(BusInfo& info) {
    WideTextBuffer(info.name, static_cast<int32>(sizeof(String128) / sizeof(TChar))).assign(name.text16());
    info.busType = busType;
    info.flags = flags;
    return true;
}

bool AudioBus::isTypeOf(const char8* typeName, bool askBaseClass) const {
    return classNameEquals(typeName, staticClassName()) || (askBaseClass && Bus::isTypeOf(typeName, true));
}

AudioBus::AudioBus(const char16* name, int32 busType, uint32 flags, SpeakerArrangement arrangement)
    : Bus(name, busType, flags), arrangement(arrangement) {}

bool AudioBus::getInfo(BusInfo& info) {
    info.channelCount = std::popcount(arrangement);
    return Bus::getInfo(info);
}

bool EventBus::isTypeOf(const char8* typeName, bool askBaseClass) const {
    return classNameEquals(typeName, staticClassName()) || (askBaseClass && Bus::isTypeOf(typeName, true));
}

EventBus::EventBus(const char16* name, int32 busType, uint32 flags, int32 channelCount)
    : Bus(name, busType, flags), channelCount(channelCount) {}

bool EventBus::getInfo(BusInfo& info) {
    info.channelCount = channelCount;
    return Bus::getInfo(info);
}

} // namespace Korvane::Qev

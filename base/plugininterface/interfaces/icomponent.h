// The processing side of a plug-in as a host sees it: its edit controller's class and its buses.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/io/vfs/ipluginbase.h"
#include "base/plugininterface/interfaces/kitids.h"

#include <cstddef>

namespace Korvane {
class IBStream;
}

namespace Korvane::Qev {

// Kinds of data a bus carries.
enum MediaTypes : int32 {
    kAudio = 0,
    kEvent = 1,
};

// Direction of a bus; every value other than kInput counts as output.
enum BusDirections : int32 {
    kInput = 0,
    kOutput = 1,
};

// Role of a bus: the main signal or a side input (such as an effect's side chain).
enum BusTypes : int32 {
    kMain = 0,
    kAux = 1,
};

// Flags of a bus.
enum BusFlags : uint32 {
    kDefaultActive = 1, // the bus is switched on unless the host decides otherwise
};

// Description of one bus, filled for the host. Fixed layout of 276 bytes shared with hosts.
struct BusInfo {
    int32 mediaType;
    int32 direction;
    int32 channelCount;
    String128 name; // at most 127 characters and a terminating zero
    int32 busType;
    uint32 flags;
};
static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);

// A channel of a bus, named by media type, bus index and channel index; used to ask how inputs map to
// outputs.
struct RoutingInfo {
    int32 mediaType;
    int32 busIndex;
    int32 channel;
};

// The component interface. Slots 3 and 4 (initialize, terminate) are those of IPluginBase; the order
// of all slots is shared with modules built apart and must not change.
class IComponent : public IPluginBase {
public:
    static constexpr FUID iid{0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802};

    // Copies the 16-byte class identifier of the edit controller that belongs to this component.
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(int32 mode) = 0;
    // The number of buses of a media type and direction.
    virtual int32 getBusCount(int32 type, int32 dir) = 0;
    virtual tresult getBusInfo(int32 type, int32 dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    // Switches one bus on or off.
    virtual tresult activateBus(int32 type, int32 dir, int32 index, bool state) = 0;
    // Switches the whole component on or off (around processing).
    virtual tresult setActive(bool state) = 0;
    // Reads or writes the component's state.
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

protected:
    ~IComponent() = default;
};

} // namespace Korvane::Qev

// The two interfaces through which objects reach the update handler.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Dependents and change delivery. Results: 0 done, 1 not done (nothing to do or a null argument).
// The process-wide handler is reached through FObject::getUpdateHandler; the handler installs and
// removes itself with FObject::installUpdateHandler and FObject::removeUpdateHandler.
class IUpdateHandler : public FUnknown {
public:
    static constexpr FUID iid{0xF5246D56, 0x86544D60, 0xB026AFB5, 0x7B697B37};

    // Registers the dependent for the object.
    virtual tresult addDependent(FUnknown* object, IDependent* dependent) = 0;
    // Removes the pair; a null dependent removes all of the object's, a null object the dependent from all.
    virtual tresult removeDependent(FUnknown* object, IDependent* dependent) = 0;
    // Delivers the message to the object's dependents at once, on the calling thread.
    virtual tresult triggerUpdates(FUnknown* object, int32 message) = 0;
    // Queues the message for the object, for a later delivery pass.
    virtual tresult deferUpdates(FUnknown* object, int32 message) = 0;

protected:
    ~IUpdateHandler() = default;
};

// Control of the deferred changes.
class IUpdateManager : public FUnknown {
public:
    static constexpr FUID iid{0x030B780C, 0xD6E6418D, 0x8CE00BC2, 0x09C834D4};

    // Drops all queued messages of the object.
    virtual tresult cancelUpdates(FUnknown* object) = 0;
    // Delivers the queued messages of the object, or of all objects when it is null.
    virtual tresult triggerDeferedUpdates(FUnknown* object) = 0;

protected:
    ~IUpdateManager() = default;
};

} // namespace Korvane

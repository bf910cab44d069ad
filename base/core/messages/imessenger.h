// The interface through which other modules post messages to the process-wide messenger.
#pragma once

#include "base/core/messages/inamedmessage.h"

namespace Korvane {

// The slot order is shared with modules built apart and must not change.
class IMessenger : public FUnknown {
public:
    static constexpr FUID iid{0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D};

    // Queues the message for the receiver's next dispatch pass, taking over the caller's reference:
    // 0. A message that is not a message object of this module is not taken: 1 (the caller keeps it).
    virtual tresult postMessage(FUnknown* receiver, INamedMessage* message) = 0;
    // Removes the receiver's queued messages of the message's name, or all of them without a message
    // (or with one that is not a message object of this module). Always 0.
    virtual tresult removeMessages(FUnknown* receiver, INamedMessage* message) = 0;
    // True when any message is queued for the receiver (without a receiver: when anything is posted).
    virtual bool hasMessages(FUnknown* receiver) = 0;

protected:
    ~IMessenger() = default;
};

} // namespace Korvane

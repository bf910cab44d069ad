// FPostedMessage: one queued message of the messenger, with its receiver and remaining delay.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

class FMessage;

class FPostedMessage : public CmObject {
public:
    KR_DECLARE_CLASS(FPostedMessage, CmObject)

    // Takes over the caller's reference to the message. The receiver is not owned.
    FPostedMessage(FMessage* message, FUnknown* receiver, int32 delay) noexcept;
    FPostedMessage(const FPostedMessage&) = delete;
    FPostedMessage& operator=(const FPostedMessage&) = delete;
    // Releases the message.
    ~FPostedMessage() override;

    // Not copyable: the entry owns its message reference and belongs to one queue. Null.
    CmObject* clone() const override;

    // The receiver is that very pointer.
    bool isFor(const FUnknown* other) const { return receiver == other; }
    // The message's name equals the text.
    bool hasMessageName(const char8* text) const;
    // Dispatch passes still to skip.
    bool isDelayed() const { return delay > 0; }
    // Lowers a positive delay by one.
    void countDown() {
        if (delay > 0) --delay;
    }

    // Hands the message to the receiver: through IMessageReceiver when the receiver offers it, else
    // through the notify of a CmObject receiver. The receiver's result, or -1 when it can take no
    // message.
    int32 deliver();

    FMessage* getMessage() const { return message; }
    FUnknown* getReceiver() const { return receiver; }
    int32 getDelay() const { return delay; }

private:
    FMessage* message;
    FUnknown* receiver;
    int32 delay;
};

} // namespace Korvane

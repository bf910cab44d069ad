#include "base/core/messages/fpostedmessage.h"

#include "base/core/messages/fmessage.h"
#include "base/core/object/iptr.h"

namespace Korvane {

FPostedMessage::FPostedMessage(FMessage* message, FUnknown* receiver, int32 delay) noexcept
    : message(message), receiver(receiver), delay(delay) {}

FPostedMessage::~FPostedMessage() {
    if (message) message->release();
}

CmObject* FPostedMessage::clone() const {
    return nullptr;
}

bool FPostedMessage::hasMessageName(const char8* text) const {
    return message && message->hasName(text);
}

int32 FPostedMessage::deliver() {
    if (!receiver || !message) return -1;
    IPtr<IMessageReceiver> messageReceiver;
    messageReceiver.queryFrom(receiver);
    if (messageReceiver) {
        IPtr<INamedMessage> part;
        part.queryFrom(message);
        return messageReceiver->receiveMessage(part);
    }
    if (CmObject* object = CmObject::fromUnknown(receiver)) return object->notify(*message) ? 1 : 0;
    return -1;
}

} // namespace Korvane

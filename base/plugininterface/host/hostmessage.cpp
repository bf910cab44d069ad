#include "base/plugininterface/host/hostmessage.h"

#include <cstring>

#include "base/plugininterface/host/hostattributelist.h"

namespace Korvane::Qev {

HostMessage::~HostMessage() {
    setMessageId(nullptr);
    if (attributes) attributes->release();
}

tresult HostMessage::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IMessage::iid.toTUID())) {
        addRef();
        *obj = static_cast<IMessage*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 HostMessage::addRef() {
    return static_cast<uint32>(++refCount);
}

uint32 HostMessage::release() {
    const int32 count = --refCount;
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

const char8* HostMessage::getMessageId() {
    return messageId;
}

void HostMessage::setMessageId(const char8* id) {
    delete[] messageId;
    messageId = nullptr;
    if (!id) return;
    const size_t length = std::strlen(id);
    messageId = new char8[length + 1];
    std::memcpy(messageId, id, length + 1);
}

IAttributeList* HostMessage::getAttributes() {
    if (!attributes) attributes = new HostAttributeList;
    return attributes;
}

} // namespace Korvane::Qev

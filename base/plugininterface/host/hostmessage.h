// The host side of a message: an identifier text and an attribute list.
#pragma once

#include <atomic>

#include "base/plugininterface/interfaces/imessage.h"

namespace Korvane::Qev {

class HostAttributeList;

class HostMessage : public IMessage {
public:
    // Reference count 1, no identifier, no attribute list yet.
    HostMessage() = default;
    virtual ~HostMessage();

    HostMessage(const HostMessage&) = delete;
    HostMessage& operator=(const HostMessage&) = delete;

    // FUnknown: FUnknown and IMessage with the message itself.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IMessage
    const char8* getMessageId() override;
    // Stores a copy of the text; null leaves the message without identifier.
    void setMessageId(const char8* id) override;
    // Made on the first call; no reference is added.
    IAttributeList* getAttributes() override;

private:
    std::atomic<int32> refCount{1};
    char8* messageId = nullptr;
    HostAttributeList* attributes = nullptr;
};

} // namespace Korvane::Qev

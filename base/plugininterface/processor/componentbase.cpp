#include "base/plugininterface/processor/componentbase.h"

#include "base/core/text/fstring.h"
#include "base/core/text/textunits.h"
#include "base/os/system/codepage.h"
#include "base/plugininterface/interfaces/ihostapplication.h"
#include "base/plugininterface/interfaces/imessage.h"

#include <cstring>
#include <utility>

namespace Korvane::Qev {

namespace {
constexpr const char8* kTextMessageId = "TextMessage";
constexpr const char8* kTextAttribute = "Text";
// Wide buffer for the received text, and the size passed to the attribute list: that size counts
// bytes, so the list fills at most half of the buffer.
constexpr int32 kTextBufferSize = 256;
} // namespace

ComponentBase::~ComponentBase() = default;

tresult ComponentBase::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IPluginBase)
    KR_QUERY_INTERFACE(iid, obj, IConnectionPoint)
    return FObject::queryInterface(iid, obj);
}

tresult ComponentBase::initialize(FUnknown* context) {
    if (hostContext) return kResultFalse;
    hostContext = context;
    return kResultOk;
}

tresult ComponentBase::terminate() {
    hostContext.reset();
    if (peer) {
        // Cleared before the call, so that a peer which disconnects this end in turn finds nothing.
        IPtr<IConnectionPoint> oldPeer(std::move(peer));
        oldPeer->disconnect(this);
    }
    return kResultOk;
}

tresult ComponentBase::connect(IConnectionPoint* other) {
    if (!other) return E_INVALIDARG;
    if (peer) return kResultFalse;
    peer = other;
    return kResultOk;
}

tresult ComponentBase::disconnect(IConnectionPoint* other) {
    if (!peer || peer.get() != other) return kResultFalse;
    peer.reset();
    return kResultOk;
}

tresult ComponentBase::notify(IMessage* message) {
    if (!message) return E_INVALIDARG;
    const char8* id = message->getMessageId();
    if (!id || std::strcmp(id, kTextMessageId) != 0) return kResultFalse;
    IAttributeList* attributes = message->getAttributes();
    if (!attributes) return kResultFalse;

    char16 wide[kTextBufferSize] = {};
    if (attributes->getString(kTextAttribute, wide, kTextBufferSize) != kResultOk) return kResultFalse;
    wide[kTextBufferSize - 1] = 0; // a list that forgot the terminator still ends here

    const int32 length = static_cast<int32>(TextUnits::length(wide, kMaxReceivedText));
    char8 text[kMaxReceivedText + 1] = {};
    if (length > 0) {
        const int32 written = Os::wideToMultiByte(Os::kCodePageAnsi, wide, length, text, kMaxReceivedText);
        text[written > 0 && written <= kMaxReceivedText ? written : 0] = 0;
    }
    return receiveText(text);
}

tresult ComponentBase::receiveText(const char8*) {
    return kResultOk;
}

IMessage* ComponentBase::allocateMessage() {
    if (!hostContext) return nullptr;
    IPtr<IHostApplication> application;
    application.queryFrom(hostContext.get());
    if (!application) return nullptr;
    void* message = nullptr;
    if (application->createInstance(IMessage::iid.toTUID(), IMessage::iid.toTUID(), &message) != kResultOk)
        return nullptr;
    return static_cast<IMessage*>(message);
}

tresult ComponentBase::sendMessage(IMessage* message) {
    if (!message || !peer) return kResultFalse;
    return peer->notify(message);
}

tresult ComponentBase::sendTextMessage(const char8* text) {
    IPtr<IMessage> message(allocateMessage(), false);
    if (!message) return kResultFalse;
    message->setMessageId(kTextMessageId);
    // The attribute list keeps its own copy, so a temporary wide copy of the text serves.
    String wide(text ? text : "");
    if (IAttributeList* attributes = message->getAttributes()) attributes->setString(kTextAttribute, wide.text16());
    return sendMessage(message);
}

} // namespace Korvane::Qev

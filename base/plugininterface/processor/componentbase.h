// Common base of the kit's processing components and edit controllers: the host context and the
// connection to the peer object, through which processor and controller exchange messages.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/object/iptr.h"
#include "base/io/vfs/ipluginbase.h"
#include "base/plugininterface/interfaces/iconnectionpoint.h"

namespace Korvane::Qev {

class IMessage;

class ComponentBase : public FObject, public IPluginBase, public IConnectionPoint {
public:
    KR_DECLARE_CLASS(ComponentBase, FObject)

    // Largest number of characters a text message carries to receiveText.
    static constexpr int32 kMaxReceivedText = 255;

    ComponentBase() = default;
    // Drops a host context or peer still held (owners normally call terminate first).
    ~ComponentBase() override;

    // IPluginBase, IConnectionPoint, then FObject's answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    // IPluginBase. initialize keeps the context (a null one is accepted); a second initialize is
    // refused with kResultFalse. terminate drops the context and breaks a connection still held.
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // IConnectionPoint. One peer at a time.
    tresult connect(IConnectionPoint* other) override;
    tresult disconnect(IConnectionPoint* other) override;
    // Handles "TextMessage" by passing its "Text" to receiveText; other messages give kResultFalse.
    tresult notify(IMessage* message) override;

    // Called with the text of a text message from the peer. Empty here.
    virtual tresult receiveText(const char8* text);

    // A new message made by the host application of the host context, with one reference for the
    // caller; null without a context, without a host application, or when creation fails.
    IMessage* allocateMessage();
    // Hands the message to the peer's notify; kResultFalse without message or peer.
    tresult sendMessage(IMessage* message);
    // Sends a "TextMessage" whose "Text" attribute holds the text; kResultFalse when no message could
    // be made or there is no peer.
    tresult sendTextMessage(const char8* text);

    FUnknown* getHostContext() const { return hostContext.get(); }
    IConnectionPoint* getPeer() const { return peer.get(); }

protected:
    IPtr<FUnknown> hostContext;
    IPtr<IConnectionPoint> peer;
};

} // namespace Korvane::Qev

#include "base/plugininterface/host/hostapplication.h"

#include "base/platform/text/widetextbuffer.h"
#include "base/plugininterface/host/hostattributelist.h"
#include "base/plugininterface/host/hostmessage.h"

namespace Korvane::Qev {

tresult HostApplication::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IHostApplication::iid.toTUID())) {
        *obj = static_cast<IHostApplication*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult HostApplication::getName(String128 name) {
    if (!name) return kInvalidArgument;
    // The name is ASCII: each byte is one UTF-16 unit.
    WideTextBuffer(name, 128).assignFrom8(kName);
    return kResultOk;
}

tresult HostApplication::createInstance(const TUID cid, const TUID iid, void** obj) {
    return createHostObject(cid, iid, obj);
}

tresult HostApplication::createHostObject(const TUID cid, const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kResultFalse;
    if (iidEqual(cid, IMessage::iid.toTUID()) && iidEqual(iid, IMessage::iid.toTUID())) {
        *obj = static_cast<IMessage*>(new HostMessage);
        return kResultOk;
    }
    if (iidEqual(cid, IAttributeList::iid.toTUID()) && iidEqual(iid, IAttributeList::iid.toTUID())) {
        *obj = static_cast<IAttributeList*>(new HostAttributeList);
        return kResultOk;
    }
    return kResultFalse;
}

} // namespace Korvane::Qev

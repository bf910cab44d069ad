#include "base/platform/network/ndialupconnection.h"

#include "base/core/values/cmstring.h"
#include "base/os/net/osrawsocket.h"

#include <string>
#include <vector>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT_EX(NDialUpConnection, CmObject, "NDialUpConnection", INetHostInfo::iid.toTUID(), 0)

NDialUpConnection::NDialUpConnection() {
    addresses.setOwnership(true);
}

NDialUpConnection::NDialUpConnection(const NDialUpConnection& other) : CmObject(other), started(other.started) {
    addresses.setOwnership(true);
}

NDialUpConnection::~NDialUpConnection() = default;

tresult NDialUpConnection::queryInterface(const TUID queryIid, void** obj) {
    if (obj && iidEqual(queryIid, INetHostInfo::iid.toTUID())) {
        addRef();
        *obj = static_cast<INetHostInfo*>(&hostInfoPart);
        return kResultOk;
    }
    return CmObject::queryInterface(queryIid, obj);
}

bool NDialUpConnection::getLocalHostInfo(CmArray& list, String& name) {
    if (!started) return false;
    std::string host;
    std::vector<uint32_t> found;
    if (!Os::Net::localHostName(host) || host.empty() || host.size() > 128) return false;
    if (!Os::Net::resolveHostAddresses(host.c_str(), found)) return false;
    name = String(host.c_str());
    for (uint32_t address : found)
        if (auto* text = new (std::nothrow) CmString(Os::Net::dottedAddress(address).c_str())) list.append(text);
    return true;
}

tresult NDialUpConnection::HostInfoPart::getLocalHostInfo(const char8** addresses, const char8** hostName,
                                                          int32 capacity) {
    if (hostName) *hostName = nullptr;
    if (addresses && capacity > 0) addresses[0] = nullptr;
    owner.addresses.removeAll();
    if (!addresses || !hostName || capacity <= 0 || !owner.getLocalHostInfo(owner.addresses, owner.hostName))
        return kResultFalse;
    int32 n = 0;
    for (; n < owner.addresses.count() && n < capacity - 1; ++n)
        addresses[n] = static_cast<CmString*>(owner.addresses.at(n))->text8();
    addresses[n] = nullptr;
    *hostName = owner.hostName.text8();
    return kResultOk;
}

bool dialUpConnect() {
    return true;
}

bool dialUpHangUp() {
    return true;
}

} // namespace Korvane

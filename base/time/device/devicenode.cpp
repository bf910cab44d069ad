#include "base/time/device/devicenode.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(PDeviceNode, FNode)
KR_IMPLEMENT_CMOBJECT(PDevice, PDeviceNode)

// --- PDeviceNode

PDeviceNode::PDeviceNode() = default;

PDeviceNode::PDeviceNode(const PDeviceNode& other)
    : FNode(other), nameValue(other.nameValue), nameText(other.nameText), object1(other.object1), value1(other.value1),
      value2(other.value2), object2(other.object2), object3(other.object3), word(other.word), object4(other.object4) {
    for (int i = 0; i < 4; ++i)
        flags[i] = other.flags[i];
}

PDeviceNode::~PDeviceNode() = default;

tresult PDeviceNode::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IController)
    KR_QUERY_INTERFACE(queryIid, obj, IDevice2)
    if (obj && iidEqual(queryIid, IDevice::iid.toTUID())) {
        addRef();
        *obj = static_cast<IDevice*>(static_cast<IDevice2*>(this));
        return kResultOk;
    }
    return FNode::queryInterface(queryIid, obj);
}

int32 PDeviceNode::handleMessage(FMessage& message) {
    return notify(message) ? 1 : 0;
}

const String& PDeviceNode::getNodeTitle() const {
    static const String empty;
    return empty;
}

UValue* PDeviceNode::findValue(int32 tag) {
    return reinterpret_cast<UValue*>(queryValue(5, tag, nullptr));
}

void PDeviceNode::setValueByTag(int32 tag, int32 value) {
    if (UValue* found = findValue(tag)) {
        found->setValue(value);
        found->notifyEdit();
    }
}

int32 PDeviceNode::getValueByTag(int32 tag) {
    UValue* found = findValue(tag);
    return found ? found->getValue() : 0;
}

intptr_t PDeviceNode::queryValue(int32 /*kind*/, int32 /*tagOrIndex*/, const char8* /*name*/) {
    return 0;
}

// --- PDevice

PDevice::PDevice() = default;

PDevice::PDevice(const PDevice& other)
    : PDeviceNode(other), deviceName(other.deviceName), connectors(other.connectors), channels(other.channels) {}

PDevice::~PDevice() = default;

tresult PDevice::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IConnector)
    return PDeviceNode::queryInterface(queryIid, obj);
}

} // namespace Korvane

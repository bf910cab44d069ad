// The framework's device model in the shell this module needs: device nodes and devices answer their
// interfaces, but their node and device operations answer 0, null or nothing.
#pragma once

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/text/fstring.h"
#include "base/platform/nodes/fnode.h"
#include "base/platform/values/ustringvalue.h"

#include <cstdint>

namespace Korvane {

class FMessage;

// A controller of values that views talk to.
class IController : public FUnknown {
public:
    static constexpr FUID iid{0x61E8B7A2, 0xC0014A7E, 0x8274058E, 0x930171CD};
    // Passes a message on to the controller's message handler; its answer.
    virtual int32 handleMessage(FMessage& message) = 0;
    // The view the controller takes for the one given (null for none).
    virtual FUnknown* checkView(FUnknown* view) = 0;
    virtual int32 getControllerState() = 0;

protected:
    ~IController() = default;
};

class IDevice : public FUnknown {
public:
    static constexpr FUID iid{0x6A55D22C, 0xAF994846, 0xA5055148, 0x28B17F11};

protected:
    ~IDevice() = default;
};

class IDevice2 : public IDevice {
public:
    static constexpr FUID iid{0xAA9BD1AE, 0x0EF94229, 0xB79F96F0, 0xA9BB031D};

protected:
    ~IDevice2() = default;
};

class IConnector : public FUnknown {
public:
    static constexpr FUID iid{0x52F474D9, 0xA7284CA5, 0xA9CC0C30, 0x7B17127A};

protected:
    ~IConnector() = default;
};

// A node of the device model.
class PDeviceNode : public FNode, public IController, public IDevice2 {
public:
    KR_DECLARE_CMOBJECT(PDeviceNode, FNode)

    PDeviceNode();
    PDeviceNode(const PDeviceNode& other);
    PDeviceNode& operator=(const PDeviceNode&) = delete;
    ~PDeviceNode() override;

    // IController and IDevice2 (with IDevice), then FObject's answers; each adds a reference.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FNode)

    // IController
    int32 handleMessage(FMessage& message) override;
    FUnknown* checkView(FUnknown* view) override { return view; }
    int32 getControllerState() override { return 0; }

    // The device the node belongs to: none for a plain node.
    virtual PDeviceNode* getOwningDevice() { return nullptr; }
    // A shared empty text.
    virtual const String& getNodeTitle() const;
    virtual int32 getNodeIndex() const { return -1; }
    virtual bool isNodeEnabled() const { return true; }
    virtual bool isNodeVisible() const { return true; }
    // The value of the tag (queryValue kind 5).
    virtual UValue* findValue(int32 tag);
    // Sets the found value through its integer setter.
    virtual void setValueByTag(int32 tag, int32 value);
    // The found value's integer value; 0 without one.
    virtual int32 getValueByTag(int32 tag);
    // The value table query; none here (0).
    virtual intptr_t queryValue(int32 kind, int32 tagOrIndex, const char8* name);

protected:
    // Of the full device model; this module reads none of them.
    UStringValue nameValue;
    String nameText;
    FUnknown* object1 = nullptr;
    UValue value1;
    UValue value2;
    FUnknown* object2 = nullptr;
    FUnknown* object3 = nullptr;
    int32 word = 0;
    FUnknown* object4 = nullptr;
    bool flags[4] = {false, false, false, false};
};

// A device: a node that is its own device, with connectors.
class PDevice : public PDeviceNode, public IConnector {
public:
    KR_DECLARE_CMOBJECT(PDevice, PDeviceNode)

    PDevice();
    PDevice(const PDevice& other);
    ~PDevice() override;

    // Adds IConnector to the node's answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(PDeviceNode)

    PDeviceNode* getOwningDevice() override { return this; }

protected:
    String deviceName;
    CmArray connectors{0, 10};
    CmArray channels{0, 10};
};

} // namespace Korvane

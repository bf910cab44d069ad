// A host application object for programs that host a plug-in on their own: it names itself and makes
// the messages and attribute lists a plug-in asks for.
#pragma once

#include "base/plugininterface/interfaces/ihostapplication.h"

namespace Korvane::Qev {

// Not reference-counted: the owner keeps it alive while plug-ins use it (addRef and release answer 1).
class HostApplication : public IHostApplication {
public:
    // The name getName answers.
    static constexpr const char8* kName = "My QEV3 HostApplication";

    HostApplication() = default;
    virtual ~HostApplication() = default;

    // FUnknown: FUnknown and IHostApplication with the object itself.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    // IHostApplication
    tresult getName(String128 name) override;
    tresult createInstance(const TUID cid, const TUID iid, void** obj) override;

    // What every host of this system makes for a plug-in: a HostMessage when class and interface are
    // both IMessage, a HostAttributeList when both are IAttributeList (kResultOk, one reference for the
    // caller); anything else: null and kResultFalse.
    static tresult createHostObject(const TUID cid, const TUID iid, void** obj);
};

} // namespace Korvane::Qev

// The process-wide host context that the document side hands to the plug-in-kit components it creates
// (wrapped effects, module controllers): the host-application interface (name, messages) and the
// framework's class creation.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/object/ihostclasses.h"
#include "base/plugininterface/interfaces/ihostapplication.h"

namespace Ombrix {

class HostContext : public Korvane::CmObject, public Korvane::IHostClasses, public Korvane::Qev::IHostApplication {
public:
    // The process-wide object, made on first use and released when the module unloads (null once the
    // module's shutdown has started and none was made before). First used on the user-interface thread.
    static HostContext* instance();

    HostContext() = default;

    // IHostClasses and IHostApplication answer their parts (a reference added); the rest as FObject.
    Korvane::tresult queryInterface(const Korvane::TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(Korvane::CmObject)

    // IHostClasses: a new framework object from the class registry; when it answers the class
    // identifier as an interface, that interface replaces it. 0 with an object, 1 without.
    Korvane::int32 createInstance(const Korvane::TUID classId, Korvane::FUnknown** out) override;
    // IHostApplication: the application's name (at most 127 characters); 0.
    Korvane::tresult getName(Korvane::Qev::String128 name) override;
    // IHostApplication: messages only (class id = the message interface identifier); 1 for other classes.
    Korvane::tresult createInstance(const Korvane::TUID cid, const Korvane::TUID iid, void** obj) override;

protected:
    ~HostContext() override;
};

} // namespace Ombrix

// The host application as this system's own hosts present it to plug-ins.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/text/fstring.h"
#include "base/plugininterface/interfaces/ihostapplication.h"

namespace Korvane::Qev {

// One object per module, made with the module's static initialisation and gone at unload. It has no state:
// its reference counting does nothing (answers 1) and any thread may use it. It answers only
// IHostApplication and IHostVersionPrivate (not FUnknown). The start-up procedure "QevHostContext" places
// it in the default service context, so that context answers both interfaces through it.
class QevHostContext : public FObject, public IHostApplication, public IHostVersionPrivate {
public:
    KR_DECLARE_CLASS(QevHostContext, FObject)

    // The application name getName reports; without one set, the name is empty.
    using ApplicationNameFunction = String (*)();

    // The module's one instance.
    static QevHostContext& instance();

    // Tells the host context where the running application's name comes from (null: none).
    static void setApplicationNameFunction(ApplicationNameFunction function);

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    // IHostApplication: the application's name, at most 127 characters and a terminating zero.
    tresult getName(String128 name) override;
    // Only messages: a QevMessage without identifier answered as iid; any other class: kResultFalse.
    tresult createInstance(const TUID cid, const TUID iid, void** obj) override;

    // IHostVersionPrivate: the generation of this system's hosts.
    int32 getVersion() override { return kHostVersion; }

    static constexpr int32 kHostVersion = 6;

    // Adds the instance to the default service context (the start-up procedure's work).
    static bool placeInServiceContext();

    ~QevHostContext() override;

private:
    QevHostContext() = default;
};

} // namespace Korvane::Qev

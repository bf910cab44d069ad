// The process-wide crash hook service.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/object/metaclass.h"
#include "base/platform/crash/icrashhook.h"

namespace Korvane {

// One static instance that lives as long as the process; its reference counting does nothing (add-ref
// and release answer 1). Registered with the class registry under the service's identifier (no class
// name, no base class): creating that class identifier gives the one instance.
class CrashHookService : public FObject, public ICrashHookService {
public:
    KR_DECLARE_CLASS(CrashHookService, FObject)

    // The one instance.
    static CrashHookService& instance();

    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    bool setCrashHook(ICrashHook* hook) override;
    // The stored hook, or null.
    ICrashHook* getCrashHook() const { return currentHook(); }
    // The same without the instance (safe inside a signal handler).
    static ICrashHook* currentHook();

    static MetaClass metaClassRecord;

private:
    CrashHookService() = default;
    static FObject* newInstance();
};

} // namespace Korvane

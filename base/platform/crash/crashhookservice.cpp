#include "base/platform/crash/crashhookservice.h"

#include <atomic>

namespace Korvane {

namespace {

// Read inside crash handling: a plain atomic pointer, written once.
std::atomic<ICrashHook*> storedHook{nullptr};

} // namespace

MetaClass CrashHookService::metaClassRecord(nullptr, &CrashHookService::newInstance, ICrashHookService::iid.toTUID(),
                                            nullptr, 0);

CrashHookService& CrashHookService::instance() {
    static CrashHookService service;
    return service;
}

FObject* CrashHookService::newInstance() {
    return &instance();
}

tresult CrashHookService::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, ICrashHookService)
    return FObject::queryInterface(queryIid, obj);
}

bool CrashHookService::setCrashHook(ICrashHook* hook) {
    ICrashHook* expected = nullptr;
    return storedHook.compare_exchange_strong(expected, hook);
}

ICrashHook* CrashHookService::currentHook() {
    return storedHook.load();
}

} // namespace Korvane

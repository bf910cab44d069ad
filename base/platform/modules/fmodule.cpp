#include "base/platform/modules/fmodule.h"

#include "base/platform/services/defaultservicecontext.h"

#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FModule, FModuleBase)

namespace {
using GetFactoryProc = IPluginFactory* (*)();
}

FModule::FModule(FPath* path) : FModuleBase(path) {}

FModule::FModule(const FModule& other) : FModuleBase(other) {
    LockGuard guard(other.lock);
    factoryInfo = other.factoryInfo;
}

FModule::~FModule() {
    unload();
}

bool FModule::loadEntries() {
    LockGuard guard(lock);
    auto getFactoryEntry = reinterpret_cast<GetFactoryProc>(getEntry("GetPluginFactory"));
    if (!getFactoryEntry) {
        loadError = "the module has no plug-in factory entry";
        return false;
    }
    IPluginFactory* made = getFactoryEntry();
    if (!made) {
        loadError = "the module gave no plug-in factory";
        return false;
    }
    if (factory) factory->release();
    factory = made;
    void* obj = nullptr;
    if (factory->queryInterface(IPluginFactory3::iid.toTUID(), &obj) == kResultOk && obj) {
        auto* factory3 = static_cast<IPluginFactory3*>(obj);
        factory3->setHostContext(getDefaultServiceContext());
        factory3->release();
    }
    // A module whose factory is in use stays loaded until it is unloaded explicitly.
    setResident(true);
    return true;
}

void FModule::releaseEntries() {
    LockGuard guard(lock);
    if (factory) {
        factory->release();
        factory = nullptr;
    }
}

IPluginFactory* FModule::getFactory(bool loadIfNeeded) {
    LockGuard guard(lock);
    if (!factory && loadIfNeeded) load();
    return factory;
}

void FModule::setFactoryInfo(const PluginFactoryInfo& info) {
    LockGuard guard(lock);
    std::memcpy(&factoryInfo, &info, sizeof factoryInfo);
    if (factoryInfo.flags & kResidentFactoryFlag) setResident(true);
}

} // namespace Korvane

// A plug-in module: a loadable library that hands out its plug-in class factory.
#pragma once

#include "base/platform/modules/fmodulebase.h"
#include "base/platform/modules/ipluginfactory.h"

namespace Korvane {

// Loading an FModule obtains its factory through the "GetPluginFactory" export; a factory that offers
// IPluginFactory3 receives the default service context as host context. A module whose factory was
// obtained becomes resident: it stays loaded until it is unloaded explicitly or destroyed.
class FModule : public FModuleBase {
public:
    KR_DECLARE_CMOBJECT(FModule, FModuleBase)

    // The factory information bit that makes a module resident.
    static constexpr int32 kResidentFactoryFlag = 8;

    explicit FModule(FPath* path = nullptr);
    // A new, unloaded module for a copy of the other's path, with its flags and factory information.
    FModule(const FModule& other);
    // Unloads the library, then destroys the base.
    ~FModule() override;

    // Looks up "GetPluginFactory" and keeps what it answers (one reference); false when there is no
    // such export or it answers null.
    bool loadEntries() override;
    // Releases the factory.
    void releaseEntries() override;

    // The factory (no reference added for the caller). Without one and with loadIfNeeded the module is
    // loaded first; without loadIfNeeded it never loads.
    IPluginFactory* getFactory(bool loadIfNeeded = true);
    // Copies the record; its resident bit (kResidentFactoryFlag) makes the module resident.
    void setFactoryInfo(const PluginFactoryInfo& info);
    const PluginFactoryInfo& getFactoryInfo() const { return factoryInfo; }

private:
    PluginFactoryInfo factoryInfo{};
    IPluginFactory* factory = nullptr;
};

} // namespace Korvane

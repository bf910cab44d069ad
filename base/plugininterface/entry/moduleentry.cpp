#include "base/plugininterface/entry/moduleentry.h"

#include "base/os/module/osmodule.h"

// The linking module provides these; a program that links the kit without them gets an entry that
// refuses to start instead of a link failure.
Korvane::int32 moduleStart() __attribute__((weak));
Korvane::int32 moduleStop() __attribute__((weak));

namespace Korvane {

namespace {
std::string& modulePathStore() {
    static std::string path;
    return path;
}

// The loader's notification that the module was attached to the process: remember which file it is.
struct ModuleAttach {
    ModuleAttach() { modulePathStore() = Os::modulePathOfAddress(reinterpret_cast<const void*>(&InitDll)); }
};
const ModuleAttach moduleAttach;
} // namespace

const std::string& getModuleInstancePath() {
    return modulePathStore();
}

} // namespace Korvane

extern "C" {

Korvane::int32 InitDll() {
    return moduleStart ? moduleStart() : 0;
}

Korvane::int32 ExitDll() {
    return moduleStop ? moduleStop() : 0;
}
}

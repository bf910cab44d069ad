#include "base/os/module/osmodule.h"

#include <dlfcn.h>

namespace Korvane::Os {

namespace {
thread_local std::string lastError;

void noteError() {
    const char* message = dlerror();
    lastError = message ? message : "";
}
} // namespace

ModuleHandle loadModule(const std::string& path) {
    lastError.clear();
    if (path.empty()) {
        lastError = "empty module path";
        return nullptr;
    }
    ModuleHandle handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) noteError();
    return handle;
}

void* findModuleSymbol(ModuleHandle module, const char* name) {
    if (!module || !name) return nullptr;
    dlerror(); // clear a stale message: a symbol may legitimately be null
    void* symbol = dlsym(module, name);
    if (!symbol) noteError();
    return symbol;
}

bool unloadModule(ModuleHandle module) {
    if (!module) return false;
    if (dlclose(module) != 0) {
        noteError();
        return false;
    }
    return true;
}

std::string moduleError() {
    return lastError;
}

std::string modulePathOfAddress(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

} // namespace Korvane::Os

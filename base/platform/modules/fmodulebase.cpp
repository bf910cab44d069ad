#include "base/platform/modules/fmodulebase.h"

#include "base/core/text/fstring.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fpath.h"
#include "base/os/module/osmodule.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FModuleBase, CmObject)

namespace {

using StartProc = int32 (*)();
using StopProc = int32 (*)();

FPath* copyPath(const FPath* path) {
    return path ? static_cast<FPath*>(path->clone()) : nullptr;
}

} // namespace

FModuleBase::FModuleBase(FPath* path) : path(copyPath(path)) {}

FModuleBase::FModuleBase(const FModuleBase& other) : CmObject(other), path(copyPath(other.path)) {
    LockGuard guard(other.lock);
    flags = other.flags;
}

FModuleBase::~FModuleBase() {
    if (path) path->release();
}

bool FModuleBase::equals(const CmObject* other) const {
    if (other == this) return true;
    if (!other || !other->isTypeOf(FModuleBase::staticClassName(), true)) return CmObject::equals(other);
    const auto* module = static_cast<const FModuleBase*>(other);
    if (!path || !module->path) return false;
    return path->equals(module->path);
}

int32 FModuleBase::addUse() {
    LockGuard guard(lock);
    return ++useCount;
}

int32 FModuleBase::releaseUse() {
    LockGuard guard(lock);
    if (--useCount > 0) return useCount;
    if (!(flags & kResident)) unload();
    return 0;
}

void FModuleBase::getName(String& name) const {
    if (!path) {
        name.assign8("");
        return;
    }
    path->getNameWithoutExtension(name);
}

bool FModuleBase::load() {
    LockGuard guard(lock);
    // A loaded module stays as it is: a second load would start the library twice and lose its entries.
    if (library) return true;
    loadError.clear();
    std::string text;
    if (!path || !path->isTypeOf("FNPath", true) || !FNFileSystem::getNativeText(*path, text)) {
        loadError = "not a native file path";
        unload();
        return false;
    }
    void* handle = Os::loadModule(text);
    if (!handle) {
        loadError = Os::moduleError();
        unload();
        return false;
    }
    if (auto start = reinterpret_cast<StartProc>(Os::findModuleSymbol(handle, "InitDll"))) {
        if (start() == 0) {
            // A module that refuses to start is freed without being stopped.
            Os::unloadModule(handle);
            loadError = "the module refused to start";
            unload();
            return false;
        }
    }
    library = handle;
    if (loadEntries()) return true;
    if (loadError.empty()) loadError = "the module offers no entries";
    unload();
    return false;
}

void FModuleBase::unload() {
    LockGuard guard(lock);
    if (!library) return;
    releaseEntries();
    if (auto stop = reinterpret_cast<StopProc>(Os::findModuleSymbol(library, "ExitDll"))) stop();
    Os::unloadModule(library);
    library = nullptr;
    useCount = 0;
}

bool FModuleBase::loadEntries() {
    return true;
}

void FModuleBase::releaseEntries() {}

void FModuleBase::setResident(bool resident) {
    LockGuard guard(lock);
    if (resident)
        flags |= kResident;
    else
        flags &= ~kResident;
}

bool FModuleBase::isResident() const {
    LockGuard guard(lock);
    return (flags & kResident) != 0;
}

bool FModuleBase::isLoaded() const {
    LockGuard guard(lock);
    return library != nullptr;
}

int32 FModuleBase::getUseCount() const {
    LockGuard guard(lock);
    return useCount;
}

uint32 FModuleBase::getFlags() const {
    LockGuard guard(lock);
    return flags;
}

std::string FModuleBase::getLoadError() const {
    LockGuard guard(lock);
    return loadError;
}

void* FModuleBase::getEntry(const char8* name) const {
    LockGuard guard(lock);
    return library ? Os::findModuleSymbol(library, name) : nullptr;
}

} // namespace Korvane

#include "base/io/resources/resourcelocator.h"

#include "base/core/streams/fmemorystream.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>

namespace Korvane {

namespace {

std::mutex tableLock;
std::map<ResourceLocator::ModuleHandle, const ModuleResource*>& tables() {
    static std::map<ResourceLocator::ModuleHandle, const ModuleResource*> map;
    return map;
}
std::atomic<ResourceLocator::ModuleHandle> defaultModule{nullptr};
std::atomic<uint32> lookups{0};

bool sameName(const char16* a, const char16* b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

int32 typeOfKind(int16 kind) {
    return kind == 0   ? ResourceLocator::kResourceBitmap
           : kind == 1 ? ResourceLocator::kResourceCursor
                       : ResourceLocator::kResourceData;
}

} // namespace

ResourceLocator::ResourceLocator(int16 kind, int32 id, ModuleHandle module)
    : kind(kind), id(id), name(nullptr), module(module) {}

ResourceLocator::ResourceLocator(int16 kind, const char16* name, ModuleHandle module)
    : kind(kind), id(-1), name(name), module(module) {}

ResourceLocator::ModuleHandle ResourceLocator::getModule() const {
    return module ? module : defaultModule.load();
}

const ModuleResource* ResourceLocator::find() const {
    ModuleHandle handle = getModule();
    if (!handle) return nullptr;
    lookups++;
    const ModuleResource* table = nullptr;
    {
        std::lock_guard<std::mutex> guard(tableLock);
        auto it = tables().find(handle);
        if (it != tables().end()) table = it->second;
    }
    if (!table) return nullptr;
    const int32 type = typeOfKind(kind);
    for (const ModuleResource* entry = table; entry->data; entry++) {
        if (entry->type != type) continue;
        if (name ? (entry->name && sameName(entry->name, name))
                 : (!entry->name && (entry->id & 0xFFFF) == (id & 0xFFFF)))
            return entry;
    }
    return nullptr;
}

const void* ResourceLocator::loadCursor() {
    if (kind != 1) return nullptr;
    return find();
}

uint32 ResourceLocator::getSize() {
    if (size > 0) return size;
    const ModuleResource* entry = find();
    if (!entry) return 0;
    size = entry->size;
    return size;
}

FMemoryStream* ResourceLocator::openStream() {
    const ModuleResource* entry = find();
    if (!entry) return nullptr;
    if (size == 0) size = entry->size;
    // The stream reads the module's bytes in place; it is handed out for reading only.
    return new (std::nothrow) FMemoryStream(const_cast<void*>(entry->data), static_cast<int64>(entry->size));
}

void ResourceLocator::setDefaultModule(ModuleHandle handle) {
    defaultModule.store(handle);
}

ResourceLocator::ModuleHandle ResourceLocator::getDefaultModule() {
    return defaultModule.load();
}

void ResourceLocator::registerModuleResources(ModuleHandle handle, const ModuleResource* table) {
    std::lock_guard<std::mutex> guard(tableLock);
    if (table)
        tables()[handle] = table;
    else
        tables().erase(handle);
}

uint32 ResourceLocator::countLookups() {
    return lookups.load();
}

} // namespace Korvane

// Resources built into a module (bitmaps, cursors, data files) and the locator that opens them.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class FMemoryStream;

// One resource of a module's table. Tables end with an entry whose data is null.
struct ModuleResource {
    int32 type;         // kResourceBitmap, kResourceCursor or kResourceData
    int32 id;           // the number (low 16 bits count), or -1 for a named resource
    const char16* name; // the name, or null for a numbered resource
    const void* data;   // the bytes, owned by the module
    uint32 size;        // their number
};

// Names one resource of a module by kind and by number or name, and opens it without the caller knowing
// where the module keeps it. Modules register their resource table for their handle when they are
// loaded (registerModuleResources); the default module is the one the application records at start-up.
class ResourceLocator {
public:
    // Resource types by kind: kind 0 bitmaps, kind 1 cursors, any other kind data.
    enum ResourceType : int32 {
        kResourceCursor = 1,
        kResourceBitmap = 2,
        kResourceData = 10,
    };
    using ModuleHandle = void*;

    // A numbered resource: name null, size 0.
    ResourceLocator(int16 kind, int32 id, ModuleHandle module = nullptr);
    // A named resource (the name must outlive the locator): id -1, size 0.
    ResourceLocator(int16 kind, const char16* name, ModuleHandle module = nullptr);
    virtual ~ResourceLocator() = default;

    // The module, or the default module when the locator has none.
    ModuleHandle getModule() const;
    // Kind 1 only (any other kind answers null without looking): the cursor resource, as the handle the
    // toolkit makes its cursor from (the resource's table entry); null when not found or no module.
    const void* loadCursor();
    // The cached size when above 0; otherwise the resource's size, cached; 0 when it is not found or there
    // is no module.
    uint32 getSize();
    // A new read-only memory stream over the resource's bytes (which stay the module's), one reference
    // for the caller; caches the size. Null when the resource is not found or there is no module.
    FMemoryStream* openStream();

    // The module the application records at start-up; null until then.
    static void setDefaultModule(ModuleHandle module);
    static ModuleHandle getDefaultModule();
    // Registers (or, with null, removes) the resource table of a module. The table must outlive it.
    static void registerModuleResources(ModuleHandle module, const ModuleResource* table);
    // Number of lookups in module tables so far (for tests that check the cache).
    static uint32 countLookups();

    int16 kind;
    int32 id;
    const char16* name;
    ModuleHandle module;
    uint32 size = 0;

private:
    const ModuleResource* find() const;
};

} // namespace Korvane

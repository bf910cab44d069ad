// A shared library loaded by name for the lifetime of the object, handing out its exported functions.
#pragma once

#include "base/core/object/fobject.h"

namespace Korvane {

// Plug-in modules are loaded by the module classes (FModule), not by this class.
//
// An instance belongs to one thread at a time; the system loader serialises loading itself.
class FDynLibrary : public FObject {
public:
    KR_DECLARE_CLASS(FDynLibrary, FObject)

    // The platform's extension of shared libraries, appended on request.
    static constexpr const char16* kExtension = u".so";

    // Null name: nothing is loaded. Otherwise load (name, addExtension).
    explicit FDynLibrary(const char16* name = nullptr, bool addExtension = true);
    // Frees the library when one is loaded.
    ~FDynLibrary() override;
    FDynLibrary(const FDynLibrary&) = delete;
    FDynLibrary& operator=(const FDynLibrary&) = delete;

    // When a library is loaded already: true and nothing else. Otherwise the name (with ".so" appended
    // when addExtension is set) goes to the system loader, which searches its library folders for a name
    // without a folder; answers whether a library is loaded.
    bool load(const char16* name, bool addExtension = true);
    // The address of the exported function with that name; null when nothing is loaded or the library
    // has no such export.
    void* getEntry(const char8* name) const;
    // False when nothing is loaded; otherwise frees the library and answers true.
    bool unload();

    bool isLoaded() const { return loaded; }

private:
    bool loaded = false;
    void* library = nullptr;
};

} // namespace Korvane

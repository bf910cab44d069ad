// A loadable shared library on disk with optional start and stop entry points.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/thread/flock.h"

#include <string>

namespace Korvane {

class FPath;
class String;

// A module is loaded from its path (a native path), started through its "InitDll" export when it has
// one and stopped through "ExitDll" before it is freed. Users count their use of a loaded module;
// the last releaseUse unloads it unless it is resident.
//
// The lock guards the handle, the factory of derived classes and both counters; operations that hold
// it call each other (it is re-entrant). The path never changes after construction.
class FModuleBase : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FModuleBase, CmObject)

    // Bits of the flags word.
    static constexpr uint32 kResident = 1; // not unloaded when the use count falls to zero

    // The module keeps its own copy (a clone) of the path; null: a module without a path.
    explicit FModuleBase(FPath* path = nullptr);
    // A new, unloaded module for a copy of the other's path, with its flags (no handle is shared).
    FModuleBase(const FModuleBase& other);
    FModuleBase& operator=(const FModuleBase&) = delete;
    // Releases the path; does not unload by itself.
    ~FModuleBase() override;

    // Another FModuleBase (derived classes included) with an equal path; identity for anything else
    // (and for modules without a path).
    bool equals(const CmObject* other) const override;

    // ---- Module operations (slot order) ----
    // Counts a use; answers the new count.
    virtual int32 addUse();
    // Counts a use off. A count above 0 is answered; at 0 or below the module is unloaded unless it is
    // resident, and 0 is answered.
    virtual int32 releaseUse();
    // The path's name without extension into the text; empty without a path.
    virtual void getName(String& name) const;
    // Loads the library, starts it and calls loadEntries. False, with the module unloaded, when the
    // path is not native, the library does not load, its "InitDll" refuses or loadEntries fails.
    virtual bool load();
    // When loaded: releaseEntries, "ExitDll", frees the library and sets the use count to 0.
    virtual void unload();
    // Called by load once the library is loaded and started. Nothing to do here: true.
    virtual bool loadEntries();
    // Called by unload before the library is stopped and freed. Nothing to do here.
    virtual void releaseEntries();

    // ---- Non-virtual ----
    void setResident(bool resident);
    bool isResident() const;
    bool isLoaded() const;
    int32 getUseCount() const;
    uint32 getFlags() const;
    // The module's path (no reference added), or null.
    FPath* getPath() const { return path; }
    // The system's message of the last load that failed (empty when the last load succeeded or none ran).
    std::string getLoadError() const;
    // The address of the loaded library's export of that name; null when not loaded or there is none.
    void* getEntry(const char8* name) const;

protected:
    FPath* path = nullptr;
    void* library = nullptr;
    mutable FLock lock;
    int32 useCount = 0;
    uint32 flags = 0;
    std::string loadError;
};

} // namespace Korvane

// FDefaultPool: the preferences store. Named groups of named values, the auto savers (objects that store
// and restore their own state with the store) and the callbacks run before saving and after loading.
// One process-wide main store serves every subsystem; it is written to the preferences file "Defaults".
//
// The store has no lock: it is used from one thread at a time (application start-up and shutdown, the
// preferences dialog).
#pragma once

#include "base/core/object/cmobject.h"
#include "base/io/preferences/fdefaults.h"
#include "base/io/preferences/idefaultpool.h"

#include <vector>

namespace Korvane {

class FNPath;

class FDefaultPool : public CmObject, public IDefaultPool, public IDefaultPoolFile {
public:
    KR_DECLARE_CMOBJECT(FDefaultPool, CmObject)

    using Callback = void (*)();

    // counted: ordinary reference counting; the main store has it switched off (addRef and release
    // answer 1 and do nothing).
    explicit FDefaultPool(bool counted = true);
    // Copies the groups, the auto savers and the two flags; the kept auto-saver state is not shared.
    FDefaultPool(const FDefaultPool& other);
    FDefaultPool& operator=(const FDefaultPool&) = delete;
    ~FDefaultPool() override;

    // The three store identifiers answer IDefaultPool, IDefaultPoolFile its own; others as FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override { return counted ? CmObject::addRef() : 1; }
    uint32 release() override { return counted ? CmObject::release() : 1; }

    // "Entries" (one set per non-empty group) and "AutoSavers" (only with auto savers registered).
    bool storeAttributes(FAttributes& attributes) override;
    // Replaces the groups by those of "Entries"; keeps "AutoSavers" for restoreAutoSavers.
    bool restoreAttributes(FAttributes& attributes) override;

    // Null when the store is shut down or the name is empty. The first group of that name decides: of
    // another version it is removed (its values are gone); with create a missing group is made.
    FDefaults* findDefaults(const char8* name, int32 version = 0, bool create = true);
    // Removes the first group of that name and version.
    void removeDefaults(const char8* name, int32 version = 0);
    int32 countGroups() const { return static_cast<int32>(groups.size()); }

    // ---- IDefaultPool ----
    bool setInt(const char8* group, const char8* key, int32 value) override;
    bool getInt(const char8* group, const char8* key, int32& value) override;
    bool setFloat(const char8* group, const char8* key, double value) override;
    bool getFloat(const char8* group, const char8* key, double& value) override;
    bool setString8(const char8* group, const char8* key, const char8* text) override;
    const char8* getString8(const char8* group, const char8* key) override;
    bool setObject(const char8* group, const char8* key, FUnknown* object) override;
    FUnknown* getObject(const char8* group, const char8* key) override;
    bool setString16(const char8* group, const char8* key, const char16* text) override;
    const char16* getString16(const char8* group, const char8* key) override;
    bool setString(const char8* group, const char8* key, const char16* text) override;
    const char16* getString(const char8* group, const char8* key) override;

    // Object access with a group version; setObject takes over the caller's reference.
    CmObject* getObject(const char8* group, const char8* key, const char8* className, int32 version);
    bool setObject(const char8* group, const char8* key, CmObject* object, int32 version);

    // ---- IDefaultPoolFile (a standalone store) ----
    bool load(const char8* fileName, const char8* rootName) override;
    bool save(const char8* fileName, const char8* rootName) override;

    // Appends an auto saver (no reference taken).
    void addAutoSaver(CmObject* object);
    // Start-up load of the preferences file "Defaults": a backup, when there is one, replaces the file
    // first. Answers the load's result; the store stays empty when it fails.
    bool load();
    // Lets the auto savers restore from the kept state, runs the post-load callbacks, sets loaded.
    bool restoreAutoSavers();
    // Nothing before restoreAutoSavers (answers false). Runs the pre-save callbacks when asked, then
    // writes the file unless the preferences are ignored. True when loaded and the file was written (or
    // the preferences are ignored).
    bool save(bool runCallbacks);
    // Removes the groups, forgets the auto savers and disables every lookup.
    void shutdown();
    bool isLoaded() const { return loaded; }
    bool isDisabled() const { return disabled; }

    // "Ignore Preferences": makes a backup of the file (the next start uses it again) and stops the main
    // store from being written in this run.
    bool ignorePreferences();
    // "Trash Preferences": the file is renamed "Defaults (Trashed)"; the store starts empty.
    bool trashPreferences();

    // ---- process-wide ----
    static FDefaultPool& getMainStore();
    static void addPreSaveCallback(Callback callback);
    static void addPostLoadCallback(Callback callback);
    static bool isIgnored();
    static void setIgnored(bool ignored);
    // The second store (made on first request with create), or null.
    static FDefaultPool* getSecondStore(bool create);
    // Folder of the preferences file: by default the application's data folder.
    static void setFolder(const FNPath* folder);
    static FNPath getFolder();

    static constexpr const char8* kFileName = "Defaults";
    static constexpr const char8* kTrashedName = "Defaults (Trashed)";
    static constexpr const char8* kRootName = "Defaults";

private:
    void removeAll();

    std::vector<FDefaults*> groups;        // owned
    std::vector<CmObject*> autoSavers;     // not owned
    FAttributes* autoSaverState = nullptr; // one reference, or null
    bool loaded = false;
    bool disabled = false;
    bool counted;
};

} // namespace Korvane

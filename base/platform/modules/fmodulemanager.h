// The modules found in one folder, with the module cache that remembers across runs what each unchanged
// module file offered, so that it need not be loaded again.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/text/fstring.h"
#include "base/platform/modules/fmodulebase.h"
#include "base/platform/values/umenu.h"
#include "base/platform/values/ustringlistvalue.h"

#include <new>
#include <string>

namespace Korvane {

class FDefaultPool;
class FDefaults;
class FFileType;
class FPath;

// The manager scans its folder (a folder name relative to the folder of the running module) on first
// demand and makes one module per library file. A module is either restored from its group in the
// module cache (when the group's "LastModified" equals the file's modification time and restoreModule
// accepts it) or registered afresh (registerModule) and recorded in the cache with the file's time.
// What registering means is the subclass's business; the manager writes only "LastModified".
//
// The cache is a defaults pool stored as the settings file "Module Cache" (root "ModuleManager"),
// one group per module, named by cacheKey, all with instance 1. It is outside input: a file that cannot
// be read leaves the cache empty (every module is registered again and the file rewritten), and the
// file is replaced only through a temporary file renamed over it.
//
// No lock: the manager is used from one thread at a time. Each module's own lock serialises its loading.
class FModuleManager : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FModuleManager, CmObject)

    static constexpr const char8* kCacheName = "Module Cache";
    static constexpr const char8* kCacheRootName = "ModuleManager";
    static constexpr const char8* kLastModifiedKey = "LastModified";

    explicit FModuleManager(const char16* folderName = nullptr);
    // The module list (sharing the modules), both texts and the counters; the cache pool is shared with
    // a reference of the copy's own.
    FModuleManager(const FModuleManager& other);
    FModuleManager& operator=(const FModuleManager&) = delete;
    ~FModuleManager() override;

    // ---- Manager operations (slot order) ----
    // The process-wide module file type: "Module", Mac type "shlb", extension "so".
    virtual const FFileType& getModuleFileType();
    // A native path of the package kind, or a path whose file type equals the module file type.
    virtual bool isModuleFile(FPath* path);
    // Saves the cache, then removes (and releases) every module.
    virtual void removeAllModules();
    // A new module for the path, or null. None here.
    virtual FModuleBase* createModule(FPath* path);
    // Restores the module from its cache group; false when the group is not usable. False here.
    virtual bool restoreModule(FDefaults* group, FModuleBase* module);
    // Registers the module from its file, writing what it learns into the group (which is null when the
    // cache pool gives none). True here.
    virtual bool registerModule(FDefaults* group, FModuleBase* module);

    // ---- Scanning ----
    // On the first call: scans the manager's folder; answers the number of modules added. Later calls
    // answer 0 without touching the disk until rescan.
    int32 scan();
    // Scans the folder again, adding only files not yet in the list.
    int32 rescan();
    // Adds a module for every module file below the folder (or, with a filter, every file of that type),
    // then saves the cache; answers the number of modules added. A missing folder gives 0.
    int32 scanFolder(FPath* folder, const FFileType* filter = nullptr);
    // Adds a module for the path when none equal is listed and it restores or registers.
    bool addModule(FPath* path);

    // ---- The list ----
    int32 getModuleCount() const;
    // The module at the position (no reference added), or null.
    FModuleBase* getModuleAt(int32 index) const;
    // The first module whose name equals the text exactly, or null / -1.
    FModuleBase* findModule(const char16* name) const;
    int32 indexOfModule(const char16* name) const;
    // Removes the module at the position and hands it over with the list's reference; null for a bad
    // index.
    FModuleBase* takeModuleAt(int32 index);
    // A new list value of the module names in list order, after the entry "~-~" when withSeparator.
    UStringListValue* makeModuleNameList(bool withSeparator) const;
    // A new menu with one item per module in list order, titled with its name and tagged with its
    // position. (The toolkit's menu items carry no data object, so the target is not attached.)
    UMenu* makeModuleMenu(CmObject* target) const;

    // ---- The cache ----
    // The cache pool, loaded from its file on first use (no reference added).
    FDefaultPool* getCache();
    // Writes the cache file when the pool exists and modules are listed.
    void saveCache();
    // The group key of a module (UTF-8): the folder name, the module's sub-folder below the manager's
    // folder (or "/" when it lies elsewhere), then its name: "Components/Name", "Components/Sub/Name".
    std::string cacheKey(FModuleBase* module);

    // ---- State ----
    const String& getFolderName() const { return folderName; }
    bool isScanned() const { return scanned; }
    // The manager's folder: the folder name inside the folder that holds the running module.
    FPath* makeFolderPath() const;
    // The files the last scans found but could not use (not a module, failed to load, refused), owning,
    // in the order found; cleared by rescan.
    const CmLinkedList& getRejectedFiles() const { return rejectedFiles; }

protected:
    // Restores the module from a group whose time matches, adding it to the list; otherwise removes the
    // group and answers false.
    bool tryCache(FModuleBase* module);
    // Registers the module, records the file's time in its group and adds it to the list; otherwise
    // removes the group and answers false.
    bool loadAndCache(FModuleBase* module);
    // Records a file that was found and could not be used.
    void reject(FPath* path);

    CmLinkedList modules; // owning
    String folderName;
    String cacheName;
    FDefaultPool* cache = nullptr; // one reference, or null
    int32 cacheInstance = 1;
    bool scanned = false;
    FPath* currentFolder = nullptr; // the folder being scanned (one reference), or null
    CmLinkedList rejectedFiles;     // owning
};

// The two list-making operations make toolkit objects; they are defined here so that only their users
// link the toolkit.
inline UStringListValue* FModuleManager::makeModuleNameList(bool withSeparator) const {
    auto* list = new (std::nothrow) UStringListValue;
    if (!list) return nullptr;
    if (withSeparator) list->addText(u"~-~");
    for (int32 i = 0; i < getModuleCount(); ++i) {
        String name;
        getModuleAt(i)->getName(name);
        name.toWideString();
        list->addText(name.isEmpty() ? u"" : name.text16());
    }
    return list;
}

inline UMenu* FModuleManager::makeModuleMenu(CmObject* /*target*/) const {
    auto* menu = new (std::nothrow) UMenu;
    if (!menu) return nullptr;
    for (int32 i = 0; i < getModuleCount(); ++i) {
        String name;
        getModuleAt(i)->getName(name);
        name.toWideString();
        menu->addItem(name.isEmpty() ? u"" : name.text16(), i);
    }
    return menu;
}

} // namespace Korvane

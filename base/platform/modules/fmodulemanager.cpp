#include "base/platform/modules/fmodulemanager.h"

#include "base/core/object/classfactory.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/text/utf8text.h"
#include "base/core/values/cmtime.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/foldertreewalker.h"
#include "base/io/paths/fnpath.h"
#include "base/io/preferences/fdefaultpool.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FModuleManager, CmObject)

namespace {

FNFileSystem& fileSystem() {
    return FNFileSystem::instance();
}

// The file's modification time as the object model's date-time value; false when it cannot be read.
bool modificationTime(FPath* path, int32& seconds) {
    if (!path) return false;
    CmTime lastWrite;
    CmTime creation;
    if (!fileSystem().getFileTimes(path, lastWrite, creation)) return false;
    seconds = static_cast<int32>(lastWrite.getSeconds());
    return true;
}

} // namespace

FModuleManager::FModuleManager(const char16* folderName) : folderName(folderName), cacheName(kCacheName) {
    modules.setOwnership(true);
    rejectedFiles.setOwnership(true);
}

FModuleManager::FModuleManager(const FModuleManager& other)
    : CmObject(other), folderName(other.folderName), cacheName(other.cacheName), cache(other.cache),
      cacheInstance(other.cacheInstance), scanned(other.scanned) {
    modules.setOwnership(true);
    rejectedFiles.setOwnership(true);
    if (cache) cache->addRef();
    for (int32 i = 0; i < other.modules.count(); ++i) {
        CmObject* module = other.modules.at(i);
        module->addRef();
        modules.append(module);
    }
}

FModuleManager::~FModuleManager() {
    if (currentFolder) currentFolder->release();
    modules.removeAll();
    rejectedFiles.removeAll();
    if (cache) cache->release();
}

// ---- Manager operations ----

const FFileType& FModuleManager::getModuleFileType() {
    static FFileType moduleType("Module", "shlb", "so", "so", nullptr);
    return moduleType;
}

bool FModuleManager::isModuleFile(FPath* path) {
    if (!path) return false;
    if (path->isTypeOf(FNPath::staticClassName(), true) && path->isAlternateFolder()) return true;
    return path->getFileType().isEqual(getModuleFileType());
}

void FModuleManager::removeAllModules() {
    saveCache();
    modules.removeAll();
}

FModuleBase* FModuleManager::createModule(FPath* /*path*/) {
    return nullptr;
}

bool FModuleManager::restoreModule(FDefaults* /*group*/, FModuleBase* /*module*/) {
    return false;
}

bool FModuleManager::registerModule(FDefaults* /*group*/, FModuleBase* /*module*/) {
    return true;
}

// ---- Scanning ----

FPath* FModuleManager::makeFolderPath() const {
    return new (std::nothrow) FNPath(folderName, FNPath::SpecialFolder::Module, FPath::kFolder);
}

int32 FModuleManager::scan() {
    if (scanned) return 0;
    scanned = true;
    FPath* folder = makeFolderPath();
    if (!folder) return 0;
    int32 count = scanFolder(folder);
    folder->release();
    return count;
}

int32 FModuleManager::rescan() {
    scanned = false;
    rejectedFiles.removeAll();
    return scan();
}

int32 FModuleManager::scanFolder(FPath* folder, const FFileType* filter) {
    if (!folder || !fileSystem().folderExists(folder)) return 0;
    auto* start = static_cast<FPath*>(folder->clone());
    if (!start) return 0;
    folder->addRef();
    if (currentFolder) currentFolder->release();
    currentFolder = folder;

    int32 count = 0;
    {
        FolderTreeWalker walker(start);
        while (FPath* entry = walker.next()) {
            auto* candidate = static_cast<FPath*>(entry->clone());
            if (!candidate) continue;
            if (candidate->isShortcut()) fileSystem().resolveShortcut(candidate);
            bool wanted = filter ? candidate->getFileType().isEqual(*filter) : isModuleFile(candidate);
            FModuleBase* module = wanted ? createModule(candidate) : nullptr;
            if (!module) {
                candidate->release();
                continue;
            }
            if (modules.contains(module)) {
                module->release();
                candidate->release();
                continue;
            }
            ++count;
            if (!tryCache(module) && !loadAndCache(module)) {
                reject(candidate);
                module->release();
                --count;
            }
            candidate->release();
        }
    }

    currentFolder->release();
    currentFolder = nullptr;
    saveCache();
    return count;
}

bool FModuleManager::addModule(FPath* path) {
    FModuleBase* module = createModule(path);
    if (!module) return false;
    if (!modules.contains(module)) {
        if (tryCache(module) || loadAndCache(module)) return true;
        reject(path);
    }
    module->release();
    return false;
}

void FModuleManager::reject(FPath* path) {
    if (!path) return;
    if (auto* copy = static_cast<FPath*>(path->clone())) rejectedFiles.append(copy);
}

// ---- The list ----

int32 FModuleManager::getModuleCount() const {
    return modules.count();
}

FModuleBase* FModuleManager::getModuleAt(int32 index) const {
    return static_cast<FModuleBase*>(modules.at(index));
}

FModuleBase* FModuleManager::findModule(const char16* name) const {
    int32 index = indexOfModule(name);
    return index >= 0 ? getModuleAt(index) : nullptr;
}

int32 FModuleManager::indexOfModule(const char16* name) const {
    if (!name) return -1;
    for (int32 i = 0; i < modules.count(); ++i) {
        String moduleName;
        getModuleAt(i)->getName(moduleName);
        if (moduleName.equalsWide(name)) return i;
    }
    return -1;
}

FModuleBase* FModuleManager::takeModuleAt(int32 index) {
    FModuleBase* module = getModuleAt(index);
    if (!module) return nullptr;
    module->addRef(); // the list releases its own reference on removal
    modules.removeAt(index);
    return module;
}

// ---- The cache ----

std::string FModuleManager::cacheKey(FModuleBase* module) {
    std::string key = toUtf8(folderName);
    // The module's folder below the manager's folder, or the separator alone when it lies elsewhere.
    String middle(u"/");
    if (FPath* folder = makeFolderPath()) {
        String managerText;
        folder->getFullPath(managerText);
        folder->release();
        if (FPath* path = module ? module->getPath() : nullptr) {
            const String& moduleFolder = path->folder();
            if (!managerText.isEmpty() && moduleFolder.startsWith(managerText))
                moduleFolder.extract(middle, managerText.length());
        }
    }
    key += toUtf8(middle);
    String name;
    if (module) module->getName(name);
    key += toUtf8(name);
    return key;
}

FDefaultPool* FModuleManager::getCache() {
    if (cache) return cache;
    ClassFactory* factory = ClassFactory::instance();
    FObject* made = factory ? factory->createInstance(IDefaultPoolFile::iid.toTUID()) : nullptr;
    // The persistent pool is the preferences store class, which offers the file interface.
    if (!made && factory) made = factory->createInstanceByName(FDefaultPool::staticClassName());
    if (made) {
        void* obj = nullptr;
        if (made->queryInterface(IDefaultPoolFile::iid.toTUID(), &obj) == kResultOk && obj) {
            auto* file = static_cast<IDefaultPoolFile*>(obj);
            file->load(cacheName.text8(), kCacheRootName);
            file->release();
        }
        if (made->isTypeOf(FDefaultPool::staticClassName(), true))
            cache = static_cast<FDefaultPool*>(made);
        else
            made->release();
    }
    if (cache) return cache;
    // Without a pool of its own the cache lives in the application's store for this run.
    return &FDefaultPool::getMainStore();
}

void FModuleManager::saveCache() {
    if (!cache || modules.isEmpty()) return;
    void* obj = nullptr;
    if (cache->queryInterface(IDefaultPoolFile::iid.toTUID(), &obj) == kResultOk && obj) {
        auto* file = static_cast<IDefaultPoolFile*>(obj);
        file->save(cacheName.text8(), kCacheRootName);
        file->release();
    }
}

bool FModuleManager::tryCache(FModuleBase* module) {
    std::string key = cacheKey(module);
    FDefaultPool* pool = getCache();
    FDefaults* group = pool ? pool->findDefaults(key.c_str(), cacheInstance, false) : nullptr;
    if (!group) return false;
    int32 stored = group->getInt(kLastModifiedKey);
    int32 current = 0;
    if (stored != 0 && modificationTime(module->getPath(), current) && stored == current &&
        restoreModule(group, module)) {
        modules.append(module);
        return true;
    }
    pool->removeDefaults(key.c_str(), cacheInstance);
    return false;
}

bool FModuleManager::loadAndCache(FModuleBase* module) {
    std::string key = cacheKey(module);
    FDefaultPool* pool = getCache();
    FDefaults* group = pool ? pool->findDefaults(key.c_str(), cacheInstance, true) : nullptr;
    if (registerModule(group, module)) {
        int32 current = 0;
        if (group && modificationTime(module->getPath(), current)) group->setInt(kLastModifiedKey, current);
        modules.append(module);
        return true;
    }
    if (pool) pool->removeDefaults(key.c_str(), cacheInstance);
    return false;
}

} // namespace Korvane

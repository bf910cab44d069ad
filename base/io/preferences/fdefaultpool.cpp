#include "base/io/preferences/fdefaultpool.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/io/paths/fnpath.h"
#include "base/io/preferences/preferencesfile.h"

#include <cstring>
#include <memory>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FDefaultPool, CmObject)

namespace {

struct ProcessState {
    std::vector<FDefaultPool::Callback> preSave;
    std::vector<FDefaultPool::Callback> postLoad;
    bool ignored = false;
    std::unique_ptr<FNPath> folder;
    IPtr<FDefaultPool> secondStore;
};

ProcessState& state() {
    static ProcessState instance;
    return instance;
}

// Class records without names: three identifiers give the main store, one a new standalone store.
FObject* createMainStore() {
    return &FDefaultPool::getMainStore();
}
FObject* createStandaloneStore() {
    return new (std::nothrow) FDefaultPool;
}
const MetaClass mainStoreRecord1(nullptr, &createMainStore, IDefaultPool::iid.toTUID());
const MetaClass mainStoreRecord2(nullptr, &createMainStore, kDefaultPoolIid2.toTUID());
const MetaClass mainStoreRecord3(nullptr, &createMainStore, kDefaultPoolIid3.toTUID());
const MetaClass standaloneStoreRecord(nullptr, &createStandaloneStore, IDefaultPoolFile::iid.toTUID());

PreferencesFile mainFile() {
    return PreferencesFile(FDefaultPool::getFolder(), FDefaultPool::kFileName);
}

} // namespace

FDefaultPool::FDefaultPool(bool counted) : counted(counted) {}

FDefaultPool::FDefaultPool(const FDefaultPool& other)
    : CmObject(other), IDefaultPool(), IDefaultPoolFile(), autoSavers(other.autoSavers), loaded(other.loaded),
      disabled(other.disabled), counted(true) {
    for (FDefaults* group : other.groups)
        if (auto* copy = static_cast<FDefaults*>(group->clone())) groups.push_back(copy);
}

FDefaultPool::~FDefaultPool() {
    removeAll();
    if (autoSaverState) autoSaverState->release();
}

tresult FDefaultPool::queryInterface(const TUID queryIid, void** obj) {
    if (obj && (iidEqual(queryIid, IDefaultPool::iid.toTUID()) || iidEqual(queryIid, kDefaultPoolIid2.toTUID()) ||
                iidEqual(queryIid, kDefaultPoolIid3.toTUID()))) {
        addRef();
        *obj = static_cast<IDefaultPool*>(this);
        return kResultOk;
    }
    if (counted) {
        KR_QUERY_INTERFACE(queryIid, obj, IDefaultPoolFile)
    }
    return CmObject::queryInterface(queryIid, obj);
}

void FDefaultPool::removeAll() {
    for (FDefaults* group : groups)
        group->release();
    groups.clear();
}

FDefaults* FDefaultPool::findDefaults(const char8* name, int32 version, bool create) {
    if (disabled || !name || !*name) return nullptr;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if (!(*it)->hasName(name)) continue;
        if ((*it)->getVersion() == version) return *it;
        // Another version: its values no longer apply.
        (*it)->release();
        groups.erase(it);
        break;
    }
    if (!create) return nullptr;
    auto* group = new (std::nothrow) FDefaults(name, version);
    if (group) groups.push_back(group);
    return group;
}

void FDefaultPool::removeDefaults(const char8* name, int32 version) {
    if (!name || !*name) return;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if ((*it)->hasName(name) && (*it)->getVersion() == version) {
            (*it)->release();
            groups.erase(it);
            return;
        }
    }
}

bool FDefaultPool::setInt(const char8* group, const char8* key, int32 value) {
    FDefaults* found = findDefaults(group);
    return found && found->setInt(key, value);
}
bool FDefaultPool::getInt(const char8* group, const char8* key, int32& value) {
    FDefaults* found = findDefaults(group);
    return found && found->getInt(key, value);
}
bool FDefaultPool::setFloat(const char8* group, const char8* key, double value) {
    FDefaults* found = findDefaults(group);
    return found && found->setFloat(key, value);
}
bool FDefaultPool::getFloat(const char8* group, const char8* key, double& value) {
    FDefaults* found = findDefaults(group);
    return found && found->getFloat(key, value);
}
bool FDefaultPool::setString8(const char8* group, const char8* key, const char8* text) {
    FDefaults* found = findDefaults(group);
    return found && found->setString8(key, text);
}
const char8* FDefaultPool::getString8(const char8* group, const char8* key) {
    FDefaults* found = findDefaults(group);
    return found ? found->getString8(key) : nullptr;
}
bool FDefaultPool::setString16(const char8* group, const char8* key, const char16* text) {
    FDefaults* found = findDefaults(group);
    return found && found->setString16(key, text);
}
const char16* FDefaultPool::getString16(const char8* group, const char8* key) {
    FDefaults* found = findDefaults(group);
    return found ? found->getString16(key) : nullptr;
}
bool FDefaultPool::setString(const char8* group, const char8* key, const char16* text) {
    return setString16(group, key, text);
}
const char16* FDefaultPool::getString(const char8* group, const char8* key) {
    return getString16(group, key);
}

bool FDefaultPool::setObject(const char8* group, const char8* key, FUnknown* object) {
    FDefaults* found = findDefaults(group);
    if (!found) return false;
    using List = FAttributes::EntryList;
    if (CmObject* cmObject = CmObject::fromUnknown(object); cmObject && cmObject == object)
        return found->getValues().getAttributeList().setObject(key, cmObject, List::kTakeOver);
    found->getValues().getAttributeList().setInterface(key, object, List::kTakeOver);
    return false;
}

FUnknown* FDefaultPool::getObject(const char8* group, const char8* key) {
    FDefaults* found = findDefaults(group);
    FStringIDAttribute* entry = found ? found->getValues().getAttributeList().find(key) : nullptr;
    if (!entry) return nullptr;
    if (CmObject* object = entry->resolveObject()) return object;
    return entry->getInterface();
}

CmObject* FDefaultPool::getObject(const char8* group, const char8* key, const char8* className, int32 version) {
    FDefaults* found = findDefaults(group, version, true);
    return found ? found->getObject(key, className) : nullptr;
}

bool FDefaultPool::setObject(const char8* group, const char8* key, CmObject* object, int32 version) {
    FDefaults* found = findDefaults(group, version, true);
    if (!found) {
        if (object) object->release();
        return false;
    }
    return found->setObject(key, object);
}

bool FDefaultPool::storeAttributes(FAttributes& attributes) {
    for (FDefaults* group : groups)
        if (!group->isEmpty()) attributes.queueStoredObject("Entries", group);
    if (!autoSavers.empty()) {
        auto* savers = new (std::nothrow) FAttributes;
        if (!savers) return false;
        for (CmObject* saver : autoSavers) {
            auto* set = new (std::nothrow) FAttributes;
            if (set && saver->storeAttributes(*set))
                savers->setObject(saver->className(), set, true);
            else if (set)
                set->release();
        }
        attributes.setObject("AutoSavers", savers, true);
    }
    return true;
}

bool FDefaultPool::restoreAttributes(FAttributes& attributes) {
    removeAll();
    for (;;) {
        auto* group = new (std::nothrow) FDefaults;
        if (!group) break;
        if (!attributes.unqueueRestore("Entries", group)) {
            group->release();
            break;
        }
        groups.push_back(group);
    }
    if (autoSaverState) autoSaverState->release();
    autoSaverState = FAttributes::castFrom(attributes.getObjectOfType("AutoSavers", FAttributes::staticClassName()));
    return true;
}

bool FDefaultPool::load(const char8* fileName, const char8* rootName) {
    // The user's file, else one installed beside the module.
    PreferencesFile file(getFolder(), fileName);
    PreferencesFile installed(FNPath::getSpecialFolder(FNPath::SpecialFolder::Module), fileName);
    IPtr<FAttributes> attributes(new (std::nothrow) FAttributes, false);
    return attributes && (file.load(*attributes, rootName) || installed.load(*attributes, rootName)) &&
           restoreAttributes(*attributes);
}

bool FDefaultPool::save(const char8* fileName, const char8* rootName) {
    PreferencesFile file(getFolder(), fileName);
    IPtr<FAttributes> attributes(new (std::nothrow) FAttributes, false);
    return attributes && storeAttributes(*attributes) && file.save(*attributes, rootName);
}

void FDefaultPool::addAutoSaver(CmObject* object) {
    if (object) autoSavers.push_back(object);
}

bool FDefaultPool::load() {
    mainFile().restoreBackup();
    return load(kFileName, kRootName);
}

bool FDefaultPool::restoreAutoSavers() {
    if (autoSaverState) {
        for (CmObject* saver : autoSavers) {
            CmObject* set = autoSaverState->getObjectOfType(saver->className(), FAttributes::staticClassName());
            if (FAttributes* attributes = FAttributes::castFrom(set)) saver->restoreAttributes(*attributes);
            if (set) set->release();
        }
        autoSaverState->release();
        autoSaverState = nullptr;
    }
    for (Callback callback : state().postLoad)
        callback();
    loaded = true;
    return true;
}

bool FDefaultPool::save(bool runCallbacks) {
    if (!loaded) return false;
    if (runCallbacks)
        for (Callback callback : state().preSave)
            callback();
    // A store whose preferences are ignored writes nothing; otherwise a failed write is reported.
    return isIgnored() || save(kFileName, kRootName);
}

void FDefaultPool::shutdown() {
    removeAll();
    autoSavers.clear();
    disabled = true;
}

bool FDefaultPool::ignorePreferences() {
    mainFile().backup();
    setIgnored(true);
    return true;
}

bool FDefaultPool::trashPreferences() {
    return mainFile().rename(kTrashedName);
}

FDefaultPool& FDefaultPool::getMainStore() {
    static FDefaultPool mainStore(false);
    return mainStore;
}

void FDefaultPool::addPreSaveCallback(Callback callback) {
    if (callback) state().preSave.push_back(callback);
}

void FDefaultPool::addPostLoadCallback(Callback callback) {
    if (callback) state().postLoad.push_back(callback);
}

bool FDefaultPool::isIgnored() {
    return state().ignored;
}
void FDefaultPool::setIgnored(bool ignored) {
    state().ignored = ignored;
}

FDefaultPool* FDefaultPool::getSecondStore(bool create) {
    ProcessState& process = state();
    if (!process.secondStore && create)
        process.secondStore = IPtr<FDefaultPool>(new (std::nothrow) FDefaultPool, false);
    return process.secondStore;
}

void FDefaultPool::setFolder(const FNPath* folder) {
    state().folder.reset(folder ? new (std::nothrow) FNPath(*folder) : nullptr);
}

FNPath FDefaultPool::getFolder() {
    if (const FNPath* folder = state().folder.get()) return *folder;
    return FNPath::getSpecialFolder(FNPath::SpecialFolder::ApplicationData);
}

} // namespace Korvane

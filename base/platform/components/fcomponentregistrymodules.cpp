// The component registry's side of plug-in modules: registering the classes of module factories (from
// the loaded module or from the module cache), handing back objects made by plug-in components, and the
// shared components folder.
#include "base/core/text/constring.h"
#include "base/io/paths/fnpath.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/io/preferences/fdefaults.h"
#include "base/platform/components/fcomponentregistry.h"
#include "base/platform/components/fplugincomponent.h"
#include "base/platform/components/iplugininithook.h"
#include "base/platform/modules/fmodule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Korvane {

namespace {

// Factory information flags.
constexpr int32 kClassesVary = 1;    // the class list may differ from one load to the next
constexpr int32 kAnyCategory = 0x10; // classes registered whatever their categories

// Paths of the modules whose registration failed in this run (copies, owned).
CmLinkedList& failedModules() {
    static CmLinkedList list;
    list.setOwnership(true);
    return list;
}

String classKey(int32 index, const char8* key) {
    String text;
    text.printf8("Class %02i - %s", static_cast<int>(index), key);
    return text;
}

// A text value of the group, whether stored as 8-bit or wide text.
bool readText(FDefaults& group, const char8* key, String& value) {
    if (group.getString16(key, value)) return true;
    return group.getString8(key, value);
}

// The text as 8-bit text into a field of size bytes, cut to fit with its zero.
void textToField(const String& text, char8* field, int32 size) {
    String narrow(text);
    narrow.toMultiByte(0);
    PluginClassRecords::copy8(field, narrow.text8(), size);
}

void textToWideField(const String& text, char16* field, int32 size) {
    String wide(text);
    wide.toWideString();
    PluginClassRecords::copyWide(field, wide.text16(), size);
}

// Makes sure each text of a record a factory filled ends inside its field.
void terminate(PluginFactoryInfo& info) {
    info.vendor[PluginFactoryInfo::kNameSize - 1] = 0;
    info.url[PluginFactoryInfo::kURLSize - 1] = 0;
    info.email[PluginFactoryInfo::kEmailSize - 1] = 0;
}

template <typename Interface> Interface* queryOf(FUnknown* object) {
    void* answer = nullptr;
    if (!object || object->queryInterface(Interface::iid.toTUID(), &answer) != kResultOk) return nullptr;
    return static_cast<Interface*>(answer);
}

void writeClassKeys(FDefaults& group, int32 index, const PluginClassInfoWide& info) {
    char8 cid[FUID::kStringSize];
    FUID(info.cid).toString(cid);
    String cidText(cid);
    cidText.toWideString();
    char8 category[PluginClassInfoWide::kCategorySize];
    PluginClassRecords::copy8(category, info.category, PluginClassInfoWide::kCategorySize);
    char8 subCategories[PluginClassInfoWide::kSubCategoriesSize];
    PluginClassRecords::copy8(subCategories, info.subCategories, PluginClassInfoWide::kSubCategoriesSize);
    char16 wide[PluginClassInfoWide::kNameSize];

    group.setString16(classKey(index, "CID").text8(), cidText.text16());
    group.setInt(classKey(index, "Cardinality").text8(), info.cardinality);
    group.setString8(classKey(index, "Category").text8(), category);
    PluginClassRecords::copyWide(wide, info.name, PluginClassInfoWide::kNameSize);
    group.setString16(classKey(index, "Name").text8(), wide);
    group.setInt(classKey(index, "ClassFlags").text8(), static_cast<int32>(info.classFlags));
    group.setString8(classKey(index, "SubCategories").text8(), subCategories);
    PluginClassRecords::copyWide(wide, info.vendor, PluginClassInfoWide::kVendorSize);
    group.setString16(classKey(index, "Vendor").text8(), wide);
    PluginClassRecords::copyWide(wide, info.version, PluginClassInfoWide::kVersionSize);
    group.setString16(classKey(index, "Version").text8(), wide);
    PluginClassRecords::copyWide(wide, info.kitVersion, PluginClassInfoWide::kVersionSize);
    group.setString16(classKey(index, "SdkVersion").text8(), wide);
}

// Reads a class record from the cache group; false at the first missing or unusable required value.
bool readClassKeys(FDefaults& group, int32 index, PluginClassInfoWide& info) {
    std::memset(&info, 0, sizeof(info));
    String text;
    if (!readText(group, classKey(index, "CID").text8(), text)) return false;
    text.toMultiByte(0);
    FUID cid;
    const char8* cidText = text.text8();
    if (!cidText || std::strlen(cidText) != 32 || !cid.fromString(cidText)) return false;
    cid.copyBytesTo(info.cid);
    if (!group.getInt(classKey(index, "Cardinality").text8(), info.cardinality)) return false;
    if (!readText(group, classKey(index, "Category").text8(), text)) return false;
    textToField(text, info.category, PluginClassInfoWide::kCategorySize);
    if (!readText(group, classKey(index, "Name").text8(), text)) return false;
    textToWideField(text, info.name, PluginClassInfoWide::kNameSize);
    int32 classFlags = 0;
    if (group.getInt(classKey(index, "ClassFlags").text8(), classFlags))
        info.classFlags = static_cast<uint32>(classFlags);
    if (readText(group, classKey(index, "SubCategories").text8(), text))
        textToField(text, info.subCategories, PluginClassInfoWide::kSubCategoriesSize);
    if (readText(group, classKey(index, "Vendor").text8(), text))
        textToWideField(text, info.vendor, PluginClassInfoWide::kVendorSize);
    if (readText(group, classKey(index, "Version").text8(), text))
        textToWideField(text, info.version, PluginClassInfoWide::kVersionSize);
    if (readText(group, classKey(index, "SdkVersion").text8(), text))
        textToWideField(text, info.kitVersion, PluginClassInfoWide::kVersionSize);
    return true;
}

} // namespace

//------------------------------------------------------------------------------------------------------
// Plug-in components

bool FComponentRegistry::setModuleResident(const FUID& classID, bool resident) {
    FComponentDescription* description = findComponentByID(classID);
    if (!description || !description->isTypeOf(FPluginComponent::staticClassName(), true)) return false;
    FModule* module = static_cast<FPluginComponent*>(description)->getModule();
    if (!module) return false;
    module->setResident(resident);
    return true;
}

void FComponentRegistry::releaseComponent(FUnknown* object) {
    if (!object) return;
    void* answer = nullptr;
    if (object->queryInterface(FUnknown::iid.toTUID(), &answer) == kResultOk && answer) {
        auto* unknown = static_cast<FUnknown*>(answer);
        unknown->release();
        // A plug-in component that handed the object out takes it back (and releases its module use).
        const bool taken =
            findAny([unknown, object](FComponentDescription* description) {
                if (!description->isTypeOf(FPluginComponent::staticClassName(), true)) return false;
                auto* component = static_cast<FPluginComponent*>(description);
                return component->releaseObject(unknown) || (unknown != object && component->releaseObject(object));
            }) != nullptr;
        if (taken) return;
    }
    object->release();
}

bool FComponentRegistry::isRefusedClassName(const char16* name) const {
    const ConstString wanted(name ? name : u"");
    return std::any_of(refusedClassNames.begin(), refusedClassNames.end(),
                       [&wanted](const String& refused) { return refused.compare(wanted) == 0; });
}

bool FComponentRegistry::addPluginComponent(FModule* module, const PluginClassInfoWide& info, const char16* pathText,
                                            const String* locationText) {
    auto* component = new (std::nothrow) FPluginComponent(module, info, pathText);
    if (!component) return false;
    if (locationText)
        component->location = *locationText;
    else
        getSubFolder(module ? module->getPath() : nullptr, component->location);
    return addComponent(component);
}

void FComponentRegistry::addInitHook(IPluginInitHook* hook) {
    if (hook) initHooks.push_back(hook);
}

void FComponentRegistry::removeInitHook(IPluginInitHook* hook) {
    auto it = std::find(initHooks.begin(), initHooks.end(), hook);
    if (it != initHooks.end()) initHooks.erase(it);
}

bool FComponentRegistry::isFailedModule(const FPath* path) {
    return path && failedModules().contains(path);
}

//------------------------------------------------------------------------------------------------------
// Module manager operations

FModuleBase* FComponentRegistry::createModule(FPath* path) {
    return new (std::nothrow) FModule(path);
}

bool FComponentRegistry::allCategoriesAccepted(IPluginFactory* factory) const {
    if (!factory) return false;
    const int32 count = factory->getClassCount();
    for (int32 index = 0; index < count; ++index) {
        PluginClassInfo info{};
        if (factory->getClassInfo(index, &info) != kResultOk) return false;
        char8 category[PluginClassInfo::kCategorySize];
        PluginClassRecords::copy8(category, info.category, PluginClassInfo::kCategorySize);
        const bool accepted =
            std::any_of(acceptedCategories.begin(), acceptedCategories.end(), [&category](const String& text) {
                const char8* own = text.text8();
                return own && std::strcmp(own, category) == 0;
            });
        if (!accepted) return false;
    }
    return true;
}

bool FComponentRegistry::registerModule(FDefaults* group, FModuleBase* moduleBase) {
    if (!moduleBase || !moduleBase->isTypeOf(FModule::staticClassName(), true)) return false;
    auto* module = static_cast<FModule*>(moduleBase);
    if (isFailedModule(module->getPath())) return false;

    bool registered = false;
    // Registration uses the module while it asks the factory; the use is given back below.
    module->addUse();
    IPluginFactory* factory = module->getFactory(true);
    const int32 count = factory ? factory->getClassCount() : 0;
    if (factory && count > 0) {
        PluginFactoryInfo info{};
        factory->getFactoryInfo(&info);
        terminate(info);
        module->setFactoryInfo(info);
        if (group) {
            group->setString8("Vendor", info.vendor);
            group->setString8("Url", info.url);
            group->setString8("Email", info.email);
            group->setInt("Flags", info.flags);
            group->setInt("NumClasses", (info.flags & kClassesVary) ? -1 : count);
        }
        if (!(info.flags & kAnyCategory) && !allCategoriesAccepted(factory)) {
            // Refused for its categories: tried again at the next scan.
            module->releaseUse();
            return false;
        }
        IPluginFactory2* factory2 = queryOf<IPluginFactory2>(factory);
        IPluginFactory3* factory3 = queryOf<IPluginFactory3>(factory);
        for (int32 index = 0; index < count; ++index) {
            PluginClassInfoWide record;
            if (!PluginClassRecords::read(factory, factory2, factory3, index, record)) continue;
            if (findComponentByID(FUID(record.cid))) continue;
            if (group && !(info.flags & kClassesVary)) writeClassKeys(*group, index, record);
            registered = true;
            addPluginComponent(module, record, nullptr, nullptr);
            for (IPluginInitHook* hook : std::vector<IPluginInitHook*>(initHooks))
                hook->classRegistered(module, record, index, group);
        }
        if (factory2) factory2->release();
        if (factory3) factory3->release();
    }
    module->releaseUse();
    if (!registered && module->getPath()) {
        if (auto* copy = static_cast<FPath*>(module->getPath()->clone())) {
            if (!failedModules().append(copy)) copy->release();
        }
    }
    return registered;
}

bool FComponentRegistry::restoreModule(FDefaults* group, FModuleBase* moduleBase) {
    if (!group || !moduleBase || !moduleBase->isTypeOf(FModule::staticClassName(), true)) return false;
    auto* module = static_cast<FModule*>(moduleBase);

    PluginFactoryInfo info{};
    String text;
    if (readText(*group, "Vendor", text)) textToField(text, info.vendor, PluginFactoryInfo::kNameSize);
    if (readText(*group, "Url", text)) textToField(text, info.url, PluginFactoryInfo::kURLSize);
    if (readText(*group, "Email", text)) textToField(text, info.email, PluginFactoryInfo::kEmailSize);
    int32 flags = 0;
    group->getInt("Flags", flags);
    info.flags = flags;
    module->setFactoryInfo(info);
    if (flags & kClassesVary) return false;

    if (!(flags & kAnyCategory)) {
        module->addUse();
        IPluginFactory* factory = module->getFactory(true);
        const bool accepted = factory && allCategoriesAccepted(factory);
        module->releaseUse();
        if (!accepted) return false;
    }

    int32 count = 0;
    if (!group->getInt("NumClasses", count) || count <= 0) return false;
    // The count comes from a file: records are kept as they are read, so a count larger than the group
    // holds fails at the first missing key without reserving room for it.
    std::vector<PluginClassInfoWide> records;
    for (int32 index = 0; index < count; ++index) {
        PluginClassInfoWide record;
        if (!readClassKeys(*group, index, record) || isRefusedClassName(record.name)) return false;
        records.push_back(record);
    }
    for (int32 index = 0; index < count; ++index) {
        const PluginClassInfoWide& record = records[static_cast<size_t>(index)];
        if (findComponentByID(FUID(record.cid))) continue;
        addPluginComponent(module, record, nullptr, nullptr);
        for (IPluginInitHook* hook : std::vector<IPluginInitHook*>(initHooks))
            hook->classRestored(module, record, index, group);
    }
    return true;
}

tresult FComponentRegistry::registerFactoryClasses(FUnknown* factoryUnknown, FUnknown* locationProvider) {
    if (!factoryUnknown) return kInvalidArgument;
    IPluginFactory* asked = queryOf<IPluginFactory>(factoryUnknown);
    FModule* owner = nullptr;
    IPluginFactory* factory = nullptr;
    for (int32 index = 0; index < getModuleCount() && !owner; ++index) {
        FModuleBase* candidate = getModuleAt(index);
        if (!candidate || !candidate->isTypeOf(FModule::staticClassName(), true)) continue;
        auto* module = static_cast<FModule*>(candidate);
        IPluginFactory* current = module->getFactory(false);
        if (current && (static_cast<FUnknown*>(current) == factoryUnknown || current == asked)) {
            owner = module;
            factory = current;
        }
    }
    if (asked) asked->release();
    if (!owner) return kInvalidArgument;

    IPluginFactory2* factory2 = queryOf<IPluginFactory2>(factory);
    IPluginFactory3* factory3 = queryOf<IPluginFactory3>(factory);
    IClassLocationProvider* provider = queryOf<IClassLocationProvider>(locationProvider);
    const int32 count = factory->getClassCount();
    for (int32 index = 0; index < count; ++index) {
        PluginClassInfoWide record;
        if (!PluginClassRecords::read(factory, factory2, factory3, index, record)) continue;
        if (findComponentByID(FUID(record.cid))) continue;
        char16 filePath[IClassLocationProvider::kBufferSize] = {};
        char16 location[IClassLocationProvider::kBufferSize] = {};
        if (provider) {
            if (provider->getClassFilePath(&record, filePath, IClassLocationProvider::kBufferSize) != kResultOk)
                filePath[0] = 0;
            if (provider->getClassLocation(&record, location, IClassLocationProvider::kBufferSize) != kResultOk)
                location[0] = 0;
            filePath[IClassLocationProvider::kBufferSize - 1] = 0;
            location[IClassLocationProvider::kBufferSize - 1] = 0;
        }
        const String locationText(location);
        addPluginComponent(owner, record, filePath, &locationText);
    }
    if (factory2) factory2->release();
    if (factory3) factory3->release();
    if (provider) provider->release();
    return kResultOk;
}

bool FComponentRegistry::getSubFolder(FPath* modulePath, String& result) const {
    result.assign8("");
    if (!currentFolder || !modulePath) return false;
    String moduleFolder;
    if (modulePath->isFolder()) {
        modulePath->getFullPath(moduleFolder);
    } else {
        moduleFolder = modulePath->folder();
        if (moduleFolder.length() > 0) moduleFolder.remove(moduleFolder.length() - 1, 1);
    }
    String scanned;
    currentFolder->getFullPath(scanned);
    moduleFolder.toWideString();
    scanned.toWideString();
    const uint32 prefix = scanned.length();
    if (moduleFolder.length() < prefix) return false;
    String head(moduleFolder);
    head.remove(prefix);
    if (head.compare(scanned, ConstString::caseInsensitive) != 0) return false;
    String rest(moduleFolder);
    rest.remove(0, static_cast<int32>(std::min(moduleFolder.length(), prefix + 1)));
    result = rest;
    return true;
}

int32 FComponentRegistry::scanSharedComponents() {
    FDefaultPool& store = FDefaultPool::getMainStore();
    // The system's shared folder, with the maker's shared components inside.
    String text;
    FNPath system = FNPath::getSpecialFolder(FNPath::SpecialFolder::System);
    if (system.getFullPath(text) && text.length() > 0) {
        text.toWideString();
        if (text.getChar16(text.length() - 1) != u'/') text.append(u"/");
        text.append(u"Korvane/Shared Components");
    }
    // A folder set in the preferences wins; without one the default is written there.
    if (const char16* stored = store.getString16(kSharedComponentsGroup, kSharedComponentsKey))
        text = String(stored);
    else if (text.length() > 0)
        store.setString16(kSharedComponentsGroup, kSharedComponentsKey, text.text16());
    if (text.length() == 0) return 0;
    FNPath folder(text, FPath::kFolder);
    return scanFolder(&folder);
}

} // namespace Korvane

// The process-wide directory of components: named, categorised factories of objects, registered by the
// code that implements them or contributed by the plug-in modules found on disk, and found by category
// and index, name, class identifier or the class of the object they serve.
//
// There is one registry (instance()); it lives from static initialisation to process exit. As a module
// manager it scans its folder "Components" (beside the running module) on the first count of components
// and registers the classes of every plug-in module there, remembering them in the module cache.
//
// Each component's on/off switch is kept in the main preferences store: one group per category, named
// "Components\Category <category>\Available", with one integer per component name (1 on, 0 off; a
// missing key counts as on).
//
// Beside the components the registry keeps the view components: functions that make views of a given
// kind for objects of a given class.
//
// No lock: registration, lookup and creation run on the calling thread.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/platform/components/fcomponentdescription.h"
#include "base/platform/components/fviewcomponent.h"
#include "base/platform/components/icomponentregistry.h"
#include "base/platform/modules/fmodulemanager.h"
#include "base/platform/modules/ipluginfactory.h"
#include "base/platform/values/umenu.h"
#include "base/platform/values/ustringlistvalue.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Korvane {

class FModule;
class IPluginInitHook;

class FComponentRegistry : public FModuleManager, public IComponentRegistry {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FComponentRegistry, FModuleManager)

    // The registry of the process.
    static FComponentRegistry& instance();

    // Answers IComponentRegistry besides the object model's interfaces. The registry lives as long as
    // the process: counting references does nothing and answers 1.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    // There is only one registry: it cannot be copied.
    CmObject* clone() const override { return nullptr; }

    // ---- Registration; each answers whether the description was added (the registry keeps it) ----
    bool registerComponent(const char8* category, const char8* name, int32 cardinality,
                           FComponentDescription::CreateFunction createFunction, const FUID* classID = nullptr);
    bool registerCompiledInComponent(int32 cardinality, const char8* name, const char8* category, const FUID& classID,
                                     FCompiledInComponentDescription::CompiledInCreateFunction createFunction,
                                     void* userData);
    // Reads the component's stored switch, then inserts it in order; takes over the caller's reference.
    bool addComponent(FComponentDescription* description);
    // Removes (and releases) the first component with the class identifier; true when one was removed.
    bool removeComponent(const FUID& classID);

    // ---- Lookup: the descriptions answered carry no reference for the caller ----
    // Scans the registry's folder first (once per run).
    int32 countComponents(const char8* category) override;
    FComponentDescription* getComponent(const char8* category, int32 index) const;
    // The name compares ignoring case, the category case-sensitively.
    FComponentDescription* findComponent(const char8* category, const char8* name) const;
    FComponentDescription* findComponentByID(const FUID& classID) const;
    FComponentDescription* findComponentByNumber(const char8* category, int32 number) const;
    // The description's number, given from a process-wide counter (from 1) on first request.
    int32 getNumber(FComponentDescription* description) const;
    const char8* getComponentName(const char8* category, int32 index) override;
    const char8* getComponentNameByID(const FUID& classID) const;
    // 1 when there is no such component.
    int32 getCardinalityAt(const char8* category, int32 index) const;
    // False when there is no such component.
    bool isComponentActive(const FUID& classID) const;
    // Sets the residency of the module behind a plug-in component and answers true; false for every
    // other component.
    bool setModuleResident(const FUID& classID, bool resident);
    // A menu with one item per component of the category (title: the name, tag: the position); null for
    // an empty category. The caller owns it. (The toolkit's menu items carry neither a data object nor a
    // second text, so the target and the class identifier's text are not attached.)
    UMenu* makeCategoryMenu(const char8* category, FUnknown* target);
    // A string list of the category's component names (one reference for the caller), or null for an
    // empty category.
    UStringListValue* makeCategoryNameList(const char8* category);

    // ---- Creation: new objects (one reference for the caller) or null ----
    FUnknown* createComponentAt(FUnknown* context, const char8* category, int32 index);
    FUnknown* createComponent(FUnknown* context, const char8* category, const char8* name);
    FUnknown* createComponentByID(FUnknown* context, const FUID& classID);
    // As above, answering only objects of the class (or a class derived from it); others are released.
    FUnknown* createTypedComponentAt(const char8* className, FUnknown* context, const char8* category, int32 index);
    FUnknown* createTypedComponent(const char8* className, FUnknown* context, const char8* category, const char8* name);
    FUnknown* createTypedComponentByID(const char8* className, FUnknown* context, const FUID& classID);
    // The component of the category named after the object's own class, else after the nearest of its
    // base classes in the category's order; the object is the context.
    FUnknown* createComponentForObject(FObject* object, const char8* category);
    // The found description's createObject with the flag.
    FUnknown* createObject(const FUID& classID, bool flag);

    FUnknown* createComponentByName(const char8* category, const char8* name) override;
    // Gives back an object made by a component: a plug-in component that handed it out takes it back;
    // anything else is released once.
    void releaseComponent(FUnknown* object) override;
    // Registers the classes of a factory that belongs to one of the registry's modules (located through
    // the provider when it answers IClassLocationProvider); invalid argument for any other factory.
    tresult registerFactoryClasses(FUnknown* factory, FUnknown* locationProvider) override;

    // ---- On/off switches ----
    // The preferences group of a category's switches.
    static String makeActivationGroupName(const char8* category);
    // Writes the switch of every component of the category into the preferences store.
    void saveActiveStates(const char8* category);

    // ---- View components ----
    // Appends a view component; true when it was added.
    bool registerViewComponent(const char8* className, const char8* kind, FViewComponent::CreateFunction function);
    // Exactly this class name and kind (case-sensitive).
    bool hasViewComponent(const char8* className, const char8* kind) const;
    bool removeViewComponent(const char8* className, const char8* kind);
    // View components of the kind whose class the object is of (bases included).
    int32 countViewComponents(FObject* object, const char8* kind) const;
    // The index-th view of the kind for the object: view components of its own class count first, then
    // those of any of its classes (own class included again). Null when there is none.
    FUnknown* createView(FObject* object, FUnknown* argument, const char8* kind, int32 index);

    // ---- Module manager ----
    // Removes every description and every view component, then saves the cache and removes the modules.
    void removeAllModules() override;
    // An FModule for the path.
    FModuleBase* createModule(FPath* path) override;
    // Registers the module's classes from its cache group without loading it (when its factory allows).
    bool restoreModule(FDefaults* group, FModuleBase* module) override;
    // Loads the module, registers its classes and writes them into its cache group.
    bool registerModule(FDefaults* group, FModuleBase* module) override;
    // Adds the modules of the shared components folder; answers how many.
    int32 scanSharedComponents();
    // While a folder is being scanned: the module's folder relative to it (true); else empty (false).
    bool getSubFolder(FPath* modulePath, String& result) const;
    // True when every class's category is one of the accepted categories (true without classes).
    bool allCategoriesAccepted(IPluginFactory* factory) const;

    // Hooks told of every plug-in class registered from a module (not owned; registration order).
    void addInitHook(IPluginInitHook* hook);
    void removeInitHook(IPluginInitHook* hook);
    // Modules whose registration failed in this run: they are not loaded again.
    static bool isFailedModule(const FPath* path);

    // The shared components folder's path is kept in the preferences store under this group and key.
    static constexpr const char8* kSharedComponentsGroup = "Software\\Korvane\\Shared Components";
    static constexpr const char8* kSharedComponentsKey = "Path";

    const CmLinkedList& getDescriptions() const { return descriptions; }
    // Both start empty; nothing in the system fills them.
    std::vector<String>& getAcceptedCategories() { return acceptedCategories; }
    std::vector<String>& getRefusedClassNames() { return refusedClassNames; }

    FComponentRegistry(const FComponentRegistry&) = delete;
    FComponentRegistry& operator=(const FComponentRegistry&) = delete;

private:
    FComponentRegistry();
    ~FComponentRegistry() override;

    // Walks the category's run (contiguous in the ordered list) until visit answers true.
    template <typename Visit> FComponentDescription* findInRun(const char8* category, Visit visit) const;
    template <typename Visit> FComponentDescription* findAny(Visit visit) const;
    template <typename Visit> FViewComponent* findView(Visit visit) const;
    static FUnknown* keepIfTypeOf(FUnknown* made, const char8* className);
    // Makes, locates and adds the plug-in component of a class record.
    bool addPluginComponent(FModule* module, const PluginClassInfoWide& info, const char16* pathText,
                            const String* locationText);
    bool isRefusedClassName(const char16* name) const;

    CmLinkedList descriptions;
    CmLinkedList viewComponents;
    std::vector<String> acceptedCategories;
    std::vector<String> refusedClassNames;
    std::vector<IPluginInitHook*> initHooks;
};

// ---- Walking the ordered lists ----

template <typename Visit> inline FComponentDescription* FComponentRegistry::findAny(Visit visit) const {
    std::unique_ptr<CmIterator> iterator(descriptions.newIterator());
    if (!iterator) return nullptr;
    while (CmObject* object = iterator->next()) {
        auto* description = static_cast<FComponentDescription*>(object);
        if (visit(description)) return description;
    }
    return nullptr;
}

template <typename Visit>
inline FComponentDescription* FComponentRegistry::findInRun(const char8* category, Visit visit) const {
    const char8* wanted = category ? category : "";
    bool inRun = false;
    std::unique_ptr<CmIterator> iterator(descriptions.newIterator());
    if (!iterator) return nullptr;
    while (CmObject* object = iterator->next()) {
        auto* description = static_cast<FComponentDescription*>(object);
        if (std::strcmp(description->getCategory(), wanted) != 0) {
            if (inRun) break;
            continue;
        }
        inRun = true;
        if (visit(description)) return description;
    }
    return nullptr;
}

template <typename Visit> inline FViewComponent* FComponentRegistry::findView(Visit visit) const {
    std::unique_ptr<CmIterator> iterator(viewComponents.newIterator());
    if (!iterator) return nullptr;
    while (CmObject* object = iterator->next()) {
        auto* view = static_cast<FViewComponent*>(object);
        if (visit(view)) return view;
    }
    return nullptr;
}

// The menu and list are toolkit objects: made here so that only their users link the toolkit.
inline UMenu* FComponentRegistry::makeCategoryMenu(const char8* category, FUnknown* /*target*/) {
    auto* menu = new (std::nothrow) UMenu;
    if (!menu) return nullptr;
    for (int32 position = 0; FComponentDescription* description = getComponent(category, position); ++position) {
        String name = description->getName();
        menu->addItem(name.text16(), position);
    }
    if (menu->countItems() == 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}

inline UStringListValue* FComponentRegistry::makeCategoryNameList(const char8* category) {
    auto* list = new (std::nothrow) UStringListValue;
    if (!list) return nullptr;
    for (int32 position = 0; FComponentDescription* description = getComponent(category, position); ++position) {
        String name = description->getName();
        list->addText(name.text16());
    }
    if (list->countStrings() == 0) {
        list->release();
        return nullptr;
    }
    return list;
}

} // namespace Korvane

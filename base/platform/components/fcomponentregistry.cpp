#include "base/platform/components/fcomponentregistry.h"

#include "base/core/object/componenthook.h"
#include "base/core/object/metaclass.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streams/ffiletype.h"
#include "base/io/preferences/fdefaultpool.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace Korvane {

namespace {

// Change message posted when the set of components changes.
constexpr int32 kComponentsChanged = 1;

const char8* orEmpty(const char8* text) {
    return text ? text : "";
}

FObject* newRegistryInstance() {
    return &FComponentRegistry::instance();
}

// The registry exists from static initialisation on.
[[maybe_unused]] FComponentRegistry& registryAtLoad = FComponentRegistry::instance();

// Code below the platform layer reaches the registry through the core's hook.
class HookedRegistry : public ComponentHook::Registry {
public:
    bool registerComponent(const char8* category, const char8* name, int32 cardinality,
                           ComponentHook::CreateFunction createFunction, const FUID* classID) override {
        return FComponentRegistry::instance().registerComponent(category, name, cardinality, createFunction, classID);
    }
    FUnknown* createObject(const FUID& classID, bool flag) override {
        return FComponentRegistry::instance().createObject(classID, flag);
    }
    int32 countComponents(const char8* category) override {
        return FComponentRegistry::instance().countComponents(category);
    }
    FUnknown* createComponentAt(FUnknown* context, const char8* category, int32 index) override {
        return FComponentRegistry::instance().createComponentAt(context, category, index);
    }
};

HookedRegistry hookedRegistry;
[[maybe_unused]] const bool hookInstalled = (ComponentHook::install(&hookedRegistry), true);

// At start-up the module file type joins the file types the system knows.
bool registerModuleFileType() {
    FFileType::registerType(&FComponentRegistry::instance().getModuleFileType());
    return true;
}
OneTimeProcedure registryStartup(true, &registerModuleFileType, "FComponentRegistry", 0);

} // namespace

// Reachable through the class factory under the identifier of its interface.
MetaClass FComponentRegistry::metaClassRecord("FComponentRegistry", &newRegistryInstance,
                                              IComponentRegistry::iid.toTUID(), &FModuleManager::metaClassRecord, 0);

FComponentRegistry& FComponentRegistry::instance() {
    static FComponentRegistry registry;
    return registry;
}

FComponentRegistry::FComponentRegistry() : FModuleManager(u"Components") {
    descriptions.setOwnership(true);
    viewComponents.setOwnership(true);
    acceptedCategories.reserve(10);
    refusedClassNames.reserve(10);
}

FComponentRegistry::~FComponentRegistry() {
    // The components go before the modules that implement them.
    descriptions.removeAll();
    viewComponents.removeAll();
}

tresult FComponentRegistry::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IComponentRegistry)
    return FModuleManager::queryInterface(queryIid, obj);
}

//------------------------------------------------------------------------------------------------------
// Walking the ordered list

//------------------------------------------------------------------------------------------------------
// Registration

bool FComponentRegistry::registerComponent(const char8* category, const char8* name, int32 cardinality,
                                           FComponentDescription::CreateFunction createFunction, const FUID* classID) {
    auto* description = new (std::nothrow)
        FComponentDescription(category, name, cardinality, createFunction, classID ? *classID : FUID());
    return description && addComponent(description);
}

bool FComponentRegistry::registerCompiledInComponent(
    int32 cardinality, const char8* name, const char8* category, const FUID& classID,
    FCompiledInComponentDescription::CompiledInCreateFunction createFunction, void* userData) {
    auto* description = new (std::nothrow)
        FCompiledInComponentDescription(cardinality, name, category, classID, createFunction, userData);
    return description && addComponent(description);
}

bool FComponentRegistry::addComponent(FComponentDescription* description) {
    if (!description) return false;
    // The stored switch; a missing key counts as on.
    description->active = true;
    const String group = makeActivationGroupName(description->getCategory());
    if (FDefaults* defaults = FDefaultPool::getMainStore().findDefaults(group.text8(), 0, false)) {
        int32 value = 1;
        if (defaults->getInt(description->getName8(), value)) description->active = value != 0;
    }
    // (The framework's application has nothing to do when a component is added.)
    deferUpdate(kComponentsChanged);
    const bool added = descriptions.insertSorted(description);
    if (!added) description->release();
    return added;
}

bool FComponentRegistry::removeComponent(const FUID& classID) {
    FComponentDescription* found = findComponentByID(classID);
    if (!found || !descriptions.remove(found)) return false;
    deferUpdate(kComponentsChanged);
    return true;
}

//------------------------------------------------------------------------------------------------------
// Lookup

int32 FComponentRegistry::countComponents(const char8* category) {
    // The first count of any category brings in the modules of the registry's folder.
    scan();
    int32 count = 0;
    findInRun(category, [&count](FComponentDescription*) {
        ++count;
        return false;
    });
    return count;
}

FComponentDescription* FComponentRegistry::getComponent(const char8* category, int32 index) const {
    if (index < 0) return nullptr;
    return findInRun(category, [&index](FComponentDescription*) { return index-- == 0; });
}

FComponentDescription* FComponentRegistry::findComponent(const char8* category, const char8* name) const {
    const ConstString wanted(orEmpty(name));
    return findInRun(category, [&wanted](FComponentDescription* description) {
        return ConstString(description->getName8()).compare(wanted, ConstString::caseInsensitive) == 0;
    });
}

FComponentDescription* FComponentRegistry::findComponentByID(const FUID& classID) const {
    return findAny([&classID](FComponentDescription* description) { return description->classID == classID; });
}

FComponentDescription* FComponentRegistry::findComponentByNumber(const char8* category, int32 number) const {
    return findInRun(category, [number](FComponentDescription* description) { return description->number == number; });
}

int32 FComponentRegistry::getNumber(FComponentDescription* description) const {
    static std::atomic<int32> nextNumber{1};
    if (!description) return -1;
    if (description->number == -1) description->number = nextNumber++;
    return description->number;
}

const char8* FComponentRegistry::getComponentName(const char8* category, int32 index) {
    FComponentDescription* description = getComponent(category, index);
    return description ? description->getName8() : nullptr;
}

const char8* FComponentRegistry::getComponentNameByID(const FUID& classID) const {
    FComponentDescription* description = findComponentByID(classID);
    return description ? description->getName8() : nullptr;
}

int32 FComponentRegistry::getCardinalityAt(const char8* category, int32 index) const {
    FComponentDescription* description = getComponent(category, index);
    return description ? description->getCardinality() : 1;
}

bool FComponentRegistry::isComponentActive(const FUID& classID) const {
    FComponentDescription* description = findComponentByID(classID);
    return description && description->active;
}

//------------------------------------------------------------------------------------------------------
// Creation

FUnknown* FComponentRegistry::createComponentAt(FUnknown* context, const char8* category, int32 index) {
    FComponentDescription* description = getComponent(category, index);
    return description ? description->createInstance(context) : nullptr;
}

FUnknown* FComponentRegistry::createComponent(FUnknown* context, const char8* category, const char8* name) {
    FComponentDescription* description = findComponent(category, name);
    return description ? description->createInstance(context) : nullptr;
}

FUnknown* FComponentRegistry::createComponentByID(FUnknown* context, const FUID& classID) {
    FComponentDescription* description = findComponentByID(classID);
    return description ? description->createInstance(context) : nullptr;
}

FUnknown* FComponentRegistry::keepIfTypeOf(FUnknown* made, const char8* className) {
    if (!made) return nullptr;
    void* answer = nullptr;
    bool typed = false;
    if (made->queryInterface(FObject::iid.toTUID(), &answer) == kResultOk && answer) {
        auto* object = static_cast<FObject*>(answer);
        typed = object->isTypeOf(className, true);
        object->release();
    }
    if (typed) return made;
    made->release();
    return nullptr;
}

FUnknown* FComponentRegistry::createTypedComponentAt(const char8* className, FUnknown* context, const char8* category,
                                                     int32 index) {
    return keepIfTypeOf(createComponentAt(context, category, index), className);
}

FUnknown* FComponentRegistry::createTypedComponent(const char8* className, FUnknown* context, const char8* category,
                                                   const char8* name) {
    return keepIfTypeOf(createComponent(context, category, name), className);
}

FUnknown* FComponentRegistry::createTypedComponentByID(const char8* className, FUnknown* context, const FUID& classID) {
    return keepIfTypeOf(createComponentByID(context, classID), className);
}

FUnknown* FComponentRegistry::createComponentForObject(FObject* object, const char8* category) {
    if (!object) return nullptr;
    FUnknown* context = object;
    std::vector<FComponentDescription*> others;
    FComponentDescription* exact = findInRun(category, [&](FComponentDescription* description) {
        if (object->isTypeOf(description->getName8(), false)) return true;
        others.push_back(description);
        return false;
    });
    if (exact) return exact->createInstance(context);
    for (FComponentDescription* description : others)
        if (object->isTypeOf(description->getName8(), true)) return description->createInstance(context);
    return nullptr;
}

FUnknown* FComponentRegistry::createObject(const FUID& classID, bool flag) {
    FComponentDescription* description = findComponentByID(classID);
    return description ? description->createObject(flag) : nullptr;
}

FUnknown* FComponentRegistry::createComponentByName(const char8* category, const char8* name) {
    FComponentDescription* description = nullptr;
    if (category && std::strcmp(category, "UID") == 0) {
        FUID classID;
        if (!name || std::strlen(name) != 32 || !classID.fromString(name)) return nullptr;
        description = findComponentByID(classID);
    } else {
        description = findComponent(category, name);
    }
    return description ? description->createObject(false) : nullptr;
}

void FComponentRegistry::removeAllModules() {
    descriptions.removeAll();
    viewComponents.removeAll();
    FModuleManager::removeAllModules();
}

//------------------------------------------------------------------------------------------------------
// On/off switches

String FComponentRegistry::makeActivationGroupName(const char8* category) {
    String group;
    group.printf8("Components\\Category %s\\Available", orEmpty(category));
    return group;
}

void FComponentRegistry::saveActiveStates(const char8* category) {
    const String group = makeActivationGroupName(category);
    FDefaults* defaults = FDefaultPool::getMainStore().findDefaults(group.text8(), 0, true);
    if (!defaults) return;
    findInRun(category, [defaults](FComponentDescription* description) {
        defaults->setInt(description->getName8(), description->active ? 1 : 0);
        return false;
    });
}

//------------------------------------------------------------------------------------------------------
// View components

bool FComponentRegistry::registerViewComponent(const char8* className, const char8* kind,
                                               FViewComponent::CreateFunction function) {
    auto* view = new (std::nothrow) FViewComponent(className, kind, function);
    if (!view) return false;
    if (viewComponents.append(view)) return true;
    view->release();
    return false;
}

bool FComponentRegistry::hasViewComponent(const char8* className, const char8* kind) const {
    return findView([&](FViewComponent* view) { return view->matches(className, kind); }) != nullptr;
}

bool FComponentRegistry::removeViewComponent(const char8* className, const char8* kind) {
    FViewComponent* found = findView([&](FViewComponent* view) { return view->matches(className, kind); });
    return found && viewComponents.remove(found);
}

int32 FComponentRegistry::countViewComponents(FObject* object, const char8* kind) const {
    if (!object) return 0;
    int32 count = 0;
    findView([&](FViewComponent* view) {
        if (view->hasKind(kind) && object->isTypeOf(view->getClassName(), true)) ++count;
        return false;
    });
    return count;
}

FUnknown* FComponentRegistry::createView(FObject* object, FUnknown* argument, const char8* kind, int32 index) {
    if (!object) return nullptr;
    int32 counter = 0;
    FUnknown* view = nullptr;
    // Own class first, then any of its classes; the count runs on across both walks.
    for (const bool withBases : {false, true}) {
        FViewComponent* chosen = findView([&](FViewComponent* candidate) {
            if (!candidate->hasKind(kind) || !object->isTypeOf(candidate->getClassName(), withBases)) return false;
            if (counter == index) return true;
            ++counter;
            return false;
        });
        if (chosen && chosen->createFunction) view = chosen->createFunction(object, argument);
        if (view) break;
    }
    return view;
}

} // namespace Korvane

#include "base/platform/services/fservicemanager.h"

#include "base/core/collections/cmcontainer.h"
#include "base/io/vfs/ipluginbase.h"
#include "base/platform/components/fcomponentregistry.h"
#include "base/platform/services/defaultservicecontext.h"

#include <cstring>
#include <memory>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FServiceCategory, CmObject)
KR_IMPLEMENT_ABSTRACT_CMOBJECT(FServiceManager, CmObject)

namespace {

template <typename Visit> void forEach(const CmLinkedList& list, Visit visit) {
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    if (!iterator) return;
    while (CmObject* object = iterator->next())
        if (visit(object)) return;
}

} // namespace

//------------------------------------------------------------------------------------------------------
// FServiceCategory

FServiceCategory::FServiceCategory(const char8* name, FUnknown* context) : name(name ? name : ""), context(context) {}

FServiceCategory::~FServiceCategory() = default;

const char8* FServiceCategory::getName() const {
    const char8* text = name.text8();
    return text ? text : "";
}

//------------------------------------------------------------------------------------------------------
// FServiceEntry

FServiceEntry::FServiceEntry(IPluginBase* service, FUnknown* instance, const FUID& classID)
    : service(service), instance(instance), classID(classID) {}

FServiceEntry::~FServiceEntry() {
    if (service) {
        service->terminate();
        service->release();
    }
    if (instance) instance->release();
}

tresult FServiceEntry::stop() {
    if (!service) return kResultOk;
    const tresult result = service->terminate();
    if (result == kResultOk) {
        service->release();
        service = nullptr;
    }
    return result;
}

//------------------------------------------------------------------------------------------------------
// FServiceManager

FServiceManager* FServiceManager::getServiceManager(bool addServiceCategory) {
    // Released at process exit, stopping what still runs.
    static std::unique_ptr<FServiceManager, void (*)(FServiceManager*)> manager(
        [addServiceCategory] {
            auto* made = new FServiceManager;
            if (addServiceCategory) made->addCategory("Service", getDefaultServiceContext());
            return made;
        }(),
        [](FServiceManager* made) { made->release(); });
    return manager.get();
}

FServiceManager::FServiceManager() {
    categories.setOwnership(true);
    services.setOwnership(true);
}

FServiceManager::~FServiceManager() {
    services.removeAll();
    categories.removeAll();
}

FServiceCategory* FServiceManager::findCategory(const char8* name) const {
    FServiceCategory* found = nullptr;
    forEach(categories, [&](CmObject* object) {
        auto* category = static_cast<FServiceCategory*>(object);
        if (std::strcmp(category->getName(), name ? name : "") != 0) return false;
        found = category;
        return true;
    });
    return found;
}

void FServiceManager::addCategory(const char8* name, FUnknown* context) {
    if (FServiceCategory* existing = findCategory(name)) {
        if (context) existing->context = context;
        return;
    }
    auto* category = new (std::nothrow) FServiceCategory(name, context ? context : getDefaultServiceContext());
    if (category && !categories.append(category)) category->release();
}

FServiceEntry* FServiceManager::findEntry(const FUID& classID) const {
    FServiceEntry* found = nullptr;
    forEach(services, [&](CmObject* object) {
        auto* entry = static_cast<FServiceEntry*>(object);
        if (!(entry->classID == classID)) return false;
        found = entry;
        return true;
    });
    return found;
}

int32 FServiceManager::startServices() {
    FComponentRegistry& registry = FComponentRegistry::instance();
    int32 started = 0;
    forEach(categories, [&](CmObject* object) {
        auto* category = static_cast<FServiceCategory*>(object);
        const int32 count = registry.countComponents(category->getName());
        for (int32 index = 0; index < count; ++index) {
            FComponentDescription* component = registry.getComponent(category->getName(), index);
            if (!component || !component->isActive()) continue;
            if (startService(component, category->context))
                ++started;
            else
                component->setActive(false);
        }
        return false;
    });
    return started;
}

bool FServiceManager::startService(FComponentDescription* component, FUnknown* context) {
    if (!component) return false;
    FUnknown* instance = component->createInstance(nullptr);
    if (!instance) return false;
    void* answer = nullptr;
    if (instance->queryInterface(IPluginBase::iid.toTUID(), &answer) != kResultOk || !answer) {
        instance->release();
        return false;
    }
    auto* service = static_cast<IPluginBase*>(answer);
    if (service->initialize(context) != kResultOk) {
        service->terminate();
        service->release();
        instance->release();
        return false;
    }
    auto* entry = new (std::nothrow) FServiceEntry(service, instance, component->getClassID());
    if (!entry) {
        service->terminate();
        service->release();
        instance->release();
        return false;
    }
    if (!services.append(entry)) {
        entry->release();
        return false;
    }
    return true;
}

bool FServiceManager::startServiceByID(const FUID& classID) {
    if (findEntry(classID)) return false;
    FComponentDescription* component = FComponentRegistry::instance().findComponentByID(classID);
    if (!component) return false;
    FServiceCategory* category = findCategory(component->getCategory());
    if (!category) return false;
    return startService(component, category->context);
}

bool FServiceManager::stopService(const FUID& classID) {
    FServiceEntry* entry = findEntry(classID);
    if (!entry || entry->stop() != kResultOk) return false;
    services.remove(entry);
    return true;
}

bool FServiceManager::stopAllServices() {
    services.removeAll();
    return true;
}

IPluginBase* FServiceManager::getService(const FUID& classID) const {
    FServiceEntry* entry = findEntry(classID);
    return entry ? entry->service : nullptr;
}

void FServiceManager::collectComponents(CmContainer& container) const {
    FComponentRegistry& registry = FComponentRegistry::instance();
    forEach(categories, [&](CmObject* object) {
        auto* category = static_cast<FServiceCategory*>(object);
        const int32 count = registry.countComponents(category->getName());
        for (int32 index = 0; index < count; ++index)
            if (FComponentDescription* component = registry.getComponent(category->getName(), index)) {
                // An owning container takes over a reference: the registry keeps its own.
                if (container.getOwnership() == CmContainer::kOwnOwning) component->addRef();
                if (!container.add(component) && container.getOwnership() == CmContainer::kOwnOwning)
                    component->release();
            }
        return false;
    });
}

void FServiceManager::saveActiveStates() const {
    FComponentRegistry& registry = FComponentRegistry::instance();
    forEach(categories, [&](CmObject* object) {
        registry.saveActiveStates(static_cast<FServiceCategory*>(object)->getName());
        return false;
    });
}

} // namespace Korvane

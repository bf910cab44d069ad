#include "base/core/object/componenthook.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvane {

namespace {

struct PendingRegistration {
    std::optional<std::string> category;
    std::optional<std::string> name;
    int32 cardinality;
    ComponentHook::CreateFunction createFunction;
    std::optional<FUID> classID;
};

struct HookState {
    std::mutex lock;
    ComponentHook::Registry* registry = nullptr;
    std::vector<PendingRegistration> pending;
};

// Made on first use, so that registrations from any library's static initialisation find it.
HookState& state() {
    static HookState* instance = new HookState; // never destroyed: static destructors may still register
    return *instance;
}

ComponentHook::Registry* current() {
    HookState& hook = state();
    std::lock_guard<std::mutex> guard(hook.lock);
    return hook.registry;
}

} // namespace

void ComponentHook::install(Registry* registry) {
    HookState& hook = state();
    std::vector<PendingRegistration> pending;
    {
        std::lock_guard<std::mutex> guard(hook.lock);
        hook.registry = registry;
        if (registry) pending.swap(hook.pending);
    }
    for (PendingRegistration& entry : pending)
        registry->registerComponent(entry.category ? entry.category->c_str() : nullptr,
                                    entry.name ? entry.name->c_str() : nullptr, entry.cardinality, entry.createFunction,
                                    entry.classID ? &*entry.classID : nullptr);
}

bool ComponentHook::registerComponent(const char8* category, const char8* name, int32 cardinality,
                                      CreateFunction createFunction, const FUID* classID) {
    HookState& hook = state();
    Registry* registry = nullptr;
    {
        std::lock_guard<std::mutex> guard(hook.lock);
        registry = hook.registry;
        if (!registry) {
            hook.pending.push_back({category ? std::optional<std::string>(category) : std::nullopt,
                                    name ? std::optional<std::string>(name) : std::nullopt, cardinality, createFunction,
                                    classID ? std::optional<FUID>(*classID) : std::nullopt});
            return true;
        }
    }
    return registry->registerComponent(category, name, cardinality, createFunction, classID);
}

FUnknown* ComponentHook::createObject(const FUID& classID, bool flag) {
    Registry* registry = current();
    return registry ? registry->createObject(classID, flag) : nullptr;
}

int32 ComponentHook::countComponents(const char8* category) {
    Registry* registry = current();
    return registry ? registry->countComponents(category) : 0;
}

FUnknown* ComponentHook::createComponentAt(FUnknown* context, const char8* category, int32 index) {
    Registry* registry = current();
    return registry ? registry->createComponentAt(context, category, index) : nullptr;
}

} // namespace Korvane

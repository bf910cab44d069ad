// The hook through which code below the component registry registers components under a category, counts
// the components of a category and creates the index-th of them. The registry installs its functions when
// it starts; until then, and after they are removed again, nothing is registered, every category is empty
// and nothing is created. (Creation by class identifier goes through ComponentCreateHook.)
#pragma once

#include "base/core/object/funknown.h"

#include <atomic>

namespace Korvane {

class ComponentCategoryHook {
public:
    // Creation function of a registered component: a new object with one reference for the caller, or null.
    using CreateFunction = FUnknown* (*)();

    struct Functions {
        // Adds a component (category, name, cardinality, creation function, class identifier); true when
        // it was added.
        bool (*registerComponent)(const char8* category, const char8* name, int32 cardinality, CreateFunction create,
                                  const TUID classId) = nullptr;
        // The number of components registered under the category.
        int32 (*countComponents)(const char8* category) = nullptr;
        // A new object of the index-th component of the category (index 0 = the first, in the registry's
        // order), one reference for the caller; null when there is none.
        FUnknown* (*createComponentAt)(const char8* category, int32 index) = nullptr;
    };

    // Installs the registry's functions (null removes them). The record must outlive its installation.
    static void install(const Functions* functions) noexcept { slot().store(functions, std::memory_order_release); }
    static const Functions* installed() noexcept { return slot().load(std::memory_order_acquire); }

    // False without an installed registry.
    static bool registerComponent(const char8* category, const char8* name, int32 cardinality, CreateFunction create,
                                  const TUID classId) {
        const Functions* functions = installed();
        return functions && functions->registerComponent &&
               functions->registerComponent(category, name, cardinality, create, classId);
    }
    // 0 without an installed registry.
    static int32 countComponents(const char8* category) {
        const Functions* functions = installed();
        return functions && functions->countComponents ? functions->countComponents(category) : 0;
    }
    // Null without an installed registry.
    static FUnknown* createComponentAt(const char8* category, int32 index) {
        const Functions* functions = installed();
        return functions && functions->createComponentAt ? functions->createComponentAt(category, index) : nullptr;
    }

private:
    static std::atomic<const Functions*>& slot() noexcept {
        static std::atomic<const Functions*> functions{nullptr};
        return functions;
    }
};

} // namespace Korvane

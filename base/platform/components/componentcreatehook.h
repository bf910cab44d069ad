// The hook through which code below the component registry asks it for a new component object by class
// identifier. The registry installs its creation function when it starts; until then, and after it is
// removed again, nothing can be created this way.
#pragma once

#include "base/core/object/funknown.h"

#include <atomic>

namespace Korvane {

class ComponentCreateHook {
public:
    // A new object of the registered component with that class identifier (one reference for the
    // caller), or null when no component has it.
    using CreateFunction = FUnknown* (*)(const TUID classId, int32 flags);

    // Installs the registry's creation function (null removes it).
    static void install(CreateFunction function) noexcept { slot().store(function, std::memory_order_release); }
    static CreateFunction installed() noexcept { return slot().load(std::memory_order_acquire); }
    // Null without an installed function.
    static FUnknown* createInstance(const TUID classId, int32 flags) {
        CreateFunction function = installed();
        return function ? function(classId, flags) : nullptr;
    }

private:
    static std::atomic<CreateFunction>& slot() noexcept {
        static std::atomic<CreateFunction> function{nullptr};
        return function;
    }
};

} // namespace Korvane

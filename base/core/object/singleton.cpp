#include "base/core/object/singleton.h"

#include <atomic>
#include <new>
#include <vector>

namespace Korvane {

namespace {

// Both are constant-initialised, so singletons may register from any static initialiser.
std::atomic<bool> shutdownStarted{false};
std::vector<FObject**>* singletons = nullptr;

// Releases the singletons when the module unloads.
struct SingletonRelease {
    constexpr SingletonRelease() noexcept = default;
    ~SingletonRelease() { releaseSingletons(); }
};
SingletonRelease singletonRelease;

} // namespace

bool isShutdownStarted() noexcept {
    return shutdownStarted.load();
}

void registerSingleton(FObject** holder) noexcept {
    if (shutdownStarted.load()) return;
    try {
        if (!singletons) {
            singletons = new std::vector<FObject**>;
            singletons->reserve(10);
        }
        singletons->push_back(holder);
    } catch (const std::bad_alloc&) {
        // Without memory the singleton is simply not released at unload.
    }
}

void releaseSingletons() noexcept {
    shutdownStarted.store(true);
    if (!singletons) return;
    for (FObject** holder : *singletons) {
        if (holder && *holder) {
            FObject* object = *holder;
            object->release();
            *holder = nullptr;
        }
    }
    delete singletons;
    singletons = nullptr;
}

} // namespace Korvane

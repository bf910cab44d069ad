#include "base/platform/services/defaultservicecontext.h"

#include <algorithm>

namespace Korvane {

namespace {
DefaultServiceContext& theContext() {
    return *static_cast<DefaultServiceContext*>(getDefaultServiceContext());
}
} // namespace

FUnknown* getDefaultServiceContext() {
    // Never destroyed: objects may leave the context from their own static destructors.
    static DefaultServiceContext* context = new DefaultServiceContext;
    return context;
}

tresult DefaultServiceContext::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    LockGuard guard(lock);
    for (FUnknown* object : objects) {
        void* found = nullptr;
        if (object->queryInterface(iid, &found) == kResultOk && found) {
            *obj = found;
            return kResultOk;
        }
    }
    *obj = nullptr;
    return kNoInterface;
}

void DefaultServiceContext::add(FUnknown* object) {
    if (!object) return;
    LockGuard guard(lock);
    if (std::find(objects.begin(), objects.end(), object) == objects.end()) objects.push_back(object);
}

void DefaultServiceContext::remove(FUnknown* object) {
    LockGuard guard(lock);
    auto it = std::find(objects.begin(), objects.end(), object);
    if (it != objects.end()) objects.erase(it);
}

bool DefaultServiceContext::contains(FUnknown* object) {
    LockGuard guard(lock);
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

void addToDefaultServiceContext(FUnknown* object) {
    theContext().add(object);
}

void removeFromDefaultServiceContext(FUnknown* object) {
    theContext().remove(object);
}

} // namespace Korvane

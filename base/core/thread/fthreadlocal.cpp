#include "base/core/thread/fthreadlocal.h"

#include "base/core/containers/tarray.h"
#include "base/core/thread/flock.h"
#include "base/os/system/osthread.h"

#include <new>

namespace Korvane {

namespace {

// The registry and its lock are never destroyed: threads may still end, and static slots be
// destroyed, while the process exits.
FLock& registryLock() {
    static FLock* lock = new FLock("FLock");
    return *lock;
}

TArray<uint32>* registry = nullptr; // indices of all allocated slots; made on first use, under the lock

} // namespace

FThreadLocal* FThreadLocal::create() {
    auto* slot = new (std::nothrow) FThreadLocal;
    if (slot && !slot->allocate()) {
        delete slot;
        return nullptr;
    }
    return slot;
}

bool FThreadLocal::allocate() {
    if (index != 0) return true;
    LockGuard guard(registryLock());
    if (!registry) registry = new (std::nothrow) TArray<uint32>(10);
    uint32 newIndex = 0;
    if (!registry || !Os::tlsAlloc(&newIndex)) return false;
    if (!registry->add(newIndex)) {
        // Unregistered, the slot's objects could not be released when threads end.
        Os::tlsFree(newIndex);
        return false;
    }
    index = newIndex;
    return true;
}

FThreadLocal::~FThreadLocal() {
    if (index == 0) return;
    LockGuard guard(registryLock());
    Os::tlsFree(index);
    if (registry) registry->remove(index);
}

bool FThreadLocal::setValue(FUnknown* object) {
    if (index == 0) return false;
    if (object) object->addRef();
    auto* previous = static_cast<FUnknown*>(Os::tlsGetValue(index));
    if (!Os::tlsSetValue(index, object)) {
        if (object) object->release();
        return false;
    }
    // Released only once the slot no longer shows it.
    if (previous) previous->release();
    return true;
}

FUnknown* FThreadLocal::getValue() const {
    return static_cast<FUnknown*>(Os::tlsGetValue(index));
}

void FThreadLocal::releaseThreadValues() {
    LockGuard guard(registryLock());
    if (!registry) return;
    for (int32 i = 0; i < registry->count(); ++i) {
        const uint32 slot = registry->at(i);
        if (auto* object = static_cast<FUnknown*>(Os::tlsGetValue(slot))) {
            Os::tlsSetValue(slot, nullptr);
            object->release();
        }
    }
}

} // namespace Korvane

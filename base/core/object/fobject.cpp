#include "base/core/object/fobject.h"

#include "base/core/object/iupdatehandler.h"

namespace Korvane {

namespace {

// The FObject identifier: fresh for every load of the module, zero when no random bytes can be had.
FUID generateObjectIid() noexcept {
    FUID id;
    id.generate();
    return id;
}

// Set and cleared by the update handler; read by every FObject on any thread.
std::atomic<IUpdateHandler*> updateHandler{nullptr};

// Count stored while the object is being destroyed, so that references taken and dropped by code that
// runs inside the destructor never reach the deletion a second time.
constexpr int32 kDestroyingCount = -1000;

} // namespace

const FUID FObject::iid = generateObjectIid();

FObject::~FObject() = default;

tresult FObject::queryInterface(const TUID interfaceId, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(interfaceId, FUnknown::iid.toTUID())) {
        addRef();
        *obj = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    if (iidEqual(interfaceId, IDependent::iid.toTUID())) {
        addRef();
        *obj = static_cast<IDependent*>(this);
        return kResultOk;
    }
    if (iidEqual(interfaceId, FObject::iid.toTUID())) {
        addRef();
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 FObject::addRef() {
    return static_cast<uint32>(atomicFetchIncrement(refCount) + 1);
}

uint32 FObject::release() {
    int32 previous = atomicFetchDecrement(refCount);
    if (previous == 1) {
        refCount.store(kDestroyingCount);
        delete this;
        return 0;
    }
    return static_cast<uint32>(previous - 1);
}

void FObject::update(FUnknown* /*changed*/, int32 /*message*/) {}

bool FObject::isA(const char8* name) const {
    return isTypeOf(name, false);
}

const char8* FObject::className() const {
    return staticClassName();
}

bool FObject::isTypeOf(const char8* name, bool /*askBaseClass*/) const {
    return classNameEquals(name, staticClassName());
}

void FObject::changed(int32 message) {
    if (IUpdateHandler* handler = updateHandler.load())
        handler->triggerUpdates(this, message);
    else
        updateDone(message);
}

void FObject::deferUpdate(int32 message) {
    if (IUpdateHandler* handler = updateHandler.load())
        handler->deferUpdates(this, message);
    else
        updateDone(message);
}

void FObject::updateDone(int32 /*message*/) {}

void FObject::addDependent(IDependent* dependent) {
    if (IUpdateHandler* handler = updateHandler.load()) handler->addDependent(this, dependent);
}

void FObject::removeDependent(IDependent* dependent) {
    if (IUpdateHandler* handler = updateHandler.load()) handler->removeDependent(this, dependent);
}

IUpdateHandler* FObject::getUpdateHandler() noexcept {
    return updateHandler.load();
}

bool FObject::installUpdateHandler(IUpdateHandler* handler) noexcept {
    IUpdateHandler* expected = nullptr;
    return handler && updateHandler.compare_exchange_strong(expected, handler);
}

void FObject::removeUpdateHandler(IUpdateHandler* handler) noexcept {
    IUpdateHandler* expected = handler;
    updateHandler.compare_exchange_strong(expected, nullptr);
}

} // namespace Korvane

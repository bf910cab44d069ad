#include "base/core/attributes/attributebag.h"

#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/values/cmdelegatingunknown.h"

namespace Korvane {

namespace {

// Creatable by either identifier of the interface; callers ask the new bag for IAttributeBag.
MetaClass bagRecord(nullptr, &AttributeBag::newInstance, IAttributeBag::iid.toTUID());
MetaClass bagRecordAlternate(nullptr, &AttributeBag::newInstance, IAttributeBag::iidAlternate.toTUID());

} // namespace

AttributeBag::AttributeBag() : list(new (std::nothrow) List), ownsList(true) {}

AttributeBag::AttributeBag(List* borrowedList) : list(borrowedList), ownsList(false) {}

AttributeBag::~AttributeBag() {
    if (ownsList) delete list;
}

FObject* AttributeBag::newInstance() {
    auto* bag = new (std::nothrow) AttributeBag;
    if (bag && !bag->list) {
        bag->release();
        return nullptr;
    }
    return bag;
}

tresult AttributeBag::queryInterface(const TUID queryIid, void** obj) {
    if (obj &&
        (iidEqual(queryIid, IAttributeBag::iid.toTUID()) || iidEqual(queryIid, IAttributeBag::iidAlternate.toTUID()))) {
        addRef();
        *obj = static_cast<IAttributeBag*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(queryIid, obj);
}

int32 AttributeBag::setInt(const char8* name, int64 value) {
    return list && list->setInt(name, value) ? 1 : 0;
}

int32 AttributeBag::findInt(const char8* name, int64& value) {
    FStringIDAttribute* entry = list ? list->find(name) : nullptr;
    if (!entry) return 0;
    value = entry->getInt();
    return 1;
}

int64 AttributeBag::getInt(const char8* name) {
    FStringIDAttribute* entry = list ? list->find(name) : nullptr;
    return entry ? entry->getInt() : 0;
}

int32 AttributeBag::setFloat(const char8* name, double value) {
    return list && list->setFloat(name, value) ? 1 : 0;
}

int32 AttributeBag::findFloat(const char8* name, double& value) {
    FStringIDAttribute* entry = list ? list->find(name) : nullptr;
    if (!entry) return 0;
    value = entry->getFloat();
    return 1;
}

double AttributeBag::getFloat(const char8* name) {
    FStringIDAttribute* entry = list ? list->find(name) : nullptr;
    return entry ? entry->getFloat() : 0.0;
}

int32 AttributeBag::setString(const char8* name, const char16* text) {
    return list && list->setString16(name, text, false) ? 1 : 0;
}

const char16* AttributeBag::getString(const char8* name) {
    FStringIDAttribute* entry = list ? list->find(name) : nullptr;
    return entry ? entry->getString() : nullptr;
}

int32 AttributeBag::contains(const char8* name) {
    return list && list->indexOf(name) >= 0 ? 1 : 0;
}

int32 AttributeBag::remove(const char8* name) {
    int32 index = list ? list->indexOf(name) : -1;
    if (index < 0) return 0;
    return list->getArray()->removeAt(index) ? 1 : 0;
}

int32 AttributeBag::isEmpty() {
    return !list || list->count() == 0 ? 1 : 0;
}

void AttributeBag::copyValuesTo(IAttributeBag* target) {
    if (!list || !target || !list->list()) return;
    // The count is asked again after every entry: the target may be this very bag.
    for (int32 i = 0; i < list->count(); ++i) {
        FStringIDAttribute* entry = list->at(i);
        if (!entry) continue;
        const char8* name = entry->getName().text8();
        switch (entry->getKind()) {
        case FAttributeValue::kInteger:
            target->setInt(name, entry->getInt());
            break;
        case FAttributeValue::kFloat:
            target->setFloat(name, entry->getFloat());
            break;
        case FAttributeValue::kString:
            target->setString(name, entry->getString());
            break;
        default:
            break; // objects, interfaces and members stay behind
        }
    }
}

int32 AttributeBag::setBlock(const char8* name, const void* data, int32 size) {
    if (!list || !name || !data || size == 0) return 0;
    // A negative size is no block either.
    if (size < 0) return 0;
    auto* buffer = new (std::nothrow) CmBuffer(static_cast<uint32>(size));
    if (!buffer) return 0;
    if (buffer->getSize() < static_cast<uint32>(size) || !buffer->put(data, static_cast<uint32>(size))) {
        buffer->release();
        return 0;
    }
    if (!list->setObject(name, buffer, List::kTakeOver)) {
        buffer->release();
        return 0;
    }
    return 1;
}

CmObject* AttributeBag::resolve(const char8* name) const {
    FStringIDAttribute* entry = list ? list->find(name) : nullptr;
    return entry ? entry->resolveObject() : nullptr;
}

void* AttributeBag::getBlockData(const char8* name, uint32 minimumSize) {
    CmObject* object = resolve(name);
    if (!object || !object->isTypeOf(CmBuffer::staticClassName(), true)) return nullptr;
    auto* buffer = static_cast<CmBuffer*>(object);
    return buffer->getFillSize() >= minimumSize ? buffer->getMemory() : nullptr;
}

int32 AttributeBag::getBlock(const char8* name, void*& data, uint32& size) {
    CmObject* object = resolve(name);
    if (!object || !object->isTypeOf(CmBuffer::staticClassName(), true)) return 0;
    auto* buffer = static_cast<CmBuffer*>(object);
    data = buffer->getMemory();
    size = buffer->getFillSize();
    return 1;
}

int32 AttributeBag::setObject(const char8* name, FUnknown* object) {
    if (!list) return 0;
    if (!object) return list->setObject(name, nullptr, List::kPlain) ? 1 : 0;
    // The caller keeps the object alive.
    if (CmObject* found = CmObject::fromUnknown(object)) return list->setObject(name, found, List::kPlain) ? 1 : 0;
    // Not one of ours: the wrapper takes over the caller's reference, and the entry owns the wrapper.
    auto* wrapper = new (std::nothrow) CmDelegatingUnknown(object);
    if (!wrapper) return 0;
    object->release();
    if (list->setObject(name, wrapper, List::kTakeOver)) return 1;
    object->addRef(); // not stored: the caller keeps its reference
    wrapper->release();
    return 0;
}

FUnknown* AttributeBag::getObject(const char8* name) {
    CmObject* object = resolve(name);
    return object ? static_cast<FObject*>(object) : nullptr;
}

} // namespace Korvane

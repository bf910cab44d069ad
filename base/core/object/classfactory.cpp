#include "base/core/object/classfactory.h"

#include "base/core/object/ipersistent.h"
#include "base/core/object/istring.h"
#include "base/core/object/singleton.h"

#include <new>

namespace Korvane {

// ---------------------------------------------------------------------------------------------------------
// MetaClasses

uint32 MetaClasses::nameHash(const char8* text, uint32 size) noexcept {
    if (!text || size == 0) return 0;
    uint32 h = 0;
    for (; *text; ++text)
        h = ((h << 6) + static_cast<uint32>(static_cast<int32>(static_cast<int8>(*text)))) % size;
    return h;
}

uint32 MetaClasses::SorterByName::hash(const SorterByName& element, int32 size) noexcept {
    return size > 0 ? nameHash(element.record->getClassName(), static_cast<uint32>(size)) : 0;
}

bool MetaClasses::SorterByName::operator==(const SorterByName& other) const noexcept {
    return record && other.record && classNameEquals(record->getClassName(), other.record->getClassName());
}

uint32 MetaClasses::SorterByCID::hash(const SorterByCID& element, int32 size) noexcept {
    if (size <= 0) return 0;
    const FUID& id = element.record->getClassId();
    return (id.getWord1() + id.getWord2() + id.getWord3() + id.getWord4()) % static_cast<uint32>(size);
}

bool MetaClasses::SorterByCID::operator==(const SorterByCID& other) const noexcept {
    return record && other.record && record->getClassId() == other.record->getClassId();
}

// ---------------------------------------------------------------------------------------------------------
// ClassFactory

namespace {

// The process-wide factory, registered with the singleton release list.
FObject* factoryHolder = nullptr;

} // namespace

ClassFactory* ClassFactory::instance(bool create) noexcept {
    if (!factoryHolder && create && !isShutdownStarted()) {
        if (ClassFactory* factory = new (std::nothrow) ClassFactory) {
            factoryHolder = factory;
            registerSingleton(&factoryHolder);
        }
    }
    return static_cast<ClassFactory*>(factoryHolder);
}

ClassFactory::ClassFactory() noexcept : metaClasses(new (std::nothrow) MetaClasses) {}

ClassFactory::~ClassFactory() = default;

const MetaClass* ClassFactory::findClass(const char8* name) const noexcept {
    if (!metaClasses) return nullptr;
    MetaClass key(name, nullptr);
    return metaClasses->byName.find(&key);
}

const MetaClass* ClassFactory::findClassById(const TUID classId) const noexcept {
    if (!metaClasses) return nullptr;
    MetaClass key(nullptr, nullptr, classId);
    return metaClasses->byCID.find(&key);
}

FObject* ClassFactory::createInstance(const TUID classId) const {
    const MetaClass* record = findClassById(classId);
    return record ? record->createInstance() : nullptr;
}

FObject* ClassFactory::createInstanceByName(const char8* name) const {
    const MetaClass* record = findClass(name);
    if (!record) {
        FUID id;
        if (id.fromString(name) && id.isValid()) record = findClassById(id.toTUID());
    }
    return record ? record->createInstance() : nullptr;
}

bool ClassFactory::registerClass(const MetaClass* record) noexcept {
    if (!metaClasses || !record) return false;
    if (record->getClassName()) metaClasses->byName.add(record);
    if (!record->getClassId().isValid()) return false;
    return metaClasses->byCID.add(record);
}

bool ClassFactory::unregisterClass(const MetaClass* record) noexcept {
    if (!metaClasses || !record) return false;
    if (record->getClassName()) metaClasses->byName.remove(record);
    if (!record->getClassId().isValid()) return false;
    return metaClasses->byCID.remove(record);
}

int32 ClassFactory::getClasses(const MetaClass** records, int32 capacity) const {
    if (!metaClasses) return 0;
    int32 total = 0;
    auto take = [&](const MetaClass* record) {
        if (records && total < capacity) records[total] = record;
        ++total;
    };
    metaClasses->byName.forEach(take);
    // Records with a name were taken from the name index already.
    metaClasses->byCID.forEach([&](const MetaClass* record) {
        if (!record->getClassName()) take(record);
    });
    return total;
}

bool ClassFactory::getClassName(FUnknown* object, IStringResult* result, bool usePersistentName) const {
    if (!object || !result) return false;

    void* answer = nullptr;
    if (object->queryInterface(FObject::iid.toTUID(), &answer) == kResultOk && answer) {
        FObject* fobject = static_cast<FObject*>(answer);
        fobject->release(); // the caller's reference keeps the object alive
        if (!usePersistentName) {
            result->assign8(fobject->className());
            return true;
        }
        if (const MetaClass* record = findClass(fobject->className())) {
            result->assign8(record->getPersistentName());
            return true;
        }
    }

    answer = nullptr;
    if (object->queryInterface(IPersistent::iid.toTUID(), &answer) != kResultOk || !answer) return false;
    IPersistent* persistent = static_cast<IPersistent*>(answer);
    bool named = false;
    TUID bytes = {};
    if (persistent->getClassID(bytes) == kResultOk) {
        FUID id(bytes);
        if (!usePersistentName || findClassById(id.toTUID())) {
            char8 text[FUID::kStringSize];
            id.toString(text);
            result->assign8(text);
            named = true;
        }
    }
    persistent->release();
    return named;
}

} // namespace Korvane

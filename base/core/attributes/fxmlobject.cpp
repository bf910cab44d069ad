#include "base/core/attributes/fxmlobject.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FXmlObject, CmObject)
KR_IMPLEMENT_ABSTRACT_CMOBJECT(FXmlInstance, FXmlObject)
KR_IMPLEMENT_ABSTRACT_CMOBJECT(FXmlReference, FXmlObject)

//------------------------------------------------------------------------------------------------
// FXmlObject
//------------------------------------------------------------------------------------------------

FXmlObject::~FXmlObject() = default;

FXmlObject* FXmlObject::castFrom(CmObject* object) {
    return object && object->isTypeOf(staticClassName(), true) ? static_cast<FXmlObject*>(object) : nullptr;
}

CmObject* FXmlObject::resolve(CmObject* object) {
    FXmlObject* wrapper = castFrom(object);
    return wrapper ? wrapper->getObject() : object;
}

bool FXmlObject::equals(const CmObject* other) const {
    if (!other || !other->isTypeOf(staticClassName(), true)) return false;
    return static_cast<const FXmlObject*>(other)->identity == identity;
}

int32 FXmlObject::compare(const CmObject* other) const {
    if (!other || !other->isTypeOf(staticClassName(), true)) return CmObject::compare(other);
    auto own = static_cast<uint32>(identity);
    auto theirs = static_cast<uint32>(static_cast<const FXmlObject*>(other)->identity);
    return static_cast<int32>(own - theirs);
}

uint32 FXmlObject::hash(uint32 size) const {
    return size ? static_cast<uint32>((identity / 16) % size) : 0;
}

//------------------------------------------------------------------------------------------------
// FXmlInstance
//------------------------------------------------------------------------------------------------

FXmlInstance::FXmlInstance(uint64 identity, const char8* className, FAttributes* attributes)
    : FXmlObject(identity), attributes(attributes), storedClassName(className) {}

FXmlInstance::FXmlInstance(const FXmlInstance& other)
    : FXmlObject(other), object(other.object), attributes(other.attributes), storedClassName(other.storedClassName) {
    if (object) object->addRef();
    if (attributes) attributes->addRef();
}

FXmlInstance::~FXmlInstance() {
    if (attributes) attributes->release();
    if (object) object->release();
}

CmObject* FXmlInstance::clone() const {
    return new (std::nothrow) FXmlInstance(*this);
}

CmObject* FXmlInstance::getObject() {
    if (object || !attributes) return object;
    // One attempt only: the attributes are given up whatever comes of it.
    FAttributes* state = attributes;
    attributes = nullptr;
    if (!storedClassName.isEmpty()) object = createObjectFromAttributes(storedClassName.text8(), *state);
    state->release();
    return object;
}

FAttributes* FXmlInstance::getStoredAttributes() {
    return attributes;
}

bool FXmlInstance::isClass(const char8* name) {
    return name && storedClassName.equals8(name);
}

//------------------------------------------------------------------------------------------------
// FXmlReference
//------------------------------------------------------------------------------------------------

FXmlReference::FXmlReference(uint64 identity) : FXmlObject(identity) {}

FXmlReference::FXmlReference(FXmlObject* target) : FXmlObject(target ? target->getIdentity() : 0) {
    setTarget(target);
}

FXmlReference::FXmlReference(const FXmlReference& other) : FXmlObject(other) {
    setTarget(other.target);
}

FXmlReference::~FXmlReference() {
    if (target) target->release();
}

CmObject* FXmlReference::clone() const {
    return new (std::nothrow) FXmlReference(*this);
}

bool FXmlReference::setTarget(FXmlObject* newTarget) {
    if (newTarget == this) return false;
    if (newTarget) newTarget->addRef();
    if (target) target->release();
    target = newTarget;
    return true;
}

CmObject* FXmlReference::getObject() {
    return target ? target->getObject() : nullptr;
}

FAttributes* FXmlReference::getStoredAttributes() {
    return target ? target->getStoredAttributes() : nullptr;
}

bool FXmlReference::isClass(const char8* name) {
    return target && target->isClass(name);
}

//------------------------------------------------------------------------------------------------
// Making objects by persistent class name
//------------------------------------------------------------------------------------------------

namespace {

std::atomic<IArchiveErrorHandler*> classErrorHook{nullptr};

} // namespace

void setClassErrorHook(IArchiveErrorHandler* receiver) {
    classErrorHook.store(receiver);
}

IArchiveErrorHandler* swapClassErrorHook(IArchiveErrorHandler* receiver) {
    return classErrorHook.exchange(receiver);
}

void reportUnknownClass(const char8* className) {
    if (IArchiveErrorHandler* receiver = classErrorHook.load())
        receiver->onArchiveError(FObjectArchive::kErrorUnknownClass, className);
}

CmObject* createObjectFromAttributes(const char8* className, FAttributes& attributes) {
    ClassFactory* factory = ClassFactory::instance();
    FObject* made = factory && className ? factory->createInstanceByName(className) : nullptr;
    if (!made) {
        reportUnknownClass(className);
        return nullptr;
    }
    // Only our own objects can take a state from attributes.
    if (!made->isTypeOf(CmObject::staticClassName(), true)) {
        made->release();
        return nullptr;
    }
    auto* object = static_cast<CmObject*>(made);
    if (!object->restoreAttributes(attributes)) {
        object->release();
        return nullptr;
    }
    return object;
}

//------------------------------------------------------------------------------------------------
// Flattening
//------------------------------------------------------------------------------------------------

ConvertedObjects::ConvertedObjects() : instances(50), originals(0, 10), inProgress(0, 10) {
    originals.setOwnership(true);
}

ConvertedObjects::~ConvertedObjects() = default;

FXmlInstance* ConvertedObjects::find(uint64 identity) const {
    FXmlReference key(identity);
    CmObject* found = instances.findEqual(&key);
    return found && found->isTypeOf(FXmlInstance::staticClassName(), true) ? static_cast<FXmlInstance*>(found)
                                                                           : nullptr;
}

bool ConvertedObjects::add(FXmlInstance* instance) {
    return instance && instances.add(instance);
}

bool ConvertedObjects::begin(CmObject* object) {
    if (!object || inProgress.indexOfIdentical(object) >= 0) return false;
    if (!inProgress.add(object)) return false;
    object->addRef();
    if (!originals.add(object)) object->release();
    return true;
}

void ConvertedObjects::end(CmObject* object) {
    int32 index = inProgress.indexOfIdentical(object);
    if (index >= 0) inProgress.removeAt(index);
}

namespace {

uint64 identityOf(const CmObject* object) {
    return static_cast<uint64>(reinterpret_cast<std::uintptr_t>(object));
}

bool isExactly(const CmObject* object, const char8* className) {
    return classNameEquals(object->className(), className);
}

bool flattenTree(FAttributes& tree, ConvertedObjects& converted);

// An object list whose plain objects became wrappers: a new owning list in the same order.
FObjectList* flattenObjectList(FObjectList& source, ConvertedObjects& converted) {
    auto* flat = new (std::nothrow) FObjectList(true);
    if (!flat) return nullptr;
    for (int32 i = 0, n = source.count(); i < n; ++i) {
        CmObject* element = source.at(i);
        CmObject* wrapper = nullptr;
        if (FXmlObject::castFrom(element)) {
            element->addRef();
            wrapper = element;
        } else {
            wrapper = makeInstance(element, converted);
        }
        if (!wrapper || !flat->add(wrapper)) {
            if (wrapper) wrapper->release();
            flat->release();
            return nullptr;
        }
    }
    return flat;
}

// Gives the entry a reference of its own to the object it holds.
void holdOwnReference(FStringIDAttribute& entry, CmObject* object) {
    if (entry.getKind() == FAttributeValue::kObject && (entry.getFlags() & FAttributeValue::kShared)) return;
    object->addRef(); // keeps it alive while the entry lets go of what it held
    entry.clear();
    entry.setObject(object, FAttributeValue::kShared);
    object->release();
}

// One object entry; false when an object could not be turned into a wrapper.
bool flattenEntry(FStringIDAttribute& entry, ConvertedObjects& converted) {
    CmObject* object = entry.resolveObject();
    if (!object) return true;
    if (object->isTypeOf(FAttrList::staticClassName(), true)) {
        auto* list = static_cast<FAttrList*>(object);
        if (list->count() == 0) return true;
        list->setReadPosition(0);
    }

    if (FAttributes* nested = FAttributes::castFrom(object)) return flattenTree(*nested, converted);
    if (FXmlObject::castFrom(object)) return true;

    if (isExactly(object, FAttrBuffer::staticClassName())) {
        auto* borrowed = static_cast<FAttrBuffer*>(object);
        auto* copy = new (std::nothrow) FMemoryStream;
        if (!copy) return false;
        int32 size = borrowed->getSize();
        if (size > 0 && borrowed->getData() && copy->writeRaw(borrowed->getData(), size) != size) {
            copy->release();
            return false;
        }
        entry.setObject(copy, FAttributeValue::kOwned);
        return true;
    }
    if (isExactly(object, CmBuffer::staticClassName()) || isExactly(object, FMemoryStream::staticClassName())) {
        holdOwnReference(entry, object);
        return true;
    }

    if (object->isTypeOf(FObjectList::staticClassName(), true)) {
        FObjectList* flat = flattenObjectList(*static_cast<FObjectList*>(object), converted);
        if (!flat) return false;
        entry.setObject(flat, FAttributeValue::kOwned);
        return true;
    }
    if (object->isTypeOf(FSubList::staticClassName(), true)) {
        auto* subList = static_cast<FSubList*>(object);
        for (int32 i = 0, n = subList->count(); i < n; ++i)
            if (FAttributes* nested = FAttributes::castFrom(subList->at(i))) flattenTree(*nested, converted);
        return true;
    }
    if (object->isTypeOf(FStringList::staticClassName(), true)) {
        auto* texts = static_cast<FStringList*>(object);
        if (texts->isOwningTexts()) return true;
        // A copy owns copies of the texts.
        CmObject* owning = texts->clone();
        if (!owning) return false;
        entry.setObject(owning, FAttributeValue::kOwned);
        return true;
    }
    if (object->isTypeOf(FAttrList::staticClassName(), true)) return true;

    FXmlObject* wrapper = makeInstance(object, converted);
    if (!wrapper) return false;
    entry.setObject(wrapper, FAttributeValue::kOwned);
    return true;
}

bool flattenTree(FAttributes& tree, ConvertedObjects& converted) {
    FAttributes::EntryList& entries = tree.getAttributeList();
    for (int32 i = 0; i < entries.count(); ++i) {
        FStringIDAttribute* entry = entries.at(i);
        if (!entry) continue;
        uint16 kind = entry->getKind();
        if (kind == FAttributeValue::kObject || kind == FAttributeValue::kInterface) {
            if (!flattenEntry(*entry, converted)) return false;
        } else if (kind == FAttributeValue::kString) {
            entry->makeTextOwned();
        }
    }
    return true;
}

} // namespace

FXmlObject* makeInstance(CmObject* object, ConvertedObjects& converted) {
    if (!object) return nullptr;
    uint64 identity = identityOf(object);
    if (FXmlInstance* known = converted.find(identity)) return new (std::nothrow) FXmlReference(known);
    if (!converted.begin(object)) return nullptr; // the object's state leads back to itself

    auto* state = new (std::nothrow) FAttributes;
    bool stored = state && object->storeAttributes(*state) && flattenTree(*state, converted);
    converted.end(object);
    if (!stored) {
        if (state) state->release();
        return nullptr;
    }
    const MetaClass* record = object->getMetaClass();
    const char8* className = record ? record->getPersistentName() : object->className();
    // The instance carries the state from now on (the reference is handed over).
    auto* instance = new (std::nothrow) FXmlInstance(identity, className, state);
    if (!instance) {
        state->release();
        return nullptr;
    }
    if (!converted.add(instance)) {
        instance->release();
        return nullptr;
    }
    return instance;
}

bool FAttributes::flattenObjects() {
    ConvertedObjects converted;
    return flattenTree(*this, converted);
}

} // namespace Korvane

#include "base/core/attributes/fxmlobject.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FXmlObject, CmObject)
KR_IMPLEMENT_ABSTRACT_CMOBJECT(FXmlInstance, FXmlObject)
KR_IMPLEMENT_ABSTRACT_CMOBJECT(FXmlReference, FXmlObject)

//------------------------------------------------------------------------------------------------
// FXmlObject
//------------------------------------------------------------------------------------------------

FXmlObject::~FXmlObject() {
    dropWeakReferences();
}

void FXmlObject::dropWeakReferences() {
    while (FXmlReference* reference = weakReferences)
        reference->dropTarget();
}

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
    dropWeakReferences();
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
    changeTarget(other.target, !other.weak);
}

FXmlReference::~FXmlReference() {
    dropWeakReferences();
    dropTarget();
}

CmObject* FXmlReference::clone() const {
    return new (std::nothrow) FXmlReference(*this);
}

bool FXmlReference::setTarget(FXmlObject* newTarget) {
    return changeTarget(newTarget, true);
}

bool FXmlReference::setTargetWithoutHolding(FXmlObject* newTarget) {
    return changeTarget(newTarget, false);
}

bool FXmlReference::changeTarget(FXmlObject* newTarget, bool hold) {
    if (newTarget == this) return false;
    // Kept alive while the old target goes (which may be what holds them): this reference, and the new
    // target, which goes as this hold ends when nothing else holds it then (taking itself off again).
    IPtr<FXmlObject> self(this);
    IPtr<FXmlObject> keep(newTarget);
    dropTarget();
    if (!newTarget) return true;
    target = newTarget;
    weak = !hold;
    if (hold) {
        newTarget->addRef();
    } else {
        previousWeak = nullptr;
        nextWeak = newTarget->weakReferences;
        if (nextWeak) nextWeak->previousWeak = this;
        newTarget->weakReferences = this;
    }
    return true;
}

void FXmlReference::dropTarget() {
    FXmlObject* old = target;
    if (!old) return;
    target = nullptr;
    if (!weak) {
        old->release();
        return;
    }
    if (previousWeak)
        previousWeak->nextWeak = nextWeak;
    else
        old->weakReferences = nextWeak;
    if (nextWeak) nextWeak->previousWeak = previousWeak;
    previousWeak = nullptr;
    nextWeak = nullptr;
    weak = false;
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
// Binding the references of one read
//------------------------------------------------------------------------------------------------

WrapperBinder::WrapperBinder() = default;

WrapperBinder::~WrapperBinder() = default;

int32 WrapperBinder::openRecord() {
    Record record;
    record.container = open.empty() ? -1 : open.back();
    record.sequence = sequence++;
    records.push_back(std::move(record));
    const auto index = static_cast<int32>(records.size() - 1);
    open.push_back(index);
    return index;
}

void WrapperBinder::closeRecord(int32 record, FXmlInstance* instance, bool placed) {
    // Records opened inside this one and not closed are closed with it.
    while (!open.empty()) {
        const int32 innermost = open.back();
        open.pop_back();
        if (innermost == record) break;
    }
    if (record < 0 || record >= static_cast<int32>(records.size())) return;
    Record& entry = records[static_cast<size_t>(record)];
    entry.instance = instance;
    entry.placed = placed;
    if (instance) firstRecords.emplace(instance->getIdentity(), record);
}

void WrapperBinder::addReference(FXmlReference* reference) {
    if (!reference) return;
    Reference entry;
    entry.reference = reference;
    entry.owner = open.empty() ? -1 : open.back();
    entry.sequence = sequence++;
    references.push_back(std::move(entry));
}

void WrapperBinder::bind() {
    const auto n = static_cast<int32>(records.size());
    constexpr int32 kTop = -1;
    constexpr int32 kNone = -2;

    // The record each record ranks below (kTop, or kNone for an orphan that no reference stands in for),
    // and where it stands in reading order there. References are listed in reading order: the first one
    // to an orphan's identity is its place.
    std::vector<int32> keeper(static_cast<size_t>(n), kNone);
    std::vector<int64> place(static_cast<size_t>(n), 0);
    for (int32 r = 0; r < n; ++r) {
        const Record& record = records[static_cast<size_t>(r)];
        if (record.placed) {
            keeper[static_cast<size_t>(r)] = record.container;
            place[static_cast<size_t>(r)] = record.sequence;
        }
    }
    for (const Reference& reference : references) {
        auto found = firstRecords.find(reference.reference->getIdentity());
        if (found == firstRecords.end()) continue;
        const auto r = static_cast<size_t>(found->second);
        if (records[r].placed || keeper[r] != kNone) continue;
        keeper[r] = reference.owner;
        place[r] = reference.sequence;
    }

    // The records ranking directly below each record (index + 1; 0 for the top), in reading order.
    std::vector<std::vector<int32>> below(static_cast<size_t>(n) + 1);
    for (int32 r = 0; r < n; ++r)
        if (keeper[static_cast<size_t>(r)] != kNone)
            below[static_cast<size_t>(keeper[static_cast<size_t>(r)] + 1)].push_back(r);
    for (std::vector<int32>& list : below)
        std::stable_sort(list.begin(), list.end(), [&](int32 a, int32 b) {
            return place[static_cast<size_t>(a)] < place[static_cast<size_t>(b)];
        });

    // Ranks in post-order (everything below a record ranks before it), without recursion: input nests
    // records as deeply as it likes.
    std::vector<int64> rank(static_cast<size_t>(n), -1);
    int64 next = 0;
    auto rankFrom = [&](int32 start, bool placedOnly) {
        std::vector<std::pair<int32, size_t>> path{{start, 0}};
        while (!path.empty()) {
            auto& [node, child] = path.back();
            const std::vector<int32>& list = below[static_cast<size_t>(node + 1)];
            if (child < list.size()) {
                const int32 candidate = list[child++];
                if (rank[static_cast<size_t>(candidate)] < 0 &&
                    (!placedOnly || records[static_cast<size_t>(candidate)].placed))
                    path.emplace_back(candidate, 0);
                continue;
            }
            if (node != kTop) rank[static_cast<size_t>(node)] = next++;
            path.pop_back();
        }
    };
    // What the top does not lead to ranks lowest, by the places that hold it only (its orphans' stand-in
    // references start from records that are garbage themselves, or from the orphan itself).
    std::vector<bool> reached(static_cast<size_t>(n), false);
    {
        std::vector<int32> pending{kTop};
        while (!pending.empty()) {
            const int32 node = pending.back();
            pending.pop_back();
            for (int32 r : below[static_cast<size_t>(node + 1)])
                if (!reached[static_cast<size_t>(r)]) {
                    reached[static_cast<size_t>(r)] = true;
                    pending.push_back(r);
                }
        }
    }
    for (int32 r = 0; r < n; ++r)
        if (!reached[static_cast<size_t>(r)] && !records[static_cast<size_t>(r)].placed) rankFrom(r, true);
    rankFrom(kTop, false);

    for (Reference& entry : references) {
        FXmlReference* reference = entry.reference;
        if (reference->getTarget()) continue;
        auto found = firstRecords.find(reference->getIdentity());
        if (found == firstRecords.end()) continue;
        const auto target = static_cast<size_t>(found->second);
        const bool hold = entry.owner < 0 || rank[target] < rank[static_cast<size_t>(entry.owner)];
        if (hold)
            reference->setTarget(records[target].instance);
        else
            reference->setTargetWithoutHolding(records[target].instance);
    }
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

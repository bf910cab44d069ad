#include "base/core/attributes/fattributes.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/values/cmdelegatingunknown.h"
#include "base/core/values/cmstring.h"

#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FAttributes, CmObject)

namespace {

// Creatable under the alias too, and stored under it.
MetaClass attributesAlias(FAttributes::metaClassRecord, "Attributes");

FObject* newAttributes() {
    return new (std::nothrow) FAttributes;
}

// Creatable by either interface identifier; callers ask the new object for the interface they need.
MetaClass attributesById(nullptr, &newAttributes, IAttributes::iid.toTUID());
MetaClass attributes2ById(nullptr, &newAttributes, IAttributes2::iid.toTUID());

constexpr tresult resultOf(bool done) {
    return done ? kResultOk : kResultFalse;
}

// The CmObject behind an interface pointer (no reference added), or null.
CmObject* cmObjectOf(FUnknown* object) {
    void* answer = nullptr;
    if (!object || object->queryInterface(FObject::iid.toTUID(), &answer) != kResultOk || !answer) return nullptr;
    auto* found = static_cast<FObject*>(answer);
    found->release(); // the caller keeps the object alive
    return found->isTypeOf(CmObject::staticClassName(), true) ? static_cast<CmObject*>(found) : nullptr;
}

// Delivers a single value into the tagged value (texts not copied, in their stored width).
void deliverValue(FStringIDAttribute& entry, AttrVariant& value) {
    switch (entry.getKind()) {
    case FAttributeValue::kInteger:
        value.setInt(entry.getInt());
        break;
    case FAttributeValue::kFloat:
        value.setFloat(entry.getFloat());
        break;
    case FAttributeValue::kString:
        if (entry.isWideString())
            value.setString16(entry.getString16());
        else
            value.setString8(entry.getString8());
        break;
    default:
        break;
    }
}

void resetQueuesOf(FAttributes& attributes);

// Read positions back to 0 for the typed list or nested attributes an object is.
void resetQueuesIn(CmObject* object) {
    if (!object) return;
    if (FAttributes* nested = FAttributes::castFrom(object)) {
        resetQueuesOf(*nested);
    } else if (object->isTypeOf(FSubList::staticClassName(), true)) {
        auto* subList = static_cast<FSubList*>(object);
        subList->setReadPosition(0);
        for (int32 i = 0, n = subList->count(); i < n; ++i)
            if (FAttributes* nested = FAttributes::castFrom(subList->at(i))) resetQueuesOf(*nested);
    } else if (object->isTypeOf(FAttrList::staticClassName(), true)) {
        static_cast<FAttrList*>(object)->setReadPosition(0);
    }
}

void resetQueuesOf(FAttributes& attributes) {
    FAttributes::EntryList& entries = attributes.getAttributeList();
    for (int32 i = 0, n = entries.count(); i < n; ++i)
        if (FStringIDAttribute* entry = entries.at(i)) resetQueuesIn(entry->getObject());
}

} // namespace

FAttributes::FAttributes() = default;

FAttributes::FAttributes(const FAttributes& other) : CmObject(other), IAttributes2() {
    list.assign(other.list);
}

FAttributes::~FAttributes() = default;

XFAttributes::~XFAttributes() = default;

tresult FAttributes::queryInterface(const TUID queryIid, void** obj) {
    if (obj && (iidEqual(queryIid, IAttributes::iid.toTUID()) || iidEqual(queryIid, IAttributes2::iid.toTUID()))) {
        addRef();
        *obj = static_cast<IAttributes2*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(queryIid, obj);
}

bool FAttributes::storeAttributes(FAttributes& target) {
    target.list.share(list);
    return true;
}

bool FAttributes::restoreAttributes(FAttributes& source) {
    list.share(source.list);
    return true;
}

// One binary attribute body on the archive's stream; the archive is the owner when reading, so that
// objects stored in its own form can be read back.
bool FAttributes::write(FObjectArchive& archive) {
    StreamAttributesArchive body(archive.getStream(), StreamAttributesArchive::kModeWrite);
    return body.write(*this);
}

bool FAttributes::read(FObjectArchive& archive) {
    StreamAttributesArchive body(archive.getStream(), StreamAttributesArchive::kModeRead, &archive);
    return body.read(*this);
}

//------------------------------------------------------------------------------------------------
// IAttributes
//------------------------------------------------------------------------------------------------

tresult FAttributes::setValue(const char8* name, const AttrVariant& value) {
    switch (value.getType()) {
    case AttrVariant::kInteger:
        return resultOf(setInt(name, value.intValue));
    case AttrVariant::kFloat:
        return resultOf(setFloat(name, value.floatValue));
    case AttrVariant::kString8:
        return resultOf(setString8(name, value.string8, true));
    case AttrVariant::kString16:
        return resultOf(setString16(name, value.string16, true));
    case AttrVariant::kObject: {
        if (!value.object) return kResultFalse;
        if (CmObject* object = cmObjectOf(value.object)) {
            bool owned = value.isOwned();
            if (!setObjectIfValid(name, object, owned)) return kResultFalse;
            // The entry has the value's reference now (or a plain pointer): the value gives up ownership.
            const_cast<AttrVariant&>(value).setOwner(false);
            return kResultOk;
        }
        // Not one of ours: wrapped, and the wrapper (with its own reference) taken over by the entry.
        auto* wrapper = new (std::nothrow) CmDelegatingUnknown(value.object);
        if (!wrapper) return kResultFalse;
        if (!setObject(name, wrapper, true)) {
            wrapper->release();
            return kResultFalse;
        }
        return kResultOk;
    }
    default:
        return kResultFalse;
    }
}

tresult FAttributes::queueValue(const char8* name, const AttrVariant& value) {
    switch (value.getType()) {
    case AttrVariant::kInteger:
        return resultOf(queueInt(name, value.intValue));
    case AttrVariant::kFloat:
        return resultOf(queueFloat(name, value.floatValue));
    case AttrVariant::kString8:
        return resultOf(queueString8(name, value.string8));
    case AttrVariant::kString16:
        return resultOf(queueString16(name, value.string16, true));
    case AttrVariant::kObject: {
        bool owned = value.isOwned();
        CmObject* object = cmObjectOf(value.object);
        if (!object) return kResultFalse; // the value keeps what it owns
        bool queued = false;
        if (FAttributes* nested = castFrom(object)) {
            // The sub-list holds one reference of its own: the value's, or a new one.
            if (!owned) nested->addRef();
            queued = queueAttributes(name, nested);
            if (!queued && !owned) nested->release();
        } else {
            queued = queueObject(name, object, owned);
        }
        // Ownership moves to the list only when the object was queued.
        if (queued) const_cast<AttrVariant&>(value).setOwner(false);
        return resultOf(queued);
    }
    default:
        return kResultFalse;
    }
}

tresult FAttributes::getValue(const char8* name, AttrVariant& value) {
    FStringIDAttribute* entry = list.find(name);
    if (!entry) return kResultFalse;
    switch (entry->getKind()) {
    case FAttributeValue::kInteger:
    case FAttributeValue::kFloat:
    case FAttributeValue::kString:
        deliverValue(*entry, value);
        return kResultOk;
    case FAttributeValue::kObject: {
        // A wrapper stands for its object (made now when it was not yet); an entry without an object
        // gives nothing.
        CmObject* object = FXmlObject::resolve(entry->getObject());
        if (!object) return kResultFalse;
        value.setObject(static_cast<FObject*>(object));
        return kResultOk;
    }
    default:
        return kResultFalse;
    }
}

tresult FAttributes::unqueueValue(const char8* name, AttrVariant& value) {
    FStringIDAttribute* entry = list.find(name);
    CmObject* held = entry ? entry->getObject() : nullptr;
    if (!held) return kResultFalse;
    if (held->isTypeOf(FIntList::staticClassName(), true)) {
        int64 next = 0;
        if (!unqueueInt64(name, next)) return kResultFalse;
        value.setInt(next);
        return kResultOk;
    }
    if (held->isTypeOf(FFloatList::staticClassName(), true)) {
        double next = 0;
        if (!unqueueDouble(name, next)) return kResultFalse;
        value.setFloat(next);
        return kResultOk;
    }
    if (held->isTypeOf(FSubList::staticClassName(), true)) {
        FAttributes* next = unqueueAttributes(name);
        if (!next) return kResultFalse;
        value.setObject(static_cast<FObject*>(next));
        value.setOwner(true); // the value owns the new reference
        return kResultOk;
    }
    if (held->isTypeOf(FStringList::staticClassName(), true)) {
        auto* strings = static_cast<FStringList*>(held);
        int32 index = strings->nextReadIndex();
        const char16* text = index >= 0 ? strings->at(index) : nullptr;
        if (!text) return kResultFalse;
        value.setString16(text);
        return kResultOk;
    }
    if (held->isTypeOf(FObjectList::staticClassName(), true)) {
        CmObject* next = unqueueObject(name, nullptr);
        if (!next) return kResultFalse;
        tresult result = kResultOk;
        if (next->isTypeOf(CmString::staticClassName(), true)) {
            auto* text = static_cast<CmString*>(next);
            if (text->isEmpty())
                result = kResultFalse;
            else
                text->moveToVariant(value); // the value owns the text from now on; the string stays, empty
        } else {
            value.setObject(static_cast<FObject*>(next));
        }
        next->release(); // the list keeps the object
        return result;
    }
    return kResultFalse;
}

int32 FAttributes::getQueueCount(const char8* name) {
    FAttrList* queue = findList(name, FAttrList::staticClassName());
    return queue ? queue->count() : 0;
}

tresult FAttributes::resetQueue(const char8* name) {
    FAttrList* queue = findList(name, FAttrList::staticClassName());
    if (!queue) return kResultFalse;
    queue->setReadPosition(0);
    return kResultOk;
}

tresult FAttributes::resetAllQueues() {
    resetQueuesOf(*this);
    return kResultOk;
}

tresult FAttributes::setBinary(const char8* name, const void* data, uint32 size, bool copy) {
    setBinaryData(name, data, size, copy);
    return kResultOk;
}

tresult FAttributes::getBinary(const char8* name, void* data, uint32 size) {
    return resultOf(getBinaryData(name, data, size));
}

//------------------------------------------------------------------------------------------------
// Binary data
//------------------------------------------------------------------------------------------------

bool FAttributes::getBinaryBytes(CmObject* object, const void*& data, int64& size) {
    if (!object) return false;
    const char8* name = object->className();
    if (classNameEquals(name, CmBuffer::staticClassName())) {
        auto* buffer = static_cast<CmBuffer*>(object);
        data = buffer->getMemory();
        size = buffer->getSize();
        return true;
    }
    if (classNameEquals(name, FAttrBuffer::staticClassName())) {
        auto* buffer = static_cast<FAttrBuffer*>(object);
        data = buffer->getData();
        size = buffer->getSize() > 0 ? buffer->getSize() : 0;
        return true;
    }
    if (classNameEquals(name, FMemoryStream::staticClassName())) {
        auto* stream = static_cast<FMemoryStream*>(object);
        data = stream->getData();
        size = stream->getSize() > 0 ? stream->getSize() : 0;
        return true;
    }
    return false;
}

namespace {

// The bytes of a buffer entry object with a 32-bit count; false for anything else.
bool bufferOf(CmObject* object, const void*& data, uint32& size) {
    int64 bytes = 0;
    if (!FAttributes::getBinaryBytes(object, data, bytes)) return false;
    size = static_cast<uint32>(bytes);
    return true;
}

} // namespace

bool FAttributes::setBinaryData(const char8* name, const void* data, uint32 size, bool copy) {
    CmObject* buffer = nullptr;
    if (copy)
        buffer = new (std::nothrow) CmBuffer(data, size);
    else
        buffer = new (std::nothrow) FAttrBuffer(data, static_cast<int32>(size));
    if (!buffer) return false;
    if (!setObject(name, buffer, true)) {
        buffer->release();
        return false;
    }
    return true;
}

const void* FAttributes::getBinaryPointer(const char8* name) {
    FStringIDAttribute* entry = list.find(name);
    const void* data = nullptr;
    uint32 size = 0;
    return entry && bufferOf(entry->getObject(), data, size) ? data : nullptr;
}

uint32 FAttributes::getBinarySize(const char8* name) {
    FStringIDAttribute* entry = list.find(name);
    const void* data = nullptr;
    uint32 size = 0;
    return entry && bufferOf(entry->getObject(), data, size) ? size : 0;
}

bool FAttributes::getBinaryData(const char8* name, void* destination, uint32 size) {
    FStringIDAttribute* entry = list.find(name);
    const void* data = nullptr;
    uint32 held = 0;
    if (!entry || !bufferOf(entry->getObject(), data, held) || held < size) return false;
    if (size == 0) return true;
    if (!data || !destination) return false;
    std::memcpy(destination, data, size);
    return true;
}

//------------------------------------------------------------------------------------------------
// IAttributes2
//------------------------------------------------------------------------------------------------

int32 FAttributes::countAttributes() {
    return list.count();
}

const char8* FAttributes::getAttributeName(int32 index) {
    FStringIDAttribute* entry = list.at(index);
    return entry ? entry->getName().text8() : nullptr;
}

//------------------------------------------------------------------------------------------------
// Search by path
//------------------------------------------------------------------------------------------------

namespace {

// The FAttributes being searched, innermost first: a tree that refers back to one of them (an object
// whose stored state holds a reference to itself) is not entered again.
struct SearchChain {
    const FAttributes* tree;
    const SearchChain* outer;

    bool contains(const FAttributes* candidate) const {
        for (const SearchChain* link = this; link; link = link->outer)
            if (link->tree == candidate) return true;
        return false;
    }
};

// What a path search looks for: a nested FAttributes (value null) or a value.
struct PathSearch {
    AttrVariant* value = nullptr;
    FAttributes* found = nullptr;
};

bool nameEquals(FStringIDAttribute& entry, const char8* text, size_t length) {
    const char8* name = entry.getName().text8();
    return name && std::strlen(name) == length && std::memcmp(name, text, length) == 0;
}

bool searchPath(FAttributes& tree, const char8* path, PathSearch& search, const SearchChain* outer);

bool searchNested(FAttributes* nested, const char8* rest, PathSearch& search, const SearchChain& chain) {
    return nested && !chain.contains(nested) && searchPath(*nested, rest, search, &chain);
}

bool searchPath(FAttributes& tree, const char8* path, PathSearch& search, const SearchChain* outer) {
    const SearchChain chain{&tree, outer};
    const char8* bar = std::strchr(path, '|');
    const size_t headLength = bar ? static_cast<size_t>(bar - path) : std::strlen(path);
    const char8* tail = bar ? bar + 1 : path;
    const char8* rest = path;

    FAttributes::EntryList& entries = tree.getAttributeList();
    for (int32 i = 0; i < entries.count(); ++i) {
        FStringIDAttribute* entry = entries.at(i);
        if (!entry) continue;
        uint16 kind = entry->getKind();
        if (kind != FAttributeValue::kObject && kind != FAttributeValue::kInterface) {
            if (search.value && nameEquals(*entry, rest, std::strlen(rest))) {
                deliverValue(*entry, *search.value);
                return true;
            }
            continue;
        }
        CmObject* object = entry->resolveObject();
        if (!object) continue;
        FAttributes* nested = FAttributes::castFrom(object);
        if (!nested) {
            if (FXmlObject* wrapper = FXmlObject::castFrom(object)) nested = wrapper->getStoredAttributes();
        }
        if (!search.value && nested && nameEquals(*entry, rest, std::strlen(rest))) {
            search.found = nested;
            return true;
        }
        if (nameEquals(*entry, path, headLength)) rest = tail;

        if (nested) {
            if (searchNested(nested, rest, search, chain)) return true;
        } else if (object->isTypeOf(FSubList::staticClassName(), true)) {
            auto* subList = static_cast<FSubList*>(object);
            bool hit = false;
            for (int32 k = 0, n = subList->count(); k < n && !hit; ++k)
                hit = searchNested(FAttributes::castFrom(subList->at(k)), rest, search, chain);
            subList->setReadPosition(0);
            if (hit) return true;
        } else if (object->isTypeOf(FObjectList::staticClassName(), true)) {
            // Wrappers that carry attributes, from the first element up to the first element that is
            // none; a hit leaves the read position just after its element.
            auto* objects = static_cast<FObjectList*>(object);
            objects->setReadPosition(0);
            for (int32 index = objects->nextReadIndex(); index >= 0; index = objects->nextReadIndex()) {
                FXmlObject* wrapper = FXmlObject::castFrom(objects->at(index));
                FAttributes* carried = wrapper ? wrapper->getStoredAttributes() : nullptr;
                if (!carried) {
                    objects->setReadPosition(0);
                    break;
                }
                if (searchNested(carried, rest, search, chain)) return true;
            }
        }
    }
    return false;
}

} // namespace

FAttributes* FAttributes::findAttributesByPath(const char8* path) {
    if (!path) return nullptr;
    PathSearch search;
    return searchPath(*this, path, search, nullptr) ? search.found : nullptr;
}

bool FAttributes::findValueByPath(const char8* path, AttrVariant& value) {
    if (!path) return false;
    PathSearch search;
    search.value = &value;
    return searchPath(*this, path, search, nullptr);
}

} // namespace Korvane

// The accessors of FAttributes that only work on its entries: typed getters and setters, object queues.

#include "base/core/attributes/fattributes.h"

#include "base/core/attributes/fxmlobject.h"
#include "base/core/values/cmstring.h"
#include "base/core/values/truncation.h"

#include <cmath>
#include <limits>

namespace Korvane {

namespace {

using Entry = FStringIDAttribute;

bool isTextEntry(Entry* entry) {
    return entry && entry->getKind() == FAttributeValue::kString;
}

// A view of a text entry's characters in their stored width (nothing is converted or copied).
ConstString textView(Entry* entry) {
    if (entry->isWideString()) return ConstString(entry->getString16());
    return ConstString(entry->getString8());
}

} // namespace

//------------------------------------------------------------------------------------------------
// Single values
//------------------------------------------------------------------------------------------------

bool FAttributes::setInt(const char8* name, int64 value) {
    return list.setInt(name, value);
}

bool FAttributes::setFloat(const char8* name, double value) {
    return list.setFloat(name, value);
}

bool FAttributes::setString8(const char8* name, const char8* text, bool copy) {
    if (!text) {
        list.remove(name);
        return false;
    }
    return list.setString8(name, text, !copy);
}

bool FAttributes::setString16(const char8* name, const char16* text, bool copy) {
    if (!text) {
        list.remove(name);
        return false;
    }
    return list.setString16(name, text, !copy);
}

bool FAttributes::setString(const char8* name, const ConstString& string, bool copy) {
    if (string.isWide()) {
        list.setString16(name, string.text16(), !copy);
        return true;
    }
    return list.setString8(name, string.text8(), !copy);
}

bool FAttributes::getInt64(const char8* name, int64& value) {
    Entry* entry = list.find(name);
    if (!entry) return false;
    switch (entry->getKind()) {
    case FAttributeValue::kInteger:
        value = entry->getInt();
        return true;
    case FAttributeValue::kFloat:
        value = truncateToInt64(entry->getFloat());
        return true;
    case FAttributeValue::kString: {
        int64 scanned = 0;
        if (!textView(entry).scanInt64(scanned, 0, true)) return false;
        value = scanned;
        return true;
    }
    default:
        return false;
    }
}

bool FAttributes::getInt32(const char8* name, int32& value) {
    int64 full = 0;
    if (!getInt64(name, full)) return false;
    value = static_cast<int32>(static_cast<uint32>(full));
    return true;
}

bool FAttributes::getInt16(const char8* name, int16& value) {
    int64 full = 0;
    if (!getInt64(name, full)) return false;
    value = static_cast<int16>(static_cast<uint16>(full));
    return true;
}

bool FAttributes::getUInt16(const char8* name, uint16& value) {
    int64 full = 0;
    if (!getInt64(name, full)) return false;
    value = static_cast<uint16>(full);
    return true;
}

bool FAttributes::getInt8(const char8* name, int8& value) {
    int64 full = 0;
    if (!getInt64(name, full)) return false;
    value = static_cast<int8>(static_cast<uint8>(full));
    return true;
}

int64 FAttributes::getIntValue(const char8* name) {
    int64 value = 0;
    return getInt64(name, value) ? value : 0;
}

bool FAttributes::getBool(const char8* name, bool& value) {
    int64 full = 0;
    if (!getInt64(name, full)) return false;
    value = full > 0;
    return true;
}

bool FAttributes::getDouble(const char8* name, double& value) {
    Entry* entry = list.find(name);
    if (!entry) return false;
    switch (entry->getKind()) {
    case FAttributeValue::kFloat:
        value = entry->getFloat();
        return true;
    case FAttributeValue::kInteger:
        value = static_cast<double>(entry->getInt());
        return true;
    case FAttributeValue::kString: {
        double scanned = 0;
        if (!textView(entry).scanFloat(scanned, 0, true)) return false;
        value = scanned;
        return true;
    }
    default:
        return false;
    }
}

bool FAttributes::getFloat32(const char8* name, float& value) {
    double full = 0;
    if (!getDouble(name, full)) return false;
    value = static_cast<float>(full);
    return true;
}

double FAttributes::getDoubleValue(const char8* name) {
    double value = 0;
    return getDouble(name, value) ? value : 0;
}

bool FAttributes::getString(const char8* name, String& string) {
    Entry* entry = list.find(name);
    if (!isTextEntry(entry)) return false;
    string.assign(textView(entry));
    return true;
}

const char8* FAttributes::getString8(const char8* name) {
    Entry* entry = list.find(name);
    return isTextEntry(entry) ? entry->getString8() : nullptr;
}

const char16* FAttributes::getString16(const char8* name) {
    Entry* entry = list.find(name);
    return isTextEntry(entry) ? entry->getString16() : nullptr;
}

//------------------------------------------------------------------------------------------------
// Objects and entries
//------------------------------------------------------------------------------------------------

bool FAttributes::setObject(const char8* name, CmObject* object, bool takeOver) {
    return list.setObject(name, object, takeOver ? EntryList::kTakeOver : EntryList::kPlain);
}

bool FAttributes::setObjectIfValid(const char8* name, CmObject* object, bool takeOver) {
    if (!object) return true;
    return setObject(name, object, takeOver);
}

FAttributes* FAttributes::castFrom(CmObject* object) {
    return object && object->isTypeOf(staticClassName(), true) ? static_cast<FAttributes*>(object) : nullptr;
}

FAttributes* FAttributes::getAttributes(const char8* name) {
    Entry* entry = list.find(name);
    return entry ? castFrom(entry->resolveObject()) : nullptr;
}

CmObject* FAttributes::getObjectOfType(const char8* name, const char8* className) {
    Entry* entry = list.find(name);
    CmObject* object = entry ? FXmlObject::resolve(entry->resolveObject()) : nullptr;
    if (!object || (className && !object->isTypeOf(className, true))) return nullptr;
    object->addRef();
    return object;
}

bool FAttributes::storeObject(const char8* name, CmObject* object) {
    if (!object) return false;
    auto* state = new (std::nothrow) FAttributes;
    if (!state) return false;
    if (!object->storeAttributes(*state) || !setObject(name, state, true)) {
        state->release();
        return false;
    }
    return true;
}

bool FAttributes::restoreObject(const char8* name, CmObject* object) {
    FAttributes* state = object ? getAttributes(name) : nullptr;
    return state && object->restoreAttributes(*state);
}

FAttributes* FAttributes::getInstanceAttributes(const char8* name) {
    Entry* entry = list.find(name);
    FXmlObject* wrapper = entry ? FXmlObject::castFrom(entry->resolveObject()) : nullptr;
    return wrapper ? wrapper->getStoredAttributes() : nullptr;
}

FAttributes* FAttributes::findInstanceAttributes(const char8* name, const char8* className) {
    auto* objects = static_cast<FObjectList*>(findList(name, FObjectList::staticClassName()));
    if (!objects) return nullptr;
    objects->setReadPosition(0);
    for (int32 index = objects->nextReadIndex(); index >= 0; index = objects->nextReadIndex()) {
        FXmlObject* wrapper = FXmlObject::castFrom(objects->at(index));
        if (wrapper && (!className || wrapper->isClass(className))) return wrapper->getStoredAttributes();
    }
    return nullptr; // the walk ran off the end: the position is back at 0
}

bool FAttributes::remove(const char8* name) {
    return list.remove(name);
}

bool FAttributes::removeAll() {
    if (CmArray* entries = list.getArray()) entries->removeAll();
    return true;
}

bool FAttributes::contains(const char8* name) {
    return list.indexOf(name) >= 0;
}

//------------------------------------------------------------------------------------------------
// Typed lists
//------------------------------------------------------------------------------------------------

FAttrList* FAttributes::findList(const char8* name, const char8* className) {
    Entry* entry = list.find(name);
    CmObject* object = entry ? entry->getObject() : nullptr;
    return object && object->isTypeOf(className, true) ? static_cast<FAttrList*>(object) : nullptr;
}

template <class List, class... Args> List* FAttributes::obtainList(const char8* name, Args... args) {
    if (FAttrList* existing = findList(name, List::staticClassName())) return static_cast<List*>(existing);
    auto* made = new (std::nothrow) List(args...);
    if (!made) return nullptr;
    // An existing entry of another kind is replaced by the list.
    if (!list.setObject(name, made, EntryList::kTakeOver)) {
        made->release();
        return nullptr;
    }
    return made;
}

bool FAttributes::queueInt(const char8* name, int64 value) {
    FIntList* target = obtainList<FIntList>(name);
    return target && target->add(value);
}

bool FAttributes::queueFloat(const char8* name, double value) {
    FFloatList* target = obtainList<FFloatList>(name);
    return target && target->add(value);
}

bool FAttributes::queueString16(const char8* name, const char16* text, bool copy) {
    if (!text) return false;
    FStringList* target = obtainList<FStringList>(name, copy);
    return target && target->isOwningTexts() == copy && target->add(text);
}

bool FAttributes::queueString8(const char8* name, const char8* text) {
    if (!text) return false;
    auto* existing = static_cast<FStringList*>(findList(name, FStringList::staticClassName()));
    if (existing && !existing->isOwningTexts()) return false;
    String wide(text);
    if (!wide.toWideString(0)) return false;
    FStringList* target = existing ? existing : obtainList<FStringList>(name, true);
    return target && target->add(wide.text16());
}

bool FAttributes::queueObject(const char8* name, CmObject* object, bool owning) {
    if (!object) return false; // before a list replaces what the name holds
    FObjectList* target = obtainList<FObjectList>(name, owning);
    return target && target->isOwning() == owning && target->add(object);
}

bool FAttributes::queueAttributes(const char8* name, FAttributes* attributes) {
    if (!attributes) return false;
    FSubList* target = obtainList<FSubList>(name);
    return target && target->add(attributes);
}

bool FAttributes::queueStoredObject(const char8* name, CmObject* object, bool flatten) {
    if (!object) return false;
    auto* state = new (std::nothrow) FAttributes;
    if (!state) return false;
    if (!object->storeAttributes(*state)) {
        state->release();
        return false;
    }
    if (flatten) state->flattenObjects();
    if (!queueAttributes(name, state)) {
        state->release();
        return false;
    }
    return true;
}

bool FAttributes::unqueueInt64(const char8* name, int64& value) {
    auto* source = static_cast<FIntList*>(findList(name, FIntList::staticClassName()));
    int32 index = source ? source->nextReadIndex() : -1;
    if (index < 0) return false;
    value = source->at(index);
    return true;
}

bool FAttributes::unqueueInt32(const char8* name, int32& value) {
    int64 full = 0;
    if (!unqueueInt64(name, full)) return false;
    value = static_cast<int32>(static_cast<uint32>(full));
    return true;
}

bool FAttributes::unqueueInt16(const char8* name, int16& value) {
    int64 full = 0;
    if (!unqueueInt64(name, full)) return false;
    value = static_cast<int16>(static_cast<uint16>(full));
    return true;
}

bool FAttributes::unqueueDouble(const char8* name, double& value) {
    auto* source = static_cast<FFloatList*>(findList(name, FFloatList::staticClassName()));
    int32 index = source ? source->nextReadIndex() : -1;
    if (index < 0) return false;
    value = source->at(index);
    return true;
}

bool FAttributes::unqueueString(const char8* name, String& string) {
    auto* source = static_cast<FStringList*>(findList(name, FStringList::staticClassName()));
    int32 index = source ? source->nextReadIndex() : -1;
    if (index < 0) return false;
    string.assignFromWide(source->at(index));
    return true;
}

CmObject* FAttributes::unqueueObject(const char8* name, const char8* className) {
    auto* source = static_cast<FObjectList*>(findList(name, FObjectList::staticClassName()));
    int32 index = source ? source->nextReadIndex() : -1;
    if (index < 0) return nullptr;
    CmObject* object = FXmlObject::resolve(source->at(index));
    if (!object || (className && !object->isTypeOf(className, true))) return nullptr;
    object->addRef();
    return object;
}

FAttributes* FAttributes::unqueueAttributes(const char8* name) {
    auto* source = static_cast<FSubList*>(findList(name, FSubList::staticClassName()));
    int32 index = source ? source->nextReadIndex() : -1;
    if (index < 0) return nullptr;
    FAttributes* attributes = castFrom(source->at(index));
    if (attributes) attributes->addRef();
    return attributes;
}

bool FAttributes::unqueueRestore(const char8* name, CmObject* object) {
    FAttributes* state = unqueueAttributes(name);
    if (!state) return false;
    bool restored = object && object->restoreAttributes(*state);
    state->release();
    return restored;
}

} // namespace Korvane

#include "base/audiofiles/metadata/aixmlattributes.h"

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/object/funknown.h"

#include <cstring>
#include <string>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(AIXmlAttributes, CmObject)

namespace {

// Cuts a path at its first "/" (one in the first position counts as none). Answers the first name and
// the rest (null when the path is a single name).
const char8* splitPath(const char8* path, std::string& first) {
    const char8* slash = path[0] ? std::strchr(path + 1, '/') : nullptr;
    if (!slash) {
        first.assign(path);
        return nullptr;
    }
    first.assign(path, static_cast<size_t>(slash - path));
    return slash + 1;
}

} // namespace

AIXmlAttributes::AIXmlAttributes(const AIXmlAttributes& other) : FAttributeList(), CmObject(other) {
    // Object entries are owned, so the copy clones child elements and lists (and their items).
    assign(other);
}

AIXmlAttributes* AIXmlAttributes::getElement(const char8* name) const {
    FStringIDAttribute* entry = name ? find(name) : nullptr;
    CmObject* object = entry ? entry->getObject() : nullptr;
    return object && object->isTypeOf("AIXmlAttributes") ? static_cast<AIXmlAttributes*>(object) : nullptr;
}

CmLinkedList* AIXmlAttributes::getList(const char8* name) const {
    FStringIDAttribute* entry = name ? find(name) : nullptr;
    CmObject* object = entry ? entry->getObject() : nullptr;
    return object && object->isTypeOf("CmLinkedList") ? static_cast<CmLinkedList*>(object) : nullptr;
}

const char8* AIXmlAttributes::getText8(const char8* name) const {
    FStringIDAttribute* entry = name ? find(name) : nullptr;
    if (!entry || entry->getKind() != FAttributeValue::kString) return nullptr;
    return entry->getString8();
}

void AIXmlAttributes::setText8(const char8* name, const char8* text) {
    setString8(name, text ? text : "", false);
}

void AIXmlAttributes::setText16(const char8* name, const char16* text) {
    setString16(name, text ? text : u"", false);
}

void AIXmlAttributes::setElement(const char8* name, AIXmlAttributes* element) {
    if (!setObject(name, element, kTakeOver) && element) element->release();
}

void AIXmlAttributes::setList(const char8* name, CmLinkedList* list) {
    if (!setObject(name, list, kTakeOver) && list) list->release();
}

bool AIXmlAttributes::findPath(const char8* path, AttrVariant& value) const {
    if (!path) return false;
    std::string first;
    const char8* rest = splitPath(path, first);
    if (rest) {
        AIXmlAttributes* child = getElement(first.c_str());
        return child && child->findPath(rest, value);
    }
    FStringIDAttribute* entry = find(first.c_str());
    if (!entry) return false;
    if (entry->getKind() == FAttributeValue::kObject) {
        CmObject* object = entry->getObject();
        if (!object || !(object->isTypeOf("AIXmlAttributes") || object->isTypeOf("CmLinkedList"))) return false;
        value.setObject(object);
        return true;
    }
    if (entry->getKind() != FAttributeValue::kString) return false;
    if (entry->isWideString())
        value.setString16(entry->getString16());
    else
        value.setString8(entry->getString8());
    return true;
}

bool AIXmlAttributes::setPath(const char8* path, const AttrVariant& value) {
    if (!path) return false;
    std::string first;
    const char8* rest = splitPath(path, first);
    if (rest) {
        AIXmlAttributes* child = getElement(first.c_str());
        if (!child) {
            // Only a value the path can hold makes the elements on the way.
            if (!(value.getType() == AttrVariant::kString8 || value.getType() == AttrVariant::kString16 ||
                  value.getType() == AttrVariant::kObject))
                return false;
            child = new (std::nothrow) AIXmlAttributes;
            if (!child) return false;
            setElement(first.c_str(), child);
        }
        const bool stored = child->setPath(rest, value);
        if (!stored && child->isEmpty()) remove(first.c_str());
        return stored;
    }
    switch (value.getType()) {
    case AttrVariant::kString8:
        setText8(first.c_str(), value.getString8());
        return true;
    case AttrVariant::kString16:
        setText16(first.c_str(), value.getString16());
        return true;
    case AttrVariant::kObject: {
        CmObject* object = CmObject::fromUnknown(value.getObject());
        if (!object || !object->isTypeOf("CmLinkedList")) return false;
        object->addRef();
        setList(first.c_str(), static_cast<CmLinkedList*>(object));
        return true;
    }
    default:
        return false;
    }
}

bool AIXmlAttributes::removePath(const char8* path) {
    if (!path) return false;
    std::string first;
    const char8* rest = splitPath(path, first);
    if (!rest) return remove(first.c_str());
    AIXmlAttributes* child = getElement(first.c_str());
    if (!child) return false;
    const bool removed = child->removePath(rest);
    if (child->isEmpty()) remove(first.c_str());
    return removed;
}

} // namespace Korvane

#include "base/audiofiles/mediaattributes/pattributes.h"

#include <cstring>

namespace Korvane::KrMedia {

KR_IMPLEMENT_CMOBJECT_EX(PAttributes, CmObject, "PAttributes", PAttributes::cid.toTUID(), 0)

PAttributes::PAttributes() = default;

PAttributes::PAttributes(const PAttributes& other) : CmObject(other), IAttributes() {
    copyFrom(other);
}

PAttributes::~PAttributes() = default;

tresult PAttributes::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IAttributes)
    return CmObject::queryInterface(queryIid, obj);
}

PAttributes::Entry* PAttributes::findEntry(const char8* name) {
    if (!name) return nullptr;
    for (Entry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

const PAttributes::Entry* PAttributes::findEntry(const char8* name) const {
    return const_cast<PAttributes*>(this)->findEntry(name);
}

bool PAttributes::has(const char8* name) const {
    const Entry* entry = findEntry(name);
    return entry && !(entry->flags & kRemovedFlag);
}

const AttrVariant* PAttributes::peek(const char8* name) const {
    const Entry* entry = findEntry(name);
    return entry && !(entry->flags & kRemovedFlag) ? &entry->value : nullptr;
}

bool PAttributes::get(const char8* name, AttrVariant& value) const {
    const AttrVariant* stored = peek(name);
    if (!stored) return false;
    value.assign(*stored);
    return true;
}

bool PAttributes::set(const char8* name, const AttrVariant& value, int32 flags) {
    if (!name) return false;
    if (value.getType() == 0) {
        remove(name);
        return true;
    }
    if (Entry* entry = findEntry(name)) {
        entry->value.assign(value);
        entry->flags = flags & ~kRemovedFlag;
        return true;
    }
    Entry entry;
    entry.name = name;
    entry.value.assign(value);
    entry.flags = flags & ~kRemovedFlag;
    entries.push_back(std::move(entry));
    return true;
}

bool PAttributes::remove(const char8* name) {
    Entry* entry = findEntry(name);
    if (!entry || (entry->flags & kRemovedFlag)) return false;
    entry->value.empty();
    entry->flags |= kRemovedFlag;
    return true;
}

bool PAttributes::setInt(const char8* name, int64 value, int32 flags) {
    return set(name, AttrVariant::constructInt(value), flags);
}

bool PAttributes::setFloat(const char8* name, double value, int32 flags) {
    return set(name, AttrVariant::constructFloat(value), flags);
}

bool PAttributes::setString8(const char8* name, const char8* text, int32 flags) {
    if (!text) return remove(name), true;
    return set(name, AttrVariant::fromString8(text), flags);
}

bool PAttributes::setString16(const char8* name, const char16* text, int32 flags) {
    if (!text) return remove(name), true;
    return set(name, AttrVariant::initString16(text), flags);
}

bool PAttributes::setObject(const char8* name, FUnknown* object, int32 flags) {
    if (!object) return remove(name), true;
    return set(name, AttrVariant(object, false), flags);
}

bool PAttributes::getInt(const char8* name, int64& value) const {
    const AttrVariant* stored = peek(name);
    if (!stored || stored->getType() != AttrVariant::kInteger) return false;
    value = stored->getInt();
    return true;
}

bool PAttributes::getFloat(const char8* name, double& value) const {
    const AttrVariant* stored = peek(name);
    if (!stored || stored->getType() != AttrVariant::kFloat) return false;
    value = stored->getFloat();
    return true;
}

const char8* PAttributes::getString8(const char8* name) const {
    const AttrVariant* stored = peek(name);
    return stored ? stored->getString8() : nullptr;
}

const char16* PAttributes::getString16(const char8* name) const {
    const AttrVariant* stored = peek(name);
    return stored ? stored->getString16() : nullptr;
}

FUnknown* PAttributes::getObject(const char8* name) const {
    const AttrVariant* stored = peek(name);
    return stored ? stored->getObject() : nullptr;
}

void PAttributes::removeAll() {
    entries.clear();
}

void PAttributes::copyFrom(const PAttributes& other) {
    if (&other == this) return;
    std::vector<Entry> copy;
    copy.reserve(other.entries.size());
    for (const Entry& entry : other.entries) {
        Entry target;
        target.name = entry.name;
        target.value.assign(entry.value);
        target.flags = entry.flags;
        copy.push_back(std::move(target));
    }
    entries.swap(copy);
}

bool PAttributes::copyAttribute(const char8* name, const PAttributes& source) {
    const Entry* entry = source.findEntry(name);
    if (!entry || (entry->flags & kRemovedFlag)) return false;
    if (FUnknown* object = entry->value.getObject()) {
        if (CmObject* cm = CmObject::fromUnknown(object)) {
            if (CmObject* copy = cm->clone()) {
                AttrVariant value(static_cast<FUnknown*>(static_cast<FObject*>(copy)), true);
                return set(name, value, entry->flags);
            }
        }
    }
    return set(name, entry->value, entry->flags);
}

// ---- IAttributes ----

bool PAttributes::hasAttribute(const char8* name) {
    return has(name);
}

tresult PAttributes::getAttribute(const char8* name, AttrVariant& value) {
    return get(name, value) ? kResultOk : kResultFalse;
}

tresult PAttributes::setAttribute(const char8* name, const AttrVariant& value, int32 flags) {
    return set(name, value, flags) ? kResultOk : kResultFalse;
}

tresult PAttributes::removeAttribute(const char8* name) {
    return remove(name) ? kResultOk : kResultFalse;
}

int32 PAttributes::countAttributes() {
    return static_cast<int32>(entries.size());
}

const char8* PAttributes::getAttributeAt(int32 index, int32& flags, AttrVariant& value) {
    if (index < 0 || index >= static_cast<int32>(entries.size())) return nullptr;
    const Entry& entry = entries[static_cast<size_t>(index)];
    flags = entry.flags;
    value.assign(entry.value);
    return entry.name.c_str();
}

tresult PAttributes::getAttributeFlags(const char8* name, int32& flags) {
    const Entry* entry = findEntry(name);
    if (!entry) return kResultFalse;
    flags = entry->flags;
    return kResultOk;
}

tresult PAttributes::setAttributeFlags(const char8* name, int32 flags) {
    Entry* entry = findEntry(name);
    if (!entry) return kResultFalse;
    entry->flags = flags;
    return kResultOk;
}

} // namespace Korvane::KrMedia

#include "base/plugininterface/host/hostattributelist.h"

#include "base/core/text/textunits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Korvane::Qev {

HostAttributeList::~HostAttributeList() {
    for (auto& entry : attributes)
        freeAttribute(entry.second);
}

tresult HostAttributeList::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IAttributeList::iid.toTUID())) {
        addRef();
        *obj = static_cast<IAttributeList*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 HostAttributeList::addRef() {
    return static_cast<uint32>(++refCount);
}

uint32 HostAttributeList::release() {
    const int32 count = --refCount;
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

void HostAttributeList::freeAttribute(Attribute& attribute) {
    if (attribute.kind == kString || attribute.kind == kBinary) std::free(attribute.memory);
    attribute.memory = nullptr;
}

void HostAttributeList::remove(const char8* name) {
    auto it = attributes.find(name);
    if (it == attributes.end()) return;
    freeAttribute(it->second);
    attributes.erase(it);
}

HostAttributeList::Attribute& HostAttributeList::replace(const char8* name, uint32 kind, uint32 size) {
    remove(name);
    Attribute& attribute = attributes[name];
    attribute.size = size;
    attribute.kind = kind;
    return attribute;
}

tresult HostAttributeList::replaceWithCopy(const char8* name, uint32 kind, uint32 size, const void* data,
                                           size_t bytes) {
    void* memory = nullptr;
    if (bytes > 0) {
        memory = std::malloc(bytes);
        if (!memory) return kOutOfMemory;
        std::memcpy(memory, data, bytes);
    }
    replace(name, kind, size).memory = memory;
    return kResultOk;
}

tresult HostAttributeList::getEightBytes(AttrID name, void* value) const {
    if (!name) return kInvalidArgument;
    auto it = attributes.find(name);
    if (it == attributes.end()) return kResultFalse;
    // The stored 8 bytes, whatever the kind (a float's bits answer as an integer). Texts and blocks
    // answer 0 rather than the address of the list's memory.
    const Attribute& attribute = it->second;
    if (attribute.kind == kString || attribute.kind == kBinary)
        std::memset(value, 0, sizeof attribute.intValue);
    else
        std::memcpy(value, &attribute.intValue, sizeof attribute.intValue);
    return kResultOk;
}

tresult HostAttributeList::setInt(AttrID name, int64 value) {
    if (!name) return kInvalidArgument;
    replace(name, kInteger, 0).intValue = value;
    return kResultOk;
}

tresult HostAttributeList::getInt(AttrID name, int64& value) {
    return getEightBytes(name, &value);
}

tresult HostAttributeList::setFloat(AttrID name, double value) {
    if (!name) return kInvalidArgument;
    replace(name, kFloat, 0).floatValue = value;
    return kResultOk;
}

tresult HostAttributeList::getFloat(AttrID name, double& value) {
    return getEightBytes(name, &value);
}

tresult HostAttributeList::setString(AttrID name, const TChar* string) {
    if (!name) return kInvalidArgument;
    const uint32 length = string ? TextUnits::length(string) : 0;
    return replaceWithCopy(name, kString, length, string, size_t(length) * sizeof(TChar));
}

tresult HostAttributeList::getString(AttrID name, TChar* string, uint32 sizeInBytes) {
    if (!name) return kInvalidArgument;
    auto it = attributes.find(name);
    if (it == attributes.end()) return kResultFalse;
    const uint32 room = sizeInBytes / sizeof(TChar);
    if (!string || room == 0) return kInvalidArgument;
    const Attribute& attribute = it->second;
    // Units actually held: a byte block is read as the UTF-16 units it covers; numbers hold none.
    uint32 units = 0;
    if (attribute.kind == kString)
        units = attribute.size;
    else if (attribute.kind == kBinary)
        units = attribute.size / static_cast<uint32>(sizeof(TChar));
    units = std::min(units, room - 1);
    if (units > 0) std::memcpy(string, attribute.memory, units * sizeof(TChar));
    string[units] = 0;
    return kResultOk;
}

tresult HostAttributeList::setBinary(AttrID name, const void* data, uint32 sizeInBytes) {
    if (!name || (!data && sizeInBytes > 0)) return kInvalidArgument;
    return replaceWithCopy(name, kBinary, sizeInBytes, data, sizeInBytes);
}

tresult HostAttributeList::getBinary(AttrID name, const void*& data, uint32& sizeInBytes) {
    if (!name) return kInvalidArgument;
    auto it = attributes.find(name);
    if (it == attributes.end()) {
        sizeInBytes = 0;
        return kResultFalse;
    }
    const Attribute& attribute = it->second;
    const bool holdsMemory = attribute.kind == kString || attribute.kind == kBinary;
    data = holdsMemory ? attribute.memory : nullptr;
    sizeInBytes = holdsMemory ? attribute.size : 0;
    return kResultOk;
}

int32 HostAttributeList::kindOf(AttrID name) const {
    if (!name) return -1;
    auto it = attributes.find(name);
    return it == attributes.end() ? -1 : static_cast<int32>(it->second.kind);
}

} // namespace Korvane::Qev

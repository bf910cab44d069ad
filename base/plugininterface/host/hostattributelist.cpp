#include "base/plugininterface/host/hostattributelist.h"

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

tresult HostAttributeList::setInt(AttrID name, int64 value) {
    if (!name) return kInvalidArgument;
    remove(name);
    Attribute attribute;
    attribute.intValue = value;
    attribute.size = 0;
    attribute.kind = kInteger;
    attributes.emplace(name, attribute);
    return kResultOk;
}

tresult HostAttributeList::getInt(AttrID name, int64& value) {
    if (!name) return kInvalidArgument;
    auto it = attributes.find(name);
    if (it == attributes.end()) return kResultFalse;
    // The stored 8 bytes, whatever the kind (a float's bits answer as an integer). Texts and blocks
    // answer 0 rather than the address of the list's memory.
    const Attribute& attribute = it->second;
    if (attribute.kind == kString || attribute.kind == kBinary)
        value = 0;
    else
        std::memcpy(&value, &attribute.intValue, sizeof value);
    return kResultOk;
}

tresult HostAttributeList::setFloat(AttrID name, double value) {
    if (!name) return kInvalidArgument;
    remove(name);
    Attribute attribute;
    attribute.floatValue = value;
    attribute.size = 0;
    attribute.kind = kFloat;
    attributes.emplace(name, attribute);
    return kResultOk;
}

tresult HostAttributeList::getFloat(AttrID name, double& value) {
    if (!name) return kInvalidArgument;
    auto it = attributes.find(name);
    if (it == attributes.end()) return kResultFalse;
    const Attribute& attribute = it->second;
    if (attribute.kind == kString || attribute.kind == kBinary)
        value = 0;
    else
        std::memcpy(&value, &attribute.intValue, sizeof value);
    return kResultOk;
}

tresult HostAttributeList::setString(AttrID name, const TChar* string) {
    if (!name) return kInvalidArgument;
    size_t length = 0;
    if (string)
        while (string[length])
            ++length;
    if (length > 0xFFFFFFFFu) return kInvalidArgument;
    void* memory = nullptr;
    if (length > 0) {
        memory = std::malloc(length * sizeof(TChar));
        if (!memory) return kOutOfMemory;
        std::memcpy(memory, string, length * sizeof(TChar));
    }
    remove(name);
    Attribute attribute;
    attribute.memory = memory;
    attribute.size = static_cast<uint32>(length);
    attribute.kind = kString;
    attributes.emplace(name, attribute);
    return kResultOk;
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
    void* memory = nullptr;
    if (sizeInBytes > 0) {
        memory = std::malloc(sizeInBytes);
        if (!memory) return kOutOfMemory;
        std::memcpy(memory, data, sizeInBytes);
    }
    remove(name);
    Attribute attribute;
    attribute.memory = memory;
    attribute.size = sizeInBytes;
    attribute.kind = kBinary;
    attributes.emplace(name, attribute);
    return kResultOk;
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

// The host side of an attribute list: named integers, floats, texts and byte blocks.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "base/plugininterface/interfaces/iattributelist.h"

namespace Korvane::Qev {

// Attributes by name (case-sensitive). Texts and byte blocks are the list's own copies.
class HostAttributeList : public IAttributeList {
public:
    enum Kind : uint32 { kInteger = 0, kFloat = 1, kString = 2, kBinary = 3 };

    // Reference count 1, no attributes.
    HostAttributeList() = default;
    virtual ~HostAttributeList();

    HostAttributeList(const HostAttributeList&) = delete;
    HostAttributeList& operator=(const HostAttributeList&) = delete;

    // FUnknown: FUnknown and IAttributeList with the list itself.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IAttributeList. Every set replaces an attribute of the same name whatever its kind. getInt and
    // getFloat answer the stored 8 bytes without looking at the kind. A null name is refused.
    tresult setInt(AttrID name, int64 value) override;
    tresult getInt(AttrID name, int64& value) override;
    tresult setFloat(AttrID name, double value) override;
    tresult getFloat(AttrID name, double& value) override;
    // Stores the text without its terminator (null: an empty text).
    tresult setString(AttrID name, const TChar* string) override;
    // As much of the text as fits the buffer with a terminating zero.
    tresult getString(AttrID name, TChar* string, uint32 sizeInBytes) override;
    // Stores a copy of the bytes (null data with a size above 0 is refused).
    tresult setBinary(AttrID name, const void* data, uint32 sizeInBytes) override;
    // The stored bytes (the list's memory) and their count; a missing name gives size 0.
    tresult getBinary(AttrID name, const void*& data, uint32& sizeInBytes) override;

    // The kind of the named attribute, or -1 when there is none.
    int32 kindOf(AttrID name) const;
    int32 count() const { return static_cast<int32>(attributes.size()); }

private:
    struct Attribute {
        union {
            int64 intValue;
            double floatValue;
            void* memory; // owned: UTF-16 units for a text, bytes for a block
        };
        uint32 size; // UTF-16 units of a text, bytes of a block, 0 otherwise
        uint32 kind;
    };

    // Drops the named attribute and frees its memory.
    void remove(const char8* name);
    static void freeAttribute(Attribute& attribute);
    // Drops the named attribute and stores an empty one of the kind and size in its place; the caller
    // fills in its value.
    Attribute& replace(const char8* name, uint32 kind, uint32 size);
    // The same for texts and blocks: the attribute holds a copy of bytes bytes of data (no memory for
    // 0); out-of-memory leaves the old attribute in place.
    tresult replaceWithCopy(const char8* name, uint32 kind, uint32 size, const void* data, size_t bytes);
    // getInt and getFloat: the stored 8 bytes into value (0 for texts and blocks).
    tresult getEightBytes(AttrID name, void* value) const;

    std::atomic<int32> refCount{1};
    std::map<std::string, Attribute> attributes;
};

} // namespace Korvane::Qev

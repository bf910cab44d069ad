// IAttributeBag: named integers, floats, texts, data blocks and objects behind one interface.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Names are zero-terminated 8-bit texts. "Found" results are 1 or 0. The slot order is shared with
// components built apart and must not change. The same interface answers two identifiers: iid and
// iidAlternate.
class IAttributeBag : public FUnknown {
public:
    static constexpr FUID iid{0xE72A95FB, 0xCBBC460E, 0xB8DEDE53, 0x82F79F25};
    static constexpr FUID iidAlternate{0xDA76D0E4, 0x50CA4F1F, 0xB5CF917F, 0xC146583D};

    virtual int32 setInt(const char8* name, int64 value) = 0;
    // 0 when there is no entry; else 1 with the entry read as an integer.
    virtual int32 findInt(const char8* name, int64& value) = 0;
    // The entry read as an integer; 0 when there is none.
    virtual int64 getInt(const char8* name) = 0;
    virtual int32 setFloat(const char8* name, double value) = 0;
    virtual int32 findFloat(const char8* name, double& value) = 0;
    virtual double getFloat(const char8* name) = 0;
    // Stores a copy of the wide text.
    virtual int32 setString(const char8* name, const char16* text) = 0;
    // The entry's wide text, null when there is none or it holds no text.
    virtual const char16* getString(const char8* name) = 0;
    virtual int32 contains(const char8* name) = 0;
    virtual int32 remove(const char8* name) = 0;
    virtual int32 isEmpty() = 0;
    // Copies the integer, float and text entries into the target.
    virtual void copyValuesTo(IAttributeBag* target) = 0;
    // Stores a copy of size bytes; 0 for a null name or data, or a size of 0.
    virtual int32 setBlock(const char8* name, const void* data, int32 size) = 0;
    // The stored bytes when there are at least minimumSize of them, else null.
    virtual void* getBlockData(const char8* name, uint32 minimumSize) = 0;
    virtual int32 getBlock(const char8* name, void*& data, uint32& size) = 0;
    // A CmObject is stored as a plain pointer (the caller keeps it alive); any other object is wrapped and
    // the wrapper takes over the caller's reference. Null removes the entry.
    virtual int32 setObject(const char8* name, FUnknown* object) = 0;
    // The stored CmObject, no reference added; null otherwise.
    virtual FUnknown* getObject(const char8* name) = 0;

protected:
    ~IAttributeBag() = default;
};

} // namespace Korvane

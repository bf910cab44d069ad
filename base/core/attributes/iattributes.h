// The interface form of an attribute list: named values that cross module boundaries as AttrVariant.
#pragma once

#include "base/core/attributes/attrvariant.h"
#include "base/core/object/funknown.h"

namespace Korvane {

// Named values; names are zero-terminated 8-bit texts. Results: 0 done, 1 not done.
// The slot order is shared with modules built apart and must not change.
class IAttributes : public FUnknown {
public:
    static constexpr FUID iid{0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58};

    virtual tresult setValue(const char8* name, const AttrVariant& value) = 0;
    virtual tresult queueValue(const char8* name, const AttrVariant& value) = 0;
    virtual tresult setBinary(const char8* name, const void* data, uint32 size, bool copy) = 0;
    virtual tresult getValue(const char8* name, AttrVariant& value) = 0;
    virtual tresult unqueueValue(const char8* name, AttrVariant& value) = 0;
    virtual int32 getQueueCount(const char8* name) = 0;
    virtual tresult resetQueue(const char8* name) = 0;
    virtual tresult resetAllQueues() = 0;
    virtual tresult getBinary(const char8* name, void* data, uint32 size) = 0;
    virtual uint32 getBinarySize(const char8* name) = 0;

protected:
    ~IAttributes() = default;
};

// Adds enumeration of the entries.
class IAttributes2 : public IAttributes {
public:
    static constexpr FUID iid{0x1382126A, 0xFECA4871, 0x97D52A45, 0xB042AE99};

    virtual int32 countAttributes() = 0;
    // The name of the entry at the index, or null.
    virtual const char8* getAttributeName(int32 index) = 0;

protected:
    ~IAttributes2() = default;
};

} // namespace Korvane

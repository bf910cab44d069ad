// A list of named, typed values carried by a message.
#pragma once

#include "base/core/object/funknown.h"
#include "base/plugininterface/interfaces/kitids.h"

namespace Korvane::Qev {

// Named values: 64-bit integers and floats, UTF-16 texts and byte blocks. Names are zero-terminated
// 8-bit texts. The slot order is shared with hosts and must not change.
class IAttributeList : public FUnknown {
public:
    static constexpr FUID iid{0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4};

    // Stores an integer; kResultOk, or kResultFalse when the value is refused.
    virtual tresult setInt(AttrID name, int64 value) = 0;
    // kResultFalse when there is no entry of that name.
    virtual tresult getInt(AttrID name, int64& value) = 0;
    virtual tresult setFloat(AttrID name, double value) = 0;
    virtual tresult getFloat(AttrID name, double& value) = 0;
    // Stores a copy of a zero-terminated UTF-16 text.
    virtual tresult setString(AttrID name, const TChar* string) = 0;
    // Copies the text into a buffer of sizeInBytes bytes, always zero-terminated.
    virtual tresult getString(AttrID name, TChar* string, uint32 sizeInBytes) = 0;
    // Stores a copy of the bytes.
    virtual tresult setBinary(AttrID name, const void* data, uint32 sizeInBytes) = 0;
    // Points to the stored bytes (owned by the list, valid until the entry changes).
    virtual tresult getBinary(AttrID name, const void*& data, uint32& sizeInBytes) = 0;

protected:
    ~IAttributeList() = default;
};

} // namespace Korvane::Qev

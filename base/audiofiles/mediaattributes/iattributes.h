// The media attribute set as other modules see it: named values, each with a flags word.
#pragma once

#include "base/core/attributes/attrvariant.h"
#include "base/core/object/funknown.h"

namespace Korvane::KrMedia {

// Named values (AttrVariant) with a 32-bit flags word per value. Names are zero-terminated 8-bit texts.
// Results: kResultOk (0) done, kResultFalse (1) not found or not done.
// The slot order is shared with modules built apart and must not change.
class IAttributes : public FUnknown {
public:
    static constexpr FUID iid{0x8DC01136, 0x56BA454B, 0x85BFDB22, 0x95E273CD};

    // Flag bits with a meaning of their own for the set.
    enum : int32 {
        kRemovedFlag = 32, // the value was removed; the entry only remembers that
    };

    // True when the name has a value that is not marked removed.
    virtual bool hasAttribute(const char8* name) = 0;
    // Copies the value into value (the copy owns its text or object reference); kResultFalse when missing.
    virtual tresult getAttribute(const char8* name, AttrVariant& value) = 0;
    // Stores a copy of value with the flags word, replacing a present value; an empty value removes the name.
    virtual tresult setAttribute(const char8* name, const AttrVariant& value, int32 flags) = 0;
    // Removes the value (or marks it removed with kRemovedFlag); kResultFalse when it had none.
    virtual tresult removeAttribute(const char8* name) = 0;
    // Number of entries, removed-marked ones included.
    virtual int32 countAttributes() = 0;
    // The name of the entry at the index with its flags and a copy of its value; null for a bad index.
    virtual const char8* getAttributeAt(int32 index, int32& flags, AttrVariant& value) = 0;
    // The flags word of a present entry; kResultFalse when the name has no entry.
    virtual tresult getAttributeFlags(const char8* name, int32& flags) = 0;
    // Sets the flags word of a present entry; kResultFalse when the name has no entry.
    virtual tresult setAttributeFlags(const char8* name, int32 flags) = 0;

protected:
    ~IAttributes() = default;
};

// The value of a name as a number: a float as it is, an integer converted; false when missing or of any
// other type.
inline bool getNumberAttribute(IAttributes& set, const char8* name, double& number) {
    AttrVariant value;
    if (set.getAttribute(name, value) != kResultOk) return false;
    if (value.getType() == AttrVariant::kFloat) {
        number = value.getFloat();
        return true;
    }
    if (value.getType() == AttrVariant::kInteger) {
        number = static_cast<double>(value.getInt());
        return true;
    }
    return false;
}

} // namespace Korvane::KrMedia

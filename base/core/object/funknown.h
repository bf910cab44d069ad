// The interface root every interface and framework object answers, and the observer interface.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/object/fuid.h"

namespace Korvane {

// Interface root: query by 16-byte identifier, add a reference, drop a reference.
// The slot order is shared with modules built apart and must not change.
//
// Every interface declares its identifier as a static constant named iid, so that generic code
// (IPtr, queryInterface implementations) can ask for it as T::iid.
class FUnknown {
public:
    static constexpr FUID iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};

    // Answers 0 and a pointer to the interface (with a reference added), or 0x80004002 and null.
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    // Returns the new reference count.
    virtual uint32 addRef() = 0;
    // Returns the remaining reference count; the object is gone when it returns 0.
    virtual uint32 release() = 0;

protected:
    // Objects are released through release(), never deleted through an interface pointer.
    ~FUnknown() = default;
};

// Observer of an object: told about its changes through the update handler.
class IDependent : public FUnknown {
public:
    static constexpr FUID iid{0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E};

    // The observed object (its FUnknown identity) changed; the message tells how (2: it is going away).
    virtual void update(FUnknown* changed, int32 message) = 0;

protected:
    ~IDependent() = default;
};

} // namespace Korvane

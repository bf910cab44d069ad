// The interface part of an object that answers one of its interfaces through a member.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// A member of the owner that implements an interface for it: the interface's FUnknown calls go to the
// owner, so that the part and the owner are one object to their callers. The derived part implements
// the interface's own operations through owner.
template <class Interface, class Owner> class InterfacePart : public Interface {
public:
    explicit InterfacePart(Owner& owner) noexcept : owner(owner) {}
    InterfacePart(const InterfacePart&) = delete;
    InterfacePart& operator=(const InterfacePart&) = delete;

    tresult queryInterface(const TUID queryIid, void** obj) override { return owner.queryInterface(queryIid, obj); }
    uint32 addRef() override { return owner.addRef(); }
    uint32 release() override { return owner.release(); }

protected:
    Owner& owner;
};

} // namespace Korvane

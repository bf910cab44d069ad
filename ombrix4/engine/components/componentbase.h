// The parameter-holding parts of engine modules. A module keeps an array of components, one per component
// group of its parameter table; a component answers its parameters by their index inside the group. Each
// component kind has one shared default instance (every parameter at its default) that modules use until a
// value first differs, when the module replaces it by a private copy (clone, then the group's defaults).
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {
class IBStream;
}

namespace Ombrix {

class ComponentBase {
public:
    ComponentBase() = default;
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    virtual ~ComponentBase() = default;
    virtual void setSampleRate(double) {}
    virtual void setParameter(Korvane::int32, double) {}
    virtual double getParameter(Korvane::int32) { return 0.0; }
    virtual void setDataParameter(Korvane::int32, Korvane::IBStream*) {}
    virtual Korvane::int32 getDataParameter(Korvane::int32, Korvane::IBStream*) { return -1; }
    // True only for the shared default instance of a kind, which no module deletes.
    virtual bool isShared() const { return false; }
    virtual bool isDataParameterEqual(Korvane::int32, Korvane::IBStream*) { return false; }
    // Completion hook, run once a set of defaults has been applied.
    virtual void complete(Korvane::int32) {}
    // A fresh default-constructed component of the same kind; the caller applies its group's defaults.
    virtual ComponentBase* clone() const = 0;
};

// A component kind X (derived from ComponentBase); adds nothing.
template <class X> class Component : public ComponentBase {
public:
    ComponentBase* clone() const override { return nullptr; }
};

// The shared default instance of kind X: shared, and clones into a plain X.
template <class X> class DefaultComponentBase : public X {
public:
    bool isShared() const override { return true; }
    ComponentBase* clone() const override { return new X(); }
};

template <class X> class DefaultComponent : public DefaultComponentBase<X> {};

} // namespace Ombrix

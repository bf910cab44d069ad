// The reference-counted base object: interface queries, class names and change notification.
#pragma once

#include "base/core/object/atomic.h"
#include "base/core/object/funknown.h"

#include <cstring>

namespace Korvane {

class IUpdateHandler;

// Exact, case-sensitive comparison of a class name with a class's own name; a null name matches nothing.
inline bool classNameEquals(const char8* name, const char8* ownName) noexcept {
    return name && ownName && std::strcmp(name, ownName) == 0;
}

// Base of every reference-counted class. A new object has count 1 and belongs to its creator; the
// last release deletes it. Implements IDependent with an empty update.
//
// Every derived class names itself with KR_DECLARE_CLASS (below), which overrides className and
// isTypeOf so that class tests by name walk the base classes, nearest first.
class FObject : public IDependent {
public:
    // Made from random bytes when the module loads (zero if that fails). Lets code get from any
    // interface pointer back to the FObject behind it, within one loaded module.
    static const FUID iid;

    FObject() noexcept : refCount(1) {}
    // A copy is a new object with its own count; nothing is copied.
    FObject(const FObject&) noexcept : IDependent(), refCount(1) {}
    FObject& operator=(const FObject&) noexcept { return *this; }

    // Answers the FUnknown, IDependent and FObject identifiers with this object.
    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    // Empty: a plain FObject ignores the changes of objects it observes.
    void update(FUnknown* changed, int32 message) override;

    virtual ~FObject();

    // Class test without base classes: isTypeOf (name, false).
    virtual bool isA(const char8* name) const;
    // The class's name without namespace, a static text.
    virtual const char8* className() const;
    // True when name is this class's name, or (with askBaseClass) the name of any of its base classes.
    virtual bool isTypeOf(const char8* name, bool askBaseClass = true) const;
    // Tells the dependents at once through the update handler; without one, calls updateDone at once.
    virtual void changed(int32 message);
    // Queues the change for the update handler's next pass; without one, calls updateDone at once.
    virtual void deferUpdate(int32 message);
    // Called after the dependents were told of a change. Empty here.
    virtual void updateDone(int32 message);

    // Registers or removes an observer of this object with the update handler (no-ops without one).
    void addDependent(IDependent* dependent);
    void removeDependent(IDependent* dependent);

    static const char8* staticClassName() { return "FObject"; }

    // The process-wide update handler every FObject reports its changes through (null when none).
    static IUpdateHandler* getUpdateHandler() noexcept;
    // Installs the handler when none is installed yet; true when it was installed.
    static bool installUpdateHandler(IUpdateHandler* handler) noexcept;
    // Clears the process-wide pointer when it points to this handler.
    static void removeUpdateHandler(IUpdateHandler* handler) noexcept;

private:
    AtomicCounter refCount;
};

} // namespace Korvane

// Declares a class's name and class test in one line, inside the class body (leaves access public):
//     class CmLinkedList : public CmContainer {
//         KR_DECLARE_CLASS(CmLinkedList, CmContainer)
//         ...
#define KR_DECLARE_CLASS(Class, Base)                                                                                  \
public:                                                                                                                \
    static const ::Korvane::char8* staticClassName() {                                                                 \
        return #Class;                                                                                                 \
    }                                                                                                                  \
    const ::Korvane::char8* className() const override {                                                               \
        return #Class;                                                                                                 \
    }                                                                                                                  \
    bool isTypeOf(const ::Korvane::char8* name, bool askBaseClass = true) const override {                             \
        return ::Korvane::classNameEquals(name, #Class) || (askBaseClass && Base::isTypeOf(name, true));               \
    }

// In a queryInterface override: answers one further interface of this object, with a reference added.
//     tresult queryInterface(const TUID iid, void** obj) override {
//         KR_QUERY_INTERFACE(iid, obj, IUpdateHandler)
//         return FObject::queryInterface(iid, obj);
//     }
#define KR_QUERY_INTERFACE(queryIid, obj, Interface)                                                                   \
    if (obj && ::Korvane::iidEqual(queryIid, Interface::iid.toTUID())) {                                               \
        addRef();                                                                                                      \
        *(obj) = static_cast<Interface*>(this);                                                                        \
        return ::Korvane::kResultOk;                                                                                   \
    }

// In a class that adds interfaces to an FObject base: forwards the reference counting of every
// interface part to the object's.
#define KR_DELEGATE_REFCOUNT(Base)                                                                                     \
    ::Korvane::uint32 addRef() override {                                                                              \
        return Base::addRef();                                                                                         \
    }                                                                                                                  \
    ::Korvane::uint32 release() override {                                                                             \
        return Base::release();                                                                                        \
    }

// CmDelegatingUnknown: lets any interface pointer live in the object model's containers, archives and
// attribute lists.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

class CmDelegatingUnknown;

// Told when a wrapper that was given it is made and when that wrapper goes away (for example a module
// that must stay loaded while objects it made are wrapped). Not reference counted: it must outlive its
// wrappers.
class IWrapperObserver {
public:
    virtual void addUse(CmDelegatingUnknown* wrapper) = 0;
    virtual void releaseUse(CmDelegatingUnknown* wrapper) = 0;

protected:
    ~IWrapperObserver() = default;
};

// Holds one reference to a wrapped object and answers every interface query through it. The wrapped
// object is stored by its class identifier and its attributes (IPersistent): in an archive as the
// CmUID digit record followed by an attribute list, in attributes as "GUID" and the list "ObjData".
// Reading and restoring make the object anew through the component registry.
class CmDelegatingUnknown : public CmObject {
public:
    KR_DECLARE_CMOBJECT(CmDelegatingUnknown, CmObject)

    // Takes its own reference to the wrapped object (if any) and tells the observer (if any).
    explicit CmDelegatingUnknown(FUnknown* wrapped = nullptr, IWrapperObserver* observer = nullptr);
    // A wrapper of the same object (one more reference), without observer.
    CmDelegatingUnknown(const CmDelegatingUnknown& other);
    CmDelegatingUnknown& operator=(const CmDelegatingUnknown&) = delete;
    // Releases the wrapped object, then tells the observer.
    ~CmDelegatingUnknown() override;

    // Every query goes to the wrapped object; without one there is no interface to answer.
    tresult queryInterface(const TUID queryIid, void** obj) override;

    // The wrapped object (no reference added), or null.
    FUnknown* getWrapped() const { return wrapped; }

    // Another wrapper of the same object (a wrapper of nothing equals only itself); anything else by
    // identity.
    bool equals(const CmObject* other) const override;
    // The wrapped object's class identifier as CmUID record, then its attributes as an attribute list.
    // False without IPersistent or when the object refuses its identifier or its attributes.
    bool write(FObjectArchive& archive) override;
    // Reads what write wrote, replacing the wrapped object by a new one of the stored class; true only
    // when the new object loaded the attributes.
    bool read(FObjectArchive& archive) override;
    // "GUID" and the attribute list "ObjData"; false as write.
    bool storeAttributes(FAttributes& attributes) override;
    // Replaces the wrapped object by a new one of the class named by "GUID" and hands it "ObjData"; true
    // only when it loaded them. The wrapper keeps whatever object was made.
    bool restoreAttributes(FAttributes& attributes) override;

private:
    // Releases the wrapped object and wraps a new one of the class, made by the component registry.
    void replaceByNewInstance(const FUID& classId);

    FUnknown* wrapped;
    IWrapperObserver* observer;
};

} // namespace Korvane

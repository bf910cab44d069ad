// The observable, comparable, storable object of the object model.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/object/metaclass.h"

#include <new>

namespace Korvane {

class FObjectArchive;
class FAttributes;
class FMessage;

// Adds to FObject identity equality, address ordering and hashing, typed change notification, archive
// and attribute forms, message handling, the class's registry record and cloning, all with defaults.
//
// Every derived class names and registers itself with two macros (below):
//     class CmLinkedList : public CmContainer {
//         KR_DECLARE_CMOBJECT(CmLinkedList, CmContainer)
//         ...
//     };
//     KR_IMPLEMENT_CMOBJECT(CmLinkedList, CmContainer)            // in the .cpp, inside the namespace
class CmObject : public FObject {
public:
    KR_DECLARE_CLASS(CmObject, FObject)

    CmObject() noexcept = default;
    // A copy has its own count (1); nothing is copied.
    CmObject(const CmObject&) noexcept = default;
    ~CmObject() override;

    // The observer entry: when the changed object is a CmObject of this module, passes the change on to
    // update (CmObject*, message); does nothing otherwise.
    void update(FUnknown* changed, int32 message) override;

    // True only for this very object.
    virtual bool equals(const CmObject* other) const;
    // Orders by address: 0 for this object, 1 when this address is higher, -1 when lower.
    virtual int32 compare(const CmObject* other) const;
    // The address divided by 16, modulo size (0 for a size of 0).
    virtual uint32 hash(uint32 size) const;
    // A change of an observed CmObject; message 2 means it is going away. Does nothing here.
    virtual void update(CmObject* changed, int32 message);
    // Read or write the object's fields through the archive. Nothing to do here: true.
    virtual bool read(FObjectArchive& archive);
    virtual bool write(FObjectArchive& archive);
    // Attribute form of the object. Not supported here: false.
    virtual bool storeAttributes(FAttributes& attributes);
    virtual bool restoreAttributes(FAttributes& attributes);
    // Handles a message; true when handled. Not handled here.
    virtual bool notify(FMessage& message);
    // The class's registry record.
    virtual const MetaClass* getMetaClass() const;
    // A new object made with the copy constructor (count 1, owned by the caller), or null.
    virtual CmObject* clone() const;

    // The CmObject behind an interface pointer, without a reference kept (the query's is released);
    // null for a null pointer or an object that is not a CmObject of this module.
    static CmObject* fromUnknown(FUnknown* unknown);

    // The record "CmObject": no identifier, no parent, version 0.
    static MetaClass metaClassRecord;
    // Creation function of the record: a new default-constructed object or null.
    static FObject* newInstance();
};

} // namespace Korvane

// In the class body of a creatable CmObject class: class name, class test, registry record, clone.
#define KR_DECLARE_CMOBJECT(Class, Base)                                                                               \
    KR_DECLARE_CLASS(Class, Base)                                                                                      \
    static ::Korvane::MetaClass metaClassRecord;                                                                       \
    static ::Korvane::FObject* newInstance();                                                                          \
    const ::Korvane::MetaClass* getMetaClass() const override {                                                        \
        return &metaClassRecord;                                                                                       \
    }                                                                                                                  \
    ::Korvane::CmObject* clone() const override;

// In the class body of an abstract CmObject class: class name, class test and registry record.
#define KR_DECLARE_ABSTRACT_CMOBJECT(Class, Base)                                                                      \
    KR_DECLARE_CLASS(Class, Base)                                                                                      \
    static ::Korvane::MetaClass metaClassRecord;                                                                       \
    const ::Korvane::MetaClass* getMetaClass() const override {                                                        \
        return &metaClassRecord;                                                                                       \
    }

// In the .cpp of a creatable class: its record under a given name, with a class identifier (16 bytes or
// nullptr) and version, its creation function and clone.
#define KR_IMPLEMENT_CMOBJECT_EX(Class, Base, name, classId, version)                                                  \
    ::Korvane::MetaClass Class::metaClassRecord(name, &Class::newInstance, classId, &Base::metaClassRecord, version);  \
    ::Korvane::FObject* Class::newInstance() {                                                                         \
        return new (std::nothrow) Class;                                                                               \
    }                                                                                                                  \
    ::Korvane::CmObject* Class::clone() const {                                                                        \
        return new (std::nothrow) Class(*this);                                                                        \
    }

// In the .cpp of a creatable class: registered under its class name, no identifier, version 0.
#define KR_IMPLEMENT_CMOBJECT(Class, Base) KR_IMPLEMENT_CMOBJECT_EX(Class, Base, #Class, nullptr, 0)

// In the .cpp of an abstract class: a record without creation function (findable, not creatable).
#define KR_IMPLEMENT_ABSTRACT_CMOBJECT(Class, Base)                                                                    \
    ::Korvane::MetaClass Class::metaClassRecord(#Class, nullptr, nullptr, &Base::metaClassRecord, 0);

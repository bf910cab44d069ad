// Object wrappers: stand-ins for objects inside an attribute tree. An archive reader cannot create the
// objects of a tree while it reads (a later entry may refer back to an earlier object), and a snapshot
// must not depend on live objects; in both cases a wrapper carries an object's class name, identity and
// stored attributes and makes the object when it is first asked for.
#pragma once

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/keyed/cmhashtable.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"

#include <unordered_map>
#include <vector>

namespace Korvane {

class FAttributes;
class FXmlInstance;
class FXmlReference;
class IArchiveErrorHandler;

// The common base of the two wrappers. The identity tells which object a wrapper stands for: an object's
// address at the time it was written or flattened, or the number read from an archive. Wrappers are equal
// when their identities are; they hash by identity, so hash tables of wrappers find them by identity.
class FXmlObject : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FXmlObject, CmObject)

    explicit FXmlObject(uint64 identity = 0) : identity(identity) {}
    // The same identity; references that refer to other without holding it stay with other.
    FXmlObject(const FXmlObject& other) : CmObject(other), identity(other.identity) {}
    FXmlObject& operator=(const FXmlObject&) = delete;
    ~FXmlObject() override;

    // True when other is a wrapper with the same identity.
    bool equals(const CmObject* other) const override;
    // The low 32 bits of this identity minus those of other's, as a signed 32-bit number (wrappers only;
    // anything else is compared as CmObject compares).
    int32 compare(const CmObject* other) const override;
    // (identity / 16) modulo the bucket count.
    uint32 hash(uint32 size) const override;

    // The object this wrapper stands for (made on first use), or null; no reference for the caller.
    virtual CmObject* getObject() = 0;
    // The stored attributes of an object not yet made, or null; no reference for the caller.
    virtual FAttributes* getStoredAttributes() = 0;
    // Whether the wrapper stands for an object of that persistent class name.
    virtual bool isClass(const char8* className) = 0;

    uint64 getIdentity() const { return identity; }

    // The object itself when it is a wrapper, else null; no reference added.
    static FXmlObject* castFrom(CmObject* object);
    // An object as callers should see it: a wrapper is replaced by its object (made on first use), which
    // may be null; anything else is answered as it is. No reference added.
    static CmObject* resolve(CmObject* object);

protected:
    // Every reference that refers to this wrapper without holding it loses its target. The destructors
    // call it first, so that no such reference ever sees a wrapper half destroyed.
    void dropWeakReferences();

    uint64 identity;

private:
    friend class FXmlReference;
    // The first of the references that refer to this wrapper without holding it (linked through them).
    FXmlReference* weakReferences = nullptr;
};

// The first occurrence of an object: its persistent class name and stored attributes, until the object
// is asked for. It then asks the class factory for a new object of that class and lets it read the
// attributes, once: afterwards the wrapper answers that object, or null when the class was unknown or the
// object refused its state.
//
// Not creatable by class name: wrappers are made by the archive readers and by flattening only.
class FXmlInstance : public FXmlObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FXmlInstance, FXmlObject)

    // Takes over the caller's reference to the attributes (which may be null); copies the class name.
    FXmlInstance(uint64 identity, const char8* className, FAttributes* attributes);
    // Same identity and class name; shares the object and the attributes, with a reference of its own to
    // each.
    FXmlInstance(const FXmlInstance& other);
    FXmlInstance& operator=(const FXmlInstance&) = delete;
    ~FXmlInstance() override;
    CmObject* clone() const override;

    CmObject* getObject() override;
    FAttributes* getStoredAttributes() override;
    // Case-sensitive comparison with the stored class name; false for null.
    bool isClass(const char8* className) override;

    // The persistent class name the object is made under.
    const char8* getStoredClassName() const { return storedClassName.text8(); }

private:
    CmObject* object = nullptr;
    FAttributes* attributes = nullptr;
    String storedClassName;
};

// A later occurrence of an object: forwards to the wrapper of its first occurrence (the target). A
// reference read from an archive has no target until the reader resolves it; without target it answers
// null, null and false.
//
// A reference either holds its target (a reference count of its own) or only refers to it: the readers
// bind a reference that way where holding the target would close a cycle (an object whose stored state
// leads back to the object itself), which nothing could free. Such a reference loses its target (null)
// when the target goes, so it never dangles.
class FXmlReference : public FXmlObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FXmlReference, FXmlObject)

    // No target (an unresolved reference, or a key to look a wrapper up by identity).
    explicit FXmlReference(uint64 identity);
    // The target's identity; a reference of its own to the target (which must not be null).
    explicit FXmlReference(FXmlObject* target);
    // Same identity, same target, held the way other holds it (a copy of a reference that closes a
    // cycle must not close one either).
    FXmlReference(const FXmlReference& other);
    FXmlReference& operator=(const FXmlReference&) = delete;
    ~FXmlReference() override;
    CmObject* clone() const override;

    // Takes a reference to the new target and gives up the old one. A wrapper cannot be its own target:
    // false, nothing changed.
    bool setTarget(FXmlObject* newTarget);
    // Refers to the new target without holding it, and gives up the old one; false (nothing changed) for
    // the wrapper itself.
    bool setTargetWithoutHolding(FXmlObject* newTarget);
    FXmlObject* getTarget() const { return target; }
    // True when there is a target and this reference holds it.
    bool holdsTarget() const { return target && !weak; }

    CmObject* getObject() override;
    FAttributes* getStoredAttributes() override;
    bool isClass(const char8* className) override;

private:
    friend class FXmlObject;
    bool changeTarget(FXmlObject* newTarget, bool hold);
    // Lets go of the target (released, or taken off its list of weak references).
    void dropTarget();

    FXmlObject* target = nullptr;
    bool weak = false;
    // Neighbours in the target's list of references that do not hold it.
    FXmlReference* previousWeak = nullptr;
    FXmlReference* nextWeak = nullptr;
};

// The receiver told when an object cannot be made because no class of its persistent name is known
// (code -98 and the name). None is installed at start-up.
void setClassErrorHook(IArchiveErrorHandler* receiver);
// Installs a receiver (null: none) and answers the previous one.
IArchiveErrorHandler* swapClassErrorHook(IArchiveErrorHandler* receiver);
// Reports the class name to the installed receiver, if any, with code -98.
void reportUnknownClass(const char8* className);
// A new object of the class registered under the persistent name, which must be a CmObject, with its
// state read from the attributes: one reference for the caller. Null when the name is unknown (reported
// to the receiver), when the class makes no CmObject, or when the object refuses the state.
CmObject* createObjectFromAttributes(const char8* className, FAttributes& attributes);

// The wrappers one archive reader makes, and the binding of its references once the whole input is read.
//
// A reader meets each object's full occurrence (a record: class name, identity, stored state) at most
// once per identity in well-formed input, and references to it elsewhere. A record is read inside the
// record open at the time (or at the top, inside none) and is held by the place it was read at (placed),
// or by nothing but references (an orphan: the XML form writes objects nested too deeply after the body,
// where only the reference at their place keeps them). References of a record that lead back to the record
// itself, directly or through other records, would make its wrappers hold each other for ever.
//
// bind gives every record a rank: a placed record ranks below the record it was read in, an orphan below
// the record holding the first reference to it (in reading order), and every record below the top; the
// ranks follow those places in reading order otherwise. A reference holds its target only when the target
// ranks below the record the reference was read in (or the reference was read at the top); elsewhere it
// only refers to it. Holding then always goes from a higher rank to a lower one, so no cycle can form,
// while every reference that a well-formed input's own nesting implies (a later occurrence of an object
// written before, or the reference that stands in for a deferred object) still holds its target.
// Records that no reference and no place leads to from the top rank lowest of all.
class WrapperBinder {
public:
    WrapperBinder();
    WrapperBinder(const WrapperBinder&) = delete;
    WrapperBinder& operator=(const WrapperBinder&) = delete;
    ~WrapperBinder();

    // A record begins inside the innermost open record; the number to close it with.
    int32 openRecord();
    // The record ends (records close in the reverse order of opening). instance: the wrapper made for it
    // (null when none was: the record was damaged), kept by the binder until it goes; placed: whether the
    // place it was read at holds it. The first instance of an identity is the one references bind to.
    void closeRecord(int32 record, FXmlInstance* instance, bool placed);
    // A reference read at the current place, to be bound (kept by the binder until it goes).
    void addReference(FXmlReference* reference);

    int32 countReferences() const { return static_cast<int32>(references.size()); }

    // Binds every reference without target to the first instance of its identity, holding it or not as
    // told above. References to identities without instance stay unbound.
    void bind();

private:
    struct Record {
        IPtr<FXmlInstance> instance;
        int32 container = -1; // the record it was read in; -1 for the top
        int64 sequence = 0;   // when it began, in reading order
        bool placed = true;
    };
    struct Reference {
        IPtr<FXmlReference> reference;
        int32 owner = -1; // the record it was read in; -1 for the top
        int64 sequence = 0;
    };

    std::vector<Record> records;
    std::vector<Reference> references;
    std::vector<int32> open;                        // the records being read, innermost last
    std::unordered_map<uint64, int32> firstRecords; // identity: the record of its first instance
    int64 sequence = 0;
};

// The wrappers made so far while one tree is flattened, found by identity, and the objects whose state
// is being flattened at the moment. It also keeps every object met alive until it goes: an identity is
// an address, and an address freed during the flattening could otherwise come back for another object
// and be taken for the first.
class ConvertedObjects {
public:
    ConvertedObjects();
    ConvertedObjects(const ConvertedObjects&) = delete;
    ConvertedObjects& operator=(const ConvertedObjects&) = delete;
    ~ConvertedObjects();

    // The instance made for that identity, or null.
    FXmlInstance* find(uint64 identity) const;
    // Records the instance made for an object (not owned).
    bool add(FXmlInstance* instance);
    // Marks the object as being flattened (and keeps it alive); false when it already is, which means
    // its state refers back to the object itself.
    bool begin(CmObject* object);
    // The object's state is flattened.
    void end(CmObject* object);

private:
    CmHashTable instances;
    CmArray originals;
    CmArray inProgress;
};

// One step of flattening: a wrapper for the object. An object met before gives a new reference to its
// instance; otherwise the object stores its state into a new FAttributes, which is flattened in turn
// and carried by a new instance named by the object's persistent class name. One reference for the
// caller; null when the object cannot store its state, a nested object fails, or the state leads back
// to the object itself (a cycle has no tree form: its wrappers would keep each other alive for ever).
FXmlObject* makeInstance(CmObject* object, ConvertedObjects& converted);

} // namespace Korvane

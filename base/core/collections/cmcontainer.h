// The common protocol of the object model's containers of CmObject pointers, and their iterators.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

class CmIterator;
class CmObjectFilter;

// Base of every container of CmObject pointers. Arrays, lists, ordered arrays, trees and hash tables
// all answer this protocol, so code that receives a container can use it without knowing which it is.
//
// Ownership modes (what the container does with the references of the objects it stores):
//   0 none:   insertion and removal touch no reference.
//   1 owning: insertion takes over the one reference the caller hands in; discarding releases it.
//   2 shared: insertion adds a reference; discarding releases it.
// Every insertion calls retainElement, every removal that discards an element calls releaseElement.
// Operations that hand an element back to the caller (removeFirst, removeLast, pop) change no
// reference: in modes 1 and 2 the caller takes over the container's reference. Null is never stored.
//
// Equality: the concrete containers' own searches ask element.equals (key); the defaults here ask
// key.equals (element). Identity searches compare pointers.
//
// Containers are not synchronised: one writer at a time, or any number of readers while nobody writes.
class CmContainer : public CmObject {
    KR_DECLARE_ABSTRACT_CMOBJECT(CmContainer, CmObject)

    enum OwnershipMode : int16 { kOwnNone = 0, kOwnOwning = 1, kOwnShared = 2 };

    // Size word 0, mode 0.
    CmContainer() noexcept = default;
    // Copies nothing: size word 0, mode 0 (the concrete copy constructors fill the copy with addAll).
    CmContainer(const CmContainer& other) noexcept : CmObject(other) {}
    // The concrete destructors discard the elements; this one releases what the container still holds
    // of its own reading (see read).
    ~CmContainer() override;

    // Container record (the elements through the archive's object operations) and attribute form
    // (the mode as "ownership", the elements in the object list "obj"). Reading and restoring add the
    // elements in mode 0 and set the stored mode afterwards. Each element read comes with a reference of
    // its own: in modes 1 and 2 the container keeps it as the mode keeps any element's. With the stored
    // mode 0 the container still answers mode 0 and writes it, but holds those references apart and
    // releases each when it discards that element (remove, removeAll, destruction) or, for an element
    // handed out (removeFirst, pop, ...), when it is destroyed; a later setOwnership or setShared (true)
    // passes them to that mode. Dictionaries own their associations in every mode and, in modes 1 and 2,
    // the keys and values the associations read; in mode 0 each association releases what it read (so such
    // a dictionary must not be given mode 1 or 2 afterwards while it holds entries it read).
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // --- the container protocol, in this order ---

    // Element count, or the capacity for arrays.
    virtual int32 size() const;
    // Number of stored elements.
    virtual int32 count() const;
    virtual bool isEmpty() const;
    // Inserts at the container's natural place (end of an array or list, sorted place of an ordered
    // container); false for null or when the container cannot take it.
    virtual bool add(CmObject* object) = 0;
    // Removes and discards the element the iterator's current designates (found by identity); the
    // iterator is not moved.
    virtual bool remove(CmIterator* iterator) = 0;
    // Removes and discards one stored element identical to the object (ordered containers: see there).
    virtual bool remove(CmObject* object) = 0;
    virtual bool removeAt(int32 index) = 0;
    // Discards every element; count becomes 0.
    virtual void removeAll() = 0;
    // The element at the index in iteration order; null outside 0..count-1.
    virtual CmObject* at(int32 index) const;
    // The first element equal to the key, or null (also for a null key).
    virtual CmObject* findEqual(const CmObject* key) const;
    virtual bool contains(const CmObject* key) const;
    // True when that very object is stored.
    virtual bool containsIdentical(const CmObject* object) const;
    virtual int32 countEqual(const CmObject* key) const;
    // Index in iteration order of the first element equal to the object, -1 when none.
    virtual int32 indexOf(const CmObject* object) const;
    // A new iterator on the first element; the caller deletes it. The container must outlive it.
    virtual CmIterator* newIterator() const = 0;
    // Takes the source's ownership mode, then adds the source's elements in its iteration order through
    // add (clones of them when the mode is 1). False only for a null source.
    virtual bool addAll(const CmContainer* source);

    // --- non-virtual services ---

    // Mode 1 (true) or 0 (false); no element is touched.
    void setOwnership(bool state) { applyMode(state ? kOwnOwning : kOwnNone); }
    // Mode 2 (true) or 0 (false); no element is touched.
    void setShared(bool state) { applyMode(state ? kOwnShared : kOwnNone); }
    int16 getOwnership() const { return ownership; }

    // The reference side of an insertion: addRef in mode 2, nothing otherwise.
    void retainElement(CmObject* element) const;
    // The reference side of a discarding removal: release in modes 1 and 2, nothing in mode 0 (except
    // for an element the container read with the stored mode 0: see read).
    void releaseElement(CmObject* element) const;

    // Shows the elements in iteration order to the filter until it refuses one.
    void forEach(CmObjectFilter& filter) const;
    // The first (last) element in iteration order that the filter accepts, or null.
    CmObject* findFirst(CmObjectFilter& filter) const;
    CmObject* findLast(CmObjectFilter& filter) const;
    // Adds every accepted element to the target through its add; true when at least one was accepted.
    bool collect(CmObjectFilter& filter, CmContainer& target) const;
    // Shows every element to the filter, spreading contiguous runs of the iteration order over up to
    // `threads` threads (<= 0: the processors the process may use) with at least minimumPerThread
    // elements each. The filter is called from several threads at once; the container must not change
    // meanwhile. A walk on the calling thread alone answers true when every element was accepted; a
    // walk with workers answers true when a refusal stopped it.
    bool forEachConcurrent(CmObjectFilter& filter, int32 threads, int32 minimumPerThread) const;

protected:
    // Copies nothing (the concrete assignments refill the container themselves).
    CmContainer& operator=(const CmContainer&) noexcept { return *this; }

    // The element count for lists and trees; the capacity for arrays.
    int32 sizeWord = 0;
    int16 ownership = kOwnNone;

private:
    // The references the container's own reading handed it while the mode is 0, by object (an object
    // read twice is counted twice); null when there are none.
    struct ReadReferences;

    // Sets the mode; modes 1 and 2 take over the references held apart.
    void applyMode(int16 mode);
    // Holds the reference an element read came with, or leaves it to the mode (see read); an association
    // read into a dictionary in mode 1 or 2 passes its key and value to the dictionary.
    void keepReadReference(CmObject* element, int16 storedMode, bool dictionary);
    // Forgets the references held apart without releasing them.
    void forgetReadReferences();

    ReadReferences* readReferences = nullptr;
};

// Walks a container. Not reference counted: made by newIterator and deleted by its user. An iterator
// is never told of changes of its container; to remove while walking, take the element with next
// (which has already moved past it) and then remove it.
class CmIterator {
public:
    explicit CmIterator(const CmContainer* container) noexcept : container(container) {}
    CmIterator(const CmIterator&) = delete;
    CmIterator& operator=(const CmIterator&) = delete;
    virtual ~CmIterator();

    // --- in this order ---

    // The position designates no element.
    virtual bool isDone() const = 0;
    // The element at the position, then moves forward; null when done.
    virtual CmObject* next() = 0;
    // The element at the position, then moves back; null when done.
    virtual CmObject* previous() = 0;
    // The element at the position; null when done.
    virtual CmObject* current() const = 0;
    virtual void first() = 0;
    virtual void last() = 0;
    // first, then next until current is that very object or the walk is done. Always true: the caller
    // tests isDone or current.
    virtual bool seek(const CmObject* object);
    // next n times, then current.
    virtual CmObject* advance(int32 n);
    // previous n times, then current.
    virtual CmObject* goBack(int32 n);

    // From the position on, the first element whose equals (key) holds, stepping once past it with
    // next; null (and done) when none.
    CmObject* findForward(const CmObject* key);
    // The same walking back with previous.
    CmObject* findBackward(const CmObject* key);

    const CmContainer* getContainer() const { return container; }

protected:
    const CmContainer* container;
};

} // namespace Korvane

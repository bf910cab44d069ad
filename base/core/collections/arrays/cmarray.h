// The growable array of CmObject pointers and its iterator.
#pragma once

#include "base/core/collections/arrays/cmslotarray.h"

namespace Korvane {

// Elements 0..count-1 in insertion order, never null, in a block of slots (CmSlotArray: capacity,
// growth step and the protocol's index operations).
class CmArray : public CmSlotArray {
    KR_DECLARE_CMOBJECT(CmArray, CmContainer)

    // Allocates the slots only when initialCapacity > 0 (capacity 0 when that fails). Growth step 10,
    // left open: the array grows geometrically (see CmSlotArray).
    explicit CmArray(int32 initialCapacity = 0);
    // The same with the caller's growth step, kept as given; steps below -1 grow as -1 does.
    explicit CmArray(int32 initialCapacity, int32 growthStep);
    // The source's growth step and capacity, then addAll (so the copy takes the source's mode and owns
    // clones when the source owns).
    CmArray(const CmArray& source);
    // Growth step 10 (left open), room for the source's elements, then addAll (source).
    explicit CmArray(const CmContainer& source);
    // Empties this array, takes the source's growth step and capacity, then addAll (source).
    CmArray& operator=(const CmArray& source);
    // Discards the elements by the mode and frees the slots.
    ~CmArray() override;

    // Growth step (a negative one written as 10) and the container record. A step read this way is kept
    // and written back, but the growth is left open (see CmSlotArray).
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;

    bool add(CmObject* object) override { return append(object); }
    // Removes the first slot holding that very object.
    bool remove(CmObject* object) override;
    using CmSlotArray::remove;
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    bool containsIdentical(const CmObject* object) const override;
    CmIterator* newIterator() const override;

    // Stores the object at the end, growing when full; false for null or when it cannot grow.
    bool append(CmObject* object);
    // index 0..count; the elements from index on move up.
    bool insertAt(int32 index, CmObject* object);
    // Discards the element at index (0..count-1) and stores the object in its place.
    bool replaceAt(int32 index, CmObject* object);
    // Exchanges two elements (no reference changes); false unless both lie in 0..count-1.
    bool swap(int32 i, int32 j);
    // Ascending by compare (a before b when a.compare (b) < 0); not stable.
    void sort();
    // Inserts into an array kept in ascending compare order: behind equal elements, except that an
    // object comparing at most equal to the first element goes to the very front.
    bool insertSorted(CmObject* object);
    // The index at which the object belongs in the sorted range low..high; -1 for null.
    int32 insertPosition(const CmObject* object, int32 low, int32 high) const;
    // Merges a sorted source (read through count and at) into this sorted array in one pass.
    bool mergeSorted(const CmContainer* source);

    // Index of the first element whose equals (object) holds; -1 for null or none. Called on a
    // CmArray directly; through the container protocol (or on a const array) indexOf is the container
    // default, which asks object.equals (element).
    using CmContainer::indexOf;
    int32 indexOf(const CmObject* object) { return indexOfEqual(object); }
    // Index of the first slot holding that very object, -1 when none.
    using CmSlotArray::indexOfIdentical;

    // The largest growth step read accepts from a stream as it stands.
    static constexpr int32 kMaxStoredGrowthStep = 0x10000;
};

// Walks a CmArray by index (created at index 0); advance and goBack move the index in one step.
class CmArrayIterator : public CmSlotArrayIterator {
public:
    explicit CmArrayIterator(const CmArray* array) noexcept : CmSlotArrayIterator(array) {}
    ~CmArrayIterator() override;

    CmObject* advance(int32 n) override;
    CmObject* goBack(int32 n) override;
};

} // namespace Korvane

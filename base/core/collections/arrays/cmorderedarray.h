// The sorted array of CmObject pointers and its index iterator.
#pragma once

#include "base/core/collections/arrays/cmslotarray.h"

namespace Korvane {

// Elements 0..count-1 kept in ascending order by their own compare; a new element lands behind every
// element that compares equal to it, so equal elements keep their insertion order. Lookups are binary
// searches from three elements on. The slots, capacity and growth step are CmSlotArray's.
//
// Equality: with one or two elements the searches ask element.equals (key); with three or more they
// ask element.compare (key) == 0. A class whose equals and compare disagree sees the difference.
// Keys must not change while stored: the array is not re-sorted.
class CmOrderedArray : public CmSlotArray {
    KR_DECLARE_CMOBJECT(CmOrderedArray, CmContainer)

    // Allocates the slots only when initialCapacity > 0 (capacity 0 when that fails). Growth step 10,
    // left open: the array grows geometrically (see CmSlotArray).
    explicit CmOrderedArray(int32 initialCapacity = 0);
    // The same with the caller's growth step, kept as given; steps below -1 grow as -1 does.
    explicit CmOrderedArray(int32 initialCapacity, int32 growthStep);
    // The source's growth step and capacity, then addAll (so the copy takes the source's mode and owns
    // clones when the source owns).
    CmOrderedArray(const CmOrderedArray& source);
    // Growth step 10 (left open), room for the source's elements, then addAll (source): the elements come out sorted.
    explicit CmOrderedArray(const CmContainer& source);
    // Empties this array, takes the source's growth step and capacity, then addAll (source).
    CmOrderedArray& operator=(const CmOrderedArray& source);
    // Discards the elements by the mode and frees the slots.
    ~CmOrderedArray() override;

    // Sorted insertion, growing when full; false for null or when the array cannot grow.
    bool add(CmObject* object) override;
    // From the first element of the run equal to the object, the first element up to the end whose
    // equals (object) holds.
    bool remove(CmObject* object) override;
    using CmSlotArray::remove;
    // The first element of the run equal to the key (see the class comment), or null.
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    CmIterator* newIterator() const override;

    // Index of the first element of the run equal to the key, -1 when none.
    int32 findIndex(const CmObject* key) const;
    // Removes that very object, looked for from the start of its equal run to the end.
    bool removeIdentical(const CmObject* object);
    // The index add would store the object at; -1 for null or when the array is full.
    int32 insertPosition(const CmObject* object) const;

private:
    // Index of the first element greater than the object (count when none); the array is not empty.
    int32 sortedIndex(const CmObject* object) const;
};

// Walks a CmOrderedArray by index in ascending order (created at index 0).
class CmOrderedArrayIterator : public CmSlotArrayIterator {
public:
    explicit CmOrderedArrayIterator(const CmOrderedArray* array) noexcept : CmSlotArrayIterator(array) {}
    ~CmOrderedArrayIterator() override;
};

} // namespace Korvane

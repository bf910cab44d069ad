// The sorted array of CmObject pointers and its index iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"

namespace Korvane {

// Elements 0..count-1 kept in ascending order by their own compare; a new element lands behind every
// element that compares equal to it, so equal elements keep their insertion order. Lookups are binary
// searches from three elements on. The container's size word is the capacity.
// Growth step: 0 fixed capacity; -1 doubling (10 slots first); n > 0 adds n slots.
//
// Equality: with one or two elements the searches ask element.equals (key); with three or more they
// ask element.compare (key) == 0. A class whose equals and compare disagree sees the difference.
// Keys must not change while stored: the array is not re-sorted.
class CmOrderedArray : public CmContainer {
    KR_DECLARE_CMOBJECT(CmOrderedArray, CmContainer)

    // Allocates the slots only when initialCapacity > 0 (capacity 0 when that fails). Growth steps
    // below -1 grow as -1 does.
    explicit CmOrderedArray(int32 initialCapacity = 0, int32 growthStep = 10);
    // The source's growth step and capacity, then addAll (so the copy takes the source's mode and owns
    // clones when the source owns).
    CmOrderedArray(const CmOrderedArray& source);
    // Growth step 10, room for the source's elements, then addAll (source): the elements come out sorted.
    explicit CmOrderedArray(const CmContainer& source);
    // Empties this array, takes the source's growth step and capacity, then addAll (source).
    CmOrderedArray& operator=(const CmOrderedArray& source);
    // Discards the elements by the mode and frees the slots.
    ~CmOrderedArray() override;

    int32 size() const override { return sizeWord; }
    int32 count() const override { return itemCount; }
    bool isEmpty() const override { return itemCount == 0; }
    // Sorted insertion, growing when full; false for null or when the array cannot grow.
    bool add(CmObject* object) override;
    // Removes the first element that is the iterator's current element itself.
    bool remove(CmIterator* iterator) override;
    // From the first element of the run equal to the object, the first element up to the end whose
    // equals (object) holds.
    bool remove(CmObject* object) override;
    bool removeAt(int32 index) override;
    // Discards every element; the capacity stays.
    void removeAll() override;
    CmObject* at(int32 index) const override;
    // The first element of the run equal to the key (see the class comment), or null.
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    // Number of elements whose equals (key) holds (a linear count).
    int32 countEqual(const CmObject* key) const override;
    CmIterator* newIterator() const override;

    // Reallocates to newCapacity slots, discarding the elements beyond it; 0 empties the array and frees
    // the slots. False (unchanged) when the allocation fails or newCapacity is negative.
    bool setSize(int32 newCapacity);
    // Index of the first element of the run equal to the key, -1 when none.
    int32 findIndex(const CmObject* key) const;
    // Removes that very object, looked for from the start of its equal run to the end.
    bool removeIdentical(const CmObject* object);
    // The index add would store the object at; -1 for null or when the array is full.
    int32 insertPosition(const CmObject* object) const;
    // Index of the first element that is the iterator's current element, -1 when none.
    int32 indexOfCurrent(const CmIterator* iterator) const;

    int32 getGrowthStep() const { return growthStep; }

private:
    // Makes room for one more element when full; false when the array cannot grow.
    bool growForInsert();
    // Index of the first element greater than the object (count when none); the array is not empty.
    int32 sortedIndex(const CmObject* object) const;

    int32 growthStep = 10;
    int32 itemCount = 0;
    CmObject** items = nullptr;

    friend class CmOrderedArrayIterator;
};

// Walks a CmOrderedArray by index in ascending order (created at index 0).
class CmOrderedArrayIterator : public CmIterator {
public:
    explicit CmOrderedArrayIterator(const CmOrderedArray* array) noexcept : CmIterator(array) {}
    ~CmOrderedArrayIterator() override;

    bool isDone() const override;
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override { index = 0; }
    void last() override;

    int32 getIndex() const { return index; }

private:
    const CmOrderedArray* array() const { return static_cast<const CmOrderedArray*>(container); }
    // The element at the position, null when it lies outside the array.
    CmObject* element() const;

    int32 index = 0;
};

} // namespace Korvane

// The slot block the two arrays of CmObject pointers are built on (CmArray and CmOrderedArray), and
// its index iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"

namespace Korvane {

// Elements 0..count-1 in a block of slots, never null. The container's size word is the capacity.
// Growth step: 0 fixed capacity (a full array refuses insertions); -1 doubling (10 slots first);
// n > 0 adds n slots; steps below -1 grow as -1 does. An array whose step no caller chose (made without
// one, by the class factory or from another container, or read from a stored form) grows by its step or
// by its capacity, whichever is more, so that n appends copy O(n) slots in all; getGrowthStep and the
// stored form still show the step. Shrinks only through setSize; removeAll keeps the capacity.
class CmSlotArray : public CmContainer {
public:
    int32 size() const override { return sizeWord; }
    int32 count() const override { return itemCount; }
    bool isEmpty() const override { return itemCount == 0; }
    // Removes the first element that is the iterator's current element itself.
    bool remove(CmIterator* iterator) override;
    // Takes the element at the index out and discards it; the gap is closed before the release, so
    // code run by the release sees a whole array.
    bool removeAt(int32 index) override;
    // Discards every element, each slot cleared before its release; the capacity stays.
    void removeAll() override;
    CmObject* at(int32 index) const override;
    // Number of elements whose equals (key) holds (a linear count); 0 for a null key.
    int32 countEqual(const CmObject* key) const override;

    // Reallocates to newCapacity slots, discarding the elements beyond it; 0 empties the array and frees
    // the slots. False (unchanged) when the allocation fails or newCapacity is negative.
    bool setSize(int32 newCapacity);
    // Index of the first slot holding the iterator's current element, -1 when none.
    int32 indexOfCurrent(const CmIterator* iterator) const;

    int32 getGrowthStep() const { return growthStep; }

    // The step of an array made without one.
    static constexpr int32 kDefaultGrowthStep = 10;

protected:
    // Allocates the slots only when initialCapacity > 0 (capacity 0 when that fails); the caller's step.
    CmSlotArray(int32 initialCapacity, int32 growthStep);
    // The same with the default step, growth left open (see the class comment).
    explicit CmSlotArray(int32 initialCapacity);
    // The source's growth step and capacity; no element (the arrays fill themselves through addAll).
    CmSlotArray(const CmSlotArray& source);
    // Growth step 10 (left open) and room for the source's elements; no element.
    explicit CmSlotArray(const CmContainer& source);
    // Frees the slots, whose elements the arrays have discarded.
    ~CmSlotArray() override;
    CmSlotArray& operator=(const CmSlotArray&) = delete;

    // An array's assignment: empties this array, takes the source's growth step and capacity, then
    // addAll (source).
    void assignFrom(const CmSlotArray& source);

    // Makes room for one more element when full: growthStep more slots (at least twice the capacity when
    // the growth is left open), or with a negative step twice the capacity (10 when there is none), never
    // past the largest int32. False (unchanged) with step 0, when the capacity cannot grow further or
    // without memory.
    bool growForInsert();
    // Moves the element in at index (0..count, room assured): count + 1 and retainElement.
    void insertIndexed(int32 index, CmObject* object);
    // Index of the first element whose equals (key) holds; -1 for a null key or none.
    int32 indexOfEqual(const CmObject* key) const;
    // Index of the first slot holding that very object, -1 when none.
    int32 indexOfIdentical(const CmObject* object) const;

    int32 growthStep = kDefaultGrowthStep;
    // True when no caller chose the step: growth is then geometric (see the class comment).
    bool growthOpen = false;
    int32 itemCount = 0;
    CmObject** items = nullptr;

private:
    // A new block of n slots for an array that has none; the capacity stays 0 when n <= 0 or the
    // allocation fails.
    void reserve(int32 n);
    // Moves the elements into a new block of newCapacity (> 0) slots. The elements beyond the new end
    // are cut off first and discarded once the array is whole again. False (unchanged) without memory.
    bool resize(int32 newCapacity);
    // Frees the block, whose elements must already be discarded: no slots, count and capacity 0.
    void freeBlock();

    friend class CmSlotArrayIterator;
};

// Walks an array by index (created at index 0); done when the index lies outside 0..count-1.
class CmSlotArrayIterator : public CmIterator {
public:
    bool isDone() const override { return element() == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return element(); }
    void first() override { index = 0; }
    void last() override;

    int32 getIndex() const { return index; }

protected:
    explicit CmSlotArrayIterator(const CmSlotArray* array) noexcept : CmIterator(array) {}

    int32 index = 0;

private:
    const CmSlotArray* array() const { return static_cast<const CmSlotArray*>(container); }
    // The element at the position, null when it lies outside the array.
    CmObject* element() const;
};

} // namespace Korvane

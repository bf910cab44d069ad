// The growable array of CmObject pointers and its iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"

namespace Korvane {

// Elements 0..count-1 in insertion order, never null. The container's size word is the capacity.
// Growth step: 0 fixed capacity (a full array refuses insertions); -1 doubling (10 slots first);
// n > 0 adds n slots. Shrinks only through setSize; removeAll keeps the capacity.
class CmArray : public CmContainer {
    KR_DECLARE_CMOBJECT(CmArray, CmContainer)

    // Allocates the slots only when initialCapacity > 0 (capacity 0 when that fails). Growth steps
    // below -1 grow as -1 does.
    explicit CmArray(int32 initialCapacity = 0, int32 growthStep = 10);
    // The source's growth step and capacity, then addAll (so the copy takes the source's mode and owns
    // clones when the source owns).
    CmArray(const CmArray& source);
    // Growth step 10, room for the source's elements, then addAll (source).
    explicit CmArray(const CmContainer& source);
    // Empties this array, takes the source's growth step and capacity, then addAll (source).
    CmArray& operator=(const CmArray& source);
    // Discards the elements by the mode and frees the slots.
    ~CmArray() override;

    // Growth step (a negative one written as 10) and the container record.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;

    int32 size() const override { return sizeWord; }
    int32 count() const override { return itemCount; }
    bool isEmpty() const override { return itemCount == 0; }
    bool add(CmObject* object) override { return append(object); }
    bool remove(CmIterator* iterator) override;
    bool remove(CmObject* object) override;
    bool removeAt(int32 index) override;
    void removeAll() override;
    CmObject* at(int32 index) const override;
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    bool containsIdentical(const CmObject* object) const override;
    int32 countEqual(const CmObject* key) const override;
    CmIterator* newIterator() const override;

    // Stores the object at the end, growing when full; false for null or when it cannot grow.
    bool append(CmObject* object);
    // index 0..count; the elements from index on move up.
    bool insertAt(int32 index, CmObject* object);
    // Discards the element at index (0..count-1) and stores the object in its place.
    bool replaceAt(int32 index, CmObject* object);
    // Reallocates to newCapacity slots, discarding the elements beyond it; 0 empties the array and frees
    // the slots. False (unchanged) when the allocation fails or newCapacity is negative.
    bool setSize(int32 newCapacity);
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
    int32 indexOf(const CmObject* object);
    // Index of the first slot holding that very object, -1 when none.
    int32 indexOfIdentical(const CmObject* object) const;
    // Index of the first slot holding the iterator's current element, -1 when none.
    int32 indexOfCurrent(const CmIterator* iterator) const;

    int32 getGrowthStep() const { return growthStep; }

    // The largest growth step read accepts from a stream as it stands.
    static constexpr int32 kMaxStoredGrowthStep = 0x10000;

private:
    // Makes room for one more element when full; false when the array cannot grow.
    bool growForInsert();
    // Moves the element in at index (0..count, room assured), count+1, retainElement.
    void insertIndexed(int32 index, CmObject* object);

    int32 growthStep = 10;
    int32 itemCount = 0;
    CmObject** items = nullptr;

    friend class CmArrayIterator;
};

// Walks a CmArray by index (created at index 0).
class CmArrayIterator : public CmIterator {
public:
    explicit CmArrayIterator(const CmArray* array) noexcept : CmIterator(array) {}
    ~CmArrayIterator() override;

    bool isDone() const override;
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override { index = 0; }
    void last() override;
    CmObject* advance(int32 n) override;
    CmObject* goBack(int32 n) override;

    int32 getIndex() const { return index; }

private:
    const CmArray* array() const { return static_cast<const CmArray*>(container); }
    // The element at the position, null when it lies outside the array.
    CmObject* element() const;

    int32 index = 0;
};

} // namespace Korvane

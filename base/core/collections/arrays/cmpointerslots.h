// The slot-block handling the two arrays of CmObject pointers share (CmArray and CmOrderedArray).
#pragma once

#include "base/core/collections/cmcontainer.h"

#include <cstring>
#include <limits>
#include <new>

namespace Korvane::PointerSlots {

// Each operation takes an array's slot block (items), its element count (elements 0..count-1) and,
// where it changes, its capacity; the owner is the array whose mode decides what discarding does.

// A zeroed block of n slots; null when n <= 0 or the memory is not there.
inline CmObject** allocate(int32 n) {
    if (n <= 0) return nullptr;
    return new (std::nothrow) CmObject*[static_cast<size_t>(n)]();
}

// A new block of n slots for an array that has none; the capacity stays as it is (0) when n <= 0 or
// the allocation fails.
inline void reserve(CmObject**& items, int32& capacity, int32 n) {
    items = allocate(n);
    if (items) capacity = n;
}

// Moves the elements into a new block of newCapacity (> 0) slots. The elements beyond the new end are
// cut off first and discarded once the array is whole again. False (unchanged) without memory.
inline bool resize(const CmContainer& owner, CmObject**& items, int32& count, int32& capacity, int32 newCapacity) {
    CmObject** resized = allocate(newCapacity);
    if (!resized) return false;
    CmObject** old = items;
    const int32 oldCount = count;
    const int32 kept = oldCount < newCapacity ? oldCount : newCapacity;
    if (kept > 0) std::memcpy(resized, old, static_cast<size_t>(kept) * sizeof(CmObject*));
    items = resized;
    count = kept;
    capacity = newCapacity;
    for (int32 i = kept; i < oldCount; ++i)
        owner.releaseElement(old[i]);
    delete[] old;
    return true;
}

// Makes room for one more element when the block is full: growthStep more slots, or with a negative
// step twice the capacity (10 when there is none), never past the largest int32. False (unchanged) with
// step 0, when the capacity cannot grow further or without memory.
inline bool growForInsert(const CmContainer& owner, CmObject**& items, int32& count, int32& capacity,
                          int32 growthStep) {
    if (count < capacity) return true;
    if (growthStep == 0) return false;
    int64 newCapacity;
    if (growthStep < 0)
        newCapacity = capacity <= 0 ? 10 : int64(capacity) * 2;
    else
        newCapacity = int64(capacity) + growthStep;
    if (newCapacity > std::numeric_limits<int32>::max()) newCapacity = std::numeric_limits<int32>::max();
    if (newCapacity <= count) return false;
    return resize(owner, items, count, capacity, static_cast<int32>(newCapacity));
}

// Frees the block, whose elements must already be discarded: no slots, count and capacity 0.
inline void freeBlock(CmObject**& items, int32& count, int32& capacity) {
    delete[] items;
    items = nullptr;
    count = 0;
    capacity = 0;
}

// The element at index, null outside 0..count-1.
inline CmObject* elementAt(CmObject* const* items, int32 count, int32 index) {
    return index >= 0 && index < count ? items[index] : nullptr;
}

// Index of the first element whose equals (key) holds; -1 for a null key or none.
inline int32 indexOfEqual(CmObject* const* items, int32 count, const CmObject* key) {
    if (!key) return -1;
    for (int32 i = 0; i < count; ++i)
        if (items[i]->equals(key)) return i;
    return -1;
}

// Index of the first slot holding that very object, -1 when none.
inline int32 indexOfIdentical(CmObject* const* items, int32 count, const CmObject* object) {
    for (int32 i = 0; i < count; ++i)
        if (items[i] == object) return i;
    return -1;
}

// Number of elements whose equals (key) holds; 0 for a null key.
inline int32 countEqual(CmObject* const* items, int32 count, const CmObject* key) {
    if (!key) return 0;
    int32 result = 0;
    for (int32 i = 0; i < count; ++i)
        if (items[i]->equals(key)) ++result;
    return result;
}

// Takes the element at index (0..count-1) out and discards it; the gap is closed before the release,
// so code run by the release sees a whole array.
inline bool removeAt(const CmContainer& owner, CmObject** items, int32& count, int32 index) {
    if (index < 0 || index >= count) return false;
    CmObject* element = items[index];
    if (index < count - 1)
        std::memmove(items + index, items + index + 1, static_cast<size_t>(count - index - 1) * sizeof(CmObject*));
    items[--count] = nullptr;
    owner.releaseElement(element);
    return true;
}

// Discards every element, each slot cleared before its release; the count becomes 0.
inline void discardAll(const CmContainer& owner, CmObject** items, int32& count) {
    for (int32 i = 0; i < count; ++i) {
        CmObject* element = items[i];
        items[i] = nullptr;
        owner.releaseElement(element);
    }
    count = 0;
}

} // namespace Korvane::PointerSlots

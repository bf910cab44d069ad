// The slot-block handling the two arrays of CmObject pointers share (CmArray and CmOrderedArray).
#pragma once

#include "base/core/collections/cmcontainer.h"

#include <cstring>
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

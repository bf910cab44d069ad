#include "base/core/collections/arrays/cmslotarray.h"

#include <cstring>
#include <limits>
#include <new>

namespace Korvane {

namespace {

// A zeroed block of n slots; null when n <= 0 or the memory is not there.
CmObject** allocateSlots(int32 n) {
    if (n <= 0) return nullptr;
    return new (std::nothrow) CmObject*[static_cast<size_t>(n)]();
}

} // namespace

CmSlotArray::CmSlotArray(int32 initialCapacity, int32 growthStep) : growthStep(growthStep) {
    reserve(initialCapacity);
}

CmSlotArray::CmSlotArray(int32 initialCapacity) : growthStep(kDefaultGrowthStep), growthOpen(true) {
    reserve(initialCapacity);
}

CmSlotArray::CmSlotArray(const CmSlotArray& source)
    : CmContainer(source), growthStep(source.growthStep), growthOpen(source.growthOpen) {
    reserve(source.sizeWord);
}

CmSlotArray::CmSlotArray(const CmContainer& source)
    : CmContainer(source), growthStep(kDefaultGrowthStep), growthOpen(true) {
    reserve(source.count());
}

CmSlotArray::~CmSlotArray() {
    freeBlock();
}

void CmSlotArray::assignFrom(const CmSlotArray& source) {
    if (&source == this) return;
    removeAll();
    freeBlock();
    growthStep = source.growthStep;
    growthOpen = source.growthOpen;
    reserve(source.sizeWord);
    addAll(&source);
}

void CmSlotArray::reserve(int32 n) {
    items = allocateSlots(n);
    if (items) sizeWord = n;
}

bool CmSlotArray::resize(int32 newCapacity) {
    CmObject** resized = allocateSlots(newCapacity);
    if (!resized) return false;
    CmObject** old = items;
    const int32 oldCount = itemCount;
    const int32 kept = oldCount < newCapacity ? oldCount : newCapacity;
    if (kept > 0) std::memcpy(resized, old, static_cast<size_t>(kept) * sizeof(CmObject*));
    items = resized;
    itemCount = kept;
    sizeWord = newCapacity;
    for (int32 i = kept; i < oldCount; ++i)
        releaseElement(old[i]);
    delete[] old;
    return true;
}

void CmSlotArray::freeBlock() {
    delete[] items;
    items = nullptr;
    itemCount = 0;
    sizeWord = 0;
}

bool CmSlotArray::growForInsert() {
    if (itemCount < sizeWord) return true;
    if (growthStep == 0) return false;
    int64 newCapacity;
    if (growthStep < 0)
        newCapacity = sizeWord <= 0 ? 10 : int64(sizeWord) * 2;
    else
        newCapacity = int64(sizeWord) + growthStep;
    // A fixed step makes n appends copy n * n / (2 * step) slots; left open, the array at least doubles.
    if (growthOpen && growthStep > 0 && newCapacity < int64(sizeWord) * 2) newCapacity = int64(sizeWord) * 2;
    if (newCapacity > std::numeric_limits<int32>::max()) newCapacity = std::numeric_limits<int32>::max();
    if (newCapacity <= itemCount) return false;
    return resize(static_cast<int32>(newCapacity));
}

bool CmSlotArray::setSize(int32 newCapacity) {
    if (newCapacity < 0) return false;
    if (newCapacity == 0) {
        removeAll();
        freeBlock();
        return true;
    }
    return resize(newCapacity);
}

bool CmSlotArray::remove(CmIterator* iterator) {
    const int32 index = indexOfCurrent(iterator);
    return index >= 0 && removeAt(index);
}

bool CmSlotArray::removeAt(int32 index) {
    if (index < 0 || index >= itemCount) return false;
    CmObject* element = items[index];
    if (index < itemCount - 1)
        std::memmove(items + index, items + index + 1, static_cast<size_t>(itemCount - index - 1) * sizeof(CmObject*));
    items[--itemCount] = nullptr;
    releaseElement(element);
    return true;
}

void CmSlotArray::removeAll() {
    for (int32 i = 0; i < itemCount; ++i) {
        CmObject* element = items[i];
        items[i] = nullptr;
        releaseElement(element);
    }
    itemCount = 0;
}

CmObject* CmSlotArray::at(int32 index) const {
    return index >= 0 && index < itemCount ? items[index] : nullptr;
}

int32 CmSlotArray::countEqual(const CmObject* key) const {
    if (!key) return 0;
    int32 result = 0;
    for (int32 i = 0; i < itemCount; ++i)
        if (items[i]->equals(key)) ++result;
    return result;
}

int32 CmSlotArray::indexOfCurrent(const CmIterator* iterator) const {
    const CmObject* element = iterator ? iterator->current() : nullptr;
    return element ? indexOfIdentical(element) : -1;
}

void CmSlotArray::insertIndexed(int32 index, CmObject* object) {
    if (index < itemCount)
        std::memmove(items + index + 1, items + index, static_cast<size_t>(itemCount - index) * sizeof(CmObject*));
    items[index] = object;
    ++itemCount;
    retainElement(object);
}

int32 CmSlotArray::indexOfEqual(const CmObject* key) const {
    if (!key) return -1;
    for (int32 i = 0; i < itemCount; ++i)
        if (items[i]->equals(key)) return i;
    return -1;
}

int32 CmSlotArray::indexOfIdentical(const CmObject* object) const {
    for (int32 i = 0; i < itemCount; ++i)
        if (items[i] == object) return i;
    return -1;
}

// --- CmSlotArrayIterator ---

CmObject* CmSlotArrayIterator::element() const {
    const CmSlotArray* slots = array();
    return index >= 0 && index < slots->itemCount ? slots->items[index] : nullptr;
}

CmObject* CmSlotArrayIterator::next() {
    CmObject* object = element();
    if (object) ++index;
    return object;
}

CmObject* CmSlotArrayIterator::previous() {
    CmObject* object = element();
    if (object) --index;
    return object;
}

void CmSlotArrayIterator::last() {
    index = array()->itemCount - 1;
}

} // namespace Korvane

#include "base/core/collections/arrays/cmorderedarray.h"

#include "base/core/collections/arrays/cmpointerslots.h"

#include <cstring>
#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmOrderedArray, CmContainer)

CmOrderedArray::CmOrderedArray(int32 initialCapacity, int32 growthStep) : growthStep(growthStep) {
    PointerSlots::reserve(items, sizeWord, initialCapacity);
}

CmOrderedArray::CmOrderedArray(const CmOrderedArray& source) : CmContainer(source), growthStep(source.growthStep) {
    PointerSlots::reserve(items, sizeWord, source.sizeWord);
    addAll(&source);
}

CmOrderedArray::CmOrderedArray(const CmContainer& source) : CmContainer(source), growthStep(10) {
    PointerSlots::reserve(items, sizeWord, source.count());
    addAll(&source);
}

CmOrderedArray& CmOrderedArray::operator=(const CmOrderedArray& source) {
    if (this == &source) return *this;
    removeAll();
    PointerSlots::freeBlock(items, itemCount, sizeWord);
    growthStep = source.growthStep;
    PointerSlots::reserve(items, sizeWord, source.sizeWord);
    addAll(&source);
    return *this;
}

CmOrderedArray::~CmOrderedArray() {
    removeAll();
    PointerSlots::freeBlock(items, itemCount, sizeWord);
}

bool CmOrderedArray::growForInsert() {
    return PointerSlots::growForInsert(*this, items, itemCount, sizeWord, growthStep);
}

int32 CmOrderedArray::sortedIndex(const CmObject* object) const {
    const int32 n = itemCount;
    if (object->compare(items[0]) < 0) return 0;
    if (object->compare(items[n - 1]) >= 0) return n;
    // The search asks the stored element; the end tests and the final scan ask the new object.
    int32 low = 0;
    int32 high = n - 1;
    int32 mid = high / 2;
    while (high >= low) {
        int32 c = items[mid]->compare(object);
        if (c == 0) break;
        if (c > 0)
            high = mid - 1;
        else
            low = mid + 1;
        mid = (low + high) / 2;
    }
    int32 index = mid < 0 ? 0 : mid;
    // Behind every element equal to the object: the first greater one.
    while (index < n && object->compare(items[index]) >= 0)
        ++index;
    return index;
}

bool CmOrderedArray::add(CmObject* object) {
    if (!object) return false;
    if (!growForInsert()) return false;
    int32 index = itemCount == 0 ? 0 : sortedIndex(object);
    if (index < itemCount)
        std::memmove(items + index + 1, items + index, static_cast<size_t>(itemCount - index) * sizeof(CmObject*));
    items[index] = object;
    ++itemCount;
    retainElement(object);
    return true;
}

int32 CmOrderedArray::insertPosition(const CmObject* object) const {
    if (!object || itemCount == sizeWord) return -1;
    if (itemCount == 0) return 0;
    return sortedIndex(object);
}

int32 CmOrderedArray::findIndex(const CmObject* key) const {
    if (!key || itemCount == 0) return -1;
    if (itemCount < 3) return PointerSlots::indexOfEqual(items, itemCount, key);
    int32 low = 0;
    int32 high = itemCount - 1;
    int32 mid = high / 2;
    while (high >= low) {
        int32 c = items[mid]->compare(key);
        if (c == 0) {
            // The first of the run of equal elements.
            while (mid > 0 && items[mid - 1]->compare(key) == 0)
                --mid;
            return mid;
        }
        if (c > 0)
            high = mid - 1;
        else
            low = mid + 1;
        mid = (low + high) / 2;
    }
    return -1;
}

CmObject* CmOrderedArray::findEqual(const CmObject* key) const {
    int32 index = findIndex(key);
    return index < 0 ? nullptr : items[index];
}

bool CmOrderedArray::contains(const CmObject* key) const {
    return findIndex(key) >= 0;
}

int32 CmOrderedArray::countEqual(const CmObject* key) const {
    return PointerSlots::countEqual(items, itemCount, key);
}

bool CmOrderedArray::removeAt(int32 index) {
    return PointerSlots::removeAt(*this, items, itemCount, index);
}

bool CmOrderedArray::remove(CmObject* object) {
    int32 start = findIndex(object);
    if (start < 0) return false;
    // Scans on to the end, not only through the equal run.
    for (int32 i = start; i < itemCount; ++i)
        if (items[i]->equals(object)) return removeAt(i);
    return false;
}

bool CmOrderedArray::removeIdentical(const CmObject* object) {
    int32 start = findIndex(object);
    if (start < 0) return false;
    for (int32 i = start; i < itemCount; ++i)
        if (items[i] == object) return removeAt(i);
    return false;
}

bool CmOrderedArray::remove(CmIterator* iterator) {
    int32 index = indexOfCurrent(iterator);
    return index >= 0 && removeAt(index);
}

int32 CmOrderedArray::indexOfCurrent(const CmIterator* iterator) const {
    const CmObject* element = iterator ? iterator->current() : nullptr;
    return element ? PointerSlots::indexOfIdentical(items, itemCount, element) : -1;
}

void CmOrderedArray::removeAll() {
    PointerSlots::discardAll(*this, items, itemCount);
}

CmObject* CmOrderedArray::at(int32 index) const {
    return PointerSlots::elementAt(items, itemCount, index);
}

bool CmOrderedArray::setSize(int32 newCapacity) {
    if (newCapacity < 0) return false;
    if (newCapacity == 0) {
        removeAll();
        PointerSlots::freeBlock(items, itemCount, sizeWord);
        return true;
    }
    return PointerSlots::resize(*this, items, itemCount, sizeWord, newCapacity);
}

CmIterator* CmOrderedArray::newIterator() const {
    return new (std::nothrow) CmOrderedArrayIterator(this);
}

// --- CmOrderedArrayIterator ---

CmOrderedArrayIterator::~CmOrderedArrayIterator() = default;

CmObject* CmOrderedArrayIterator::element() const {
    return PointerSlots::elementAt(array()->items, array()->itemCount, index);
}

bool CmOrderedArrayIterator::isDone() const {
    return element() == nullptr;
}

CmObject* CmOrderedArrayIterator::next() {
    CmObject* object = element();
    if (object) ++index;
    return object;
}

CmObject* CmOrderedArrayIterator::previous() {
    CmObject* object = element();
    if (object) --index;
    return object;
}

CmObject* CmOrderedArrayIterator::current() const {
    return element();
}

void CmOrderedArrayIterator::last() {
    index = array()->itemCount - 1;
}

} // namespace Korvane

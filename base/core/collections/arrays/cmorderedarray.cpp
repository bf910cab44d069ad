#include "base/core/collections/arrays/cmorderedarray.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmOrderedArray, CmContainer)

CmOrderedArray::CmOrderedArray(int32 initialCapacity) : CmSlotArray(initialCapacity) {}

CmOrderedArray::CmOrderedArray(int32 initialCapacity, int32 growthStep) : CmSlotArray(initialCapacity, growthStep) {}

CmOrderedArray::CmOrderedArray(const CmOrderedArray& source) : CmSlotArray(source) {
    addAll(&source);
}

CmOrderedArray::CmOrderedArray(const CmContainer& source) : CmSlotArray(source) {
    addAll(&source);
}

CmOrderedArray& CmOrderedArray::operator=(const CmOrderedArray& source) {
    assignFrom(source);
    return *this;
}

CmOrderedArray::~CmOrderedArray() {
    removeAll();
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
    insertIndexed(itemCount == 0 ? 0 : sortedIndex(object), object);
    return true;
}

int32 CmOrderedArray::insertPosition(const CmObject* object) const {
    if (!object || itemCount == sizeWord) return -1;
    if (itemCount == 0) return 0;
    return sortedIndex(object);
}

int32 CmOrderedArray::findIndex(const CmObject* key) const {
    if (!key || itemCount == 0) return -1;
    if (itemCount < 3) return indexOfEqual(key);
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

CmIterator* CmOrderedArray::newIterator() const {
    return new (std::nothrow) CmOrderedArrayIterator(this);
}

// --- CmOrderedArrayIterator ---

CmOrderedArrayIterator::~CmOrderedArrayIterator() = default;

} // namespace Korvane

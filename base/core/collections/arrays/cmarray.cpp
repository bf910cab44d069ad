#include "base/core/collections/arrays/cmarray.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/streamer/fstreamer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace Korvane {

namespace {

// a goes before b.
inline bool before(const CmObject* a, const CmObject* b) {
    return a->compare(b) < 0;
}

// Index of the median of three elements.
int32 medianOfThree(CmObject** items, int32 a, int32 b, int32 c) {
    if (before(items[b], items[a])) std::swap(a, b);
    if (before(items[c], items[b])) {
        b = c;
        if (before(items[b], items[a])) b = a;
    }
    return b;
}

void insertionSort(CmObject** items, int32 low, int32 high) {
    for (int32 i = low + 1; i <= high; ++i) {
        CmObject* element = items[i];
        int32 j = i;
        for (; j > low && before(element, items[j - 1]); --j)
            items[j] = items[j - 1];
        items[j] = element;
    }
}

void siftDown(CmObject** items, int32 root, int32 n) {
    for (;;) {
        int32 child = 2 * root + 1;
        if (child >= n) return;
        if (child + 1 < n && before(items[child], items[child + 1])) ++child;
        if (!before(items[root], items[child])) return;
        std::swap(items[root], items[child]);
        root = child;
    }
}

void heapSort(CmObject** items, int32 n) {
    for (int32 i = n / 2 - 1; i >= 0; --i)
        siftDown(items, i, n);
    for (int32 end = n - 1; end > 0; --end) {
        std::swap(items[0], items[end]);
        siftDown(items, 0, end);
    }
}

// Introspective sort of items low..high. Every scan is bounded by the range, so an inconsistent
// compare yields some order but never reaches outside the array.
void introSort(CmObject** items, int32 low, int32 high, int32 budget) {
    while (high - low + 1 > 32) {
        if (budget <= 0) {
            heapSort(items + low, high - low + 1);
            return;
        }
        budget = budget / 2 + budget / 4;
        const int32 n = high - low + 1;
        const int32 mid = low + n / 2;
        int32 pivotIndex;
        if (n > 41) {
            const int32 step = n / 8;
            pivotIndex = medianOfThree(items, medianOfThree(items, low, low + step, low + 2 * step),
                                       medianOfThree(items, mid - step, mid, mid + step),
                                       medianOfThree(items, high - 2 * step, high - step, high));
        } else {
            pivotIndex = medianOfThree(items, low, mid, high);
        }
        std::swap(items[low], items[pivotIndex]);
        CmObject* pivot = items[low];
        int32 i = low;
        int32 j = high + 1;
        for (;;) {
            do
                ++i;
            while (i <= high && before(items[i], pivot));
            do
                --j;
            while (j > low && before(pivot, items[j]));
            if (i >= j) break;
            std::swap(items[i], items[j]);
        }
        std::swap(items[low], items[j]);
        // Recurse into the smaller side, loop on the larger.
        if (j - low < high - j) {
            introSort(items, low, j - 1, budget);
            low = j + 1;
        } else {
            introSort(items, j + 1, high, budget);
            high = j - 1;
        }
    }
    if (high > low) insertionSort(items, low, high);
}

} // namespace

MetaClass CmArray::metaClassRecord("CmArray", &CmArray::newInstance, nullptr, &CmContainer::metaClassRecord, 0);

FObject* CmArray::newInstance() {
    return new (std::nothrow) CmArray;
}

CmObject* CmArray::clone() const {
    return new (std::nothrow) CmArray(*this);
}

CmArray::CmArray(int32 initialCapacity) : CmSlotArray(initialCapacity) {}

CmArray::CmArray(int32 initialCapacity, int32 growthStep) : CmSlotArray(initialCapacity, growthStep) {}

CmArray::CmArray(const CmArray& source) : CmSlotArray(source) {
    addAll(&source);
}

CmArray::CmArray(const CmContainer& source) : CmSlotArray(source) {
    addAll(&source);
}

CmArray& CmArray::operator=(const CmArray& source) {
    assignFrom(source);
    return *this;
}

CmArray::~CmArray() {
    removeAll();
}

bool CmArray::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    int32 step = 0;
    streamer->readInt32(step);
    // Outside input: a step beyond any the program writes would make the next growth allocate an
    // absurd block; such steps grow by the largest sensible amount instead.
    growthStep = step > kMaxStoredGrowthStep ? kMaxStoredGrowthStep : step;
    // The step came from the data, not from a caller: a stored step is kept and written back, but the
    // elements that follow (as many as the data holds) must not cost a copy of the array each.
    growthOpen = true;
    return CmContainer::read(archive);
}

bool CmArray::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    streamer->writeInt32(growthStep < 0 ? 10 : growthStep);
    return CmContainer::write(archive);
}

bool CmArray::remove(CmObject* object) {
    if (!object || itemCount == 0) return false;
    const int32 index = indexOfIdentical(object);
    return index >= 0 && removeAt(index);
}

CmObject* CmArray::findEqual(const CmObject* key) const {
    return CmSlotArray::at(indexOfEqual(key));
}

bool CmArray::contains(const CmObject* key) const {
    return findEqual(key) != nullptr;
}

bool CmArray::containsIdentical(const CmObject* object) const {
    return object && indexOfIdentical(object) >= 0;
}

CmIterator* CmArray::newIterator() const {
    return new (std::nothrow) CmArrayIterator(this);
}

bool CmArray::append(CmObject* object) {
    if (!object || !growForInsert()) return false;
    items[itemCount++] = object;
    retainElement(object);
    return true;
}

bool CmArray::insertAt(int32 index, CmObject* object) {
    if (!object || index < 0 || index > itemCount) return false;
    if (!growForInsert()) return false;
    insertIndexed(index, object);
    return true;
}

bool CmArray::replaceAt(int32 index, CmObject* object) {
    if (!object || index < 0 || index >= itemCount) return false;
    CmObject* old = items[index];
    // Replacing an element with itself keeps the one reference the array holds.
    if (old == object) return true;
    items[index] = object;
    retainElement(object);
    releaseElement(old);
    return true;
}

bool CmArray::swap(int32 i, int32 j) {
    const int32 n = count();
    if (i < 0 || i >= n || j < 0 || j >= n) return false;
    if (i != j) std::swap(items[i], items[j]);
    return true;
}

void CmArray::sort() {
    if (itemCount < 2) return;
    introSort(items, 0, itemCount - 1, itemCount);
}

int32 CmArray::insertPosition(const CmObject* object, int32 low, int32 high) const {
    if (!object) return -1;
    if (itemCount == 0) return 0;
    const int32 end = (high > 0 && high < itemCount) ? high : itemCount - 1;
    if (end == itemCount - 1 && object->compare(items[itemCount - 1]) >= 0) return itemCount;
    if (low == 0 && object->compare(items[0]) <= 0) return 0;
    if (low < 0) low = 0;
    if (low > itemCount) low = itemCount;
    int32 top = end;
    int32 mid = static_cast<int32>((int64(low) + top) >> 1);
    while (top >= low) {
        const int32 r = object->compare(items[mid]);
        if (r == 0) break;
        if (r < 0)
            top = mid - 1;
        else
            low = mid + 1;
        mid = static_cast<int32>((int64(low) + top) >> 1);
    }
    if (mid < 0) mid = 0;
    while (mid < itemCount && object->compare(items[mid]) >= 0)
        ++mid;
    return mid;
}

bool CmArray::insertSorted(CmObject* object) {
    if (!object) return false;
    if (itemCount == 0) return add(object);
    int32 index;
    if (object->compare(items[itemCount - 1]) >= 0)
        index = itemCount;
    else if (object->compare(items[0]) <= 0)
        index = 0;
    else
        index = insertPosition(object, 0, itemCount - 1);
    if (index < 0 || index > itemCount) return false;
    if (!growForInsert()) return false;
    insertIndexed(index, object);
    return true;
}

bool CmArray::mergeSorted(const CmContainer* source) {
    if (!source) return false;
    const int32 n = source->count();
    if (n <= 0) return true;
    // The source's elements, read once (and checked) before this array changes.
    std::unique_ptr<CmObject*[]> incoming(new (std::nothrow) CmObject*[static_cast<size_t>(n)]);
    if (!incoming) return false;
    for (int32 i = 0; i < n; ++i) {
        incoming[i] = source->at(i);
        if (!incoming[i]) return false;
    }
    if (int64(itemCount) + n > std::numeric_limits<int32>::max()) return false;
    if (sizeWord < itemCount + n && !setSize(itemCount + n)) return false;

    if (itemCount > 0 && incoming[0]->compare(items[itemCount - 1]) < 0) {
        if (incoming[n - 1]->compare(items[0]) > 0) {
            // Overlapping runs: find each source element's place, from both ends inwards, each search
            // narrowed by the places found before.
            std::unique_ptr<int32[]> position(new (std::nothrow) int32[static_cast<size_t>(n)]);
            if (!position) return false;
            int32 j = 0;
            int32 k = n - 1;
            int32 low = 0;
            int32 high = itemCount - 1;
            for (;;) {
                position[j] = insertPosition(incoming[j], low, high);
                if (position[j] > low && position[j] - 1 <= high) low = position[j] - 1;
                if (j >= k) break;
                ++j;
                position[k] = insertPosition(incoming[k], low, high);
                if (position[k] < high) high = position[k];
                if (j >= k) break;
                --k;
            }
            // Places never decrease for a sorted source; for one that is not, keeping them in order
            // still moves every element exactly once (no element lost or stored twice).
            for (int32 i = n - 2; i >= 0; --i)
                if (position[i] > position[i + 1]) position[i] = position[i + 1];
            // Move the blocks up from the back, each by the number of source elements in front of it.
            for (int32 i = n - 1; i >= 0; --i) {
                const int32 from = position[i];
                const int32 to = (i == n - 1) ? itemCount : position[i + 1];
                if (from < itemCount && to > from)
                    std::memmove(items + from + i + 1, items + from,
                                 sizeof(CmObject*) * static_cast<size_t>(to - from));
                items[from + i] = incoming[i];
                retainElement(incoming[i]);
            }
        } else {
            std::memmove(items + n, items, sizeof(CmObject*) * static_cast<size_t>(itemCount));
            for (int32 i = 0; i < n; ++i) {
                items[i] = incoming[i];
                retainElement(incoming[i]);
            }
        }
    } else {
        for (int32 i = 0; i < n; ++i) {
            items[itemCount + i] = incoming[i];
            retainElement(incoming[i]);
        }
    }
    itemCount += n;
    return true;
}

// --- CmArrayIterator ---

CmArrayIterator::~CmArrayIterator() = default;

namespace {

int32 saturate(int64 value) {
    return static_cast<int32>(
        std::clamp<int64>(value, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
}

} // namespace

CmObject* CmArrayIterator::advance(int32 n) {
    index = saturate(int64(index) + n);
    return current();
}

CmObject* CmArrayIterator::goBack(int32 n) {
    index = saturate(int64(index) - n);
    return current();
}

} // namespace Korvane

#include "base/core/collections/keyed/cmhashtable.h"

#include "base/core/containers/thashtable.h"

#include <limits>
#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmHashTable, CmContainer)

namespace {

// The bucket count a table made for a reader gets when it has none.
constexpr int32 kReadBucketCount = 10;

} // namespace

CmHashTable::Bucket* CmHashTable::allocateBuckets(int32 n) {
    return new (std::nothrow) Bucket[static_cast<size_t>(n)]();
}

void CmHashTable::makeBuckets(int32 n) {
    if (n <= 0) return;
    buckets = allocateBuckets(n);
    if (buckets) sizeWord = n;
}

CmHashTable::CmHashTable(int32 bucketCount, HashFunction hashFunction) : hashFunction(hashFunction) {
    makeBuckets(bucketCount);
}

CmHashTable::CmHashTable(const CmHashTable& source)
    : CmContainer(source), autoGrow(source.autoGrow), hashFunction(source.hashFunction) {
    makeBuckets(source.sizeWord);
    addAll(&source);
}

CmHashTable::CmHashTable(const CmContainer& source) : CmContainer(source) {
    makeBuckets(source.count());
    addAll(&source);
}

CmHashTable& CmHashTable::operator=(const CmHashTable& source) {
    if (this == &source) return *this;
    removeAll();
    freeBuckets();
    hashFunction = source.hashFunction;
    makeBuckets(source.sizeWord);
    addAll(&source);
    return *this;
}

CmHashTable::~CmHashTable() {
    removeAll();
    freeBuckets();
}

void CmHashTable::freeBuckets() {
    delete[] buckets;
    buckets = nullptr;
    sizeWord = 0;
}

bool CmHashTable::read(FObjectArchive& archive) {
    if (sizeWord <= 0 && !rehash(kReadBucketCount)) return false;
    return CmContainer::read(archive);
}

int32 CmHashTable::bucketIndex(const CmObject* object, int32 bucketCount) const {
    int64 index = hashFunction ? static_cast<int64>(hashFunction(object, bucketCount))
                               : static_cast<int64>(object->hash(static_cast<uint32>(bucketCount)));
    if (index >= 0 && index < bucketCount) return static_cast<int32>(index);
    index %= bucketCount;
    if (index < 0) index += bucketCount;
    return static_cast<int32>(index);
}

bool CmHashTable::rehash(int32 newBucketCount) {
    if (newBucketCount <= 0) newBucketCount = 1;
    Bucket* rebuilt = allocateBuckets(newBucketCount);
    if (!rebuilt) return false;
    // The nodes move over in iteration order; no element is touched.
    int32 total = 0;
    for (int32 b = 0; b < sizeWord; ++b) {
        Node* node = buckets[b].first;
        while (node) {
            Node* following = node->next;
            node->next = nullptr;
            appendToChain(rebuilt[bucketIndex(node->object, newBucketCount)], node);
            ++total;
            node = following;
        }
    }
    delete[] buckets;
    buckets = rebuilt;
    sizeWord = newBucketCount;
    itemCount = total;
    return true;
}

bool CmHashTable::add(CmObject* object) {
    if (!object || sizeWord <= 0) return false;
    if (autoGrow && itemCount / sizeWord >= 2 && sizeWord <= std::numeric_limits<int32>::max() / 10)
        rehash(sizeWord * 10); // on failure the chains simply grow longer
    Node* node = new (std::nothrow) Node{nullptr, object};
    if (!node) return false;
    appendToChain(buckets[bucketIndex(object, sizeWord)], node);
    ++itemCount;
    retainElement(object);
    return true;
}

void CmHashTable::unlink(Bucket& bucket, Node* node, Node* predecessor) {
    if (!predecessor) {
        bucket.first = node->next;
        if (!bucket.first) bucket.last = nullptr;
    } else {
        predecessor->next = node->next;
        if (bucket.last == node) bucket.last = predecessor;
    }
    --bucket.count;
    --itemCount;
    delete node;
}

bool CmHashTable::removeFromChain(Bucket& bucket, const CmObject* object, bool identical) {
    Node* predecessor = nullptr;
    for (Node* node = bucket.first; node; predecessor = node, node = node->next) {
        if (identical ? node->object != object : !node->object->equals(object)) continue;
        CmObject* element = node->object;
        unlink(bucket, node, predecessor);
        releaseElement(element);
        return true;
    }
    return false;
}

bool CmHashTable::removeIdentical(const CmObject* object) {
    if (!object) return false;
    for (int32 b = 0; b < sizeWord; ++b)
        if (removeFromChain(buckets[b], object, true)) return true;
    return false;
}

bool CmHashTable::remove(CmIterator* iterator) {
    return iterator && removeIdentical(iterator->current());
}

bool CmHashTable::remove(CmObject* object) {
    if (!object || sizeWord <= 0) return false;
    return removeFromChain(buckets[bucketIndex(object, sizeWord)], object, false);
}

bool CmHashTable::removeAt(int32 index) {
    return removeIdentical(at(index));
}

void CmHashTable::removeAll() {
    itemCount = 0;
    for (int32 b = 0; b < sizeWord; ++b) {
        // Each chain leaves its bucket before its elements are discarded.
        Node* node = buckets[b].first;
        buckets[b] = Bucket{0, nullptr, nullptr};
        while (node) {
            Node* following = node->next;
            releaseElement(node->object);
            delete node;
            node = following;
        }
    }
}

CmObject* CmHashTable::at(int32 index) const {
    if (index < 0 || index >= itemCount) return nullptr;
    for (int32 b = 0; b < sizeWord; ++b) {
        if (index >= buckets[b].count) {
            index -= buckets[b].count;
            continue;
        }
        Node* node = buckets[b].first;
        while (index-- > 0 && node)
            node = node->next;
        return node ? node->object : nullptr;
    }
    return nullptr;
}

CmObject* CmHashTable::findEqual(const CmObject* key) const {
    if (!key || sizeWord <= 0) return nullptr;
    for (Node* node = buckets[bucketIndex(key, sizeWord)].first; node; node = node->next)
        if (node->object->equals(key)) return node->object;
    return nullptr;
}

bool CmHashTable::contains(const CmObject* key) const {
    return findEqual(key) != nullptr;
}

bool CmHashTable::containsIdentical(const CmObject* object) const {
    if (!object || sizeWord <= 0) return false;
    for (Node* node = buckets[bucketIndex(object, sizeWord)].first; node; node = node->next)
        if (node->object == object) return true;
    return false;
}

int32 CmHashTable::countEqual(const CmObject* key) const {
    if (!key) return 0;
    int32 result = 0;
    for (int32 b = 0; b < sizeWord; ++b)
        for (Node* node = buckets[b].first; node; node = node->next)
            if (node->object->equals(key)) ++result;
    return result;
}

CmIterator* CmHashTable::newIterator() const {
    return new (std::nothrow) CmHashTableIterator(this);
}

// --- CmHashTableIterator ---

CmHashTableIterator::CmHashTableIterator(const CmHashTable* table) noexcept : CmIterator(table) {
    first();
}

CmHashTableIterator::~CmHashTableIterator() = default;

void CmHashTableIterator::first() {
    const CmHashTable* t = table();
    node = nullptr;
    bucket = 0;
    for (int32 b = 0; b < t->sizeWord; ++b) {
        if (t->buckets[b].first) {
            bucket = b;
            node = t->buckets[b].first;
            return;
        }
    }
}

void CmHashTableIterator::last() {
    const CmHashTable* t = table();
    node = nullptr;
    bucket = 0;
    for (int32 b = t->sizeWord - 1; b >= 0; --b) {
        if (t->buckets[b].last) {
            bucket = b;
            node = t->buckets[b].last;
            return;
        }
    }
}

CmObject* CmHashTableIterator::next() {
    if (!node) return nullptr;
    CmObject* element = node->object;
    if (node->next) {
        node = node->next;
        return element;
    }
    const CmHashTable* t = table();
    node = nullptr;
    for (int32 b = bucket + 1; b < t->sizeWord; ++b) {
        if (t->buckets[b].first) {
            bucket = b;
            node = t->buckets[b].first;
            break;
        }
    }
    return element;
}

CmObject* CmHashTableIterator::previous() {
    if (!node) return nullptr;
    CmObject* element = node->object;
    const CmHashTable* t = table();
    CmHashTable::Node* chainFirst = t->buckets[bucket].first;
    if (node != chainFirst) {
        CmHashTable::Node* before = chainFirst;
        while (before && before->next != node)
            before = before->next;
        node = before;
        return element;
    }
    node = nullptr;
    for (int32 b = bucket - 1; b >= 0; --b) {
        if (t->buckets[b].last) {
            bucket = b;
            node = t->buckets[b].last;
            break;
        }
    }
    return element;
}

} // namespace Korvane

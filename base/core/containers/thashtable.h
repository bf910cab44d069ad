// Hash table of values: a fixed number of buckets, each a singly linked chain in insertion order.
//
// The bucket of an element is hash (element, bucketCount); a result outside 0 to bucketCount-1 is taken
// modulo bucketCount. add() does not look for an equal element first, and lookups walk a chain from its
// front, so the earliest added of equal elements is found. There is no rehashing. A table whose bucket
// array could not be allocated, or that has no hash function, accepts nothing and finds nothing.
#pragma once

#include "base/core/containers/tcontainer.h"

namespace Korvane {

template <class T> class THashTableIterator;

// Links a node at the end of a bucket's chain (a bucket with count, first and last) and counts it.
template <class Bucket, class Node> void appendToChain(Bucket& bucket, Node* node) {
    if (bucket.last)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    ++bucket.count;
}

template <class T> class THashTable : public TContainer<T> {
public:
    using HashFunction = uint32 (*)(const T& element, int32 bucketCount);
    using TContainer<T>::remove;

    // A bucket count below 1 becomes 1.
    THashTable(int32 bucketCount, HashFunction hashFunction) { init(bucketCount, hashFunction); }
    THashTable(const THashTable& other);
    THashTable& operator=(const THashTable& other);
    ~THashTable() override;

    // An empty table with the same hash function and 10 buckets.
    THashTable* newInstance() const override { return new (std::nothrow) THashTable(10, hashFunction); }
    int32 count() const override { return entryCount; }
    bool isEmpty() const override { return entryCount == 0; }
    int32 size() const override { return bucketCount; }
    bool add(const T& element) override;
    bool remove(const T& element) override;
    // The index counts elements in iteration order: bucket 0's chain front to back, then bucket 1's, ...
    bool removeAt(int32 index) override;
    void removeAll() override;
    T& lookup(const T& element) override;
    bool contains(const T& element) const override { return findNode(element) != nullptr; }
    int32 countEqual(const T& element) const override;
    TIterator<T>* newIterator() override;

    HashFunction getHashFunction() const { return hashFunction; }

protected:
    THashTable(int32 bucketCount, HashFunction hashFunction, const T& empty) : TContainer<T>(empty) {
        init(bucketCount, hashFunction);
    }

    struct Node {
        Node* next;
        T element;
    };
    struct Bucket {
        int32 count;
        Node* first;
        Node* last;
    };

    void init(int32 buckets, HashFunction hash);
    void copyFrom(const THashTable& other);
    // A new node for the element at the end of the bucket's chain; false without memory.
    bool appendNode(Bucket& bucket, const T& element);
    bool usable() const { return buckets && hashFunction; }
    int32 bucketOf(const T& element) const {
        return static_cast<int32>(hashFunction(element, bucketCount) % static_cast<uint32>(bucketCount));
    }
    Node* findNode(const T& element) const;
    void unlink(Bucket& bucket, Node* before, Node* node);

    int32 bucketCount = 0;
    HashFunction hashFunction = nullptr;
    int32 entryCount = 0;
    Bucket* buckets = nullptr;

    friend class THashTableIterator<T>;
};

template <class T> class THashTableIterator : public TIterator<T> {
public:
    explicit THashTableIterator(THashTable<T>* table) : table(table) { first(); }

    bool done() const override { return node == nullptr; }
    T& next() override;
    T& previous() override;
    T& current() override { return node ? node->element : table->emptyValue; }
    void first() override;
    void last() override;

private:
    using Node = typename THashTable<T>::Node;
    // The first node of the first non-empty bucket from `from` upwards, or none.
    void seekForward(int32 from);
    // The last node of the first non-empty bucket from `from` downwards, or none.
    void seekBackward(int32 from);

    THashTable<T>* table;
    int32 bucket = 0;
    Node* node = nullptr;
};

template <class T> void THashTable<T>::init(int32 requested, HashFunction hash) {
    hashFunction = hash;
    const int32 wanted = requested < 1 ? 1 : requested;
    buckets = new (std::nothrow) Bucket[wanted]();
    bucketCount = buckets ? wanted : 0;
}

template <class T> void THashTable<T>::copyFrom(const THashTable& other) {
    for (int32 b = 0; b < bucketCount && b < other.bucketCount; ++b)
        for (Node* n = other.buckets[b].first; n; n = n->next)
            if (!appendNode(buckets[b], n->element)) return;
}

template <class T> bool THashTable<T>::appendNode(Bucket& bucket, const T& element) {
    Node* node = new (std::nothrow) Node{nullptr, element};
    if (!node) return false;
    appendToChain(bucket, node);
    ++entryCount;
    return true;
}

template <class T> THashTable<T>::THashTable(const THashTable& other) : TContainer<T>(other) {
    init(other.bucketCount, other.hashFunction);
    copyFrom(other);
}

template <class T> THashTable<T>& THashTable<T>::operator=(const THashTable& other) {
    if (this != &other) {
        removeAll();
        delete[] buckets;
        TContainer<T>::operator=(other);
        init(other.bucketCount, other.hashFunction);
        copyFrom(other);
    }
    return *this;
}

template <class T> THashTable<T>::~THashTable() {
    removeAll();
    delete[] buckets;
}

template <class T> bool THashTable<T>::add(const T& element) {
    return usable() && appendNode(buckets[bucketOf(element)], element);
}

template <class T> void THashTable<T>::unlink(Bucket& bucket, Node* before, Node* node) {
    if (before)
        before->next = node->next;
    else
        bucket.first = node->next;
    if (bucket.last == node) bucket.last = before;
    --bucket.count;
    --entryCount;
    delete node;
}

template <class T> bool THashTable<T>::remove(const T& element) {
    if (!usable()) return false;
    Bucket& bucket = buckets[bucketOf(element)];
    Node* before = nullptr;
    for (Node* n = bucket.first; n; before = n, n = n->next)
        if (n->element == element) {
            unlink(bucket, before, n);
            return true;
        }
    return false;
}

template <class T> bool THashTable<T>::removeAt(int32 index) {
    if (index < 0 || index >= entryCount) return false;
    for (int32 b = 0; b < bucketCount; ++b) {
        Bucket& bucket = buckets[b];
        if (index >= bucket.count) {
            index -= bucket.count;
            continue;
        }
        Node* before = nullptr;
        Node* node = bucket.first;
        for (int32 i = 0; i < index; ++i) {
            before = node;
            node = node->next;
        }
        unlink(bucket, before, node);
        return true;
    }
    return false;
}

template <class T> void THashTable<T>::removeAll() {
    for (int32 b = 0; b < bucketCount; ++b) {
        Node* node = buckets[b].first;
        buckets[b] = Bucket{0, nullptr, nullptr};
        while (node) {
            Node* following = node->next;
            delete node;
            node = following;
        }
    }
    entryCount = 0;
}

template <class T> typename THashTable<T>::Node* THashTable<T>::findNode(const T& element) const {
    if (!usable()) return nullptr;
    for (Node* n = buckets[bucketOf(element)].first; n; n = n->next)
        if (n->element == element) return n;
    return nullptr;
}

template <class T> T& THashTable<T>::lookup(const T& element) {
    Node* node = findNode(element);
    return node ? node->element : this->emptyValue;
}

template <class T> int32 THashTable<T>::countEqual(const T& element) const {
    int32 result = 0;
    for (int32 b = 0; b < bucketCount; ++b)
        for (Node* n = buckets[b].first; n; n = n->next)
            if (n->element == element) ++result;
    return result;
}

template <class T> TIterator<T>* THashTable<T>::newIterator() {
    return new (std::nothrow) THashTableIterator<T>(this);
}

template <class T> void THashTableIterator<T>::seekForward(int32 from) {
    node = nullptr;
    for (int32 b = from; b < table->bucketCount; ++b)
        if (table->buckets[b].first) {
            bucket = b;
            node = table->buckets[b].first;
            return;
        }
}

template <class T> void THashTableIterator<T>::seekBackward(int32 from) {
    node = nullptr;
    for (int32 b = from; b >= 0; --b)
        if (table->buckets[b].last) {
            bucket = b;
            node = table->buckets[b].last;
            return;
        }
}

template <class T> void THashTableIterator<T>::first() {
    bucket = 0;
    seekForward(0);
}

template <class T> void THashTableIterator<T>::last() {
    bucket = table->bucketCount - 1;
    seekBackward(table->bucketCount - 1);
}

template <class T> T& THashTableIterator<T>::next() {
    if (!node) return table->emptyValue;
    T& element = node->element;
    if (node->next)
        node = node->next;
    else
        seekForward(bucket + 1);
    return element;
}

template <class T> T& THashTableIterator<T>::previous() {
    if (!node) return table->emptyValue;
    T& element = node->element;
    Node* head = table->buckets[bucket].first;
    if (node == head) {
        seekBackward(bucket - 1);
    } else {
        Node* before = head;
        while (before->next != node)
            before = before->next;
        node = before;
    }
    return element;
}

} // namespace Korvane

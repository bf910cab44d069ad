// The hash table of CmObject pointers and its iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"

namespace Korvane {

// Spreads its elements over a number of buckets, each a singly linked chain, by the elements' hash (or
// by a hash function the owner installs); inside a chain equality is the stored element's equals.
// Duplicates are allowed. The size word is the bucket count; the bucket count changes only through
// rehash, or on its own by a factor of 10 when auto-grow is on. A table without buckets cannot place
// elements: add answers false.
class CmHashTable : public CmContainer {
    KR_DECLARE_CMOBJECT(CmHashTable, CmContainer)

    // The bucket index of an element for a given bucket count. A result outside 0..bucketCount-1 is
    // brought into that range.
    using HashFunction = int32 (*)(const CmObject* element, int32 bucketCount);

    struct Node {
        Node* next;
        CmObject* object;
    };
    struct Bucket {
        int32 count;
        Node* first;
        Node* last;
    };

    // bucketCount > 0 buckets (none when it is 0 or less or the allocation fails); auto-grow off.
    explicit CmHashTable(int32 bucketCount = 10, HashFunction hashFunction = nullptr);
    // The source's auto-grow flag, hash function and bucket count, then addAll (source).
    CmHashTable(const CmHashTable& source);
    // As many buckets as the source has elements (none for an empty source), then addAll (source).
    explicit CmHashTable(const CmContainer& source);
    // Empties this table, takes the source's hash function and bucket count, then addAll (source).
    CmHashTable& operator=(const CmHashTable& source);
    ~CmHashTable() override;

    // The container record; the elements go into the table's current buckets (a table without buckets
    // is given 10 first).
    bool read(FObjectArchive& archive) override;

    // The bucket count.
    int32 size() const override { return sizeWord; }
    int32 count() const override { return itemCount; }
    bool isEmpty() const override { return itemCount == 0; }
    // Appends to the chain of the object's bucket (after growing, with auto-grow on, when the table
    // holds twice as many elements as buckets); false for null, without buckets or without memory.
    bool add(CmObject* object) override;
    // Removes the iterator's current element itself, looked for bucket after bucket.
    bool remove(CmIterator* iterator) override;
    // Removes the first element of the object's bucket whose equals (object) holds.
    bool remove(CmObject* object) override;
    // Removes the element at the index in iteration order (by identity).
    bool removeAt(int32 index) override;
    // Discards every element by the mode; the buckets stay.
    void removeAll() override;
    // The element at the index in iteration order, null outside 0..count-1.
    CmObject* at(int32 index) const override;
    // The first element of the key's bucket whose equals (key) holds, or null.
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    // Looks for the very object in its own bucket only.
    bool containsIdentical(const CmObject* object) const override;
    // Number of elements, in the whole table, whose equals (key) holds.
    int32 countEqual(const CmObject* key) const override;
    // Bucket 0 to the last, each chain from its first node.
    CmIterator* newIterator() const override;

    // Used from then on; the elements stored so far are not moved.
    void setHashFunction(HashFunction function) { hashFunction = function; }
    HashFunction getHashFunction() const { return hashFunction; }
    void setAutoGrow(bool state) { autoGrow = state; }
    bool getAutoGrow() const { return autoGrow; }
    // Moves every element, in iteration order, to the chain of its index among newBucketCount buckets
    // (1 when 0 or less). False (unchanged) when the buckets cannot be allocated.
    bool rehash(int32 newBucketCount);

private:
    int32 bucketIndex(const CmObject* object, int32 bucketCount) const;
    // Takes the node behind the predecessor (null: the chain's first) out of its chain and frees it.
    void unlink(Bucket& bucket, Node* node, Node* predecessor);
    // Removes the first element of the chain that is that very object (identical) or whose equals
    // (object) holds, and discards it by the mode.
    bool removeFromChain(Bucket& bucket, const CmObject* object, bool identical);
    // Removes that very object, looked for bucket after bucket, and discards it by the mode.
    bool removeIdentical(const CmObject* object);
    void freeBuckets();
    static Bucket* allocateBuckets(int32 n);
    // n empty buckets for a table that has none, when n > 0 and the memory is there (else it keeps none).
    void makeBuckets(int32 n);

    bool autoGrow = false;
    int32 itemCount = 0;
    Bucket* buckets = nullptr;
    HashFunction hashFunction = nullptr;

    friend class CmHashTableIterator;
};

// Walks a CmHashTable bucket by bucket; done when the node is null.
class CmHashTableIterator : public CmIterator {
public:
    // Starts on the first node of the first non-empty bucket.
    explicit CmHashTableIterator(const CmHashTable* table) noexcept;
    ~CmHashTableIterator() override;

    bool isDone() const override { return node == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return node ? node->object : nullptr; }
    void first() override;
    void last() override;

private:
    const CmHashTable* table() const { return static_cast<const CmHashTable*>(container); }

    int32 bucket = 0;
    CmHashTable::Node* node = nullptr;
};

} // namespace Korvane

#include "base/core/containers/tests/containertesthelpers.h"
#include "base/core/containers/thashtable.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvane {
namespace {

using ContainerTests::hashInt;
using ContainerTests::hashKeyed;
using ContainerTests::Keyed;
using ContainerTests::walk;
using ContainerTests::walkBack;

TEST(ContainersTHashTable, EqualElementsMayBeAddedTwice) {
    THashTable<int32> table(7, hashInt);
    EXPECT_TRUE(table.add(12));
    EXPECT_TRUE(table.add(12));
    EXPECT_EQ(table.count(), 2);
    EXPECT_TRUE(table.remove(12));
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(table.contains(12));
    EXPECT_TRUE(table.remove(12));
    EXPECT_FALSE(table.contains(12));
    EXPECT_FALSE(table.remove(12));
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.size(), 7);
}

TEST(ContainersTHashTable, IteratesBucketByBucketInInsertionOrder) {
    THashTable<int32> table(4, hashInt);
    for (int32 value : {5, 2, 1, 8, 4, 9, 6})
        table.add(value);
    // Buckets: 0: 8 4; 1: 5 1 9; 2: 2 6; 3: empty.
    EXPECT_EQ(walk(table), (std::vector<int32>{8, 4, 5, 1, 9, 2, 6}));
    EXPECT_EQ(walkBack(table), (std::vector<int32>{6, 2, 9, 1, 5, 4, 8}));
    EXPECT_EQ(table.at(3), 1);
    EXPECT_EQ(&table.at(7), &table.getEmptyValue());
    EXPECT_TRUE(table.removeAt(0));
    EXPECT_EQ(walk(table), (std::vector<int32>{4, 5, 1, 9, 2, 6}));
    EXPECT_TRUE(table.removeAt(3)); // 9, the last of bucket 1
    EXPECT_TRUE(table.add(13));     // must go behind 1, so the tail moved back
    EXPECT_EQ(walk(table), (std::vector<int32>{4, 5, 1, 13, 2, 6}));
    EXPECT_FALSE(table.removeAt(6));
    EXPECT_FALSE(table.removeAt(-1));
    EXPECT_TRUE(table.removeAt(5));
    EXPECT_EQ(walkBack(table), (std::vector<int32>{2, 13, 1, 5, 4}));
}

TEST(ContainersTHashTable, IteratorEndsAndMoves) {
    THashTable<int32> table(5, hashInt);
    TIterator<int32>* iterator = table.newIterator();
    EXPECT_TRUE(iterator->done());
    iterator->last();
    EXPECT_TRUE(iterator->done());
    delete iterator;

    for (int32 value : {3, 1, 8})
        table.add(value);
    iterator = table.newIterator();
    EXPECT_EQ(iterator->current(), 1);
    EXPECT_EQ(iterator->previous(), 1); // nothing before the very first element
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(&iterator->next(), &table.getEmptyValue());
    iterator->last();
    EXPECT_EQ(iterator->current(), 8); // bucket 3: 3 8
    iterator->previous();
    EXPECT_EQ(iterator->current(), 3);
    iterator->previous();
    EXPECT_EQ(iterator->current(), 1);
    iterator->next();
    EXPECT_TRUE(table.remove(*iterator)); // stands on 3
    EXPECT_EQ(walk(table), (std::vector<int32>{1, 8}));
    delete iterator;
}

TEST(ContainersTHashTable, LookupFindsTheEarliestEqualElement) {
    THashTable<Keyed> table(3, hashKeyed);
    table.add({4, 1});
    table.add({7, 2});
    table.add({4, 3});
    EXPECT_EQ(table.lookup({4, 0}).payload, 1);
    EXPECT_TRUE(table.remove(Keyed{4, 0}));
    EXPECT_EQ(table.lookup({4, 0}).payload, 3);
    EXPECT_EQ(&table.lookup({5, 0}), &table.getEmptyValue());
}

// Equal elements that the hash puts into different buckets: lookups see only their own bucket, countEqual
// sees all.
struct Inconsistent {
    int32 key;
    int32 bucket;
    bool operator==(const Inconsistent& other) const { return key == other.key; }
};
uint32 hashInconsistent(const Inconsistent& element, int32) {
    return static_cast<uint32>(element.bucket);
}

TEST(ContainersTHashTable, CountEqualLooksAtEveryBucket) {
    THashTable<Inconsistent> table(4, hashInconsistent);
    table.add({1, 0});
    table.add({1, 2});
    table.add({2, 2});
    EXPECT_EQ(table.countEqual({1, 3}), 2);
    EXPECT_FALSE(table.contains({1, 3}));
    EXPECT_TRUE(table.contains({1, 2}));
}

TEST(ContainersTHashTable, HashOutsideTheBucketRangeIsFolded) {
    THashTable<Inconsistent> table(4, hashInconsistent);
    EXPECT_TRUE(table.add({1, 6}));  // bucket 2
    EXPECT_TRUE(table.add({2, -1})); // 0xFFFFFFFF: bucket 3
    EXPECT_TRUE(table.contains({1, 2}));
    EXPECT_TRUE(table.contains({2, 3}));
    EXPECT_TRUE(table.remove(Inconsistent{2, 7}));
    EXPECT_EQ(table.count(), 1);
}

TEST(ContainersTHashTable, WithoutHashFunctionAcceptsAndFindsNothing) {
    THashTable<int32> table(3, nullptr);
    EXPECT_FALSE(table.add(1));
    EXPECT_EQ(table.count(), 0);
    EXPECT_FALSE(table.contains(1));
    EXPECT_FALSE(table.remove(1));
    EXPECT_EQ(&table.lookup(1), &table.getEmptyValue());
}

TEST(ContainersTHashTable, BucketCountIsAtLeastOneAndNeverChanges) {
    for (int32 requested : {0, -5}) {
        THashTable<int32> table(requested, hashInt);
        EXPECT_EQ(table.size(), 1);
        for (int32 i = 0; i < 50; ++i)
            EXPECT_TRUE(table.add(i));
        EXPECT_EQ(table.size(), 1);
        EXPECT_EQ(table.at(49), 49);
    }
}

TEST(ContainersTHashTable, NewInstanceAndCopies) {
    THashTable<int32> table(3, hashInt);
    for (int32 value : {1, 4, 2})
        table.add(value);
    THashTable<int32>* fresh = table.newInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->size(), 10);
    EXPECT_EQ(fresh->count(), 0);
    EXPECT_EQ(fresh->getHashFunction(), table.getHashFunction());
    delete fresh;

    THashTable<int32> copy(table);
    EXPECT_EQ(walk(copy), (std::vector<int32>{1, 4, 2}));
    copy.removeAll();
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(walk(copy), std::vector<int32>{});
    EXPECT_EQ(table.count(), 3);
    copy = table;
    EXPECT_EQ(walkBack(copy), (std::vector<int32>{2, 4, 1}));
}

} // namespace
} // namespace Korvane

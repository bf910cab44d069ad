#include "base/core/collections/arrays/cmorderedarray.h"

#include "base/core/collections/arrays/cmarray.h"

#include "base/core/collections/keyed/tests/sortedhashtesthelpers.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

namespace Korvane::CollectionsTests {
namespace {

TEST(CollectionsSortedOrderedArray, KeepsAscendingOrderAndEqualElementsInInsertionOrder) {
    ItemPool pool;
    CmOrderedArray array;
    for (int32 value : {5, 1, 4, 1, 3, 1, 9})
        ASSERT_TRUE(array.add(pool.make(value)));
    EXPECT_EQ(values(array), (std::vector<int32>{1, 1, 1, 3, 4, 5, 9}));
    // The three 1s are the second, fourth and sixth made, in that order; findEqual gives the first.
    EXPECT_EQ(array.at(0), pool.items[1]);
    EXPECT_EQ(array.at(1), pool.items[3]);
    EXPECT_EQ(array.at(2), pool.items[5]);
    CollectionsItem one(1);
    EXPECT_EQ(array.findEqual(&one), pool.items[1]);
    EXPECT_EQ(array.findIndex(&one), 0);
    EXPECT_EQ(array.countEqual(&one), 3);
    EXPECT_EQ(array.insertPosition(&one), 3);
    CollectionsItem two(2);
    EXPECT_EQ(array.findEqual(&two), nullptr);
    EXPECT_EQ(array.findIndex(&two), -1);
    EXPECT_EQ(array.insertPosition(&two), 3);
    CollectionsItem zero(0), ten(10);
    EXPECT_EQ(array.insertPosition(&zero), 0);
    EXPECT_EQ(array.insertPosition(&ten), 7);
}

TEST(CollectionsSortedOrderedArray, NullFullAndOutOfRangeAreRefused) {
    ItemPool pool;
    CmOrderedArray array(2, 0);
    EXPECT_FALSE(array.add(nullptr));
    EXPECT_EQ(array.count(), 0);
    EXPECT_TRUE(array.add(pool.make(2)));
    EXPECT_TRUE(array.add(pool.make(1)));
    EXPECT_FALSE(array.add(pool.make(3)));
    EXPECT_EQ(array.count(), 2);
    EXPECT_EQ(array.size(), 2);
    EXPECT_EQ(array.insertPosition(pool.items[0]), -1); // full
    EXPECT_EQ(array.insertPosition(nullptr), -1);
    EXPECT_FALSE(array.removeAt(2));
    EXPECT_FALSE(array.removeAt(-1));
    EXPECT_EQ(array.at(2), nullptr);
    EXPECT_EQ(array.findEqual(nullptr), nullptr);
    EXPECT_FALSE(array.remove(static_cast<CmObject*>(nullptr)));
    EXPECT_FALSE(array.remove(static_cast<CmIterator*>(nullptr)));
    EXPECT_EQ(array.countEqual(nullptr), 0);
    EXPECT_EQ(values(array), (std::vector<int32>{1, 2}));
}

TEST(CollectionsSortedOrderedArray, GrowthSteps) {
    struct Case {
        int32 initial, step;
        std::vector<std::pair<int32, int32>> sizeAfterAdds; // (adds so far, capacity)
    };
    const Case cases[] = {
        {0, -1, {{0, 0}, {1, 10}, {10, 10}, {11, 20}, {21, 40}}},
        {0, 10, {{0, 0}, {1, 10}, {11, 20}}},
        {3, 2, {{0, 3}, {3, 3}, {4, 5}, {6, 7}}},
    };
    for (const Case& c : cases) {
        ItemPool pool;
        CmOrderedArray array(c.initial, c.step);
        int32 added = 0;
        for (auto [adds, capacity] : c.sizeAfterAdds) {
            while (added < adds)
                ASSERT_TRUE(array.add(pool.make(100 - added++)));
            EXPECT_EQ(array.size(), capacity) << c.step << " after " << adds;
        }
        EXPECT_EQ(array.count(), added);
    }
}

TEST(CollectionsSortedOrderedArray, FactoryMadeArrayStartsEmptyWithStepTen) {
    FObject* made = ClassFactory::instance()->createInstanceByName("CmOrderedArray");
    ASSERT_NE(made, nullptr);
    auto* array = static_cast<CmOrderedArray*>(made);
    EXPECT_EQ(array->size(), 0);
    EXPECT_EQ(array->getGrowthStep(), 10);
    ItemPool pool;
    array->add(pool.make(1));
    EXPECT_EQ(array->size(), 10);
    array->release();
}

TEST(CollectionsSortedOrderedArray, EqualityIsEqualsBelowThreeElementsAndCompareFromThree) {
    IdentityItem a(1), b(2), c(3);
    IdentityItem probe(1); // compares equal to a, but is not a
    CmOrderedArray array;
    array.add(&a);
    array.add(&b);
    EXPECT_EQ(array.findEqual(&probe), nullptr);
    EXPECT_EQ(array.findEqual(&a), &a);
    EXPECT_FALSE(array.contains(&probe));
    array.add(&c);
    EXPECT_EQ(array.findEqual(&probe), &a);
    EXPECT_TRUE(array.contains(&probe));
    EXPECT_EQ(array.findIndex(&probe), 0);
    // countEqual always asks equals.
    EXPECT_EQ(array.countEqual(&probe), 0);
    EXPECT_EQ(array.countEqual(&a), 1);
}

TEST(CollectionsSortedOrderedArray, RemoveScansOnFromTheEqualRunForAnEqualsMatch) {
    // Ordered by value, equal by tag.
    TaggedItem a(1, 10), b(1, 11), c(2, 12), d(3, 13);
    CmOrderedArray array;
    for (TaggedItem* item : {&d, &c, &b, &a})
        array.add(item);
    // Order: b (first of the 1s added), a, c, d.
    ASSERT_EQ(array.at(0), &b);
    TaggedItem farProbe(1, 13); // the run of 1s starts the scan, which goes on to d
    EXPECT_TRUE(array.remove(&farProbe));
    EXPECT_EQ(array.count(), 3);
    EXPECT_FALSE(array.containsIdentical(&d));
    TaggedItem noRun(7, 11); // no element compares equal: not found, although b has tag 11
    EXPECT_FALSE(array.remove(&noRun));
    TaggedItem noMatch(1, 99);
    EXPECT_FALSE(array.remove(&noMatch));
    TaggedItem secondOfRun(1, 10);
    EXPECT_TRUE(array.remove(&secondOfRun));
    EXPECT_EQ(elementsOf(array), (std::vector<CmObject*>{&b, &c}));
    // With two elements the search is a plain equals scan: the tag alone finds b.
    EXPECT_TRUE(array.remove(&noRun));
    EXPECT_EQ(elementsOf(array), (std::vector<CmObject*>{&c}));
}

TEST(CollectionsSortedOrderedArray, IdentityOperations) {
    IdentityItem a(1), b(1), c(1), d(2);
    CmOrderedArray array;
    for (IdentityItem* item : {&a, &b, &c, &d})
        array.add(item);
    IdentityItem stranger(1);
    EXPECT_FALSE(array.removeIdentical(&stranger));
    EXPECT_TRUE(array.removeIdentical(&c));
    EXPECT_EQ(elementsOf(array), (std::vector<CmObject*>{&a, &b, &d}));

    std::unique_ptr<CmIterator> iterator(array.newIterator());
    iterator->next();
    EXPECT_EQ(iterator->current(), &b);
    EXPECT_EQ(array.indexOfCurrent(iterator.get()), 1);
    EXPECT_TRUE(array.remove(iterator.get()));
    EXPECT_EQ(elementsOf(array), (std::vector<CmObject*>{&a, &d}));
    // The iterator is not adjusted; it now stands on d.
    EXPECT_EQ(iterator->current(), &d);
    iterator->next();
    EXPECT_TRUE(iterator->isDone());
    EXPECT_EQ(array.indexOfCurrent(iterator.get()), -1);
    EXPECT_FALSE(array.remove(iterator.get()));
}

TEST(CollectionsSortedOrderedArray, IteratorWalksBothWays) {
    expectEmptyIteration(CmOrderedArray());

    ItemPool pool;
    CmOrderedArray array;
    for (int32 value : {3, 1, 2})
        array.add(pool.make(value));
    EXPECT_EQ(values(array), (std::vector<int32>{1, 2, 3}));
    EXPECT_EQ(valuesBack(array), (std::vector<int32>{3, 2, 1}));
    std::unique_ptr<CmIterator> iterator(array.newIterator());
    EXPECT_EQ(valueOf(iterator->advance(2)), 3);
    EXPECT_EQ(valueOf(iterator->goBack(1)), 2);
    EXPECT_TRUE(iterator->seek(pool.items[0]));
    EXPECT_EQ(iterator->current(), pool.items[0]);
    CollectionsItem outsider(2);
    iterator->seek(&outsider);
    EXPECT_TRUE(iterator->isDone());
}

TEST(CollectionsSortedOrderedArray, SetSizeDiscardsTheElementsBeyondByTheMode) {
    const int32 baseline = CollectionsItem::live;
    CmOrderedArray array;
    array.setOwnership(true);
    for (int32 value : {1, 2, 3})
        array.add(new CollectionsItem(value));
    EXPECT_FALSE(array.setSize(-1));
    EXPECT_TRUE(array.setSize(1));
    EXPECT_EQ(array.count(), 1);
    EXPECT_EQ(array.size(), 1);
    EXPECT_EQ(values(array), (std::vector<int32>{1}));
    EXPECT_EQ(CollectionsItem::live - baseline, 1);
    EXPECT_TRUE(array.setSize(5));
    EXPECT_EQ(array.size(), 5);
    EXPECT_EQ(values(array), (std::vector<int32>{1}));
    EXPECT_TRUE(array.setSize(0));
    EXPECT_EQ(array.size(), 0);
    EXPECT_EQ(array.count(), 0);
    EXPECT_EQ(CollectionsItem::live, baseline);
    // Empty and without slots, it grows again by its step.
    EXPECT_TRUE(array.add(new CollectionsItem(4)));
    EXPECT_EQ(array.size(), 10);
}

TEST(CollectionsSortedOrderedArray, OwnershipModesOnRemovalAndDestruction) {
    const int32 baseline = CollectionsItem::live;
    {
        // Owning: destruction releases each element once.
        CmOrderedArray owning;
        owning.setOwnership(true);
        for (int32 value : {3, 1, 2})
            owning.add(new CollectionsItem(value));
        EXPECT_TRUE(owning.removeAt(0));
        EXPECT_EQ(CollectionsItem::live - baseline, 2);
    }
    EXPECT_EQ(CollectionsItem::live, baseline);

    ItemPool pool;
    CollectionsItem* item = pool.make(1);
    {
        CmOrderedArray shared;
        shared.setShared(true);
        shared.add(item);
        EXPECT_EQ(refCountOf(item), 2u);
        shared.removeAll();
        EXPECT_EQ(refCountOf(item), 1u);
        shared.add(item);
    }
    EXPECT_EQ(refCountOf(item), 1u);
    {
        CmOrderedArray none;
        none.add(item);
        EXPECT_EQ(refCountOf(item), 1u);
    }
    EXPECT_EQ(refCountOf(item), 1u);
}

TEST(CollectionsSortedOrderedArray, CopiesAssignmentAndConstructionFromAnyContainer) {
    const int32 baseline = CollectionsItem::live;
    CmOrderedArray owning(0, -1);
    owning.setOwnership(true);
    for (int32 value : {2, 3, 1})
        owning.add(new CollectionsItem(value));

    CmOrderedArray copy(owning);
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnOwning);
    EXPECT_EQ(copy.getGrowthStep(), -1);
    EXPECT_EQ(copy.size(), owning.size());
    EXPECT_EQ(values(copy), (std::vector<int32>{1, 2, 3}));
    EXPECT_NE(copy.at(0), owning.at(0)); // clones
    EXPECT_EQ(CollectionsItem::live - baseline, 6);

    CmObject* cloned = owning.clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_STREQ(cloned->className(), "CmOrderedArray");
    EXPECT_EQ(values(*static_cast<CmOrderedArray*>(cloned)), (std::vector<int32>{1, 2, 3}));
    cloned->release();

    // From an unsorted container: comes out sorted, growth step 10, room for the source's elements.
    CmArray unsorted;
    ItemPool pool;
    for (int32 value : {9, 7, 8, 7})
        unsorted.add(pool.make(value));
    CmOrderedArray fromArray(unsorted);
    EXPECT_EQ(values(fromArray), (std::vector<int32>{7, 7, 8, 9}));
    EXPECT_EQ(fromArray.getOwnership(), CmContainer::kOwnNone);
    EXPECT_EQ(fromArray.getGrowthStep(), 10);
    EXPECT_EQ(fromArray.size(), 4);

    copy = fromArray;
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnNone);
    EXPECT_EQ(copy.getGrowthStep(), 10);
    EXPECT_EQ(values(copy), (std::vector<int32>{7, 7, 8, 9}));
    EXPECT_EQ(CollectionsItem::live - baseline, 3 + 4); // the copy's clones were released
    copy = copy;
    EXPECT_EQ(copy.count(), 4);
}

class CollectionsSortedOrderedArrayModel : public ::testing::TestWithParam<int16> {};

TEST_P(CollectionsSortedOrderedArrayModel, AgreesWithMultimap) {
    const int16 mode = GetParam();
    struct Run {
        uint32 seed;
        int32 keyRange;
        int32 initialCapacity, growthStep;
    };
    for (const Run& run : {Run{1, 12, 0, 10}, Run{2, 400, 0, -1}, Run{3, 3, 5, 1}, Run{4, 60, 0, 10}}) {
        CmOrderedArray array(run.initialCapacity, run.growthStep);
        runSortedModel(array, mode, run.seed + 17u * static_cast<uint32>(mode), 3000, run.keyRange, true);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(CollectionsSorted, CollectionsSortedOrderedArrayModel,
                         ::testing::Values(int16(0), int16(1), int16(2)),
                         [](const ::testing::TestParamInfo<int16>& info) { return modeName(info.param); });

} // namespace
} // namespace Korvane::CollectionsTests

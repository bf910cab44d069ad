// The slot block the two arrays share (CmSlotArray), run on each of them.
#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/arrays/cmorderedarray.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Korvane::CollectionsTests {
namespace {

template <class Array> class CollectionsSlotArray : public ::testing::Test {
protected:
    void SetUp() override { liveAtStart = CollectionsItem::live; }
    void TearDown() override { EXPECT_EQ(CollectionsItem::live, liveAtStart); }
    int32 liveAtStart = 0;
};

using SlotArrayKinds = ::testing::Types<CmArray, CmOrderedArray>;
TYPED_TEST_SUITE(CollectionsSlotArray, SlotArrayKinds);

TYPED_TEST(CollectionsSlotArray, GrowthStepsAndSetSize) {
    struct Case {
        int32 initialCapacity;
        int32 growthStep;
        std::vector<int32> capacities; // after each of five additions; -1: refused
    };
    for (const Case& c : {Case{0, -1, {10, 10, 10, 10, 10}}, Case{2, -1, {2, 2, 4, 4, 8}}, Case{1, 2, {1, 3, 3, 5, 5}},
                          Case{3, 0, {3, 3, 3, -1, -1}}, Case{0, -5, {10, 10, 10, 10, 10}}}) {
        ItemPool pool;
        TypeParam array(c.initialCapacity, c.growthStep);
        EXPECT_EQ(array.getGrowthStep(), c.growthStep);
        for (int32 i = 0; i < 5; ++i) {
            const bool added = array.add(pool.make(5 - i));
            EXPECT_EQ(added ? array.size() : -1, c.capacities[i]) << "addition " << i << " step " << c.growthStep;
        }
    }

    TypeParam array(0, 10);
    array.setOwnership(true);
    for (int32 value : {1, 2, 3})
        ASSERT_TRUE(array.add(new CollectionsItem(value)));
    EXPECT_TRUE(array.setSize(1)); // the elements beyond are released
    EXPECT_EQ(values(array), (std::vector<int32>{1}));
    EXPECT_EQ(CollectionsItem::live, this->liveAtStart + 1);
    EXPECT_FALSE(array.setSize(-1));
    EXPECT_TRUE(array.setSize(0));
    EXPECT_EQ(array.size(), 0);
    EXPECT_EQ(CollectionsItem::live, this->liveAtStart);
}

TYPED_TEST(CollectionsSlotArray, IteratorAndRemovals) {
    ItemPool pool;
    TypeParam array;
    for (int32 value : {1, 2, 3, 4})
        ASSERT_TRUE(array.add(pool.make(value)));
    EXPECT_EQ(values(array), (std::vector<int32>{1, 2, 3, 4}));
    EXPECT_EQ(valuesBack(array), (std::vector<int32>{4, 3, 2, 1}));

    std::unique_ptr<CmIterator> iterator(array.newIterator());
    iterator->advance(2);
    EXPECT_EQ(array.indexOfCurrent(iterator.get()), 2);
    EXPECT_TRUE(array.remove(iterator.get()));
    EXPECT_EQ(values(array), (std::vector<int32>{1, 2, 4}));
    EXPECT_EQ(array.indexOfCurrent(iterator.get()), 2); // now on the 4
    EXPECT_TRUE(array.removeAt(0));
    EXPECT_FALSE(array.removeAt(2));
    EXPECT_EQ(values(array), (std::vector<int32>{2, 4}));
    EXPECT_EQ(valueOf(array.at(1)), 4);
    EXPECT_EQ(array.at(2), nullptr);
    EXPECT_EQ(array.at(-1), nullptr);

    CollectionsItem four(4);
    EXPECT_EQ(array.countEqual(&four), 1);
    EXPECT_EQ(array.countEqual(nullptr), 0);
    array.removeAll();
    EXPECT_TRUE(array.isEmpty());
    EXPECT_EQ(array.size(), 10); // the capacity stays
    iterator->first();
    EXPECT_TRUE(iterator->isDone());
}

// What growing an array by n additions of one element costs: the reallocations (each seen as a change
// of the capacity) and the element slots they copied.
struct GrowthCost {
    int32 reallocations = 0;
    int64 copied = 0;
};

template <class Array> GrowthCost addRepeatedly(Array& array, CmObject* element, int32 n) {
    GrowthCost cost;
    for (int32 i = 0; i < n; ++i) {
        const int32 before = array.size();
        const int32 held = array.count();
        if (!array.add(element)) break;
        if (array.size() != before) {
            ++cost.reallocations;
            cost.copied += held;
        }
    }
    return cost;
}

TYPED_TEST(CollectionsSlotArray, AdditionsAreAmortisedWhereNoCallerChoseTheStep) {
    constexpr int32 n = 100000;
    CollectionsItem element(1); // stored n times without references (mode 0)
    struct Case {
        const char* name;
        TypeParam* (*make)();
    } cases[] = {
        {"made without a step", [] { return new TypeParam; }},
        {"made with a capacity only", [] { return new TypeParam(3); }},
        {"made by the class factory",
         [] {
             return static_cast<TypeParam*>(
                 ClassFactory::instance()->createInstanceByName(TypeParam::staticClassName()));
         }},
        {"copied from one made without a step",
         [] {
             TypeParam source;
             return new TypeParam(source);
         }},
    };
    for (const Case& c : cases) {
        TypeParam* array = c.make();
        ASSERT_NE(array, nullptr) << c.name;
        EXPECT_EQ(array->getGrowthStep(), 10) << c.name; // what the array shows and stores stays the same
        const GrowthCost cost = addRepeatedly(*array, &element, n);
        EXPECT_EQ(array->count(), n) << c.name;
        // Geometric growth: about log2 (n / 10) reallocations and fewer than 2 n slots copied in all, where
        // a step of 10 would reallocate n / 10 times and copy n * n / 20 slots.
        EXPECT_LE(cost.reallocations, 16) << c.name;
        EXPECT_LT(cost.copied, 2 * int64(n)) << c.name;
        EXPECT_GE(array->size(), n) << c.name;
        EXPECT_LT(array->size(), 2 * n + 10) << c.name;
        array->release();
    }

    // A step the caller gives is kept as given: linear growth, and its copies are the caller's choice.
    TypeParam stepped(0, 10);
    const GrowthCost linear = addRepeatedly(stepped, &element, 1000);
    EXPECT_EQ(linear.reallocations, 100);
    EXPECT_EQ(linear.copied, 10 * (99 * 100 / 2));
    EXPECT_EQ(stepped.size(), 1000);
    EXPECT_EQ(stepped.getGrowthStep(), 10);
}

} // namespace
} // namespace Korvane::CollectionsTests

#include "base/core/containers/tassociation.h"
#include "base/core/containers/tests/containertesthelpers.h"
#include "base/core/containers/torderedarray.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvane {
namespace {

using ContainerTests::Keyed;

TOrderedArray<Keyed> makeArray(const std::vector<int32>& keys) {
    TOrderedArray<Keyed> array;
    int32 payload = 0;
    for (int32 key : keys)
        array.add({key, payload++});
    return array;
}

struct IndexCase {
    std::vector<int32> keys;
    int32 probe;
    int32 insertIndex;
    int32 indexOf;
};

TEST(ContainersTOrderedArray, InsertIndexAndIndexOfFindRunEnds) {
    const IndexCase cases[] = {
        {{}, 5, 0, -1},
        {{5, 5, 7}, 5, 2, 0},
        {{5, 5, 7}, 6, 2, -1},
        {{5, 5, 7}, 4, 0, -1},
        {{5, 5, 7}, 7, 3, 2},
        {{1, 2, 2, 2, 3}, 2, 4, 1},
        {{1, 2, 2, 2, 2, 2, 2, 3}, 2, 7, 1},
        {{2, 2, 2, 2, 2, 2}, 2, 6, 0},
        {{1, 3, 5, 7, 9, 11}, 8, 4, -1},
        {{1, 3, 5, 7, 9, 11}, 1, 1, 0},
        {{1, 3, 5, 7, 9, 11}, 11, 6, 5},
        {{1, 3, 5, 7, 9, 11}, 0, 0, -1},
        {{1, 3, 5, 7, 9, 11}, 12, 6, -1},
        {{-4, -4, 0, 3, 3, 3, 3, 9}, 3, 7, 3},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case with " << c.keys.size() << " keys, probe " << c.probe);
        TOrderedArray<Keyed> array = makeArray(c.keys);
        EXPECT_EQ(array.insertIndex({c.probe, 0}), c.insertIndex);
        EXPECT_EQ(array.indexOf({c.probe, 0}), c.indexOf);
        EXPECT_EQ(array.contains({c.probe, 0}), c.indexOf >= 0);
    }
}

TEST(ContainersTOrderedArray, EqualKeysStayInInsertionOrder) {
    TOrderedArray<Keyed> array;
    const Keyed added[] = {{5, 0}, {7, 1}, {5, 2}, {1, 3}, {5, 4}, {7, 5}};
    for (const Keyed& element : added)
        EXPECT_TRUE(array.add(element));
    const std::vector<std::pair<int32, int32>> expected = {{1, 3}, {5, 0}, {5, 2}, {5, 4}, {7, 1}, {7, 5}};
    ASSERT_EQ(array.count(), 6);
    for (int32 i = 0; i < 6; ++i) {
        EXPECT_EQ(array.at(i).key, expected[i].first);
        EXPECT_EQ(array.at(i).payload, expected[i].second);
    }
    // Equality is equality of keys: the payload of the probe does not matter.
    EXPECT_EQ(array.countEqual({5, 99}), 3);
    EXPECT_EQ(array.lookup({5, 99}).payload, 0);
    EXPECT_TRUE(array.remove(Keyed{5, 99}));
    EXPECT_EQ(array.lookup({5, 99}).payload, 2);
    EXPECT_EQ(&array.lookup({6, 0}), &array.getEmptyValue());
}

TEST(ContainersTOrderedArray, UnsignedAndPointerKeysOrderAsUnsignedValues) {
    TOrderedArray<uint32> priorities;
    for (uint32 p : {0xFFFFFFFFu, 0u, 0x80000000u, 7u})
        priorities.add(p);
    EXPECT_EQ(priorities.at(0), 0u);
    EXPECT_EQ(priorities.at(1), 7u);
    EXPECT_EQ(priorities.at(2), 0x80000000u);
    EXPECT_EQ(priorities.at(3), 0xFFFFFFFFu);

    int32 block[4] = {};
    TOrderedArray<int32*> pointers;
    for (int32 i : {2, 0, 3, 1})
        pointers.add(&block[i]);
    for (int32 i = 0; i < 4; ++i)
        EXPECT_EQ(pointers.at(i), &block[i]);
    EXPECT_EQ(pointers.indexOf(&block[3]), 3);
}

TEST(ContainersTOrderedArray, AssociationsOrderByKey) {
    TOrderedArray<TAssociation<int64, int32>> table(100, 100);
    EXPECT_EQ(table.size(), 100);
    table.add({400, 1});
    table.add({100, 2});
    table.add({400, 3});
    EXPECT_EQ(table.at(0).value, 2);
    EXPECT_EQ(table.lookup({400, 0}).value, 1);
    EXPECT_EQ(table.countEqual({400, 0}), 2);
}

TEST(ContainersTOrderedArray, GrowthAndNewInstance) {
    TOrderedArray<int32> array(64, 64);
    for (int32 i = 0; i < 65; ++i)
        array.add(64 - i);
    EXPECT_EQ(array.size(), 128);
    EXPECT_EQ(array.at(0), 0);
    EXPECT_EQ(array.at(64), 64);
    array.setGrowDoubling(true);
    for (int32 i = 0; i < 64; ++i)
        array.add(i);
    EXPECT_EQ(array.size(), 256);
    TOrderedArray<int32>* fresh = array.newInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->count(), 0);
    fresh->add(3);
    EXPECT_EQ(fresh->size(), 10);
    delete fresh;
}

} // namespace
} // namespace Korvane

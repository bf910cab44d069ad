#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/lists/cmdlinkedlist.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"

#include <gtest/gtest.h>

namespace Korvane::CollectionsTests {
namespace {

TEST(CollectionsDLinkedList, InsertBeforeUsesTheIteratorsOwnNode) {
    ItemPool pool;
    CmDLinkedList list;
    CollectionsItem* a = pool.make(1);
    list.add(a);
    list.add(pool.make(2));
    list.add(a);
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->advance(2); // on the second A
    EXPECT_TRUE(list.insertBefore(iterator.get(), pool.make(9)));
    EXPECT_EQ(values(list), (std::vector<int32>{1, 2, 9, 1}));
    EXPECT_TRUE(list.insertAfter(iterator.get(), pool.make(8)));
    EXPECT_EQ(values(list), (std::vector<int32>{1, 2, 9, 1, 8}));
    EXPECT_EQ(valuesBack(list), (std::vector<int32>{8, 1, 9, 2, 1}));

    // An iterator of another container, or of another list, has no node here.
    CmArray array;
    array.add(a);
    std::unique_ptr<CmIterator> foreign(array.newIterator());
    EXPECT_FALSE(list.insertBefore(foreign.get(), pool.make(7)));
    CmDLinkedList other;
    other.add(a);
    std::unique_ptr<CmIterator> otherList(other.newIterator());
    EXPECT_FALSE(list.insertAfter(otherList.get(), pool.make(7)));
    EXPECT_EQ(list.count(), 5);
}

TEST(CollectionsDLinkedList, RemoveChoosesFirstThenLastThenTheFirstFromTheFront) {
    struct Case {
        std::vector<char> content;
        std::vector<char> after; // once A is removed
    };
    for (const Case& c : {Case{{'A', 'B', 'A'}, {'B', 'A'}}, Case{{'B', 'A', 'C', 'A'}, {'B', 'A', 'C'}},
                          Case{{'B', 'A', 'C', 'A', 'D'}, {'B', 'C', 'A', 'D'}}}) {
        ItemPool pool;
        CollectionsItem* a = pool.make('A');
        CmDLinkedList list;
        for (char name : c.content)
            list.add(name == 'A' ? a : pool.make(name));
        // Tell the A nodes apart by what their neighbours are.
        ASSERT_TRUE(list.remove(static_cast<CmObject*>(a)));
        std::vector<int32> expected(c.after.begin(), c.after.end());
        EXPECT_EQ(values(list), expected);
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(valuesBack(list), expected);
    }
}

TEST(CollectionsDLinkedList, ObjectNeighboursAreFoundByEquality) {
    ItemPool pool;
    CmDLinkedList list;
    for (int32 value : {1, 2, 3})
        list.add(pool.make(value));
    CollectionsItem equalToTwo(2);
    EXPECT_TRUE(list.insertBeforeObject(&equalToTwo, pool.make(8)));
    EXPECT_TRUE(list.insertAfterObject(&equalToTwo, pool.make(9)));
    EXPECT_EQ(values(list), (std::vector<int32>{1, 8, 2, 9, 3}));
}

} // namespace
} // namespace Korvane::CollectionsTests

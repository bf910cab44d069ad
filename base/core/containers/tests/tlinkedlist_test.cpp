#include "base/core/containers/tdlinkedlist.h"
#include "base/core/containers/tests/containertesthelpers.h"
#include "base/core/containers/tlinkedlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

using ContainerTests::walk;
using ContainerTests::walkBack;

// Behaviour shared by the singly and the doubly linked list.
template <class List> class ContainersLinkedLists : public testing::Test {};
using ListTypes = testing::Types<TLinkedList<std::string>, TDLinkedList<std::string>>;
TYPED_TEST_SUITE(ContainersLinkedLists, ListTypes);

TYPED_TEST(ContainersLinkedLists, RemovingTheOnlyElementClearsBothEnds) {
    TypeParam list;
    list.add("only");
    EXPECT_TRUE(list.removeAt(list.count() - 1));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.isEmpty());
    auto* iterator = list.newIterator();
    EXPECT_TRUE(iterator->done());
    iterator->last();
    EXPECT_TRUE(iterator->done());
    delete iterator;
    // A stale last-node pointer would make this append write into the freed node.
    EXPECT_TRUE(list.add("next"));
    EXPECT_EQ(walk(list), (std::vector<std::string>{"next"}));
    EXPECT_EQ(walkBack(list), (std::vector<std::string>{"next"}));
}

TYPED_TEST(ContainersLinkedLists, RemovingTheLastElementMovesTheTailBack) {
    TypeParam list;
    for (const char* text : {"a", "b", "c"})
        list.add(text);
    EXPECT_TRUE(list.removeAt(2));
    EXPECT_TRUE(list.add("d"));
    EXPECT_TRUE(list.removeAt(1));
    EXPECT_EQ(walk(list), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(walkBack(list), (std::vector<std::string>{"d", "a"}));
    EXPECT_FALSE(list.removeAt(2));
    EXPECT_FALSE(list.removeAt(-1));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.size(), 2);
}

TYPED_TEST(ContainersLinkedLists, RemoveTakesTheFirstEqualElement) {
    TypeParam list;
    for (const char* text : {"x", "y", "x", "z"})
        list.add(text);
    EXPECT_EQ(list.countEqual("x"), 2);
    EXPECT_TRUE(list.remove(std::string("x")));
    EXPECT_EQ(walk(list), (std::vector<std::string>{"y", "x", "z"}));
    EXPECT_FALSE(list.remove(std::string("w")));
    EXPECT_TRUE(list.contains("z"));
    EXPECT_EQ(&list.lookup("x"), &list.at(1));
    EXPECT_EQ(&list.lookup("w"), &list.getEmptyValue());
    EXPECT_EQ(&list.at(3), &list.getEmptyValue());
    EXPECT_EQ(&list.at(-1), &list.getEmptyValue());
}

TYPED_TEST(ContainersLinkedLists, PrependAndRemoveFirstWorkAsAStack) {
    TypeParam list;
    EXPECT_EQ(list.removeFirst(), ""); // empty: the empty value, nothing changes
    EXPECT_EQ(list.count(), 0);
    list.prepend("inner");
    list.prepend("outer");
    list.add("tail");
    EXPECT_EQ(list.removeFirst(), "outer");
    EXPECT_EQ(list.removeFirst(), "inner");
    EXPECT_EQ(list.removeFirst(), "tail");
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.add("again"));
    EXPECT_EQ(walkBack(list), (std::vector<std::string>{"again"}));
}

TYPED_TEST(ContainersLinkedLists, IteratorNextAndPreviousStopAtTheEnds) {
    TypeParam list;
    for (const char* text : {"1", "2", "3"})
        list.add(text);
    EXPECT_EQ(walkBack(list), (std::vector<std::string>{"3", "2", "1"}));
    auto* iterator = list.newIterator();
    EXPECT_EQ(iterator->current(), "1");
    EXPECT_EQ(iterator->previous(), "1"); // nothing before the first
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(&iterator->next(), &list.getEmptyValue());
    EXPECT_EQ(&iterator->current(), &list.getEmptyValue());
    iterator->first();
    iterator->next();
    EXPECT_TRUE(list.remove(*iterator)); // stands on "2"
    EXPECT_EQ(walk(list), (std::vector<std::string>{"1", "3"}));
    delete iterator;
}

TYPED_TEST(ContainersLinkedLists, CopiesAreDeepAndNewInstanceIsEmpty) {
    TypeParam list;
    list.add("a");
    list.add("b");
    TypeParam copy(list);
    copy.at(0) = "changed";
    EXPECT_EQ(list.at(0), "a");
    EXPECT_EQ(walk(copy), (std::vector<std::string>{"changed", "b"}));
    copy = list;
    EXPECT_EQ(walk(copy), (std::vector<std::string>{"a", "b"}));
    auto* fresh = list.newInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->count(), 0);
    EXPECT_TRUE(fresh->add("z"));
    delete fresh;
    list.removeAll();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(walk(list), std::vector<std::string>{});
}

TEST(ContainersTDLinkedList, InsertBeforeFirstLastAndMissingElement) {
    TDLinkedList<int32> list;
    EXPECT_FALSE(list.insertBefore(1, 0)); // empty
    list.add(2);
    list.add(4);
    EXPECT_TRUE(list.insertBefore(2, 1)); // new head
    EXPECT_TRUE(list.insertBefore(4, 3));
    EXPECT_FALSE(list.insertBefore(9, 5));
    EXPECT_EQ(walk(list), (std::vector<int32>{1, 2, 3, 4}));
    EXPECT_EQ(walkBack(list), (std::vector<int32>{4, 3, 2, 1}));
    EXPECT_EQ(list.getFirst(), 1);
    EXPECT_EQ(list.getLast(), 4);
    EXPECT_EQ(list.count(), 4);
}

TEST(ContainersTDLinkedList, FirstAndLastOfAnEmptyListAreTheEmptyValue) {
    TDLinkedList<int32*> list;
    EXPECT_EQ(&list.getFirst(), &list.getEmptyValue());
    EXPECT_EQ(&list.getLast(), &list.getEmptyValue());
    int32 value = 0;
    list.add(&value);
    EXPECT_TRUE(list.remove(&value));
    EXPECT_EQ(list.getFirst(), nullptr);
    EXPECT_EQ(list.getLast(), nullptr);
}

} // namespace
} // namespace Korvane

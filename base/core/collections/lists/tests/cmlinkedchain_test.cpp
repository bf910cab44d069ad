// The chain the four linked lists share (CmLinkedChain), run on each of them, and the links' layout.
#include "base/core/collections/intrusive/tests/cmilinktesthelpers.h"
#include "base/core/collections/lists/cmdlinkedlist.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Korvane::CollectionsTests {
namespace {

// Makes the elements of a kind of list and reads their values back.
template <class List> struct ChainElements {
    ItemPool pool;
    CmObject* make(int32 value) { return pool.make(value); }
    static int32 value(const CmObject* element) { return valueOf(element); }
};

template <class Link> struct LinkElements {
    LinkPool<Link> pool;
    Link* make(int32 value) { return pool.make(value); }
    static int32 value(const CmObject* element) { return linkValue<Link>(element); }
};
template <> struct ChainElements<CmILinkedList> : LinkElements<IntrusiveTestLink> {};
template <> struct ChainElements<CmIDLinkedList> : LinkElements<IntrusiveTestDLink> {};

template <class List> class CollectionsLinkedChain : public ::testing::Test {
protected:
    using Elements = ChainElements<List>;

    // Forward and backward walks, at and indexOfCurrent all show the expected values.
    void expectChain(const std::vector<int32>& expected) {
        ASSERT_EQ(list.count(), static_cast<int32>(expected.size()));
        EXPECT_EQ(list.isEmpty(), expected.empty());
        std::vector<int32> forward;
        std::unique_ptr<CmIterator> iterator(list.newIterator());
        while (!iterator->isDone())
            forward.push_back(Elements::value(iterator->next()));
        EXPECT_EQ(forward, expected);

        std::vector<int32> backward;
        iterator->last();
        while (!iterator->isDone())
            backward.push_back(Elements::value(iterator->previous()));
        std::vector<int32> reversed(expected.rbegin(), expected.rend());
        EXPECT_EQ(backward, reversed);

        for (int32 i = 0; i < static_cast<int32>(expected.size()); ++i) {
            EXPECT_EQ(Elements::value(list.at(i)), expected[i]) << "at " << i;
            iterator->first();
            iterator->advance(i);
            EXPECT_EQ(list.indexOfCurrent(iterator.get()), i);
        }
        EXPECT_EQ(list.at(static_cast<int32>(expected.size())), nullptr);
    }

    Elements elements;
    List list;
};

using ChainKinds = ::testing::Types<CmLinkedList, CmDLinkedList, CmILinkedList, CmIDLinkedList>;
TYPED_TEST_SUITE(CollectionsLinkedChain, ChainKinds);

TYPED_TEST(CollectionsLinkedChain, EveryInsertionAndRemovalKeepsBothEndsAndBothWalksRight) {
    TypeParam& list = this->list;
    for (int32 value : {2, 3, 5})
        ASSERT_TRUE(list.append(this->elements.make(value)));
    ASSERT_TRUE(list.prepend(this->elements.make(1)));
    ASSERT_TRUE(list.insertAt(3, this->elements.make(4)));
    ASSERT_TRUE(list.append(this->elements.make(6)));
    this->expectChain({1, 2, 3, 4, 5, 6});

    EXPECT_EQ(TestFixture::Elements::value(list.removeFirst()), 1);
    this->expectChain({2, 3, 4, 5, 6});
    EXPECT_EQ(TestFixture::Elements::value(list.removeLast()), 6);
    this->expectChain({2, 3, 4, 5});
    EXPECT_TRUE(list.removeAt(1));
    this->expectChain({2, 4, 5});
    {
        std::unique_ptr<CmIterator> iterator(list.newIterator());
        iterator->last();
        EXPECT_TRUE(list.remove(iterator.get()));
    }
    this->expectChain({2, 4});
    EXPECT_TRUE(list.remove(list.at(0)));
    this->expectChain({4});
    EXPECT_EQ(TestFixture::Elements::value(list.removeLast()), 4);
    this->expectChain({});
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);

    // An emptied list links anew from both ends.
    ASSERT_TRUE(list.append(this->elements.make(8)));
    ASSERT_TRUE(list.prepend(this->elements.make(7)));
    this->expectChain({7, 8});
    list.removeAll();
    this->expectChain({});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->first();
    EXPECT_TRUE(iterator->isDone());
    iterator->last();
    EXPECT_TRUE(iterator->isDone());
}

TYPED_TEST(CollectionsLinkedChain, SearchesAskTheStoredElementsEquals) {
    TypeParam& list = this->list;
    for (int32 value : {1, 2, 1, 3})
        ASSERT_TRUE(list.append(this->elements.make(value)));
    auto* probe = this->elements.make(1);
    EXPECT_EQ(list.countEqual(probe), 2);
    EXPECT_EQ(list.indexOf(probe), 0);
    EXPECT_EQ(list.findEqual(probe), list.at(0));
    EXPECT_TRUE(list.contains(probe));
    EXPECT_EQ(list.countEqual(nullptr), 0);
    EXPECT_EQ(list.indexOf(nullptr), -1);
    EXPECT_EQ(list.findEqual(nullptr), nullptr);
    list.removeAll();
}

// A link carries its own pointers and nothing else: the singly linked one has no room for a back
// pointer.
TEST(CollectionsLinkedChainLinks, LinksCarryOnlyTheirOwnPointers) {
    EXPECT_EQ(sizeof(CmILink), sizeof(CmObject) + sizeof(CmILink*));
    EXPECT_EQ(sizeof(CmIDLink), sizeof(CmObject) + 2 * sizeof(CmIDLink*));
}

} // namespace
} // namespace Korvane::CollectionsTests

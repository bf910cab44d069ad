#include "base/core/collections/intrusive/cmidlinkedlist.h"
#include "base/core/collections/intrusive/tests/cmilinktesthelpers.h"

#include <gtest/gtest.h>

namespace Korvane::CollectionsTests {

namespace {

using Link = IntrusiveTestDLink;
using Pool = LinkPool<Link>;
using Values = std::vector<int32>;

void expectUnlinked(const CmIDLink* link) {
    EXPECT_EQ(link->getNext(), nullptr);
    EXPECT_EQ(link->getPrevious(), nullptr);
}

class CollectionsIntrusiveIDLinkedList : public LiveLinksTest<Link> {};

TEST_F(CollectionsIntrusiveIDLinkedList, ClassRecordsMakeUnlinkedLinksAndEmptyLists) {
    expectClassRecords("CmIDLink", "CmIDLinkedList", [](CmObject* made, bool isContainer) {
        EXPECT_FALSE(made->isTypeOf("CmILink", true));
        if (isContainer) {
            auto* list = static_cast<CmIDLinkedList*>(made);
            EXPECT_EQ(list->getFirst(), nullptr);
            EXPECT_EQ(list->getLast(), nullptr);
        } else {
            expectUnlinked(static_cast<CmIDLink*>(made));
        }
    });
}

// A copy of a link (copy constructor, clone, assignment) never carries a position in a list, so the
// membership test refuses it and the source's list stays whole.
TEST_F(CollectionsIntrusiveIDLinkedList, CopiesOfALinkAreUnlinked) {
    Pool pool;
    CmIDLinkedList list;
    appendAll(list, pool.make({1, 2, 3}));
    CmObject* copy = pool.links[1]->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->className(), "IntrusiveTestDLink");
    EXPECT_EQ(linkValue<Link>(copy), 2);
    expectUnlinked(static_cast<Link*>(copy));
    EXPECT_FALSE(list.removeIdentical(static_cast<Link*>(copy)));
    EXPECT_EQ(chainOf(list), (Values{1, 2, 3}));
    copy->release();

    Link outsider(9);
    *pool.links[1] = outsider;
    EXPECT_EQ(chainOf(list), (Values{1, 9, 3})); // the assigned link kept its place
}

TEST_F(CollectionsIntrusiveIDLinkedList, InsertionsSetBothPointersAndRefuseBadArguments) {
    Pool pool;
    CmIDLinkedList list;
    Link* x = pool.make(10);
    EXPECT_FALSE(list.insertAt(1, x));
    EXPECT_FALSE(list.insertBeforeObject(x, x)); // empty list
    EXPECT_FALSE(list.insertAfterObject(x, x));
    ASSERT_TRUE(list.insertAt(0, pool.make(2))); // into an empty list
    ASSERT_TRUE(list.append(pool.make(4)));
    ASSERT_TRUE(list.prepend(pool.make(1)));
    ASSERT_TRUE(list.insertAt(3, pool.make(5))); // index == count appends
    ASSERT_TRUE(list.insertAt(2, pool.make(3)));
    EXPECT_FALSE(list.insertAt(6, x));
    EXPECT_FALSE(list.insertAt(-1, x));
    ASSERT_TRUE(list.insertAt(0, x)); // prepends
    EXPECT_EQ(chainOf(list), (Values{10, 1, 2, 3, 4, 5}));

    Link* spare = pool.make(99);
    for (bool result :
         {list.append(nullptr), list.prepend(nullptr), list.insertAt(0, nullptr), list.insertBefore(nullptr, spare),
          list.insertAfter(nullptr, spare), list.insertBeforeObject(nullptr, spare), list.insertAfterObject(x, nullptr),
          list.insertSorted(nullptr), list.replaceAt(0, nullptr), list.add(nullptr)})
        EXPECT_FALSE(result);
    EXPECT_EQ(list.count(), 6);
    expectUnlinked(spare);
}

TEST_F(CollectionsIntrusiveIDLinkedList, InsertionsAroundAPositionMoveTheEnds) {
    Pool pool;
    CmIDLinkedList list;
    appendAll(list, pool.make({1, 2, 3}));
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    ASSERT_TRUE(list.insertBefore(iterator.get(), pool.make(0))); // on the first
    ASSERT_TRUE(list.insertAfter(iterator.get(), pool.make(11)));
    iterator->last();
    ASSERT_TRUE(list.insertAfter(iterator.get(), pool.make(4))); // on the last
    ASSERT_TRUE(list.insertBefore(iterator.get(), pool.make(22)));
    ASSERT_TRUE(list.insertBeforeObject(pool.links[1], pool.make(19)));
    ASSERT_TRUE(list.insertAfterObject(pool.links[1], pool.make(21)));
    EXPECT_EQ(chainOf(list), (Values{0, 1, 11, 19, 2, 21, 22, 3, 4}));

    while (!iterator->isDone())
        iterator->next();
    EXPECT_FALSE(list.insertBefore(iterator.get(), pool.make(99))); // done iterator
    EXPECT_FALSE(list.insertAfter(iterator.get(), pool.links.back()));
    EXPECT_EQ(list.count(), 9);
}

TEST_F(CollectionsIntrusiveIDLinkedList, InsertSortedKeepsAscendingOrder) {
    struct Case {
        int32 value;
        Values expected;
        int32 newIndex;
    };
    for (const Case& c : {Case{3, {1, 3, 3, 5}, 2}, Case{1, {1, 1, 3, 5}, 0}, Case{5, {1, 3, 5, 5}, 3},
                          Case{0, {0, 1, 3, 5}, 0}, Case{4, {1, 3, 4, 5}, 2}, Case{9, {1, 3, 5, 9}, 3}}) {
        SCOPED_TRACE(c.value);
        Pool pool;
        CmIDLinkedList list;
        appendAll(list, pool.make({1, 3, 5}));
        Link* link = pool.make(c.value);
        ASSERT_TRUE(list.insertSorted(link));
        EXPECT_EQ(chainOf(list), c.expected);
        EXPECT_EQ(list.at(c.newIndex), link);
    }
    Pool pool;
    CmIDLinkedList list;
    ASSERT_TRUE(list.insertSorted(pool.make(2)));
    EXPECT_EQ(chainOf(list), (Values{2}));
}

TEST_F(CollectionsIntrusiveIDLinkedList, ReplaceAtTakesTheOldLinksPlace) {
    Pool pool;
    CmIDLinkedList list;
    appendAll(list, pool.make({1, 2, 3}));
    auto& l = pool.links;
    Link* x = pool.make(10);
    EXPECT_FALSE(list.replaceAt(3, x));
    EXPECT_FALSE(list.replaceAt(-1, x));
    ASSERT_TRUE(list.replaceAt(1, x));
    EXPECT_EQ(chainOf(list), (Values{1, 10, 3}));
    expectUnlinked(l[1]);
    ASSERT_TRUE(list.replaceAt(0, l[1]));          // first
    ASSERT_TRUE(list.replaceAt(2, pool.make(30))); // last
    expectUnlinked(l[0]);
    expectUnlinked(l[2]);
    EXPECT_EQ(chainOf(list), (Values{2, 10, 30}));
    ASSERT_TRUE(list.replaceAt(1, x)); // by itself: nothing changes
    EXPECT_EQ(chainOf(list), (Values{2, 10, 30}));
}

TEST_F(CollectionsIntrusiveIDLinkedList, RemovalsPassTheMembershipTestAndUnlink) {
    Pool pool;
    CmIDLinkedList list;
    appendAll(list, pool.make({1, 2, 3}));
    auto& l = pool.links;

    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->next(); // on 2
    ASSERT_TRUE(list.remove(iterator.get()));
    EXPECT_EQ(l[0]->getNext(), l[2]);
    EXPECT_EQ(l[2]->getPrevious(), l[0]);
    expectUnlinked(l[1]);
    EXPECT_EQ(chainOf(list), (Values{1, 3}));
    EXPECT_EQ(iterator->current(), l[1]);
    iterator->next();
    EXPECT_TRUE(iterator->isDone()); // the removed link leads nowhere

    // Never inserted, or unlinked already: refused.
    Link never(5);
    EXPECT_FALSE(list.removeIdentical(&never));
    EXPECT_FALSE(list.removeIdentical(l[1]));
    EXPECT_FALSE(list.removeIdentical(nullptr));
    EXPECT_FALSE(list.remove(iterator.get()));

    // By value: some link must equal the object, which must itself pass the membership test.
    Link twin(1);
    EXPECT_FALSE(list.remove(static_cast<CmObject*>(&twin)));
    ASSERT_TRUE(list.remove(static_cast<CmObject*>(l[2]))); // the last: its predecessor becomes last
    ASSERT_TRUE(list.append(pool.make(4)));
    EXPECT_EQ(chainOf(list), (Values{1, 4}));

    EXPECT_FALSE(list.removeAt(2));
    ASSERT_TRUE(list.removeAt(0)); // the first
    expectUnlinked(l[0]);
    EXPECT_EQ(chainOf(list), (Values{4}));
    ASSERT_TRUE(list.removeIdentical(pool.links.back())); // the only one
    EXPECT_EQ(chainOf(list), (Values{}));
    EXPECT_FALSE(list.removeIdentical(pool.links.back()));
}

TEST_F(CollectionsIntrusiveIDLinkedList, RemoveFirstAndLastLeaveTheLinksPointers) {
    Pool pool;
    CmIDLinkedList list;
    list.setShared(true);
    appendAll(list, pool.make({1, 2, 3, 4}));
    auto& l = pool.links;
    ASSERT_EQ(list.removeFirst(), l[0]);
    EXPECT_EQ(l[0]->getNext(), l[1]); // left as it was
    EXPECT_EQ(refCountOf(l[0]), 2u);  // the list's reference goes with it
    ASSERT_EQ(list.removeLast(), l[3]);
    EXPECT_EQ(l[3]->getPrevious(), l[2]);
    EXPECT_EQ(chainOf(list), (Values{2, 3})); // the new ends point nowhere outward
    // The removed links fail the membership test all the same.
    EXPECT_FALSE(list.removeIdentical(l[0]));
    EXPECT_FALSE(list.removeIdentical(l[3]));
    l[0]->release();
    l[3]->release();
    ASSERT_EQ(list.removeLast(), l[2]);
    ASSERT_EQ(list.removeFirst(), l[1]);
    l[1]->release();
    l[2]->release();
    EXPECT_EQ(chainOf(list), (Values{}));
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);
}

// Unlinking, inserting around a known link and splicing use only the links concerned and their
// neighbours: here the other links of the chains are gone (freed), and AddressSanitizer would report any
// walk over them. The lists are in mode 0, so emptying and destroying them touches no link either.
TEST_F(CollectionsIntrusiveIDLinkedList, ConstantTimeOperationsTouchOnlyTheNeighbours) {
    std::vector<Link*> l;
    for (int32 i = 0; i <= 7; ++i)
        l.push_back(new Link(i));
    auto* list = new CmIDLinkedList;
    for (int32 i = 1; i <= 7; ++i)
        list->append(l[i]);
    for (int32 i : {1, 2, 6, 7})
        l[i]->release(); // only 3, 4 and 5 remain
    Link* x = new Link(10);
    Link* y = new Link(11);

    ASSERT_TRUE(list->removeIdentical(l[4]));
    EXPECT_EQ(l[3]->getNext(), l[5]);
    EXPECT_EQ(l[5]->getPrevious(), l[3]);
    expectUnlinked(l[4]);
    ASSERT_TRUE(list->insertAfterObject(l[3], x));
    ASSERT_TRUE(list->insertBeforeObject(l[5], y));
    std::unique_ptr<CmIterator> iterator(list->newIterator());
    ASSERT_TRUE(iterator->seek(x));
    EXPECT_EQ(iterator->previous(), x);
    EXPECT_EQ(iterator->current(), l[3]);
    ASSERT_TRUE(iterator->seek(x));
    ASSERT_TRUE(list->remove(iterator.get()));
    EXPECT_EQ(l[3]->getNext(), y);
    EXPECT_EQ(y->getPrevious(), l[3]);
    EXPECT_EQ(y->getNext(), l[5]);
    EXPECT_EQ(l[5]->getPrevious(), y);
    EXPECT_EQ(list->count(), 7);

    // Splices touch the two ends that meet, swaps no link at all.
    auto* head = new CmIDLinkedList;
    auto* tail = new CmIDLinkedList;
    std::vector<Link*> m;
    for (int32 i = 20; i < 26; ++i) {
        m.push_back(new Link(i));
        (i < 23 ? head : tail)->append(m.back());
    }
    m[1]->release(); // gone: the middles of both chains
    m[4]->release();
    auto* swapped = new CmIDLinkedList;
    ASSERT_TRUE(swapped->swap(*list));
    EXPECT_EQ(swapped->count(), 7);
    EXPECT_TRUE(list->isEmpty());
    ASSERT_TRUE(head->appendList(*tail));
    EXPECT_EQ(m[2]->getNext(), m[3]);
    EXPECT_EQ(m[3]->getPrevious(), m[2]);
    EXPECT_EQ(head->count(), 6);
    EXPECT_EQ(head->getFirst(), m[0]);
    EXPECT_EQ(head->getLast(), m[5]);
    EXPECT_TRUE(tail->isEmpty());

    for (CmIDLinkedList* gone : {list, swapped, head, tail})
        gone->release(); // mode 0: the freed links are not touched
    for (Link* link : {l[0], l[3], l[4], l[5], x, y, m[0], m[2], m[3], m[5]})
        link->release();
}

TEST_F(CollectionsIntrusiveIDLinkedList, SplicesMoveWholeChains) {
    Pool pool;
    CmIDLinkedList l1;
    CmIDLinkedList l2;
    appendAll(l1, pool.make({1, 2}));
    appendAll(l2, pool.make({4, 5}));
    l1.setShared(true);
    l2.setOwnership(true);
    for (Link* link : pool.links)
        link->addRef(); // the references the lists' modes stand for

    EXPECT_FALSE(l1.appendList(l1));
    EXPECT_FALSE(l1.prependList(l1));
    EXPECT_FALSE(l1.moveFrom(l1));
    EXPECT_FALSE(l1.swap(l1));

    ASSERT_TRUE(l1.appendList(l2));
    EXPECT_EQ(pool.links[1]->getNext(), pool.links[2]);
    EXPECT_EQ(pool.links[2]->getPrevious(), pool.links[1]);
    EXPECT_EQ(chainOf(l1), (Values{1, 2, 4, 5}));
    EXPECT_EQ(chainOf(l2), (Values{}));
    EXPECT_EQ(l1.getOwnership(), 2); // kept
    EXPECT_EQ(l2.getOwnership(), 1); // kept
    ASSERT_TRUE(l1.appendList(l2));  // an empty other changes nothing
    ASSERT_TRUE(l1.prependList(l2));
    EXPECT_EQ(chainOf(l1), (Values{1, 2, 4, 5}));
    for (Link* link : pool.links)
        EXPECT_EQ(refCountOf(link), 2u); // no reference changed

    // Into an empty list: moveFrom, which takes the mode too.
    ASSERT_TRUE(l2.appendList(l1));
    EXPECT_EQ(l2.getOwnership(), 2);
    EXPECT_EQ(chainOf(l2), (Values{1, 2, 4, 5}));
    EXPECT_EQ(chainOf(l1), (Values{}));
    EXPECT_EQ(l1.getOwnership(), 2);

    Pool front;
    CmIDLinkedList l3;
    l3.setShared(true);
    appendAll(l3, front.make({-1, 0}));
    ASSERT_TRUE(l2.prependList(l3));
    EXPECT_EQ(front.links[1]->getNext(), pool.links[0]);
    EXPECT_EQ(pool.links[0]->getPrevious(), front.links[1]);
    EXPECT_EQ(chainOf(l2), (Values{-1, 0, 1, 2, 4, 5}));
    EXPECT_TRUE(l3.isEmpty());

    // swap exchanges the chains and the modes.
    l1.setOwnership(false);
    ASSERT_TRUE(l1.swap(l2));
    EXPECT_EQ(l1.getOwnership(), 2);
    EXPECT_EQ(l2.getOwnership(), 0);
    EXPECT_EQ(chainOf(l1), (Values{-1, 0, 1, 2, 4, 5}));
    EXPECT_EQ(chainOf(l2), (Values{}));

    // moveFrom discards this list's own links by its mode first.
    Pool third;
    CmIDLinkedList l4;
    l4.setShared(true);
    appendAll(l4, third.make({7}));
    EXPECT_EQ(refCountOf(third.links[0]), 2u);
    ASSERT_TRUE(l4.moveFrom(l1));
    EXPECT_EQ(refCountOf(third.links[0]), 1u);
    EXPECT_EQ(chainOf(l4), (Values{-1, 0, 1, 2, 4, 5}));
    EXPECT_TRUE(l1.isEmpty());
    EXPECT_EQ(l1.getOwnership(), 2);
    // l4 (mode 2) releases the six references when it goes.
}

// Mode 2: each way of inserting adds one reference to the link, each discarding removal takes it back.
TEST_F(CollectionsIntrusiveIDLinkedList, SharedModeCountsEveryInsertionAndRemoval) {
    expectInsertionsCountInSharedMode<CmIDLinkedList>(
        {
            {"append", [](CmIDLinkedList& list, CmIterator&, Link* x) { return list.append(x); }},
            {"add", [](CmIDLinkedList& list, CmIterator&, Link* x) { return list.add(x); }},
            {"prepend", [](CmIDLinkedList& list, CmIterator&, Link* x) { return list.prepend(x); }},
            {"insertAt", [](CmIDLinkedList& list, CmIterator&, Link* x) { return list.insertAt(1, x); }},
            {"insertSorted", [](CmIDLinkedList& list, CmIterator&, Link* x) { return list.insertSorted(x); }},
            {"insertBefore", [](CmIDLinkedList& list, CmIterator& at, Link* x) { return list.insertBefore(&at, x); }},
            {"insertAfter", [](CmIDLinkedList& list, CmIterator& at, Link* x) { return list.insertAfter(&at, x); }},
            {"insertBeforeObject",
             [](CmIDLinkedList& list, CmIterator& at, Link* x) {
                 return list.insertBeforeObject(static_cast<CmIDLink*>(at.current()), x);
             }},
            {"insertAfterObject",
             [](CmIDLinkedList& list, CmIterator& at, Link* x) {
                 return list.insertAfterObject(static_cast<CmIDLink*>(at.current()), x);
             }},
            {"replaceAt", [](CmIDLinkedList& list, CmIterator&, Link* x) { return list.replaceAt(0, x); }},
        },
        0); // on 1, which replaceAt replaces
    Pool pool;
    CmIDLinkedList list;
    removeThreeInSharedMode(list, pool);
    list.removeAll();
    EXPECT_EQ(refCountOf(pool.links[3]), 1u);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(CollectionsIntrusiveIDLinkedList, AnOwningListReleasesItsLinksOnce) {
    {
        CmIDLinkedList list;
        list.setOwnership(true);
        for (int32 i = 0; i < 3; ++i)
            list.append(new Link(i)); // taken over
        EXPECT_EQ(Link::live, liveAtStart + 3);
    }
    EXPECT_EQ(Link::live, liveAtStart);
}

TEST_F(CollectionsIntrusiveIDLinkedList, LinksDroppedByRemoveAllCanBeInsertedAgain) {
    expectLinksDroppedByRemoveAllInsertedAgain<CmIDLinkedList>([](const std::vector<Link*>& l) {
        EXPECT_EQ(l[1]->getPrevious(), l[0]); // pointers left as they were
    });
}

TEST_F(CollectionsIntrusiveIDLinkedList, IteratorWalksBothWaysAndSeeksAnyLink) {
    Pool pool;
    CmIDLinkedList list;
    std::unique_ptr<CmIterator> empty(list.newIterator());
    EXPECT_TRUE(empty->isDone());
    EXPECT_EQ(empty->current(), nullptr);
    appendAll(list, pool.make({1, 2, 3}));
    auto& l = pool.links;

    std::unique_ptr<CmIterator> iterator(list.newIterator());
    EXPECT_EQ(iterator->next(), l[0]);
    EXPECT_EQ(iterator->previous(), l[1]);
    EXPECT_EQ(iterator->previous(), l[0]);
    EXPECT_TRUE(iterator->isDone());
    EXPECT_EQ(iterator->previous(), nullptr);
    iterator->last();
    EXPECT_EQ(iterator->goBack(1), l[1]);
    iterator->first();
    EXPECT_EQ(iterator->advance(2), l[2]);
    EXPECT_EQ(list.indexOfCurrent(iterator.get()), 2);

    // seek stands on any CmIDLink without asking the list; anything else leaves it done.
    Link stranger(7);
    EXPECT_TRUE(iterator->seek(&stranger));
    EXPECT_EQ(iterator->current(), &stranger);
    EXPECT_EQ(list.indexOfCurrent(iterator.get()), -1);
    EXPECT_TRUE(iterator->seek(l[1]));
    EXPECT_EQ(iterator->next(), l[1]);
    EXPECT_EQ(iterator->current(), l[2]);
    CmObject plain;
    IntrusiveTestLink single(1);
    for (const CmObject* object : {static_cast<const CmObject*>(&plain), static_cast<const CmObject*>(&single),
                                   static_cast<const CmObject*>(nullptr)}) {
        iterator->first();
        EXPECT_TRUE(iterator->seek(object));
        EXPECT_TRUE(iterator->isDone());
    }
}

TEST_F(CollectionsIntrusiveIDLinkedList, SearchesAskTheLinksEquals) {
    Pool pool;
    CmIDLinkedList list;
    expectSearchesAskTheLinksEquals<CmIDLinkedList, IntrusiveTestLink>(list, pool);
    const CmContainer& protocol = list;
    Link none(7);
    EXPECT_EQ(protocol.findEqual(nullptr), nullptr);
    EXPECT_EQ(protocol.at(1), pool.links[1]);
    EXPECT_EQ(list.indexOf(&none), -1);
    EXPECT_FALSE(list.insertBefore(nullptr, nullptr));
}

TEST_F(CollectionsIntrusiveIDLinkedList, CopiesCloneFromAnOwningSourceAndShareOtherwise) {
    CmIDLinkedList owning;
    owning.setOwnership(true);
    for (int32 value : {1, 2, 3})
        owning.append(new Link(value));
    {
        CmIDLinkedList copy(owning);
        EXPECT_EQ(copy.getOwnership(), 1);
        EXPECT_EQ(chainOf(copy), (Values{1, 2, 3}));
        EXPECT_NE(copy.getFirst(), owning.getFirst());
        EXPECT_EQ(Link::live, liveAtStart + 6);
        CmObject* cloned = copy.clone();
        ASSERT_NE(cloned, nullptr);
        EXPECT_STREQ(cloned->className(), "CmIDLinkedList");
        EXPECT_EQ(chainOf(*static_cast<CmIDLinkedList*>(cloned)), (Values{1, 2, 3}));
        cloned->release();
        CmIDLinkedList empty;
        copy = empty;
        EXPECT_TRUE(copy.isEmpty());
        EXPECT_EQ(Link::live, liveAtStart + 3);
    }
    EXPECT_EQ(chainOf(owning), (Values{1, 2, 3}));

    Pool pool;
    CmIDLinkedList plain;
    appendAll(plain, pool.make({4, 5}));
    CmIDLinkedList sharing(static_cast<const CmContainer&>(plain));
    EXPECT_EQ(sharing.getFirst(), plain.getFirst()); // one chain
    EXPECT_EQ(chainOf(sharing), (Values{4, 5}));
    EXPECT_EQ(chainOf(plain), (Values{4, 5}));
    EXPECT_EQ(refCountOf(pool.links[0]), 1u);
}

// --- stored form: the container record ---

TEST_F(CollectionsIntrusiveIDLinkedList, StoredFormMatchesTheFixture) {
    CmIDLinkedList list;
    // Mode 1, count 3, values -5, 0 and 300.
    expectFixtureRoundTrip(list, "cmidlinkedlist_record.bin", 18u, 1, {-5, 0, 300});

    CmIDLinkedList empty;
    LinkArchive<Link> none;
    ASSERT_TRUE(empty.write(none));
    std::vector<uint8> expected;
    putInt16(expected, 0);
    putInt32(expected, 0);
    EXPECT_EQ(none.bytes(), expected);
}

// A record that names an object that is not a link, or the same link twice (also the first of two),
// ends the read; the links read before stay and nothing leaks.
TEST_F(CollectionsIntrusiveIDLinkedList, ARecordWithForeignOrRepeatedObjectsIsRefused) {
    struct Case {
        std::vector<int32> records;
        Values kept;
    };
    for (const Case& c : {Case{{5, -3, 6}, {5}}, Case{{5, -2, 6}, {5}}, Case{{5, 6, -2}, {5, 6}}})
        expectRecordRefused<CmIDLinkedList>(2, c.records, c.kept);
    expectRepeatedAttributeLinkTakenOnce<CmIDLinkedList>(2);
}

} // namespace
} // namespace Korvane::CollectionsTests

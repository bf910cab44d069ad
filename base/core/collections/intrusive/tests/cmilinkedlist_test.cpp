#include "base/core/collections/intrusive/cmilinkedlist.h"
#include "base/core/collections/intrusive/tests/cmilinktesthelpers.h"

#include <gtest/gtest.h>

namespace Korvane::CollectionsTests {

namespace {

using Link = IntrusiveTestLink;
using Pool = LinkPool<Link>;
using Values = std::vector<int32>;

class CollectionsIntrusiveILinkedList : public LiveLinksTest<Link> {};

TEST_F(CollectionsIntrusiveILinkedList, ClassRecordsMakeUnlinkedLinksAndEmptyLists) {
    expectClassRecords("CmILink", "CmILinkedList", [](CmObject* made, bool isContainer) {
        if (!isContainer) {
            EXPECT_EQ(static_cast<CmILink*>(made)->getNext(), nullptr);
        }
    });
}

// A copy of a link (copy constructor, clone, assignment) never carries a position in a list.
TEST_F(CollectionsIntrusiveILinkedList, CopiesOfALinkAreUnlinked) {
    Pool pool;
    CmILinkedList list;
    appendAll(list, pool.make({1, 2}));
    CmObject* copy = pool.links[0]->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->className(), "IntrusiveTestLink");
    EXPECT_EQ(linkValue<Link>(copy), 1);
    EXPECT_EQ(static_cast<Link*>(copy)->getNext(), nullptr);
    EXPECT_FALSE(list.removeIdentical(static_cast<Link*>(copy))); // in no list
    copy->release();

    Link outsider(9);
    *pool.links[0] = outsider;
    EXPECT_EQ(pool.links[0]->value, 9);
    EXPECT_EQ(chainOf(list), (Values{9, 2})); // the assigned link kept its place
}

TEST_F(CollectionsIntrusiveILinkedList, InsertionsSetTheLinksPointersAndRefuseBadArguments) {
    Pool pool;
    CmILinkedList list;
    Link* x = pool.make(10);
    EXPECT_FALSE(list.insertAt(0, x)); // an empty list refuses every index
    EXPECT_FALSE(list.insertAfterObject(x, x));
    ASSERT_TRUE(list.prepend(pool.make(2)));
    EXPECT_EQ(chainOf(list), (Values{2})); // first and last
    ASSERT_TRUE(list.append(pool.make(4)));
    ASSERT_TRUE(list.prepend(pool.make(1)));
    EXPECT_EQ(chainOf(list), (Values{1, 2, 4}));

    EXPECT_FALSE(list.insertAt(3, x)); // index == count refused
    EXPECT_FALSE(list.insertAt(-1, x));
    ASSERT_TRUE(list.insertAt(2, pool.make(3)));
    ASSERT_TRUE(list.insertAt(0, x)); // becomes first
    EXPECT_EQ(chainOf(list), (Values{10, 1, 2, 3, 4}));

    for (bool result :
         {list.append(nullptr), list.prepend(nullptr), list.insertAt(0, nullptr), list.insertAfterObject(x, nullptr),
          list.insertAfterObject(nullptr, x), list.insertBeforeObject(x, nullptr), list.insertBeforeObject(nullptr, x),
          list.insertBefore(nullptr, x), list.insertAfter(nullptr, x), list.replaceAt(1, nullptr), list.add(nullptr)})
        EXPECT_FALSE(result);
    EXPECT_EQ(list.count(), 5);
}

TEST_F(CollectionsIntrusiveILinkedList, InsertionsAroundAPosition) {
    Pool pool;
    CmILinkedList list;
    appendAll(list, pool.make({1, 2, 3}));
    std::unique_ptr<CmIterator> iterator(list.newIterator());

    ASSERT_TRUE(list.insertBefore(iterator.get(), pool.make(0))); // on the first: becomes first
    iterator->last();
    ASSERT_TRUE(list.insertAfter(iterator.get(), pool.make(4))); // on the last: becomes last
    ASSERT_TRUE(list.append(pool.make(5)));
    EXPECT_EQ(chainOf(list), (Values{0, 1, 2, 3, 4, 5}));

    ASSERT_TRUE(list.insertAfterObject(pool.links[1], pool.make(11)));  // behind 2
    ASSERT_TRUE(list.insertBeforeObject(pool.links[1], pool.make(-1))); // searched: in front of 2
    EXPECT_EQ(chainOf(list), (Values{0, 1, -1, 2, 11, 3, 4, 5}));

    // insertBefore searches: a link or iterator position from elsewhere is refused.
    Pool others;
    CmILinkedList other;
    appendAll(other, others.make({7}));
    std::unique_ptr<CmIterator> foreign(other.newIterator());
    Link* spare = pool.make(99);
    EXPECT_FALSE(list.insertBefore(foreign.get(), spare));
    EXPECT_FALSE(list.insertBeforeObject(others.links[0], spare));
    iterator->first();
    while (!iterator->isDone())
        iterator->next();
    EXPECT_FALSE(list.insertBefore(iterator.get(), spare)); // done iterator
    EXPECT_FALSE(list.insertAfter(iterator.get(), spare));
    EXPECT_EQ(list.count(), 8);
    EXPECT_EQ(spare->getNext(), nullptr);
}

TEST_F(CollectionsIntrusiveILinkedList, ReplaceAtKeepsIndexZeroAndTakesTheLastPlace) {
    Pool pool;
    CmILinkedList list;
    appendAll(list, pool.make({1, 2, 3}));
    Link* x = pool.make(10);
    EXPECT_FALSE(list.replaceAt(0, x)); // index 0 is refused
    EXPECT_FALSE(list.replaceAt(3, x));
    EXPECT_FALSE(list.replaceAt(-1, x));

    ASSERT_TRUE(list.replaceAt(2, x)); // count-1: x becomes the last link
    ASSERT_TRUE(list.append(pool.make(4)));
    EXPECT_EQ(chainOf(list), (Values{1, 2, 10, 4}));

    ASSERT_TRUE(list.replaceAt(1, pool.make(20)));
    EXPECT_EQ(chainOf(list), (Values{1, 20, 10, 4}));
    EXPECT_EQ(pool.links[1]->getNext(), x);            // the replaced link keeps its next
    ASSERT_TRUE(list.replaceAt(1, pool.links.back())); // by itself: nothing changes
    EXPECT_EQ(chainOf(list), (Values{1, 20, 10, 4}));
}

TEST_F(CollectionsIntrusiveILinkedList, RemovalsUnlinkByIdentity) {
    Pool pool;
    CmILinkedList list;
    appendAll(list, pool.make({1, 2, 3, 4, 5}));
    auto& l = pool.links;

    ASSERT_TRUE(list.removeIdentical(l[0])); // first
    EXPECT_EQ(l[0]->getNext(), nullptr);
    ASSERT_TRUE(list.removeIdentical(l[4])); // last: its predecessor becomes last
    ASSERT_TRUE(list.append(pool.make(6)));
    EXPECT_EQ(chainOf(list), (Values{2, 3, 4, 6}));
    ASSERT_TRUE(list.removeIdentical(l[2])); // middle
    EXPECT_EQ(l[2]->getNext(), nullptr);
    EXPECT_EQ(chainOf(list), (Values{2, 4, 6}));
    EXPECT_FALSE(list.removeIdentical(l[2])); // not in the list any more
    EXPECT_FALSE(list.removeIdentical(nullptr));

    // By iterator: the iterator keeps standing on the removed link, which ends its walk.
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->next();
    ASSERT_TRUE(list.remove(iterator.get())); // 4
    EXPECT_EQ(iterator->current(), l[3]);
    iterator->next();
    EXPECT_TRUE(iterator->isDone());
    EXPECT_FALSE(list.remove(iterator.get()));
    EXPECT_EQ(chainOf(list), (Values{2, 6}));

    // By value: some link must equal the object, and the object itself must be in the list.
    Link twin(2);
    EXPECT_FALSE(list.remove(static_cast<CmObject*>(&twin)));
    Link stranger(8);
    EXPECT_FALSE(list.remove(static_cast<CmObject*>(&stranger)));
    ASSERT_TRUE(list.remove(static_cast<CmObject*>(l[1])));
    EXPECT_EQ(chainOf(list), (Values{6}));

    EXPECT_FALSE(list.removeAt(1));
    ASSERT_TRUE(list.removeAt(0));
    EXPECT_EQ(chainOf(list), (Values{}));
    EXPECT_FALSE(list.removeAt(0));
    EXPECT_FALSE(list.removeIdentical(l[1]));
}

TEST_F(CollectionsIntrusiveILinkedList, RemoveFirstAndLastHandTheLinkOver) {
    Pool pool;
    CmILinkedList list;
    list.setShared(true);
    appendAll(list, pool.make({1, 2, 3}));
    CmILink* last = list.removeLast();
    ASSERT_EQ(last, pool.links[2]);
    EXPECT_EQ(refCountOf(last), 2u); // the list's reference goes with it
    last->release();
    CmILink* first = list.removeFirst();
    ASSERT_EQ(first, pool.links[0]);
    EXPECT_EQ(first->getNext(), nullptr);
    first->release();
    EXPECT_EQ(chainOf(list), (Values{2}));
    EXPECT_EQ(list.removeLast(), pool.links[1]);
    pool.links[1]->release();
    EXPECT_EQ(chainOf(list), (Values{}));
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);
}

// Mode 2: each way of inserting adds one reference to the link, each discarding removal takes it back.
TEST_F(CollectionsIntrusiveILinkedList, SharedModeCountsEveryInsertionAndRemoval) {
    expectInsertionsCountInSharedMode<CmILinkedList>(
        {
            {"append", [](CmILinkedList& list, CmIterator&, Link* x) { return list.append(x); }},
            {"add", [](CmILinkedList& list, CmIterator&, Link* x) { return list.add(x); }},
            {"prepend", [](CmILinkedList& list, CmIterator&, Link* x) { return list.prepend(x); }},
            {"insertAt", [](CmILinkedList& list, CmIterator&, Link* x) { return list.insertAt(1, x); }},
            {"insertBefore", [](CmILinkedList& list, CmIterator& at, Link* x) { return list.insertBefore(&at, x); }},
            {"insertAfter", [](CmILinkedList& list, CmIterator& at, Link* x) { return list.insertAfter(&at, x); }},
            {"insertBeforeObject",
             [](CmILinkedList& list, CmIterator& at, Link* x) {
                 return list.insertBeforeObject(static_cast<CmILink*>(at.current()), x);
             }},
            {"insertAfterObject",
             [](CmILinkedList& list, CmIterator& at, Link* x) {
                 return list.insertAfterObject(static_cast<CmILink*>(at.current()), x);
             }},
            {"replaceAt", [](CmILinkedList& list, CmIterator&, Link* x) { return list.replaceAt(1, x); }},
        },
        1); // on 2: index 0 cannot be replaced
    // The other discarding removals release as well; removeAll releases every link once.
    Pool pool;
    CmILinkedList list;
    removeThreeInSharedMode(list, pool);
    EXPECT_EQ(refCountOf(pool.links[3]), 2u);
    list.removeAll();
    EXPECT_EQ(refCountOf(pool.links[3]), 1u);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(CollectionsIntrusiveILinkedList, AnOwningListReleasesItsLinksOnce) {
    {
        CmILinkedList list;
        list.setOwnership(true);
        for (int32 i = 0; i < 3; ++i)
            list.append(new Link(i)); // taken over
        auto* taken = new Link(3);
        taken->addRef();
        list.append(taken);
        EXPECT_EQ(Link::live, liveAtStart + 4);
        list.removeIdentical(taken); // released once, the extra reference keeps it
        EXPECT_EQ(refCountOf(taken), 1u);
        taken->release();
    }
    EXPECT_EQ(Link::live, liveAtStart);
}

// In mode 0 the list holds no reference and touches no link when it is emptied or destroyed: its
// links may be gone by then (AddressSanitizer would report a touch).
TEST_F(CollectionsIntrusiveILinkedList, ANonOwningListTouchesNoLinkWhenItGoes) {
    auto* list = new CmILinkedList;
    std::vector<Link*> links{new Link(1), new Link(2), new Link(3)};
    for (Link* link : links)
        list->append(link);
    for (Link* link : links)
        EXPECT_EQ(refCountOf(link), 1u);
    for (Link* link : links)
        link->release();
    list->release();
}

TEST_F(CollectionsIntrusiveILinkedList, LinksDroppedByRemoveAllCanBeInsertedAgain) {
    expectLinksDroppedByRemoveAllInsertedAgain<CmILinkedList>([](const std::vector<Link*>& l) {
        EXPECT_EQ(l[0]->getNext(), l[1]); // pointers left as they were
    });
}

TEST_F(CollectionsIntrusiveILinkedList, IteratorWalksBothWays) {
    Pool pool;
    CmILinkedList list;
    std::unique_ptr<CmIterator> empty(list.newIterator());
    EXPECT_TRUE(empty->isDone());
    EXPECT_EQ(empty->next(), nullptr);
    EXPECT_EQ(empty->previous(), nullptr);
    appendAll(list, pool.make({1, 2, 3}));
    auto& l = pool.links;

    std::unique_ptr<CmIterator> iterator(list.newIterator());
    EXPECT_EQ(iterator->current(), l[0]);
    EXPECT_EQ(iterator->next(), l[0]);
    EXPECT_EQ(iterator->previous(), l[1]); // returns the position, then steps back
    EXPECT_EQ(iterator->current(), l[0]);
    EXPECT_EQ(iterator->previous(), l[0]);
    EXPECT_TRUE(iterator->isDone()); // before the first
    iterator->last();
    EXPECT_EQ(iterator->current(), l[2]);
    EXPECT_EQ(iterator->goBack(2), l[0]);
    EXPECT_EQ(iterator->advance(1), l[1]);
    EXPECT_TRUE(iterator->seek(l[2]));
    EXPECT_EQ(iterator->current(), l[2]);
    Link stranger(5);
    EXPECT_TRUE(iterator->seek(&stranger));
    EXPECT_TRUE(iterator->isDone());
    iterator->first();
    EXPECT_EQ(iterator->current(), l[0]);
    EXPECT_EQ(list.indexOfCurrent(iterator.get()), 0);
    iterator->advance(2);
    EXPECT_EQ(list.indexOfCurrent(iterator.get()), 2);
    iterator->next();
    EXPECT_EQ(list.indexOfCurrent(iterator.get()), -1);
    EXPECT_EQ(list.indexOfCurrent(nullptr), -1);
}

TEST_F(CollectionsIntrusiveILinkedList, SearchesAskTheLinksEquals) {
    Pool pool;
    CmILinkedList list;
    expectSearchesAskTheLinksEquals<CmILinkedList, IntrusiveTestDLink>(list, pool);
    const CmContainer& protocol = list;
    Link one(1);
    EXPECT_FALSE(protocol.contains(nullptr));
    EXPECT_EQ(protocol.at(2), pool.links[2]);
    EXPECT_EQ(protocol.at(-1), nullptr);
    EXPECT_FALSE(protocol.containsIdentical(&one));
    EXPECT_EQ(list.indexOf(nullptr), -1);
}

TEST_F(CollectionsIntrusiveILinkedList, CopiesCloneFromAnOwningSourceAndShareOtherwise) {
    CmILinkedList owning;
    owning.setOwnership(true);
    for (int32 value : {1, 2, 3})
        owning.append(new Link(value));

    CmILinkedList copy(owning);
    EXPECT_EQ(copy.getOwnership(), 1);
    EXPECT_EQ(chainOf(copy), (Values{1, 2, 3}));
    EXPECT_NE(copy.getFirst(), owning.getFirst());
    EXPECT_EQ(chainOf(owning), (Values{1, 2, 3}));
    EXPECT_EQ(Link::live, liveAtStart + 6);

    CmObject* cloned = owning.clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_STREQ(cloned->className(), "CmILinkedList");
    EXPECT_EQ(chainOf(*static_cast<CmILinkedList*>(cloned)), (Values{1, 2, 3}));
    cloned->release();

    copy = copy; // nothing for itself
    EXPECT_EQ(chainOf(copy), (Values{1, 2, 3}));
    CmILinkedList empty;
    copy = empty;
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(copy.getOwnership(), 0);
    EXPECT_EQ(Link::live, liveAtStart + 3);

    // A shared source: the copy holds the same links, with a reference each, on the one chain.
    Pool pool;
    CmILinkedList shared;
    shared.setShared(true);
    appendAll(shared, pool.make({4, 5}));
    {
        CmILinkedList sharing(static_cast<const CmContainer&>(shared));
        EXPECT_EQ(sharing.getFirst(), shared.getFirst());
        EXPECT_EQ(chainOf(sharing), (Values{4, 5}));
        EXPECT_EQ(refCountOf(pool.links[0]), 3u);
    }
    EXPECT_EQ(refCountOf(pool.links[0]), 2u);
    EXPECT_EQ(chainOf(shared), (Values{4, 5}));
}

// --- stored form: the container record ---

TEST_F(CollectionsIntrusiveILinkedList, StoredFormMatchesTheFixture) {
    CmILinkedList list;
    // Mode 2, count 2, values 7 and 0x01020304.
    expectFixtureRoundTrip(list, "cmilinkedlist_record.bin", 14u, 2, {7, 0x01020304});
    EXPECT_EQ(refCountOf(list.getFirst()), 1u); // the list holds the one reference the read handed over
}

// A record that names an object that is not a link, or the same link twice, ends the read; the links
// read before stay and nothing leaks.
TEST_F(CollectionsIntrusiveILinkedList, ARecordWithForeignOrRepeatedObjectsIsRefused) {
    for (int32 bad : {-3, -2}) {
        SCOPED_TRACE(bad);
        expectRecordRefused<CmILinkedList>(1, {5, bad, 6}, {5});
    }
    // The attribute form: the same link twice in the object list.
    expectRepeatedAttributeLinkTakenOnce<CmILinkedList>(1);
}

} // namespace
} // namespace Korvane::CollectionsTests

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/lists/cmdlinkedlist.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace Korvane::CollectionsTests {
namespace {

// What both lists share, run on each.
template <class List> class CollectionsLists : public ::testing::Test {
protected:
    void SetUp() override { liveAtStart = CollectionsItem::live; }
    void TearDown() override {
        pool.clear();
        EXPECT_EQ(CollectionsItem::live, liveAtStart);
    }
    void fill(List& list, std::initializer_list<int32> items) {
        for (int32 value : items)
            ASSERT_TRUE(list.add(pool.make(value)));
    }
    ItemPool pool;
    int32 liveAtStart = 0;
};
using ListKinds = ::testing::Types<CmLinkedList, CmDLinkedList>;
TYPED_TEST_SUITE(CollectionsLists, ListKinds);

TYPED_TEST(CollectionsLists, InsertAtEdges) {
    TypeParam list;
    CollectionsItem* x = this->pool.make(9);
    EXPECT_TRUE(list.insertAt(0, x)); // empty: appends
    EXPECT_EQ(list.count(), 1);
    EXPECT_FALSE(list.insertAt(-1, x));
    EXPECT_FALSE(list.insertAt(2, x));
    EXPECT_FALSE(list.insertAt(0, nullptr));
    EXPECT_TRUE(list.insertAt(1, this->pool.make(3))); // count: appends
    EXPECT_TRUE(list.insertAt(0, this->pool.make(1)));
    EXPECT_TRUE(list.insertAt(2, this->pool.make(5)));
    EXPECT_EQ(values(list), (std::vector<int32>{1, 9, 5, 3}));
    EXPECT_EQ(valuesBack(list), (std::vector<int32>{3, 5, 9, 1}));
    EXPECT_EQ(list.size(), 4);
}

TYPED_TEST(CollectionsLists, InsertAtLandsAtTheIndexEvenWithRepeatedObjects) {
    TypeParam list;
    CollectionsItem* a = this->pool.make(1);
    list.add(a);
    list.add(this->pool.make(2));
    list.add(a);
    EXPECT_TRUE(list.insertAt(2, this->pool.make(7)));
    EXPECT_EQ(values(list), (std::vector<int32>{1, 2, 7, 1}));
}

TYPED_TEST(CollectionsLists, EndsAndReferences) {
    TypeParam list;
    list.setOwnership(true);
    auto* first = new CollectionsItem(1);
    list.append(new CollectionsItem(2));
    list.prepend(first);
    list.append(new CollectionsItem(3));
    EXPECT_FALSE(list.append(nullptr));
    EXPECT_FALSE(list.prepend(nullptr));

    CmObject* taken = list.removeFirst(); // handed over with its count unchanged
    EXPECT_EQ(taken, first);
    EXPECT_EQ(refCountOf(taken), 1u);
    taken->release();
    CmObject* last = list.removeLast();
    EXPECT_EQ(valueOf(last), 3);
    last->release();
    EXPECT_EQ(values(list), (std::vector<int32>{2}));
    CmObject* only = list.removeLast();
    only->release();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);
    EXPECT_TRUE(list.append(new CollectionsItem(4))); // first and last were reset
    EXPECT_EQ(values(list), (std::vector<int32>{4}));
    EXPECT_EQ(valuesBack(list), (std::vector<int32>{4}));
}

TYPED_TEST(CollectionsLists, ReplaceAtInSharedMode) {
    TypeParam list;
    list.setShared(true);
    CollectionsItem* old = this->pool.make(1);
    CollectionsItem* fresh = this->pool.make(2);
    list.add(this->pool.make(0));
    list.add(old);
    EXPECT_TRUE(list.replaceAt(1, fresh));
    EXPECT_EQ(refCountOf(old), 1u);
    EXPECT_EQ(refCountOf(fresh), 2u);
    EXPECT_TRUE(list.replaceAt(1, fresh));
    EXPECT_EQ(refCountOf(fresh), 2u);
    EXPECT_FALSE(list.replaceAt(2, old));
    EXPECT_FALSE(list.replaceAt(-1, old));
    EXPECT_FALSE(list.replaceAt(0, nullptr));
    EXPECT_EQ(values(list), (std::vector<int32>{0, 2}));
}

TYPED_TEST(CollectionsLists, RemoveByIdentityAndIndex) {
    TypeParam list;
    this->fill(list, {1, 2, 3, 4});
    CollectionsItem equalToTwo(2);
    EXPECT_FALSE(list.remove(static_cast<CmObject*>(&equalToTwo)));
    EXPECT_TRUE(list.remove(static_cast<CmObject*>(this->pool.items[3]))); // the last
    EXPECT_TRUE(list.remove(static_cast<CmObject*>(this->pool.items[0]))); // the first
    EXPECT_EQ(values(list), (std::vector<int32>{2, 3}));
    EXPECT_EQ(valuesBack(list), (std::vector<int32>{3, 2}));
    EXPECT_TRUE(list.append(this->pool.make(5))); // the last was moved back
    EXPECT_EQ(values(list), (std::vector<int32>{2, 3, 5}));
    EXPECT_FALSE(list.removeAt(3));
    EXPECT_TRUE(list.removeAt(1));
    EXPECT_EQ(values(list), (std::vector<int32>{2, 5}));
}

TYPED_TEST(CollectionsLists, ObjectNeighboursAndIndexQueries) {
    TypeParam list;
    this->fill(list, {1, 2, 3});
    CollectionsItem* two = this->pool.items[1];
    EXPECT_TRUE(list.insertAfterObject(two, this->pool.make(7)));
    EXPECT_TRUE(list.insertBeforeObject(two, this->pool.make(6)));
    EXPECT_EQ(values(list), (std::vector<int32>{1, 6, 2, 7, 3}));
    CollectionsItem stranger(42);
    EXPECT_FALSE(list.insertAfterObject(&stranger, this->pool.make(8)));
    EXPECT_FALSE(list.insertBeforeObject(nullptr, this->pool.make(8)));
    EXPECT_FALSE(list.insertAfterObject(two, nullptr));
    TypeParam empty;
    EXPECT_FALSE(empty.insertAfterObject(two, this->pool.make(8)));

    CollectionsItem equalToSeven(7);
    EXPECT_EQ(list.indexOf(&equalToSeven), 3);
    EXPECT_EQ(list.indexOf(&stranger), -1);
    EXPECT_EQ(list.indexOf(nullptr), -1);
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->advance(4);
    EXPECT_EQ(list.indexOfCurrent(iterator.get()), 4);
    iterator->next();
    EXPECT_EQ(list.indexOfCurrent(iterator.get()), -1);
}

TYPED_TEST(CollectionsLists, InsertBeforeAndAfterAnIterator) {
    TypeParam list;
    this->fill(list, {1, 2, 3});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->advance(1);
    EXPECT_TRUE(list.insertBefore(iterator.get(), this->pool.make(8)));
    EXPECT_TRUE(list.insertAfter(iterator.get(), this->pool.make(9)));
    EXPECT_EQ(values(list), (std::vector<int32>{1, 8, 2, 9, 3}));
    iterator->last();
    EXPECT_TRUE(list.insertAfter(iterator.get(), this->pool.make(4))); // behind the last
    EXPECT_TRUE(list.append(this->pool.make(5)));
    EXPECT_EQ(values(list), (std::vector<int32>{1, 8, 2, 9, 3, 4, 5}));
    iterator->first();
    EXPECT_TRUE(list.insertBefore(iterator.get(), this->pool.make(0))); // in front of the first
    EXPECT_EQ(valueOf(list.at(0)), 0);
    iterator->last();
    iterator->next();
    EXPECT_FALSE(list.insertBefore(iterator.get(), this->pool.make(6))); // done: no element
    EXPECT_FALSE(list.insertAfter(nullptr, this->pool.make(6)));
}

TYPED_TEST(CollectionsLists, AppendAllKeepsTheModeAndClonesNothing) {
    CmArray source;
    source.setOwnership(true);
    auto* item = new CollectionsItem(3);
    source.add(item);
    TypeParam list;
    const int32 clones = CollectionsItem::clones;
    EXPECT_TRUE(list.appendAll(&source));
    EXPECT_EQ(list.getOwnership(), 0);
    EXPECT_EQ(list.at(0), item);
    EXPECT_EQ(CollectionsItem::clones, clones);
    EXPECT_FALSE(list.appendAll(nullptr));
    EXPECT_TRUE(list.appendAll(&list)); // itself: once
    EXPECT_EQ(list.count(), 2);
    list.removeAll();
}

TYPED_TEST(CollectionsLists, AssignmentAndClone) {
    TypeParam source;
    source.setShared(true);
    this->fill(source, {1, 2});
    TypeParam target;
    this->fill(target, {5});
    target = source;
    EXPECT_EQ(target.getOwnership(), 2);
    EXPECT_EQ(values(target), (std::vector<int32>{1, 2}));
    target = target;
    EXPECT_EQ(values(target), (std::vector<int32>{1, 2}));
    CmObject* copy = source.clone();
    EXPECT_STREQ(copy->className(), source.className());
    EXPECT_EQ(values(*static_cast<CmContainer*>(copy)), (std::vector<int32>{1, 2}));
    EXPECT_EQ(refCountOf(this->pool.items[0]), 4u);
    copy->release();
    EXPECT_EQ(refCountOf(this->pool.items[0]), 3u);
}

TYPED_TEST(CollectionsLists, IteratorFirstLastAndPrevious) {
    TypeParam list;
    this->fill(list, {1, 2, 3});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    EXPECT_EQ(valueOf(iterator->previous()), 1); // on the first node: returns it, then done
    EXPECT_TRUE(iterator->isDone());
    iterator->last();
    EXPECT_EQ(valueOf(iterator->current()), 3);
    EXPECT_EQ(valueOf(iterator->goBack(2)), 1);
    EXPECT_EQ(valueOf(iterator->advance(1)), 2);
    iterator->first();
    EXPECT_EQ(valueOf(iterator->next()), 1);
}

// Destroys what the list releases and, while doing so, asks the list for its count.
TYPED_TEST(CollectionsLists, ReleasesSeeAnEmptyList) {
    static CmContainer* watched = nullptr;
    static std::vector<int32> seen;
    seen.clear();
    TypeParam list;
    list.setOwnership(true);
    for (int32 i = 0; i < 3; ++i)
        list.add(new CollectionsItem(i));
    watched = &list;
    CollectionsItem::onDestroy = [](CollectionsItem*) {
        seen.push_back(watched->count());
        EXPECT_EQ(watched->at(0), nullptr);
    };
    list.removeAll();
    CollectionsItem::onDestroy = nullptr;
    EXPECT_EQ(seen, (std::vector<int32>{0, 0, 0}));
}

TYPED_TEST(CollectionsLists, RandomRunAgainstVector) {
    std::mt19937 random(99);
    for (int32 i = 0; i < 24; ++i)
        this->pool.make(i);
    TypeParam list;
    list.setShared(true);
    std::vector<CollectionsItem*> model;
    auto pick = [&] { return this->pool.items[random() % this->pool.items.size()]; };
    // The index a list's identity removal takes for an object stored at these places.
    auto identityIndex = [&](CollectionsItem* item) -> int32 {
        auto found = std::find(model.begin(), model.end(), item);
        if (found == model.end()) return -1;
        if constexpr (std::is_same_v<TypeParam, CmDLinkedList>) {
            if (model.front() != item && model.back() == item) return static_cast<int32>(model.size()) - 1;
        }
        return static_cast<int32>(found - model.begin());
    };
    for (int step = 0; step < 20000; ++step) {
        const int32 n = static_cast<int32>(model.size());
        switch (random() % 10) {
        case 0: {
            CollectionsItem* item = pick();
            ASSERT_TRUE(list.append(item));
            model.push_back(item);
            break;
        }
        case 1: {
            CollectionsItem* item = pick();
            ASSERT_TRUE(list.prepend(item));
            model.insert(model.begin(), item);
            break;
        }
        case 2: {
            const int32 index = static_cast<int32>(random() % (n + 2)) - 1;
            CollectionsItem* item = pick();
            const bool ok = index >= 0 && index <= n;
            ASSERT_EQ(list.insertAt(index, item), ok);
            if (ok) model.insert(model.begin() + index, item);
            break;
        }
        case 3: {
            CollectionsItem* item = pick();
            const int32 index = identityIndex(item);
            ASSERT_EQ(list.remove(static_cast<CmObject*>(item)), index >= 0);
            if (index >= 0) model.erase(model.begin() + index);
            break;
        }
        case 4: {
            const int32 index = static_cast<int32>(random() % (n + 1));
            const bool ok = index < n;
            int32 taken = ok ? identityIndex(model[index]) : -1;
            ASSERT_EQ(list.removeAt(index), ok);
            if (ok) model.erase(model.begin() + taken);
            break;
        }
        case 5: {
            CmObject* first = list.removeFirst();
            ASSERT_EQ(first, n ? model.front() : nullptr);
            if (first) {
                model.erase(model.begin());
                first->release(); // the list's reference, handed over
            }
            break;
        }
        case 6: {
            CmObject* last = list.removeLast();
            ASSERT_EQ(last, n ? model.back() : nullptr);
            if (last) {
                model.pop_back();
                last->release();
            }
            break;
        }
        case 7: {
            if (n == 0) break;
            const int32 index = static_cast<int32>(random() % n);
            CollectionsItem* item = pick();
            ASSERT_TRUE(list.replaceAt(index, item));
            model[index] = item;
            break;
        }
        case 8: {
            CollectionsItem* item = pick();
            auto found = std::find(model.begin(), model.end(), item);
            ASSERT_EQ(list.containsIdentical(item), found != model.end());
            ASSERT_EQ(list.indexOf(item), found == model.end() ? -1 : static_cast<int32>(found - model.begin()));
            break;
        }
        case 9: {
            if (random() % 300 == 0) {
                list.removeAll();
                model.clear();
            }
            break;
        }
        }
        ASSERT_EQ(list.count(), static_cast<int32>(model.size()));
        if (step % 101 == 0) {
            std::vector<int32> expected;
            for (CollectionsItem* item : model)
                expected.push_back(item->value);
            ASSERT_EQ(values(list), expected);
            std::reverse(expected.begin(), expected.end());
            ASSERT_EQ(valuesBack(list), expected);
        }
    }
    for (int32 i = 0; i < list.count(); ++i)
        ASSERT_EQ(list.at(i), model[i]);
    for (CollectionsItem* item : this->pool.items)
        ASSERT_EQ(refCountOf(item), 1u + std::count(model.begin(), model.end(), item));
    list.removeAll();
}

// --- what only the singly linked list does ---

TEST(CollectionsLinkedList, InsertBeforeFindsTheFirstOccurrenceOfTheCurrentElement) {
    ItemPool pool;
    CmLinkedList list;
    CollectionsItem* a = pool.make(1);
    list.add(a);
    list.add(pool.make(2));
    list.add(a);
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->advance(2); // on the second A
    EXPECT_TRUE(list.insertBefore(iterator.get(), pool.make(9)));
    EXPECT_EQ(values(list), (std::vector<int32>{9, 1, 2, 1}));
    // Any kind of iterator will do: it is only asked for its current element.
    CmArray other;
    other.add(pool.items[1]);
    std::unique_ptr<CmIterator> foreign(other.newIterator());
    EXPECT_TRUE(list.insertAfter(foreign.get(), pool.make(5)));
    EXPECT_EQ(values(list), (std::vector<int32>{9, 1, 2, 5, 1}));
}

TEST(CollectionsLinkedList, RemoveAtTakesTheFirstOccurrence) {
    ItemPool pool;
    CmLinkedList list;
    CollectionsItem* a = pool.make(1);
    CollectionsItem* b = pool.make(2);
    list.add(a);
    list.add(b);
    list.add(a);
    EXPECT_TRUE(list.removeAt(2));
    EXPECT_EQ(list.at(0), b);
    EXPECT_EQ(list.at(1), a);
    EXPECT_EQ(list.count(), 2);
}

TEST(CollectionsLinkedList, InsertSorted) {
    struct Case {
        int32 value;
        int32 index; // where the new element lands in 1, 3, 5
    };
    for (Case c : {Case{3, 2}, Case{1, 0}, Case{5, 3}, Case{0, 0}, Case{4, 2}, Case{9, 3}}) {
        SCOPED_TRACE(c.value);
        ItemPool pool;
        CmLinkedList list;
        for (int32 value : {1, 3, 5})
            list.add(pool.make(value));
        CollectionsItem* added = pool.make(c.value);
        EXPECT_TRUE(list.insertSorted(added));
        EXPECT_EQ(list.indexOfIdentical(added), c.index);
        std::vector<int32> got = values(list);
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    }
    ItemPool pool;
    CmLinkedList list;
    EXPECT_FALSE(list.insertSorted(nullptr));
    EXPECT_TRUE(list.insertSorted(pool.make(2)));
    EXPECT_EQ(list.indexOfIdentical(pool.items[0]), 0);
    EXPECT_EQ(list.indexOfIdentical(nullptr), -1);
}

// --- stored form (the container record) ---

TEST(CollectionsLinkedList, StoredFormMatchesTheFixture) {
    std::ifstream file(std::string(KR_TEST_DATA_DIR) + "/collections/tests/data/cmlinkedlist_record.bin",
                       std::ios::binary);
    const std::vector<uint8> fixture((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(fixture.size(), 14u);
    const int32 live = CollectionsItem::live;
    {
        TestArchive in(fixture, false);
        CmLinkedList list;
        ASSERT_TRUE(list.read(in));
        EXPECT_EQ(list.getOwnership(), 2);
        EXPECT_EQ(values(list), (std::vector<int32>{1, 65536}));
        TestArchive out;
        ASSERT_TRUE(list.write(out));
        EXPECT_EQ(out.bytes(), fixture);
    }
    EXPECT_EQ(CollectionsItem::live, live);
}

} // namespace
} // namespace Korvane::CollectionsTests

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace Korvane::CollectionsTests {
namespace {

std::vector<uint8> readFixture(const char* name) {
    std::ifstream file(std::string(KR_TEST_DATA_DIR) + "/collections/tests/data/" + name, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(file), {});
}

// Fills an array (mode 0) with pool items of the values.
void fill(CmArray& array, ItemPool& pool, std::initializer_list<int32> items) {
    for (int32 value : items)
        ASSERT_TRUE(array.add(pool.make(value)));
}

TEST(CollectionsArray, GrowthSteps) {
    ItemPool pool;
    CmArray doubling(0, -1);
    EXPECT_EQ(doubling.size(), 0);
    std::vector<int32> sizes;
    for (int32 i = 1; i <= 21; ++i) {
        ASSERT_TRUE(doubling.add(pool.make(i)));
        if (i == 1 || i == 10 || i == 11 || i == 20 || i == 21) sizes.push_back(doubling.size());
    }
    EXPECT_EQ(sizes, (std::vector<int32>{10, 10, 20, 20, 40}));

    auto* made = static_cast<CmArray*>(ClassFactory::instance()->createInstanceByName("CmArray"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->size(), 0);
    EXPECT_EQ(made->getGrowthStep(), 10);
    made->add(pool.make(1));
    EXPECT_EQ(made->size(), 10);
    for (int32 i = 0; i < 10; ++i)
        made->add(pool.make(i));
    EXPECT_EQ(made->size(), 20);
    made->release();

    CmArray fixed(2, 0);
    EXPECT_EQ(fixed.size(), 2);
    EXPECT_TRUE(fixed.add(pool.make(1)));
    EXPECT_TRUE(fixed.add(pool.make(2)));
    EXPECT_FALSE(fixed.add(pool.make(3)));
    EXPECT_FALSE(fixed.insertAt(0, pool.items.back()));
    EXPECT_FALSE(fixed.insertSorted(pool.items.back()));
    EXPECT_EQ(fixed.count(), 2);
    EXPECT_EQ(values(fixed), (std::vector<int32>{1, 2}));

    CmArray below(0, -7); // below -1 grows as -1
    below.add(pool.make(1));
    EXPECT_EQ(below.size(), 10);
}

TEST(CollectionsArray, InsertAtReplaceAtRemoveAt) {
    ItemPool pool;
    CmArray array;
    fill(array, pool, {1, 2, 3});
    CollectionsItem* x = pool.make(9);
    EXPECT_TRUE(array.insertAt(3, x)); // count: appends
    EXPECT_FALSE(array.insertAt(5, x));
    EXPECT_FALSE(array.insertAt(-1, x));
    EXPECT_FALSE(array.insertAt(0, nullptr));
    EXPECT_TRUE(array.insertAt(1, pool.make(8)));
    EXPECT_EQ(values(array), (std::vector<int32>{1, 8, 2, 3, 9}));

    EXPECT_TRUE(array.replaceAt(0, pool.make(7)));
    EXPECT_FALSE(array.replaceAt(5, x));
    EXPECT_FALSE(array.replaceAt(-1, x));
    EXPECT_FALSE(array.replaceAt(0, nullptr));
    EXPECT_EQ(values(array), (std::vector<int32>{7, 8, 2, 3, 9}));

    EXPECT_FALSE(array.removeAt(5));
    EXPECT_FALSE(array.removeAt(-1));
    EXPECT_TRUE(array.removeAt(1));
    EXPECT_TRUE(array.removeAt(3)); // the last
    EXPECT_EQ(values(array), (std::vector<int32>{7, 2, 3}));
    EXPECT_FALSE(array.remove(static_cast<CmObject*>(x))); // not stored any more
    EXPECT_EQ(array.size(), 10);
}

TEST(CollectionsArray, ReplaceAtMovesReferencesByMode) {
    ItemPool pool;
    CmArray shared;
    shared.setShared(true);
    CollectionsItem* old = pool.make(1);
    CollectionsItem* fresh = pool.make(2);
    shared.add(old);
    ASSERT_EQ(refCountOf(old), 2u);
    EXPECT_TRUE(shared.replaceAt(0, fresh));
    EXPECT_EQ(refCountOf(old), 1u);
    EXPECT_EQ(refCountOf(fresh), 2u);
    EXPECT_TRUE(shared.replaceAt(0, fresh)); // itself: nothing changes hands
    EXPECT_EQ(refCountOf(fresh), 2u);

    CmArray owning;
    owning.setOwnership(true);
    auto* first = new CollectionsItem(5);
    owning.add(first);
    EXPECT_TRUE(owning.replaceAt(0, first)); // stays alive
    EXPECT_EQ(valueOf(owning.at(0)), 5);
    const int32 live = CollectionsItem::live;
    EXPECT_TRUE(owning.replaceAt(0, new CollectionsItem(6)));
    EXPECT_EQ(CollectionsItem::live, live); // the first was released, the new one taken over
}

TEST(CollectionsArray, SetSize) {
    const int32 live = CollectionsItem::live;
    CmArray array(0, 10);
    array.setOwnership(true);
    for (int32 value : {1, 2, 3})
        array.add(new CollectionsItem(value));
    EXPECT_TRUE(array.setSize(1));
    EXPECT_EQ(array.count(), 1);
    EXPECT_EQ(array.size(), 1);
    EXPECT_EQ(CollectionsItem::live, live + 1); // the last two released
    EXPECT_TRUE(array.setSize(5));
    EXPECT_EQ(array.size(), 5);
    EXPECT_EQ(values(array), (std::vector<int32>{1}));
    EXPECT_FALSE(array.setSize(-1));
    EXPECT_TRUE(array.setSize(0));
    EXPECT_EQ(array.count(), 0);
    EXPECT_EQ(array.size(), 0);
    EXPECT_EQ(CollectionsItem::live, live);
    EXPECT_TRUE(array.add(new CollectionsItem(4))); // grows again from nothing
    EXPECT_EQ(array.size(), 10);
}

TEST(CollectionsArray, SwapIndexOfAndIdentity) {
    ItemPool pool;
    CmArray array;
    fill(array, pool, {1, 2, 3, 2});
    EXPECT_FALSE(array.swap(0, array.count()));
    EXPECT_FALSE(array.swap(-1, 0));
    EXPECT_TRUE(array.swap(1, 1));
    EXPECT_TRUE(array.swap(0, 2));
    EXPECT_EQ(values(array), (std::vector<int32>{3, 2, 1, 2}));

    CollectionsItem two(2);
    EXPECT_EQ(array.indexOf(&two), 1);
    EXPECT_EQ(array.indexOf(nullptr), -1);
    EXPECT_EQ(array.indexOfIdentical(&two), -1);
    EXPECT_EQ(array.indexOfIdentical(pool.items[3]), 3);
    EXPECT_TRUE(array.containsIdentical(pool.items[3]));
    EXPECT_EQ(array.countEqual(&two), 2);

    std::unique_ptr<CmIterator> iterator(array.newIterator());
    iterator->advance(3);
    EXPECT_EQ(array.indexOfCurrent(iterator.get()), 3);
    iterator->advance(1);
    EXPECT_EQ(array.indexOfCurrent(iterator.get()), -1);
    CmArray empty;
    EXPECT_EQ(empty.indexOfCurrent(iterator.get()), -1);
}

TEST(CollectionsArray, Iterator) {
    ItemPool pool;
    CmArray array;
    fill(array, pool, {1, 2, 3});
    CmArrayIterator iterator(&array);
    EXPECT_EQ(iterator.getIndex(), 0);
    iterator.last();
    EXPECT_EQ(iterator.getIndex(), 2);
    EXPECT_EQ(valueOf(iterator.previous()), 3);
    EXPECT_EQ(valueOf(iterator.goBack(1)), 1);
    EXPECT_EQ(valueOf(iterator.previous()), 1);
    EXPECT_TRUE(iterator.isDone()); // index -1
    EXPECT_EQ(iterator.next(), nullptr);
    EXPECT_EQ(iterator.current(), nullptr);
    EXPECT_EQ(valueOf(iterator.advance(2)), 2); // from -1
    EXPECT_EQ(iterator.advance(0x7FFFFFFF), nullptr);
    EXPECT_TRUE(iterator.isDone());
    iterator.first();
    EXPECT_EQ(valueOf(iterator.current()), 1);
    // Removing while walking: take the element with next, then remove it.
    while (!iterator.isDone()) {
        CmObject* element = iterator.next();
        if (valueOf(element) == 1) array.remove(element);
    }
    EXPECT_EQ(values(array), (std::vector<int32>{2, 3}));
}

TEST(CollectionsArray, InsertSortedEdges) {
    ItemPool pool;
    CmArray array;
    EXPECT_FALSE(array.insertSorted(nullptr));
    EXPECT_TRUE(array.insertSorted(pool.make(3)));
    fill(array, pool, {5, 7});
    CollectionsItem* frontEqual = pool.make(3);
    EXPECT_TRUE(array.insertSorted(frontEqual)); // equal to the first, below the last: the very front
    EXPECT_EQ(array.at(0), frontEqual);
    CollectionsItem* backEqual = pool.make(7);
    EXPECT_TRUE(array.insertSorted(backEqual)); // equal to the last: at count
    EXPECT_EQ(array.at(4), backEqual);
    CollectionsItem* middle = pool.make(5);
    EXPECT_TRUE(array.insertSorted(middle)); // behind the equal one inside
    EXPECT_EQ(array.at(3), middle);
    EXPECT_TRUE(array.insertSorted(pool.make(6)));
    EXPECT_TRUE(array.insertSorted(pool.make(4)));
    EXPECT_EQ(values(array), (std::vector<int32>{3, 3, 4, 5, 5, 6, 7, 7}));
}

TEST(CollectionsArray, InsertPosition) {
    ItemPool pool;
    CmArray array;
    CollectionsItem four(4);
    EXPECT_EQ(array.insertPosition(nullptr, 0, 0), -1);
    EXPECT_EQ(array.insertPosition(&four, 0, 0), 0);
    fill(array, pool, {1, 3, 3, 5, 7});
    struct Case {
        int32 value, low, high, expected;
    };
    for (Case c : {Case{4, 0, 4, 3}, Case{3, 0, 4, 3}, Case{0, 0, 4, 0}, Case{1, 0, 4, 0}, Case{8, 0, 4, 5},
                   Case{7, 0, 4, 5}, Case{6, 1, 3, 4}, Case{4, 2, 2, 3}, Case{2, 0, -5, 1}, Case{5, 3, 1, 4}}) {
        SCOPED_TRACE(c.value);
        CollectionsItem key(c.value);
        EXPECT_EQ(array.insertPosition(&key, c.low, c.high), c.expected);
    }
}

TEST(CollectionsArray, MergeSortedCases) {
    struct Case {
        std::vector<int32> target, source, expected;
    };
    for (const Case& c :
         {Case{{1, 3, 5}, {2, 4}, {1, 2, 3, 4, 5}}, Case{{1, 2}, {0}, {0, 1, 2}}, Case{{1, 2}, {7}, {1, 2, 7}},
          Case{{1, 2}, {}, {1, 2}}, Case{{}, {3, 1}, {3, 1}}, Case{{5, 6}, {1, 2, 5}, {1, 2, 5, 5, 6}},
          Case{{3}, {1, 5}, {1, 3, 5}}, Case{{2, 4, 6, 8}, {1, 3, 5, 7, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}) {
        ItemPool pool;
        CmArray target(0, 0); // a fixed array grows through setSize
        target.setSize(static_cast<int32>(c.target.size()) + 0);
        for (int32 value : c.target)
            target.add(pool.make(value));
        CmLinkedList source;
        for (int32 value : c.source)
            source.add(pool.make(value));
        EXPECT_TRUE(target.mergeSorted(&source));
        EXPECT_EQ(values(target), c.expected);
    }
    CmArray array;
    EXPECT_FALSE(array.mergeSorted(nullptr));
}

TEST(CollectionsArray, MergeSortedKeepsEqualTargetElementsInFront) {
    ItemPool pool;
    CmArray target;
    target.setShared(true);
    fill(target, pool, {1, 3, 3, 5});
    CmArray source;
    CollectionsItem* three = pool.make(3);
    source.add(three);
    source.add(pool.make(4));
    EXPECT_TRUE(target.mergeSorted(&source));
    EXPECT_EQ(values(target), (std::vector<int32>{1, 3, 3, 3, 4, 5}));
    EXPECT_EQ(target.at(3), three);
    EXPECT_EQ(refCountOf(three), 2u); // retained by the mode
}

TEST(CollectionsArray, MergeSortedRandomAgainstReference) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        ItemPool pool;
        std::vector<int32> a(random() % 30), b(random() % 30);
        for (int32& v : a)
            v = static_cast<int32>(random() % 20);
        for (int32& v : b)
            v = static_cast<int32>(random() % 20);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        CmArray target;
        for (int32 v : a)
            target.add(pool.make(v));
        CmArray source;
        for (int32 v : b)
            source.add(pool.make(v));
        ASSERT_TRUE(target.mergeSorted(&source));
        std::vector<int32> expected;
        std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(expected));
        ASSERT_EQ(values(target), expected);
        // Every source element is stored exactly once.
        for (int32 i = 0; i < source.count(); ++i)
            ASSERT_TRUE(target.containsIdentical(source.at(i)));
        ASSERT_EQ(target.count(), static_cast<int32>(a.size() + b.size()));
    }
}

TEST(CollectionsArray, SortAgainstReference) {
    std::mt19937 random(11);
    for (int32 n : {0, 1, 2, 31, 32, 33, 41, 42, 100, 1000, 5000}) {
        SCOPED_TRACE(n);
        ItemPool pool;
        CmArray array;
        std::vector<int32> expected;
        for (int32 i = 0; i < n; ++i) {
            const int32 v = static_cast<int32>(random() % (n / 4 + 2));
            array.add(pool.make(v));
            expected.push_back(v);
        }
        array.sort();
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(values(array), expected);
    }
    // Already sorted, reversed and all-equal inputs stress the depth budget.
    for (int kind = 0; kind < 3; ++kind) {
        ItemPool pool;
        CmArray array;
        for (int32 i = 0; i < 3000; ++i)
            array.add(pool.make(kind == 0 ? i : (kind == 1 ? 3000 - i : 5)));
        array.sort();
        std::vector<int32> got = values(array);
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    }
}

// An element whose compare answers at random: the sort yields some order and stays inside the array.
class Erratic : public CmObject {
public:
    int32 compare(const CmObject*) const override { return static_cast<int32>(state() % 3) - 1; }
    static uint32 state() {
        static uint32 s = 1;
        s = s * 214013u + 2531011u;
        return (s >> 16) & 0x7FFF;
    }
};

TEST(CollectionsArray, SortSurvivesAnInconsistentCompare) {
    std::vector<Erratic*> made;
    CmArray array;
    for (int32 i = 0; i < 2000; ++i) {
        made.push_back(new Erratic);
        array.add(made.back());
    }
    array.sort();
    EXPECT_EQ(array.count(), 2000);
    for (Erratic* element : made)
        EXPECT_TRUE(array.containsIdentical(element));
    array.removeAll();
    for (Erratic* element : made)
        element->release();
}

TEST(CollectionsArray, CopyAssignmentAndConstructionFromAContainer) {
    ItemPool pool;
    CmArray source(25, 4);
    source.setShared(true);
    fill(source, pool, {1, 2});
    CmArray copy(source);
    EXPECT_EQ(copy.size(), 25);
    EXPECT_EQ(copy.getGrowthStep(), 4);
    EXPECT_EQ(copy.getOwnership(), 2);
    EXPECT_EQ(values(copy), (std::vector<int32>{1, 2}));
    EXPECT_EQ(refCountOf(pool.items[0]), 3u);

    CmArray assigned(3, 0);
    assigned.add(pool.make(9));
    assigned = source;
    EXPECT_EQ(assigned.size(), 25);
    EXPECT_EQ(assigned.getGrowthStep(), 4);
    EXPECT_EQ(values(assigned), (std::vector<int32>{1, 2}));
    assigned = assigned;
    EXPECT_EQ(values(assigned), (std::vector<int32>{1, 2}));

    CmLinkedList list;
    list.add(pool.make(5));
    list.add(pool.make(6));
    list.add(pool.make(7));
    CmArray fromList(list);
    EXPECT_EQ(fromList.size(), 3);
    EXPECT_EQ(fromList.getGrowthStep(), 10);
    EXPECT_EQ(values(fromList), (std::vector<int32>{5, 6, 7}));
    CmLinkedList empty;
    CmArray fromEmpty(empty);
    EXPECT_EQ(fromEmpty.size(), 0);

    CmObject* cloned = source.clone();
    EXPECT_STREQ(cloned->className(), "CmArray");
    EXPECT_EQ(static_cast<CmArray*>(cloned)->size(), 25);
    cloned->release();
}

// --- stored form ---

TEST(CollectionsArray, StoredFormMatchesTheFixture) {
    const std::vector<uint8> fixture = readFixture("cmarray_record.bin");
    ASSERT_EQ(fixture.size(), 22u);
    const int32 live = CollectionsItem::live;
    {
        TestArchive in(fixture, false);
        CmArray array(0, -1);
        ASSERT_TRUE(array.read(in));
        EXPECT_EQ(array.getGrowthStep(), 10);
        EXPECT_EQ(array.getOwnership(), 1);
        EXPECT_EQ(values(array), (std::vector<int32>{4, 8, -15}));
        TestArchive out;
        ASSERT_TRUE(array.write(out));
        EXPECT_EQ(out.bytes(), fixture);
    }
    EXPECT_EQ(CollectionsItem::live, live); // owned and released
}

TEST(CollectionsArray, DoublingStepIsWrittenAsTen) {
    ItemPool pool;
    CmArray array(0, -1);
    fill(array, pool, {4, 8, -15});
    array.setOwnership(true);
    pool.items.clear(); // owned by the array now
    TestArchive out;
    ASSERT_TRUE(array.write(out));
    EXPECT_EQ(out.bytes(), readFixture("cmarray_record.bin"));
}

TEST(CollectionsArray, StoredGrowthStepFromOutsideIsBounded) {
    std::vector<uint8> bytes;
    putInt32(bytes, 0x7FFFFFFF);
    putInt16(bytes, 1);
    putInt32(bytes, 1);
    putInt32(bytes, 3);
    TestArchive in(bytes, false);
    CmArray array;
    ASSERT_TRUE(array.read(in));
    EXPECT_EQ(array.getGrowthStep(), CmArray::kMaxStoredGrowthStep);
    EXPECT_EQ(array.size(), CmArray::kMaxStoredGrowthStep);

    // A record cut inside the growth step leaves step 0 and fails on the missing container record.
    TestArchive cut(std::vector<uint8>{1, 0}, false);
    CmArray other;
    EXPECT_FALSE(other.read(cut));
    EXPECT_EQ(other.getGrowthStep(), 0);
}

TEST(CollectionsArray, StoredStepIsKeptButItsGrowthIsAmortised) {
    // A stored form with step 1 and 5000 elements: reading it must not copy the array per element.
    constexpr int32 n = 5000;
    std::vector<uint8> bytes;
    putInt32(bytes, 1);
    putInt16(bytes, 1);
    putInt32(bytes, n);
    for (int32 i = 0; i < n; ++i)
        putInt32(bytes, i);
    TestArchive in(bytes, false);
    CmArray array(0, 1); // the caller's step is replaced by the stored one
    ASSERT_TRUE(array.read(in));
    ASSERT_EQ(array.count(), n);
    EXPECT_EQ(array.getGrowthStep(), 1);
    EXPECT_LT(array.size(), 2 * n);
    // Another n elements: a capacity change or two, where step 1 would reallocate n times.
    int32 reallocations = 0;
    for (int32 i = 0; i < n; ++i) {
        const int32 before = array.size();
        ASSERT_TRUE(array.add(new CollectionsItem(i)));
        if (array.size() != before) ++reallocations;
    }
    EXPECT_LE(reallocations, 2);
    // The stored form still shows step 1.
    TestArchive out;
    ASSERT_TRUE(array.write(out));
    ASSERT_GE(out.bytes().size(), 4u);
    EXPECT_EQ(std::vector<uint8>(out.bytes().begin(), out.bytes().begin() + 4), (std::vector<uint8>{1, 0, 0, 0}));
}

TEST(CollectionsArray, FixedArrayThatCannotTakeAStoredElementReleasesIt) {
    const int32 live = CollectionsItem::live;
    std::vector<uint8> bytes;
    putInt32(bytes, 0); // fixed
    putInt16(bytes, 0);
    putInt32(bytes, 1);
    putInt32(bytes, 3);
    TestArchive in(bytes, false);
    CmArray array(0, 0);
    EXPECT_FALSE(array.read(in));
    EXPECT_EQ(CollectionsItem::live, live);
}

// --- a long random run against std::vector ---

TEST(CollectionsArray, RandomRunAgainstVector) {
    std::mt19937 random(1234);
    ItemPool pool;
    for (int32 i = 0; i < 64; ++i)
        pool.make(i);
    CmArray array(0, -1);
    array.setShared(true);
    std::vector<CollectionsItem*> model;
    auto pick = [&] { return pool.items[random() % pool.items.size()]; };
    for (int step = 0; step < 20000; ++step) {
        const int32 n = static_cast<int32>(model.size());
        switch (random() % 9) {
        case 0:
        case 1: {
            CollectionsItem* item = pick();
            ASSERT_TRUE(array.add(item));
            model.push_back(item);
            break;
        }
        case 2: {
            const int32 index = static_cast<int32>(random() % (n + 2)) - 1;
            CollectionsItem* item = pick();
            const bool ok = index >= 0 && index <= n;
            ASSERT_EQ(array.insertAt(index, item), ok);
            if (ok) model.insert(model.begin() + index, item);
            break;
        }
        case 3: {
            const int32 index = static_cast<int32>(random() % (n + 2)) - 1;
            const bool ok = index >= 0 && index < n;
            ASSERT_EQ(array.removeAt(index), ok);
            if (ok) model.erase(model.begin() + index);
            break;
        }
        case 4: {
            CollectionsItem* item = pick();
            auto found = std::find(model.begin(), model.end(), item);
            ASSERT_EQ(array.remove(static_cast<CmObject*>(item)), found != model.end());
            if (found != model.end()) model.erase(found);
            break;
        }
        case 5: {
            if (n == 0) break;
            const int32 index = static_cast<int32>(random() % n);
            CollectionsItem* item = pick();
            ASSERT_TRUE(array.replaceAt(index, item));
            model[index] = item;
            break;
        }
        case 6: {
            if (n == 0) break;
            const int32 i = static_cast<int32>(random() % n), j = static_cast<int32>(random() % n);
            ASSERT_TRUE(array.swap(i, j));
            std::swap(model[i], model[j]);
            break;
        }
        case 7: {
            if (random() % 50 == 0) {
                const int32 capacity = static_cast<int32>(random() % (n + 3));
                ASSERT_TRUE(array.setSize(capacity));
                if (capacity < n) model.resize(capacity);
            }
            break;
        }
        case 8: {
            if (random() % 200 == 0) {
                array.removeAll();
                model.clear();
            }
            break;
        }
        }
        ASSERT_EQ(array.count(), static_cast<int32>(model.size()));
        ASSERT_GE(array.size(), array.count());
        if (step % 97 == 0 && n > 0) {
            const int32 index = static_cast<int32>(random() % n);
            ASSERT_EQ(array.at(index), index < array.count() ? model[index] : nullptr);
        }
    }
    for (int32 i = 0; i < array.count(); ++i)
        ASSERT_EQ(array.at(i), model[i]);
    // References: the pool's one plus one per stored occurrence.
    for (CollectionsItem* item : pool.items)
        ASSERT_EQ(refCountOf(item), 1u + std::count(model.begin(), model.end(), item));
    array.removeAll();
    for (CollectionsItem* item : pool.items)
        ASSERT_EQ(refCountOf(item), 1u);
}

} // namespace
} // namespace Korvane::CollectionsTests

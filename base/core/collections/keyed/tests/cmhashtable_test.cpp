#include "base/core/collections/keyed/cmhashtable.h"

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/keyed/tests/sortedhashtesthelpers.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

#include <deque>
#include <unordered_map>

namespace Korvane::CollectionsTests {
namespace {

// Bucket indices far outside the table, both ways.
int32 wildHash(const CmObject* element, int32 bucketCount) {
    const int32 value = valueOf(element);
    return (value % 2 ? -1000 : 1000) * bucketCount + value;
}

int32 bucketZero(const CmObject*, int32) {
    return 0;
}

TEST(CollectionsHashTable, FactoryMadeTableHasTenBuckets) {
    FObject* made = ClassFactory::instance()->createInstanceByName("CmHashTable");
    ASSERT_NE(made, nullptr);
    auto* table = static_cast<CmHashTable*>(made);
    EXPECT_EQ(table->size(), 10);
    EXPECT_EQ(table->count(), 0);
    EXPECT_TRUE(table->isEmpty());
    EXPECT_FALSE(table->getAutoGrow());
    EXPECT_EQ(table->getHashFunction(), nullptr);
    table->release();
}

TEST(CollectionsHashTable, AutoGrowMultipliesTheBucketsByTenAtTwiceAsManyElements) {
    ItemPool pool;
    CmHashTable growing(10);
    growing.setAutoGrow(true);
    CmHashTable fixed(10);
    for (int32 i = 0; i < 20; ++i) {
        growing.add(pool.make(i));
        fixed.add(pool.items.back());
    }
    EXPECT_EQ(growing.size(), 10);
    growing.add(pool.make(20));
    fixed.add(pool.items.back());
    EXPECT_EQ(growing.size(), 100);
    EXPECT_EQ(growing.count(), 21);
    // The elements moved to their new buckets: found where the new bucket count puts them.
    for (CollectionsItem* item : pool.items) {
        EXPECT_EQ(growing.findEqual(item), item);
        EXPECT_TRUE(growing.containsIdentical(item));
    }
    EXPECT_EQ(values(growing).front(), 0);
    EXPECT_EQ(values(growing).back(), 20);
    for (int32 i = 21; i < 100; ++i)
        fixed.add(pool.make(i));
    EXPECT_EQ(fixed.size(), 10);
    EXPECT_EQ(fixed.count(), 100);
}

TEST(CollectionsHashTable, EqualElementsAreAllStoredAndRemovedFirstAddedFirst) {
    ItemPool pool;
    CmHashTable table;
    CollectionsItem* first = pool.make(7);
    CollectionsItem* second = pool.make(7);
    CollectionsItem* other = pool.make(17); // same bucket of 10
    EXPECT_TRUE(table.add(first));
    EXPECT_TRUE(table.add(other));
    EXPECT_TRUE(table.add(second));
    EXPECT_EQ(elementsOf(table), (std::vector<CmObject*>{first, other, second}));
    CollectionsItem seven(7);
    EXPECT_EQ(table.findEqual(&seven), first);
    EXPECT_EQ(table.countEqual(&seven), 2);
    EXPECT_FALSE(table.containsIdentical(&seven));
    EXPECT_TRUE(table.remove(&seven));
    EXPECT_EQ(elementsOf(table), (std::vector<CmObject*>{other, second}));
    EXPECT_TRUE(table.remove(&seven));
    EXPECT_FALSE(table.remove(&seven));
    EXPECT_FALSE(table.remove(static_cast<CmObject*>(nullptr)));
    EXPECT_FALSE(table.add(nullptr));
    EXPECT_EQ(table.count(), 1);
    // The chain's last node was fixed by each removal: appending still works.
    EXPECT_TRUE(table.add(first));
    EXPECT_EQ(elementsOf(table), (std::vector<CmObject*>{other, first}));
}

TEST(CollectionsHashTable, RemovalByIteratorAndIndexIsByIdentity) {
    ItemPool pool;
    CmHashTable table(3);
    for (int32 value : {4, 1, 4, 2, 5})
        table.add(pool.make(value));
    // Buckets of 3: [] [4, 1, 4] [2, 5]
    EXPECT_EQ(values(table), (std::vector<int32>{4, 1, 4, 2, 5}));
    std::unique_ptr<CmIterator> iterator(table.newIterator());
    iterator->advance(2);
    ASSERT_EQ(iterator->current(), pool.items[2]); // the second 4
    EXPECT_TRUE(table.remove(iterator.get()));
    EXPECT_EQ(table.count(), 4);
    EXPECT_TRUE(table.containsIdentical(pool.items[0]));
    EXPECT_FALSE(table.containsIdentical(pool.items[2]));
    EXPECT_TRUE(table.removeAt(3));
    EXPECT_EQ(values(table), (std::vector<int32>{4, 1, 2}));
    EXPECT_FALSE(table.removeAt(3));
    EXPECT_FALSE(table.removeAt(-1));
    EXPECT_FALSE(table.remove(static_cast<CmIterator*>(nullptr)));
    iterator->first();
    while (!iterator->isDone())
        iterator->next();
    EXPECT_FALSE(table.remove(iterator.get()));
}

TEST(CollectionsHashTable, IteratorSkipsEmptyBucketsBothWays) {
    CmHashTable empty(5);
    std::unique_ptr<CmIterator> none(empty.newIterator());
    EXPECT_TRUE(none->isDone());
    none->first();
    EXPECT_TRUE(none->isDone());
    none->last();
    EXPECT_TRUE(none->isDone());
    EXPECT_EQ(none->next(), nullptr);
    EXPECT_EQ(none->previous(), nullptr);

    ItemPool pool;
    CmHashTable table(10);
    for (int32 value : {13, 3, 9, 23, 1})
        table.add(pool.make(value));
    EXPECT_EQ(values(table), (std::vector<int32>{1, 13, 3, 23, 9}));
    EXPECT_EQ(valuesBack(table), (std::vector<int32>{9, 23, 3, 13, 1}));
    std::unique_ptr<CmIterator> iterator(table.newIterator());
    EXPECT_EQ(valueOf(iterator->advance(3)), 23);
    EXPECT_EQ(valueOf(iterator->previous()), 23);
    EXPECT_EQ(valueOf(iterator->previous()), 3);
    EXPECT_EQ(valueOf(iterator->current()), 13);
    iterator->last();
    EXPECT_EQ(valueOf(iterator->next()), 9);
    EXPECT_TRUE(iterator->isDone());
}

TEST(CollectionsHashTable, AtWalksTheWholeTableWhateverTheBucketCount) {
    ItemPool pool;
    CmHashTable table(4);
    for (int32 value = 0; value < 12; ++value)
        table.add(pool.make(value));
    std::vector<CmObject*> order = elementsOf(table);
    ASSERT_EQ(order.size(), 12u);
    for (int32 i = 0; i < 12; ++i)
        EXPECT_EQ(table.at(i), order[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(table.at(12), nullptr);
    EXPECT_EQ(table.at(-1), nullptr);
}

TEST(CollectionsHashTable, HashFunctionsAndRehash) {
    ItemPool pool;
    CmHashTable table(7, &wildHash);
    EXPECT_EQ(table.getHashFunction(), &wildHash);
    for (int32 value = 0; value < 30; ++value)
        ASSERT_TRUE(table.add(pool.make(value)));
    for (CollectionsItem* item : pool.items)
        EXPECT_EQ(table.findEqual(item), item);
    // Installed later, a function moves nothing: the elements are looked for where it now points.
    table.setHashFunction(&bucketZero);
    CollectionsItem three(3);
    EXPECT_EQ(table.findEqual(&three), nullptr);
    EXPECT_FALSE(table.containsIdentical(pool.items[3]));
    const std::vector<int32> before = values(table);
    EXPECT_TRUE(table.rehash(3));
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(table.count(), 30);
    EXPECT_EQ(table.findEqual(&three), pool.items[3]);
    EXPECT_EQ(values(table), before); // all in bucket 0, in the old iteration order
    table.setHashFunction(nullptr);
    EXPECT_TRUE(table.rehash(-4));
    EXPECT_EQ(table.size(), 1);
    EXPECT_EQ(table.countEqual(&three), 1);
}

TEST(CollectionsHashTable, ATableWithoutBucketsPlacesNothing) {
    ItemPool pool;
    for (int32 buckets : {0, -3}) {
        CmHashTable table(buckets);
        EXPECT_EQ(table.size(), 0);
        EXPECT_FALSE(table.add(pool.make(1)));
        EXPECT_EQ(table.findEqual(pool.items.back()), nullptr);
        EXPECT_FALSE(table.containsIdentical(pool.items.back()));
        EXPECT_FALSE(table.remove(static_cast<CmObject*>(pool.items.back())));
        std::unique_ptr<CmIterator> iterator(table.newIterator());
        EXPECT_TRUE(iterator->isDone());
        EXPECT_TRUE(table.rehash(0));
        EXPECT_EQ(table.size(), 1);
        EXPECT_TRUE(table.add(pool.items.back()));
    }
    CmArray emptySource;
    CmHashTable fromEmpty(emptySource);
    EXPECT_EQ(fromEmpty.size(), 0);
    EXPECT_FALSE(fromEmpty.add(pool.items.back()));
}

TEST(CollectionsHashTable, CopiesAndAssignment) {
    const int32 baseline = CollectionsItem::live;
    CmHashTable owning(5, &wildHash);
    owning.setAutoGrow(true);
    owning.setOwnership(true);
    for (int32 value : {1, 2, 3})
        owning.add(new CollectionsItem(value));
    CmHashTable copy(owning);
    EXPECT_EQ(copy.size(), 5);
    EXPECT_TRUE(copy.getAutoGrow());
    EXPECT_EQ(copy.getHashFunction(), &wildHash);
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnOwning);
    EXPECT_EQ(values(copy), values(owning));
    EXPECT_NE(copy.at(0), owning.at(0));
    EXPECT_EQ(CollectionsItem::live - baseline, 6);
    CmObject* cloned = owning.clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(values(*static_cast<CmHashTable*>(cloned)), values(owning));
    cloned->release();

    ItemPool pool;
    CmArray array;
    for (int32 value : {8, 6})
        array.add(pool.make(value));
    CmHashTable fromArray(array);
    EXPECT_EQ(fromArray.size(), 2);
    EXPECT_FALSE(fromArray.getAutoGrow());
    EXPECT_EQ(fromArray.getHashFunction(), nullptr);
    EXPECT_EQ(values(fromArray), (std::vector<int32>{8, 6}));

    CmHashTable target(50);
    target.setAutoGrow(true);
    target = owning;
    EXPECT_EQ(target.size(), 5);
    EXPECT_EQ(target.getHashFunction(), &wildHash);
    EXPECT_TRUE(target.getAutoGrow()); // the assignment leaves the flag alone
    EXPECT_EQ(values(target), values(owning));
    copy = fromArray;
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnNone);
    EXPECT_EQ(copy.size(), 2);
    EXPECT_EQ(CollectionsItem::live - baseline, 3 + 3 + 2);
}

TEST(CollectionsHashTable, RemoveAllDiscardsByTheModeAndKeepsTheBuckets) {
    const int32 baseline = CollectionsItem::live;
    {
        CmHashTable owning(4);
        owning.setOwnership(true);
        for (int32 value = 0; value < 9; ++value)
            owning.add(new CollectionsItem(value));
        owning.removeAll();
        EXPECT_EQ(CollectionsItem::live, baseline);
        EXPECT_EQ(owning.size(), 4);
        EXPECT_EQ(owning.count(), 0);
        owning.add(new CollectionsItem(1));
    }
    EXPECT_EQ(CollectionsItem::live, baseline);
    ItemPool pool;
    CollectionsItem* item = pool.make(3);
    {
        CmHashTable shared;
        shared.setShared(true);
        shared.add(item);
        shared.add(item);
        EXPECT_EQ(refCountOf(item), 3u);
        EXPECT_TRUE(shared.remove(static_cast<CmObject*>(item)));
        EXPECT_EQ(refCountOf(item), 2u);
    }
    EXPECT_EQ(refCountOf(item), 1u);
}

TEST(CollectionsHashTable, ReadingGivesATableWithoutBucketsTenAndWritingFollowsTheBuckets) {
    std::vector<uint8> record;
    putInt16(record, 1);
    putInt32(record, 3);
    for (int32 value : {12, 5, 2})
        putInt32(record, value);

    const int32 baseline = CollectionsItem::live;
    {
        CmArray emptySource;
        CmHashTable table(emptySource);
        ASSERT_EQ(table.size(), 0);
        TestArchive reader(record, false);
        EXPECT_TRUE(table.read(reader));
        EXPECT_EQ(table.size(), 10);
        EXPECT_EQ(table.count(), 3);
        EXPECT_EQ(table.getOwnership(), CmContainer::kOwnOwning);
        EXPECT_EQ(values(table), (std::vector<int32>{12, 2, 5}));

        TestArchive writer;
        EXPECT_TRUE(table.write(writer));
        std::vector<uint8> expected;
        putInt16(expected, 1);
        putInt32(expected, 3);
        for (int32 value : {12, 2, 5})
            putInt32(expected, value);
        EXPECT_EQ(writer.bytes(), expected);
    }
    EXPECT_EQ(CollectionsItem::live, baseline);

    // A truncated record adds what was there and fails.
    record.resize(record.size() - 2);
    CmHashTable table(3);
    TestArchive reader(record, false);
    EXPECT_FALSE(table.read(reader));
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(values(table), (std::vector<int32>{12, 5}));
    EXPECT_EQ(table.getOwnership(), CmContainer::kOwnOwning);
}

// --- long random runs against std::unordered_map ---

struct HashRun {
    int16 mode;
    int32 buckets;
    bool autoGrow;
    CmHashTable::HashFunction function;
};

void PrintTo(const HashRun& run, std::ostream* out) {
    *out << "mode " << run.mode << ", " << run.buckets << " buckets" << (run.autoGrow ? ", auto-grow" : "")
         << (run.function ? ", own hash" : "");
}

class CollectionsHashTableModel : public ::testing::TestWithParam<HashRun> {};

TEST_P(CollectionsHashTableModel, AgreesWithUnorderedMap) {
    const HashRun run = GetParam();
    for (auto [seed, keyRange] : {std::pair<uint32, int32>{21, 15}, {22, 500}, {23, 1}}) {
        // Per key, the elements in insertion order: all of them share one bucket and its chain order.
        std::unordered_map<int32, std::deque<CollectionsItem*>> model;
        size_t stored = 0;
        ModeItems items(run.mode);
        const int32 baseline = CollectionsItem::live;
        CmHashTable table(run.buckets, run.function);
        table.setAutoGrow(run.autoGrow);
        setMode(table, run.mode);
        std::mt19937 random(seed * 7u + static_cast<uint32>(run.mode + run.buckets));

        auto forget = [&](CmObject* element, int32 value) {
            auto& chain = model[value];
            auto it = std::find(chain.begin(), chain.end(), element);
            ASSERT_TRUE(it != chain.end());
            chain.erase(it);
            --stored;
        };
        auto fullCheck = [&]() {
            std::vector<CmObject*> order = elementsOf(table);
            ASSERT_EQ(order.size(), stored);
            std::unordered_map<int32, std::deque<CollectionsItem*>> seen;
            for (CmObject* element : order)
                seen[valueOf(element)].push_back(static_cast<CollectionsItem*>(element));
            for (auto& [value, chain] : model)
                if (!chain.empty()) {
                    ASSERT_EQ(seen[value], chain) << value;
                }
            ASSERT_EQ(elementsBackOf(table), std::vector<CmObject*>(order.rbegin(), order.rend()));
            if (!order.empty()) {
                ASSERT_EQ(table.at(static_cast<int32>(order.size() / 2)), order[order.size() / 2]);
            }
        };

        for (int32 step = 0; step < 3000; ++step) {
            const uint32 choice = random() % 100;
            const int32 value = static_cast<int32>(random() % static_cast<uint32>(keyRange)) * 3 + 1;
            if (choice < 40) {
                CollectionsItem* item = items.make(value);
                ASSERT_TRUE(table.add(item));
                model[value].push_back(item);
                ++stored;
                if (run.autoGrow) {
                    ASSERT_LE(table.count(), 2 * table.size());
                }
            } else if (choice < 55) {
                auto& chain = model[value];
                bool removed;
                {
                    CollectionsItem probe(value);
                    removed = table.remove(&probe);
                }
                ASSERT_EQ(removed, !chain.empty());
                if (removed) {
                    if (run.mode == CmContainer::kOwnShared) {
                        ASSERT_EQ(refCountOf(chain.front()), 1u);
                    }
                    chain.pop_front();
                    --stored;
                }
            } else if (choice < 65) {
                if (stored == 0) continue;
                const int32 index = static_cast<int32>(random() % stored);
                CmObject* element = table.at(index);
                ASSERT_NE(element, nullptr);
                const int32 elementValue = valueOf(element);
                ASSERT_TRUE(table.removeAt(index));
                forget(element, elementValue);
            } else if (choice < 73) {
                if (stored == 0) continue;
                std::unique_ptr<CmIterator> iterator(table.newIterator());
                CmObject* element = iterator->advance(static_cast<int32>(random() % stored));
                ASSERT_NE(element, nullptr);
                const int32 elementValue = valueOf(element);
                ASSERT_TRUE(table.remove(iterator.get()));
                forget(element, elementValue);
            } else {
                CollectionsItem probe(value);
                auto found = model.find(value);
                const bool present = found != model.end() && !found->second.empty();
                ASSERT_EQ(table.findEqual(&probe), present ? found->second.front() : nullptr);
                ASSERT_EQ(table.contains(&probe), present);
                ASSERT_EQ(table.countEqual(&probe), present ? static_cast<int32>(found->second.size()) : 0);
                ASSERT_FALSE(table.containsIdentical(&probe));
                if (present) {
                    ASSERT_TRUE(table.containsIdentical(found->second.back()));
                }
            }
            ASSERT_EQ(table.count(), static_cast<int32>(stored));
            ASSERT_EQ(CollectionsItem::live - baseline, items.expectedLive(stored)) << "step " << step;
            if (step % 32 == 0) {
                fullCheck();
                if (HasFatalFailure()) return;
            }
        }
        fullCheck();
        table.removeAll();
        ASSERT_EQ(table.count(), 0);
        ASSERT_EQ(CollectionsItem::live - baseline, items.expectedLive(0));
        for (CollectionsItem* item : items.held)
            ASSERT_EQ(refCountOf(item), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(CollectionsHash, CollectionsHashTableModel,
                         ::testing::Values(HashRun{0, 10, false, nullptr}, HashRun{1, 10, true, nullptr},
                                           HashRun{2, 7, false, nullptr}, HashRun{1, 1, true, &wildHash},
                                           HashRun{2, 13, false, &wildHash}, HashRun{0, 50, true, nullptr}),
                         [](const ::testing::TestParamInfo<HashRun>& info) {
                             return std::string(modeName(info.param.mode)) + std::to_string(info.param.buckets) +
                                    (info.param.autoGrow ? "Growing" : "") + (info.param.function ? "OwnHash" : "");
                         });

} // namespace
} // namespace Korvane::CollectionsTests

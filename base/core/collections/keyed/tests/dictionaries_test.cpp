#include "base/core/collections/keyed/cmassociation.h"
#include "base/core/collections/keyed/cmbtreedictionary.h"
#include "base/core/collections/keyed/cmdictionary.h"
#include "base/core/collections/keyed/cmhashdictionary.h"
#include "base/core/collections/keyed/tests/sortedhashtesthelpers.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace Korvane::CollectionsTests {
namespace {

CmAssociation* entryOf(CmObject* object) {
    return dynamic_cast<CmAssociation*>(object);
}

// The key values of the entries in iteration order.
std::vector<int32> keyValues(const CmContainer& dictionary) {
    std::vector<int32> result;
    for (CmObject* element : elementsOf(dictionary))
        result.push_back(valueOf(entryOf(element)->getKey()));
    return result;
}

template <class Dictionary> class CollectionsHashDictionaries : public ::testing::Test {};

using DictionaryTypes = ::testing::Types<CmBTreeDictionary, CmHashDictionary, CmDictionary>;

class DictionaryNames {
public:
    template <class T> static std::string GetName(int) { return T::staticClassName(); }
};

TYPED_TEST_SUITE(CollectionsHashDictionaries, DictionaryTypes, DictionaryNames);

TYPED_TEST(CollectionsHashDictionaries, OneEntryPerKeyAndOnlyAssociations) {
    ItemPool pool;
    TypeParam dictionary;
    CollectionsItem* key = pool.make(1);
    CollectionsItem* value = pool.make(100);
    EXPECT_TRUE(dictionary.add(key, value));
    EXPECT_FALSE(dictionary.add(pool.make(1), pool.make(101))); // an equal key
    auto* sameKey = new CmAssociation(pool.make(1), value);
    EXPECT_FALSE(dictionary.add(sameKey));
    sameKey->release();
    EXPECT_FALSE(dictionary.add(pool.make(2))); // not an association
    EXPECT_FALSE(dictionary.add(nullptr));
    EXPECT_EQ(dictionary.count(), 1);

    auto* other = new CmAssociation(pool.make(2), pool.make(200));
    EXPECT_TRUE(dictionary.add(other));
    CollectionsItem one(1), two(2), three(3);
    EXPECT_EQ(dictionary.findEqual(&one), key); // the stored key object
    EXPECT_EQ(dictionary.valueOf(&one), value);
    EXPECT_EQ(valueOf(dictionary.valueOf(&two)), 200);
    EXPECT_TRUE(dictionary.contains(&two));
    EXPECT_EQ(dictionary.countEqual(&two), 1);
    EXPECT_EQ(dictionary.findEqual(&three), nullptr);
    EXPECT_EQ(dictionary.valueOf(&three), nullptr);
    EXPECT_FALSE(dictionary.contains(&three));
    EXPECT_EQ(dictionary.countEqual(&three), 0);
    EXPECT_EQ(dictionary.findEqual(nullptr), nullptr);
    EXPECT_FALSE(dictionary.contains(nullptr));
    EXPECT_EQ(dictionary.countEqual(nullptr), 0);
    EXPECT_FALSE(dictionary.remove(&three));
    EXPECT_FALSE(dictionary.remove(static_cast<CmObject*>(nullptr)));
    EXPECT_FALSE(dictionary.replaceValue(&three, value));
    EXPECT_TRUE(dictionary.replaceValue(&two, value));
    EXPECT_EQ(dictionary.valueOf(&two), value);
}

TYPED_TEST(CollectionsHashDictionaries, ModeZeroReleasesTheAssociationOnce) {
    ItemPool pool;
    TypeParam dictionary;
    CollectionsItem* key = pool.make(5);
    CollectionsItem* value = pool.make(50);
    auto* entry = new CmAssociation(key, value);
    ASSERT_TRUE(dictionary.add(entry));
    entry->addRef(); // watched: the dictionary holds the reference from new
    CollectionsItem five(5);
    EXPECT_TRUE(dictionary.remove(&five));
    EXPECT_EQ(refCountOf(entry), 1u);
    EXPECT_EQ(refCountOf(key), 1u);
    EXPECT_EQ(refCountOf(value), 1u);
    entry->release();
    // removeAll and destruction dispose of the associations the dictionary made.
    dictionary.add(key, value);
    dictionary.add(pool.make(6), value);
    dictionary.removeAll();
    EXPECT_EQ(dictionary.getOwnership(), CmContainer::kOwnNone);
    EXPECT_EQ(dictionary.count(), 0);
    dictionary.add(key, value);
    EXPECT_EQ(refCountOf(key), 1u);
}

TYPED_TEST(CollectionsHashDictionaries, OwningDictionaryReleasesKeysAndValuesAlsoAfterRemoveAll) {
    const int32 baseline = CollectionsItem::live;
    {
        TypeParam dictionary;
        dictionary.setOwnership(true);
        for (int32 i = 0; i < 3; ++i)
            dictionary.add(new CollectionsItem(i), new CollectionsItem(10 + i));
        EXPECT_EQ(CollectionsItem::live - baseline, 6);
        CollectionsItem one(1);
        EXPECT_TRUE(dictionary.remove(&one));
        EXPECT_EQ(CollectionsItem::live - baseline, 4 + 1);
        dictionary.removeAll();
        EXPECT_EQ(dictionary.getOwnership(), CmContainer::kOwnOwning);
        EXPECT_EQ(CollectionsItem::live - baseline, 1);
        for (int32 i = 0; i < 3; ++i)
            dictionary.add(new CollectionsItem(i), new CollectionsItem(10 + i));
        EXPECT_TRUE(dictionary.remove(&one));
        EXPECT_EQ(CollectionsItem::live - baseline, 4 + 1);
        // replaceValue releases the old value and takes over the new one.
        CollectionsItem two(2);
        EXPECT_TRUE(dictionary.replaceValue(&two, new CollectionsItem(99)));
        EXPECT_EQ(valueOf(dictionary.valueOf(&two)), 99);
        EXPECT_EQ(CollectionsItem::live - baseline, 4 + 2);
    }
    EXPECT_EQ(CollectionsItem::live, baseline);
}

TYPED_TEST(CollectionsHashDictionaries, SharedDictionaryAndItsCopiesReleaseEachKeyAndValueOnce) {
    const int32 baseline = CollectionsItem::live;
    {
        TypeParam dictionary;
        dictionary.setShared(true);
        for (int32 i = 0; i < 4; ++i)
            ASSERT_TRUE(dictionary.add(new CollectionsItem(i), new CollectionsItem(10 + i)));
        // A caller's own association: the dictionary adds a reference and the caller keeps its own.
        auto* entry = new CmAssociation(new CollectionsItem(7), new CollectionsItem(17));
        ASSERT_TRUE(dictionary.add(entry));
        EXPECT_EQ(refCountOf(entry), 2u);
        entry->release();
        {
            TypeParam copy(dictionary);
            EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnShared);
            EXPECT_EQ(copy.count(), 5);
            EXPECT_EQ(refCountOf(entry), 2u); // shared by both
            {
                CollectionsItem zero(0);
                EXPECT_TRUE(copy.remove(&zero));
            }
            EXPECT_EQ(CollectionsItem::live - baseline, 10); // the original still holds it
        }
        EXPECT_EQ(CollectionsItem::live - baseline, 10);
        EXPECT_EQ(refCountOf(entry), 1u);
        {
            CollectionsItem seven(7);
            EXPECT_TRUE(dictionary.remove(&seven));
        }
        EXPECT_EQ(CollectionsItem::live - baseline, 8);
        dictionary.removeAll();
        EXPECT_EQ(dictionary.getOwnership(), CmContainer::kOwnShared);
        EXPECT_EQ(CollectionsItem::live, baseline);
        dictionary.add(new CollectionsItem(1), new CollectionsItem(2));
    }
    EXPECT_EQ(CollectionsItem::live, baseline);
}

TYPED_TEST(CollectionsHashDictionaries, CopiesInModeZeroMakeTheirOwnAssociations) {
    ItemPool pool;
    TypeParam dictionary;
    for (int32 i = 0; i < 3; ++i)
        dictionary.add(pool.make(i), pool.make(10 + i));
    {
        TypeParam copy(dictionary);
        EXPECT_EQ(copy.count(), 3);
        EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnNone);
        std::set<CmObject*> originals;
        for (CmObject* element : elementsOf(dictionary))
            originals.insert(element);
        for (CmObject* element : elementsOf(copy)) {
            EXPECT_EQ(originals.count(element), 0u);
            EXPECT_EQ(dictionary.valueOf(entryOf(element)->getKey()), entryOf(element)->getObject());
        }
        CmObject* cloned = dictionary.clone();
        ASSERT_NE(cloned, nullptr);
        EXPECT_EQ(static_cast<TypeParam*>(cloned)->count(), 3);
        cloned->release();
        TypeParam assigned;
        assigned.add(pool.make(8), pool.make(80));
        assigned = dictionary;
        EXPECT_EQ(assigned.count(), 3);
    }
    for (CollectionsItem* item : pool.items)
        EXPECT_EQ(refCountOf(item), 1u);
}

TYPED_TEST(CollectionsHashDictionaries, CopiesOfAnOwningDictionaryOwnClones) {
    const int32 baseline = CollectionsItem::live;
    {
        TypeParam dictionary;
        dictionary.setOwnership(true);
        for (int32 i = 0; i < 3; ++i)
            dictionary.add(new CollectionsItem(i), new CollectionsItem(10 + i));
        TypeParam copy(dictionary);
        EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnOwning);
        EXPECT_EQ(CollectionsItem::live - baseline, 12);
        {
            CollectionsItem one(1);
            EXPECT_NE(copy.findEqual(&one), dictionary.findEqual(&one));
            EXPECT_EQ(valueOf(copy.valueOf(&one)), 11);
        }
        // Adding an owning dictionary's entries to one that already has one of the keys: the refused
        // clone goes away whole.
        TypeParam partial;
        partial.add(new CollectionsItem(1), new CollectionsItem(1));
        partial.addAll(&dictionary);
        EXPECT_EQ(partial.count(), 3);
        EXPECT_EQ(CollectionsItem::live - baseline, 12 + 2 + 4);
    }
    EXPECT_EQ(CollectionsItem::live, baseline);
}

TYPED_TEST(CollectionsHashDictionaries, RemovalByIteratorOrIndexTakesTheAssociationOnly) {
    const int32 baseline = CollectionsItem::live;
    TypeParam dictionary;
    dictionary.setOwnership(true);
    for (int32 i = 0; i < 3; ++i)
        dictionary.add(new CollectionsItem(i), new CollectionsItem(10 + i));
    CmAssociation* entry = entryOf(dictionary.at(1));
    ASSERT_NE(entry, nullptr);
    CmObject* key = entry->getKey();
    CmObject* value = entry->getObject();
    EXPECT_TRUE(dictionary.removeAt(1));
    EXPECT_EQ(dictionary.count(), 2);
    EXPECT_EQ(CollectionsItem::live - baseline, 6); // key and value are left to the caller
    key->release();
    value->release();
    std::unique_ptr<CmIterator> iterator(dictionary.newIterator());
    entry = entryOf(iterator->current());
    key = entry->getKey();
    value = entry->getObject();
    EXPECT_TRUE(dictionary.remove(iterator.get()));
    EXPECT_EQ(dictionary.count(), 1);
    key->release();
    value->release();
    dictionary.removeAll();
    EXPECT_EQ(CollectionsItem::live, baseline);
}

TYPED_TEST(CollectionsHashDictionaries, LongRandomRunsAgreeWithMap) {
    for (int16 mode : {int16(0), int16(1), int16(2)}) {
        SCOPED_TRACE(modeName(mode));
        const int32 baseline = CollectionsItem::live;
        const bool testHolds = mode == CmContainer::kOwnNone;
        std::vector<CollectionsItem*> held;
        auto make = [&](int32 value) {
            auto* item = new CollectionsItem(value);
            if (testHolds) held.push_back(item);
            return item;
        };
        auto dispose = [&](CmObject* object) {
            if (!testHolds && object) object->release();
        };
        std::map<int32, std::pair<CmObject*, CmObject*>> model;
        std::mt19937 random(91u + static_cast<uint32>(mode));
        {
            TypeParam dictionary;
            setMode(dictionary, mode);
            auto fullCheck = [&]() {
                std::vector<int32> expected;
                for (auto& entry : model)
                    expected.push_back(entry.first);
                std::vector<int32> seen = keyValues(dictionary);
                if (!std::is_same_v<TypeParam, CmBTreeDictionary>) std::sort(seen.begin(), seen.end());
                ASSERT_EQ(seen, expected);
            };
            for (int32 step = 0; step < 2500; ++step) {
                const uint32 choice = random() % 100;
                const int32 k = static_cast<int32>(random() % 60);
                const bool present = model.count(k) > 0;
                CollectionsItem probe(k);
                if (choice < 30) {
                    CollectionsItem* key = make(k);
                    CollectionsItem* value = make(1000 + step);
                    ASSERT_EQ(dictionary.add(key, value), !present);
                    if (present) {
                        dispose(key);
                        dispose(value);
                    } else {
                        model[k] = {key, value};
                    }
                } else if (choice < 40) {
                    CollectionsItem* key = make(k);
                    CollectionsItem* value = make(1000 + step);
                    auto* entry = new CmAssociation(key, value);
                    ASSERT_EQ(dictionary.add(entry), !present);
                    if (present) {
                        entry->release();
                        dispose(key);
                        dispose(value);
                    } else {
                        if (mode == CmContainer::kOwnShared) entry->release();
                        model[k] = {key, value};
                    }
                } else if (choice < 55) {
                    ASSERT_EQ(dictionary.remove(&probe), present);
                    model.erase(k);
                } else if (choice < 65) {
                    CollectionsItem* value = make(2000 + step);
                    ASSERT_EQ(dictionary.replaceValue(&probe, value), present);
                    if (present)
                        model[k].second = value;
                    else
                        dispose(value);
                } else if (choice < 72) {
                    if (model.empty()) continue;
                    const int32 index = static_cast<int32>(random() % model.size());
                    CmAssociation* entry = entryOf(dictionary.at(index));
                    ASSERT_NE(entry, nullptr);
                    CmObject* key = entry->getKey();
                    CmObject* value = entry->getObject();
                    const int32 keyValue = valueOf(key);
                    if (mode == CmContainer::kOwnNone) entry->addRef();
                    ASSERT_TRUE(dictionary.removeAt(index));
                    if (mode == CmContainer::kOwnNone) {
                        ASSERT_EQ(entry->release(), 1u); // the dictionary did not release it
                        entry->release();
                    }
                    dispose(key);
                    dispose(value);
                    model.erase(keyValue);
                } else {
                    auto found = model.find(k);
                    ASSERT_EQ(dictionary.findEqual(&probe), present ? found->second.first : nullptr);
                    ASSERT_EQ(dictionary.valueOf(&probe), present ? found->second.second : nullptr);
                    ASSERT_EQ(dictionary.contains(&probe), present);
                    ASSERT_EQ(dictionary.countEqual(&probe), present ? 1 : 0);
                }
                ASSERT_EQ(dictionary.count(), static_cast<int32>(model.size()));
                // One live probe beside the run's items.
                const int32 expectedLive =
                    testHolds ? static_cast<int32>(held.size()) : 2 * static_cast<int32>(model.size());
                ASSERT_EQ(CollectionsItem::live - baseline - 1, expectedLive) << "step " << step;
                if (step % 50 == 0) {
                    fullCheck();
                    if (this->HasFatalFailure()) return;
                }
            }
            fullCheck();
        }
        EXPECT_EQ(CollectionsItem::live - baseline, static_cast<int32>(held.size()));
        for (CollectionsItem* item : held) {
            EXPECT_EQ(refCountOf(item), 1u);
            item->release();
        }
    }
}

TYPED_TEST(CollectionsHashDictionaries, FactoryMadeDictionaryStartsEmpty) {
    FObject* made = ClassFactory::instance()->createInstanceByName(TypeParam::staticClassName());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<TypeParam*>(made)->count(), 0);
    made->release();
}

TEST(CollectionsHashDictionaryRecords, DefaultShapes) {
    CmBTreeDictionary tree;
    EXPECT_EQ(tree.getOrder(), 3);
    CmHashDictionary table;
    EXPECT_EQ(table.size(), 10);
}

TEST(CollectionsHashDictionaryRecords, BTreeDictionaryIteratesInKeyOrder) {
    ItemPool pool;
    CmBTreeDictionary dictionary(4);
    for (int32 k : {5, 3, 9, 1, 7})
        dictionary.add(pool.make(k), pool.make(k * 10));
    EXPECT_EQ(keyValues(dictionary), (std::vector<int32>{1, 3, 5, 7, 9}));
    CmHashDictionary hashed(3);
    hashed.setAutoGrow(true);
    for (int32 k = 0; k < 10; ++k)
        hashed.add(pool.make(k), nullptr);
    CmHashDictionary hashedCopy(hashed);
    EXPECT_EQ(hashedCopy.size(), hashed.size());
    EXPECT_TRUE(hashedCopy.getAutoGrow());
    EXPECT_EQ(hashedCopy.count(), 10);
}

TEST(CollectionsHashDictionaryRecords, KeyOfSkipsEntriesWithoutValue) {
    ItemPool pool;
    CmDictionary dictionary;
    CollectionsItem* value = pool.make(42);
    dictionary.add(pool.make(1), nullptr);
    dictionary.add(pool.make(2), value);
    dictionary.add(pool.make(3), value);
    CollectionsItem probe(42);
    EXPECT_EQ(dictionary.keyOf(&probe), pool.items[2]);
    CollectionsItem missing(43);
    EXPECT_EQ(dictionary.keyOf(&missing), nullptr);
    EXPECT_EQ(dictionary.keyOf(nullptr), nullptr);
    // Insertion order is kept.
    EXPECT_EQ(keyValues(dictionary), (std::vector<int32>{1, 2, 3}));
}

} // namespace
} // namespace Korvane::CollectionsTests

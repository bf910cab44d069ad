#include "base/core/attributes/fattributes.h"
#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/arrays/cmorderedarray.h"
#include "base/core/collections/keyed/cmassociation.h"
#include "base/core/collections/keyed/cmbtree.h"
#include "base/core/collections/keyed/cmhashtable.h"
#include "base/core/collections/lists/cmdlinkedlist.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/collections/lists/cmqueue.h"
#include "base/core/collections/lists/cmstack.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/object/objectfilter.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace Korvane::CollectionsTests {

namespace {

// Equal to everything: shows which side's equals a search asks.
class Wildcard : public CmObject {
public:
    bool equals(const CmObject*) const override { return true; }
};

// The smallest container: a vector, with every operation the protocol leaves open to the base class
// taken from the base class.
class VectorContainer : public CmContainer {
public:
    ~VectorContainer() override { removeAll(); }
    int32 size() const override { return static_cast<int32>(items.size()); }
    int32 count() const override { return static_cast<int32>(items.size()); }
    bool isEmpty() const override { return items.empty(); }
    bool add(CmObject* object) override {
        if (!object) return false;
        items.push_back(object);
        retainElement(object);
        return true;
    }
    bool remove(CmIterator* iterator) override { return iterator && remove(iterator->current()); }
    bool remove(CmObject* object) override {
        auto found = std::find(items.begin(), items.end(), object);
        if (found == items.end()) return false;
        items.erase(found);
        releaseElement(object);
        return true;
    }
    bool removeAt(int32 index) override { return remove(CmContainer::at(index)); }
    void removeAll() override {
        std::vector<CmObject*> old;
        old.swap(items);
        for (CmObject* object : old)
            releaseElement(object);
    }
    CmIterator* newIterator() const override;

    std::vector<CmObject*> items;
};

class VectorIterator : public CmIterator {
public:
    explicit VectorIterator(const VectorContainer* container) : CmIterator(container) {}
    const std::vector<CmObject*>& items() const { return static_cast<const VectorContainer*>(container)->items; }
    bool isDone() const override { return index < 0 || index >= static_cast<int32>(items().size()); }
    CmObject* next() override { return isDone() ? nullptr : items()[index++]; }
    CmObject* previous() override { return isDone() ? nullptr : items()[index--]; }
    CmObject* current() const override { return isDone() ? nullptr : items()[index]; }
    void first() override { index = 0; }
    void last() override { index = static_cast<int32>(items().size()) - 1; }
    int32 index = 0;
};

CmIterator* VectorContainer::newIterator() const {
    return new VectorIterator(this);
}

// The containers that answer the whole protocol, made by name.
struct Kind {
    const char* name;
    std::function<CmContainer*()> make;
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

std::vector<Kind> kinds() {
    return {{"CmArray", [] { return new CmArray; }},           {"CmArrayFixed", [] { return new CmArray(40, 0); }},
            {"CmLinkedList", [] { return new CmLinkedList; }}, {"CmDLinkedList", [] { return new CmDLinkedList; }},
            {"CmStack", [] { return new CmStack; }},           {"VectorContainer", [] { return new VectorContainer; }}};
}

class CollectionsProtocol : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { liveAtStart = CollectionsItem::live; }
    void TearDown() override { EXPECT_EQ(CollectionsItem::live, liveAtStart) << "elements leaked or lost"; }
    int32 liveAtStart = 0;
};

// What one mode does with a reference on insertion and on each kind of discarding removal.
TEST_P(CollectionsProtocol, OwnershipModesTakeAndGiveReferencesAsTold) {
    for (int16 mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        ItemPool pool;
        CmContainer* container = GetParam().make();
        if (mode == 1) container->setOwnership(true);
        if (mode == 2) container->setShared(true);
        ASSERT_EQ(container->getOwnership(), mode);

        std::vector<CollectionsItem*> items;
        for (int32 i = 0; i < 4; ++i) {
            items.push_back(pool.make(i));
            if (mode == 1) items.back()->addRef(); // the container takes this one over
            ASSERT_TRUE(container->add(items.back()));
        }
        // Every element: the pool's reference, plus the container's in modes 1 and 2.
        for (CollectionsItem* item : items)
            EXPECT_EQ(refCountOf(item), mode == 0 ? 1u : 2u);

        ASSERT_TRUE(container->removeAt(0)); // discarding removal
        EXPECT_EQ(refCountOf(items[0]), 1u); // back where it started
        ASSERT_TRUE(container->remove(static_cast<CmObject*>(items[1])));
        EXPECT_EQ(refCountOf(items[1]), 1u);
        EXPECT_FALSE(container->remove(static_cast<CmObject*>(items[1]))); // not stored any more
        container->removeAll();
        EXPECT_EQ(container->count(), 0);
        EXPECT_EQ(refCountOf(items[2]), 1u);
        EXPECT_EQ(refCountOf(items[3]), 1u);

        // Destruction discards like removeAll.
        if (mode == 1) items[2]->addRef();
        ASSERT_TRUE(container->add(items[2]));
        container->release();
        EXPECT_EQ(refCountOf(items[2]), 1u);
    }
}

TEST_P(CollectionsProtocol, NullIsNeverStored) {
    CmContainer* container = GetParam().make();
    EXPECT_FALSE(container->add(nullptr));
    EXPECT_EQ(container->count(), 0);
    EXPECT_TRUE(container->isEmpty());
    EXPECT_EQ(container->findEqual(nullptr), nullptr);
    EXPECT_FALSE(container->contains(nullptr));
    EXPECT_FALSE(container->containsIdentical(nullptr));
    EXPECT_EQ(container->countEqual(nullptr), 0);
    EXPECT_EQ(container->indexOf(nullptr), -1);
    EXPECT_FALSE(container->remove(static_cast<CmObject*>(nullptr)));
    EXPECT_FALSE(container->remove(static_cast<CmIterator*>(nullptr)));
    container->release();
}

TEST_P(CollectionsProtocol, SearchesAndIteration) {
    ItemPool pool;
    CmContainer* container = GetParam().make();
    for (int32 value : {5, 7, 5, 9})
        container->add(pool.make(value));
    CollectionsItem key(5);
    CollectionsItem missing(6);

    EXPECT_EQ(container->count(), 4);
    EXPECT_EQ(container->findEqual(&key), pool.items[0]);
    EXPECT_EQ(container->findEqual(&missing), nullptr);
    EXPECT_TRUE(container->contains(&key));
    EXPECT_FALSE(container->contains(&missing));
    EXPECT_EQ(container->countEqual(&key), 2);
    EXPECT_EQ(container->indexOf(pool.items[3]), 3);
    EXPECT_EQ(container->indexOf(&missing), -1);
    EXPECT_TRUE(container->containsIdentical(pool.items[2]));
    EXPECT_FALSE(container->containsIdentical(&key)); // equal, but not stored itself
    EXPECT_EQ(container->at(1), pool.items[1]);
    EXPECT_EQ(container->at(-1), nullptr);
    EXPECT_EQ(container->at(4), nullptr);

    EXPECT_EQ(values(*container), (std::vector<int32>{5, 7, 5, 9}));
    EXPECT_EQ(valuesBack(*container), (std::vector<int32>{9, 5, 7, 5}));

    std::unique_ptr<CmIterator> iterator(container->newIterator());
    EXPECT_EQ(iterator->getContainer(), container);
    EXPECT_EQ(iterator->current(), pool.items[0]);
    EXPECT_EQ(iterator->advance(2), pool.items[2]);
    EXPECT_EQ(iterator->goBack(1), pool.items[1]);
    EXPECT_TRUE(iterator->seek(pool.items[3]));
    EXPECT_EQ(iterator->current(), pool.items[3]);
    EXPECT_TRUE(iterator->seek(&key)); // not stored itself: the walk ends
    EXPECT_TRUE(iterator->isDone());
    EXPECT_EQ(iterator->current(), nullptr);
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->previous(), nullptr);

    // remove (iterator) removes the current element and leaves the iterator where it was.
    iterator->first();
    iterator->next();
    EXPECT_TRUE(container->remove(iterator.get()));
    EXPECT_EQ(values(*container), (std::vector<int32>{5, 5, 9}));
    container->release();
}

TEST_P(CollectionsProtocol, EmptyContainerIteratorIsDoneAtOnce) {
    CmContainer* container = GetParam().make();
    std::unique_ptr<CmIterator> iterator(container->newIterator());
    EXPECT_TRUE(iterator->isDone());
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->current(), nullptr);
    iterator->last();
    EXPECT_TRUE(iterator->isDone());
    EXPECT_EQ(iterator->previous(), nullptr);
    EXPECT_EQ(container->removeAt(0), false);
    container->release();
}

TEST_P(CollectionsProtocol, AddAllTakesTheSourceModeAndClonesWhenOwning) {
    for (int16 mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        ItemPool pool;
        CmArray source;
        if (mode == 1) source.setOwnership(true);
        if (mode == 2) source.setShared(true);
        for (int32 value : {3, 1, 2}) {
            CollectionsItem* item = pool.make(value);
            if (mode == 1) item->addRef();
            source.add(item);
        }
        CmContainer* target = GetParam().make();
        target->setOwnership(mode != 1); // whatever it had is replaced
        const int32 clonesBefore = CollectionsItem::clones;
        ASSERT_TRUE(target->addAll(&source));
        EXPECT_EQ(target->getOwnership(), mode);
        EXPECT_EQ(values(*target), (std::vector<int32>{3, 1, 2}));
        EXPECT_EQ(target->containsIdentical(pool.items[0]), mode != 1);
        EXPECT_EQ(CollectionsItem::clones - clonesBefore, mode == 1 ? 3 : 0);
        EXPECT_EQ(refCountOf(pool.items[0]), mode == 0 ? 1u : (mode == 1 ? 2u : 3u));
        target->release();
        EXPECT_EQ(refCountOf(pool.items[0]), mode == 0 ? 1u : 2u);
    }
}

TEST_P(CollectionsProtocol, AddAllOfItselfDoublesOnceAndNullIsRefused) {
    ItemPool pool;
    CmContainer* container = GetParam().make();
    container->setShared(true);
    container->add(pool.make(1));
    container->add(pool.make(2));
    EXPECT_TRUE(container->addAll(container));
    EXPECT_EQ(container->count(), 4);
    EXPECT_EQ(refCountOf(pool.items[0]), 3u);
    EXPECT_FALSE(container->addAll(nullptr));
    container->release();
    EXPECT_EQ(refCountOf(pool.items[0]), 1u);
}

TEST_P(CollectionsProtocol, FilterWalks) {
    ItemPool pool;
    CmContainer* container = GetParam().make();
    for (int32 value : {1, 4, 6, 3, 8})
        container->add(pool.make(value));

    struct Even : CmObjectFilter {
        bool accept(FObject* object) override {
            seen.push_back(valueOf(static_cast<CmObject*>(object)));
            return valueOf(static_cast<CmObject*>(object)) % 2 == 0;
        }
        std::vector<int32> seen;
    };
    Even even;
    container->forEach(even);
    EXPECT_EQ(even.seen, (std::vector<int32>{1})); // stops after the first refusal
    EXPECT_EQ(valueOf(container->findFirst(even)), 4);
    EXPECT_EQ(valueOf(container->findLast(even)), 8);

    CmLinkedList target;
    EXPECT_TRUE(container->collect(even, target));
    EXPECT_EQ(values(target), (std::vector<int32>{4, 6, 8}));
    struct None : CmObjectFilter {
        bool accept(FObject*) override { return false; }
    } none;
    EXPECT_FALSE(container->collect(none, target));
    EXPECT_EQ(container->findFirst(none), nullptr);
    EXPECT_EQ(container->findLast(none), nullptr);
    container->release();
}

INSTANTIATE_TEST_SUITE_P(Collections, CollectionsProtocol, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// The defaults of the base class ask the key's equals; the concrete containers ask the element's.
TEST(CollectionsContainer, DefaultsAskTheKeyConcreteSearchesAskTheElement) {
    ItemPool pool;
    Wildcard wildcard;
    VectorContainer defaults;
    CmArray array;
    CmLinkedList list;
    CmDLinkedList dlist;
    for (int32 value : {1, 2}) {
        CollectionsItem* item = pool.make(value);
        defaults.add(item);
        array.add(item);
        list.add(item);
        dlist.add(item);
    }
    EXPECT_EQ(defaults.findEqual(&wildcard), pool.items[0]);
    EXPECT_TRUE(defaults.contains(&wildcard));
    EXPECT_EQ(defaults.countEqual(&wildcard), 2);
    EXPECT_EQ(defaults.indexOf(&wildcard), 0);
    for (CmContainer* container : std::initializer_list<CmContainer*>{&array, &list, &dlist}) {
        EXPECT_EQ(container->findEqual(&wildcard), nullptr);
        EXPECT_FALSE(container->contains(&wildcard));
        EXPECT_EQ(container->countEqual(&wildcard), 0);
        // The protocol's indexOf is the base default for arrays and lists too...
        EXPECT_EQ(container->indexOf(&wildcard), 0);
    }
    // ...while their own indexOf asks the element.
    EXPECT_EQ(array.indexOf(&wildcard), -1);
    EXPECT_EQ(list.indexOf(&wildcard), -1);
    EXPECT_EQ(dlist.indexOf(&wildcard), -1);
}

TEST(CollectionsContainer, DefaultAtWalksWithinSize) {
    ItemPool pool;
    VectorContainer container;
    for (int32 value : {1, 2, 3})
        container.add(pool.make(value));
    EXPECT_EQ(container.CmContainer::at(2), pool.items[2]);
    EXPECT_EQ(container.CmContainer::at(3), nullptr);
    EXPECT_EQ(container.CmContainer::at(-1), nullptr);
    EXPECT_EQ(container.CmContainer::containsIdentical(pool.items[1]), true);
}

TEST(CollectionsContainer, NewContainerAndModeSetters) {
    CmLinkedList list;
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.getOwnership(), 0);
    list.setOwnership(true);
    EXPECT_EQ(list.getOwnership(), 1);
    list.setShared(true);
    EXPECT_EQ(list.getOwnership(), 2);
    list.setShared(false);
    EXPECT_EQ(list.getOwnership(), 0);
    list.setShared(true);
    list.setOwnership(false);
    EXPECT_EQ(list.getOwnership(), 0);
}

TEST(CollectionsContainer, CopiesTakeTheSourceMode) {
    ItemPool pool;
    CmLinkedList owning;
    owning.setOwnership(true);
    CollectionsItem* item = pool.make(4);
    item->addRef();
    owning.add(item);
    CmDLinkedList copy(owning);
    EXPECT_EQ(copy.getOwnership(), 1);
    EXPECT_NE(copy.at(0), item);
    EXPECT_EQ(valueOf(copy.at(0)), 4);

    CmDLinkedList shared;
    shared.setShared(true);
    shared.add(item);
    CmLinkedList sharedCopy(shared);
    EXPECT_EQ(sharedCopy.getOwnership(), 2);
    EXPECT_EQ(sharedCopy.at(0), item);
    EXPECT_EQ(refCountOf(item), 4u);
}

// Class records: made by name, named and typed as their classes, parent chain up to CmContainer.
TEST(CollectionsContainer, FactoryMadeContainersStartEmptyAndCloneAsTheirClass) {
    for (const char* name : {"CmArray", "CmLinkedList", "CmDLinkedList", "CmStack"}) {
        SCOPED_TRACE(name);
        FObject* object = ClassFactory::instance()->createInstanceByName(name);
        ASSERT_NE(object, nullptr);
        auto* container = static_cast<CmContainer*>(object);
        EXPECT_EQ(container->count(), 0);
        CmObject* copy = container->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->className(), name);
        copy->release();
        object->release();
    }
}

// --- stored forms ---

std::vector<uint8> record(int16 mode, int32 count, std::initializer_list<int32> elements) {
    std::vector<uint8> bytes;
    putInt16(bytes, mode);
    putInt32(bytes, count);
    for (int32 value : elements)
        putInt32(bytes, value);
    return bytes;
}

TEST(CollectionsStoredForm, ContainerRecordIsModeCountAndElements) {
    for (int16 mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        ItemPool pool;
        CmLinkedList list;
        if (mode == 2) list.setShared(true);
        for (int32 value : {258, -2, 7})
            list.add(pool.make(value));
        if (mode == 1) {
            list.setOwnership(true); // the list owns them now
            pool.items.clear();
        }
        TestArchive archive;
        EXPECT_TRUE(list.write(archive));
        EXPECT_EQ(archive.bytes(), record(mode, 3, {258, -2, 7}));
        EXPECT_TRUE(archive.lastShared);
        EXPECT_EQ(archive.objectsWritten, 3);
    }
}

TEST(CollectionsStoredForm, ContainerRecordReadsBackInModeZeroThenAppliesTheMode) {
    for (int16 mode : {1, 2}) {
        SCOPED_TRACE(mode);
        const int32 liveBefore = CollectionsItem::live;
        {
            TestArchive archive(record(mode, 3, {10, 20, 30}), false);
            CmDLinkedList list;
            list.setShared(true); // replaced by the stored mode
            ASSERT_TRUE(list.read(archive));
            EXPECT_EQ(list.getOwnership(), mode);
            EXPECT_EQ(values(list), (std::vector<int32>{10, 20, 30}));
            EXPECT_STREQ(archive.lastExpected, "CmObject");
            EXPECT_EQ(refCountOf(list.at(0)), 1u); // the reader's reference, no more
            // And it writes back byte-identical.
            TestArchive out;
            ASSERT_TRUE(list.write(out));
            EXPECT_EQ(out.bytes(), record(mode, 3, {10, 20, 30}));
        }
        EXPECT_EQ(CollectionsItem::live, liveBefore); // the list released what it read
    }
}

// Every kind of container, empty, as the factory or a reader would make it.
struct ContainerKind {
    const char* name;
    std::function<CmContainer*()> make;
};

const std::vector<ContainerKind>& containerKinds() {
    static const std::vector<ContainerKind> kinds = {
        {"CmArray", [] { return new CmArray; }},           {"CmOrderedArray", [] { return new CmOrderedArray; }},
        {"CmLinkedList", [] { return new CmLinkedList; }}, {"CmDLinkedList", [] { return new CmDLinkedList; }},
        {"CmQueue", [] { return new CmQueue; }},           {"CmHashTable", [] { return new CmHashTable(7); }},
        {"CmBTree", [] { return new CmBTree(3); }},        {"VectorContainer", [] { return new VectorContainer; }},
    };
    return kinds;
}

TEST(CollectionsStoredForm, StoredModeZeroReleasesWhatWasReadWhenTheContainerGoes) {
    for (const ContainerKind& kind : containerKinds()) {
        SCOPED_TRACE(kind.name);
        const int32 liveBefore = CollectionsItem::live;
        {
            IPtr<CmContainer> container(kind.make(), false);
            TestArchive archive(record(0, 4, {10, 20, 30, 20}), false);
            ASSERT_TRUE(container->CmContainer::read(archive));
            EXPECT_EQ(container->getOwnership(), 0); // the stored mode, as it answers and writes it
            EXPECT_EQ(container->count(), 4);
            EXPECT_EQ(CollectionsItem::live, liveBefore + 4);
            EXPECT_EQ(refCountOf(container->at(0)), 1u);
            TestArchive out;
            ASSERT_TRUE(container->CmContainer::write(out));
            std::vector<int32> stored = values(*container);
            std::vector<uint8> expected = record(0, 4, {});
            for (int32 value : stored)
                putInt32(expected, value);
            EXPECT_EQ(out.bytes(), expected);
        }
        EXPECT_EQ(CollectionsItem::live, liveBefore);
    }
}

TEST(CollectionsStoredForm, StoredModeZeroReleasesWhatWasReadWhenDiscarded) {
    for (const ContainerKind& kind : containerKinds()) {
        SCOPED_TRACE(kind.name);
        const int32 liveBefore = CollectionsItem::live;
        ItemPool pool;
        CollectionsItem* callers = pool.make(99);
        {
            IPtr<CmContainer> container(kind.make(), false);
            TestArchive archive(record(0, 3, {1, 2, 3}), false);
            ASSERT_TRUE(container->CmContainer::read(archive));
            // An element a caller adds in mode 0 stays the caller's.
            ASSERT_TRUE(container->add(callers));
            EXPECT_EQ(refCountOf(callers), 1u);
            EXPECT_EQ(CollectionsItem::live, liveBefore + 4);
            CmObject* first = container->at(0);
            ASSERT_TRUE(container->remove(first));
            EXPECT_EQ(CollectionsItem::live, liveBefore + 3);
            ASSERT_TRUE(container->remove(callers));
            EXPECT_EQ(refCountOf(callers), 1u);
            container->removeAll();
            EXPECT_EQ(CollectionsItem::live, liveBefore + 1); // the caller's only
            EXPECT_EQ(container->getOwnership(), 0);
            // Emptied, it is a plain mode-0 container again.
            ASSERT_TRUE(container->add(callers));
            container->removeAll();
            EXPECT_EQ(refCountOf(callers), 1u);
        }
        EXPECT_EQ(CollectionsItem::live, liveBefore + 1);
    }
}

TEST(CollectionsStoredForm, StoredModeZeroKeepsAHandedOutElementUntilTheContainerGoes) {
    const int32 liveBefore = CollectionsItem::live;
    {
        CmQueue queue;
        TestArchive archive(record(0, 2, {5, 6}), false);
        ASSERT_TRUE(queue.read(archive));
        CmObject* first = queue.get();
        EXPECT_EQ(valueOf(first), 5); // still there: the queue holds it until it goes
        EXPECT_EQ(CollectionsItem::live, liveBefore + 2);
        EXPECT_EQ(queue.count(), 1);
    }
    EXPECT_EQ(CollectionsItem::live, liveBefore);
}

TEST(CollectionsStoredForm, AModeSetAfterReadingTakesOverWhatWasRead) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        const int32 liveBefore = CollectionsItem::live;
        {
            CmLinkedList list;
            TestArchive archive(record(0, 3, {1, 2, 3}), false);
            ASSERT_TRUE(list.read(archive));
            if (shared)
                list.setShared(true);
            else
                list.setOwnership(true);
            ASSERT_TRUE(list.remove(list.at(0)));
            EXPECT_EQ(CollectionsItem::live, liveBefore + 2);
            // Handed out in an owning mode, the element is the caller's.
            CmObject* taken = list.removeFirst();
            ASSERT_NE(taken, nullptr);
            taken->release();
            EXPECT_EQ(CollectionsItem::live, liveBefore + 1);
        }
        EXPECT_EQ(CollectionsItem::live, liveBefore);
    }
}

TEST(CollectionsStoredForm, TruncatedOrFailingRecordsFailCleanly) {
    const int32 liveBefore = CollectionsItem::live;
    std::vector<uint8> full = record(1, 3, {1, 2, 3});
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        TestArchive archive(std::vector<uint8>(full.begin(), full.begin() + static_cast<long>(cut)), false);
        CmLinkedList list;
        EXPECT_FALSE(list.read(archive));
        // Whatever was read before the failure stays, owned by the stored mode once it was read.
        EXPECT_EQ(list.count(), cut < 6 ? 0 : static_cast<int32>((cut - 6) / 4));
    }
    // A count far beyond the bytes there ends at the first missing element.
    TestArchive huge(record(1, 0x7FFFFFFF, {5}), false);
    CmArray array;
    EXPECT_FALSE(array.CmContainer::read(huge));
    EXPECT_EQ(array.count(), 1);
    EXPECT_EQ(array.getOwnership(), 1);
    // A null element (marker -1) fails the read too.
    TestArchive withNull(record(2, 2, {5, -1}), false);
    CmLinkedList list;
    EXPECT_FALSE(list.read(withNull));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.getOwnership(), 2);
    list.removeAll();
    array.removeAll();
    EXPECT_EQ(CollectionsItem::live, liveBefore);
}

TEST(CollectionsStoredForm, WriteReportsAFailingStream) {
    ItemPool pool;
    CmLinkedList list;
    list.add(pool.make(1));
    list.add(pool.make(2));
    for (int64 limit : {0, 2, 6, 10}) {
        SCOPED_TRACE(limit);
        TestArchive archive;
        archive.streamer.failWritesAfter = limit;
        EXPECT_FALSE(list.write(archive));
    }
    CmLinkedList empty;
    TestArchive archive;
    EXPECT_TRUE(empty.write(archive));
    EXPECT_EQ(archive.bytes(), record(0, 0, {}));
}

// --- attribute form ---

TEST(CollectionsAttributes, StoreWritesTheModeWhenSetAndTheElementsInOrder) {
    ItemPool pool;
    for (int16 mode : {0, 2}) {
        SCOPED_TRACE(mode);
        CmLinkedList list;
        if (mode == 2) list.setShared(true);
        for (int32 value : {3, 1, 2})
            list.add(pool.make(value));
        FAttributes attributes;
        EXPECT_TRUE(list.storeAttributes(attributes));
        EXPECT_EQ(attributes.contains("ownership"), mode != 0);
        int32 stored = -1;
        if (mode != 0) {
            EXPECT_TRUE(attributes.getInt32("ownership", stored));
            EXPECT_EQ(stored, mode);
        }
        EXPECT_EQ(attributes.getQueueCount("obj"), 3);
        std::vector<int32> queued;
        while (CmObject* object = attributes.unqueueObject("obj")) {
            queued.push_back(valueOf(object));
            object->release();
        }
        EXPECT_EQ(queued, (std::vector<int32>{3, 1, 2}));
    }
    CmArray empty;
    FAttributes attributes;
    EXPECT_TRUE(empty.storeAttributes(attributes));
    EXPECT_EQ(attributes.countAttributes(), 0);
}

TEST(CollectionsAttributes, RestoreAddsInModeZeroThenSetsTheStoredMode) {
    ItemPool pool;
    CmArray source;
    source.setShared(true);
    for (int32 value : {5, 6})
        source.add(pool.make(value));
    FAttributes attributes;
    ASSERT_TRUE(source.storeAttributes(attributes));
    for (int pass = 0; pass < 2; ++pass) { // the queue's read position goes back to the start
        CmDLinkedList restored;
        restored.setOwnership(true); // replaced
        EXPECT_TRUE(restored.restoreAttributes(attributes));
        EXPECT_EQ(restored.getOwnership(), 2);
        EXPECT_EQ(restored.at(0), pool.items[0]); // the objects themselves
        EXPECT_EQ(values(restored), (std::vector<int32>{5, 6}));
        EXPECT_EQ(refCountOf(pool.items[0]), 3u); // pool, source, restored
    }
    EXPECT_EQ(refCountOf(pool.items[0]), 2u);

    FAttributes none;
    CmLinkedList list;
    list.setShared(true);
    EXPECT_TRUE(list.restoreAttributes(none));
    EXPECT_EQ(list.getOwnership(), 0); // missing: 0
    EXPECT_TRUE(list.isEmpty());
}

TEST(CollectionsAttributes, RestoredWithModeZeroReleasesWhatItWasHanded) {
    for (const ContainerKind& kind : containerKinds()) {
        SCOPED_TRACE(kind.name);
        ItemPool pool;
        CmArray source; // mode 0: stored without "ownership"
        for (int32 value : {5, 6, 5})
            source.add(pool.make(value));
        FAttributes attributes;
        ASSERT_TRUE(source.storeAttributes(attributes));
        ASSERT_FALSE(attributes.contains("ownership"));
        {
            IPtr<CmContainer> restored(kind.make(), false);
            EXPECT_TRUE(restored->restoreAttributes(attributes));
            EXPECT_EQ(restored->getOwnership(), 0);
            EXPECT_EQ(restored->count(), 3);
            EXPECT_EQ(refCountOf(pool.items[0]), 2u); // the pool's and the one the restore handed over
            ASSERT_TRUE(restored->remove(pool.items[1]));
            EXPECT_EQ(refCountOf(pool.items[1]), 1u);
        }
        for (CollectionsItem* item : pool.items)
            EXPECT_EQ(refCountOf(item), 1u);
    }
}

// --- concurrent for-each ---

// Records which thread saw which element; refuses the elements it is told to.
class RecordingFilter : public CmObjectFilter {
public:
    bool accept(FObject* object) override {
        const int32 value = valueOf(static_cast<CmObject*>(object));
        std::lock_guard<std::mutex> guard(lock);
        seen[std::this_thread::get_id()].insert(value);
        return refused.count(value) == 0;
    }
    std::map<std::thread::id, std::set<int32>> seen;
    std::set<int32> refused;
    std::mutex lock;

    std::set<int32> onCaller() { return seen[std::this_thread::get_id()]; }
    std::set<std::set<int32>> runsOfWorkers() {
        std::set<std::set<int32>> result;
        for (auto& [thread, values] : seen)
            if (thread != std::this_thread::get_id()) result.insert(values);
        return result;
    }
};

class CollectionsConcurrent : public ::testing::TestWithParam<Kind> {};

TEST_P(CollectionsConcurrent, RunsAreSplitAsTold) {
    ItemPool pool;
    CmContainer* container = GetParam().make();
    for (int32 i = 0; i < 10; ++i)
        container->add(pool.make(i));

    RecordingFilter three;
    EXPECT_FALSE(container->forEachConcurrent(three, 3, 1)); // not stopped
    EXPECT_EQ(three.onCaller(), (std::set<int32>{6, 7, 8, 9}));
    EXPECT_EQ(three.runsOfWorkers(), (std::set<std::set<int32>>{{0, 1, 2}, {3, 4, 5}}));

    RecordingFilter cut;
    EXPECT_FALSE(container->forEachConcurrent(cut, 3, 4)); // 10/3 < 4: two threads
    EXPECT_EQ(cut.onCaller(), (std::set<int32>{5, 6, 7, 8, 9}));
    EXPECT_EQ(cut.runsOfWorkers(), (std::set<std::set<int32>>{{0, 1, 2, 3, 4}}));

    RecordingFilter single;
    EXPECT_TRUE(container->forEachConcurrent(single, 1, 1)); // single walk: true when all accepted
    EXPECT_EQ(single.onCaller().size(), 10u);
    single.refused = {4};
    single.seen.clear();
    EXPECT_FALSE(container->forEachConcurrent(single, 1, 1));
    EXPECT_EQ(single.onCaller(), (std::set<int32>{0, 1, 2, 3, 4}));

    RecordingFilter tooFew;
    EXPECT_TRUE(container->forEachConcurrent(tooFew, 4, 20)); // even one thread has fewer: plain walk
    EXPECT_EQ(tooFew.onCaller().size(), 10u);

    RecordingFilter automatic;
    container->forEachConcurrent(automatic, 0, 1);
    std::set<int32> all;
    for (auto& [thread, values] : automatic.seen)
        all.insert(values.begin(), values.end());
    EXPECT_EQ(all.size(), 10u);
    container->release();
}

TEST_P(CollectionsConcurrent, ARefusalStopsTheWalk) {
    ItemPool pool;
    CmContainer* container = GetParam().make();
    for (int32 i = 0; i < 10; ++i)
        container->add(pool.make(i));
    RecordingFilter filter;
    filter.refused = {1};
    EXPECT_TRUE(container->forEachConcurrent(filter, 3, 1)); // threaded: true when stopped
    // The worker of 0-2 stops at 1: it never sees 2.
    std::set<int32> all;
    for (auto& [thread, values] : filter.seen)
        all.insert(values.begin(), values.end());
    EXPECT_TRUE(all.count(1));
    EXPECT_FALSE(all.count(2));
    container->release();
}

INSTANTIATE_TEST_SUITE_P(Collections, CollectionsConcurrent, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Korvane::CollectionsTests

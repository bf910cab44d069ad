// Stored forms of the sorted, hashed and queue containers: the container record (mode, count, the
// elements in iteration order) byte by byte, and whole objects through the binary object archive.
#include "base/core/collections/cmassociation.h"
#include "base/core/collections/cmbtree.h"
#include "base/core/collections/cmbtreedictionary.h"
#include "base/core/collections/cmbuffer.h"
#include "base/core/collections/cmdictionary.h"
#include "base/core/collections/cmhashdictionary.h"
#include "base/core/collections/cmhashtable.h"
#include "base/core/collections/cmorderedarray.h"
#include "base/core/collections/cmqueue.h"
#include "base/core/collections/tests/sortedhashtesthelpers.h"
#include "base/core/object/iptr.h"
#include "base/io/archive/binaryobjectarchive.h"
#include "base/io/streams/fmemorystream.h"

#include <gtest/gtest.h>

namespace Korvane::CollectionsTests {
namespace {

std::vector<uint8> containerRecord(int16 mode, const std::vector<int32>& elementValues) {
    std::vector<uint8> bytes;
    putInt16(bytes, mode);
    putInt32(bytes, static_cast<int32>(elementValues.size()));
    for (int32 value : elementValues)
        putInt32(bytes, value);
    return bytes;
}

template <class Container> void expectWrittenRecord(Container& container, const std::vector<uint8>& expected) {
    TestArchive writer;
    EXPECT_TRUE(container.write(writer));
    EXPECT_EQ(writer.bytes(), expected);
}

TEST(CollectionsSortedStoredForm, OrderedArrayAndBTreeWriteTheirElementsAscending) {
    ItemPool pool;
    CmOrderedArray array;
    CmBTree tree;
    array.setShared(true);
    tree.setShared(true);
    for (int32 value : {3, 1, 2, 1}) {
        array.add(pool.make(value));
        tree.add(pool.items.back());
    }
    const std::vector<uint8> expected = containerRecord(2, {1, 1, 2, 3});
    expectWrittenRecord(array, expected);
    expectWrittenRecord(tree, expected);
    CmOrderedArray empty;
    expectWrittenRecord(empty, containerRecord(0, {}));
}

TEST(CollectionsSortedStoredForm, ReadingSortsTheElementsAndSetsTheModeAfterwards) {
    const std::vector<uint8> fixture = containerRecord(1, {5, 1, 3, 1, 9, 0});
    const int32 baseline = CollectionsItem::live;
    {
        CmOrderedArray array;
        TestArchive reader(fixture, false);
        EXPECT_TRUE(array.read(reader));
        EXPECT_EQ(values(array), (std::vector<int32>{0, 1, 1, 3, 5, 9}));
        EXPECT_EQ(array.getOwnership(), CmContainer::kOwnOwning);
        expectWrittenRecord(array, containerRecord(1, {0, 1, 1, 3, 5, 9}));

        CmBTree tree(4);
        TestArchive treeReader(fixture, false);
        EXPECT_TRUE(tree.read(treeReader));
        EXPECT_EQ(values(tree), (std::vector<int32>{0, 1, 1, 3, 5, 9}));
        EXPECT_EQ(tree.getOwnership(), CmContainer::kOwnOwning);
        EXPECT_EQ(CollectionsItem::live - baseline, 12);
    }
    EXPECT_EQ(CollectionsItem::live, baseline);

    // A full fixed array refuses the third element: the read fails without losing it.
    {
        CmOrderedArray fixed(2, 0);
        TestArchive reader(fixture, false);
        EXPECT_FALSE(fixed.read(reader));
        EXPECT_EQ(values(fixed), (std::vector<int32>{1, 5}));
        EXPECT_EQ(fixed.getOwnership(), CmContainer::kOwnOwning);
    }
    EXPECT_EQ(CollectionsItem::live, baseline);

    // Truncated: what was read stays, the rest fails cleanly.
    std::vector<uint8> truncated(fixture.begin(), fixture.begin() + 6 + 4 * 2 + 3);
    {
        CmBTree tree;
        TestArchive reader(truncated, false);
        EXPECT_FALSE(tree.read(reader));
        EXPECT_EQ(values(tree), (std::vector<int32>{1, 5}));
    }
    EXPECT_EQ(CollectionsItem::live, baseline);
}

TEST(CollectionsQueueStoredForm, QueueKeepsItsOrder) {
    ItemPool pool;
    CmQueue queue;
    for (int32 value : {4, 2, 8})
        queue.put(pool.make(value));
    expectWrittenRecord(queue, containerRecord(0, {4, 2, 8}));
    const int32 baseline = CollectionsItem::live;
    {
        CmQueue back;
        TestArchive reader(containerRecord(1, {7, 3, 5}), false);
        EXPECT_TRUE(back.read(reader));
        EXPECT_EQ(values(back), (std::vector<int32>{7, 3, 5}));
        EXPECT_EQ(back.getOwnership(), CmContainer::kOwnOwning);
        CmObject* head = back.get();
        EXPECT_EQ(valueOf(head), 7);
        head->release();
    }
    EXPECT_EQ(CollectionsItem::live, baseline);
}

// --- whole objects through the binary object archive ---

std::vector<uint8> writeWhole(CmObject* object) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    {
        BinaryObjectArchive writer(stream.get(), true);
        EXPECT_TRUE(writer.writeObject(object));
        EXPECT_EQ(writer.getArchiveStatus(), 0);
    }
    return std::vector<uint8>(stream->getData(), stream->getData() + stream->getSize());
}

// Reads one object back and hands it to check while the archive still exists.
template <class Check> void readWhole(const std::vector<uint8>& bytes, const char8* className, Check check) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    stream->writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    stream->seek(0, FStreamer::kSeekSet);
    BinaryObjectArchive reader(stream.get(), false);
    IPtr<CmObject> object(reader.readObject(className), false);
    ASSERT_NE(object.get(), nullptr);
    EXPECT_STREQ(object->className(), className);
    check(object.get());
}

std::vector<std::pair<int32, std::vector<uint8>>> entriesOf(const CmContainer& dictionary) {
    std::vector<std::pair<int32, std::vector<uint8>>> result;
    for (CmObject* element : elementsOf(dictionary)) {
        auto* entry = dynamic_cast<CmAssociation*>(element);
        auto* value = dynamic_cast<CmBuffer*>(entry->getObject());
        result.emplace_back(valueOf(entry->getKey()),
                            std::vector<uint8>(value->getMemory(), value->getMemory() + value->getSize()));
    }
    std::sort(result.begin(), result.end());
    return result;
}

template <class Dictionary> void dictionaryRoundTrip() {
    const int32 baseline = CollectionsItem::live;
    {
        IPtr<Dictionary> dictionary(new Dictionary, false);
        dictionary->setOwnership(true);
        for (int32 k : {30, 10, 20}) {
            const uint8 bytes[] = {static_cast<uint8>(k), static_cast<uint8>(k + 1)};
            ASSERT_TRUE(dictionary->add(new CollectionsItem(k), new CmBuffer(bytes, 2)));
        }
        const std::vector<uint8> stored = writeWhole(dictionary.get());
        readWhole(stored, Dictionary::staticClassName(), [&](CmObject* object) {
            auto* back = static_cast<Dictionary*>(object);
            EXPECT_EQ(back->getOwnership(), CmContainer::kOwnOwning);
            EXPECT_EQ(entriesOf(*back), entriesOf(*dictionary));
            CollectionsItem twenty(20);
            EXPECT_EQ(valueOf(back->findEqual(&twenty)), 20);
            // Written again, the copy gives the same bytes.
            EXPECT_EQ(writeWhole(back), stored);
        });
    }
    EXPECT_EQ(CollectionsItem::live, baseline);
}

TEST(CollectionsHashStoredForm, DictionariesRoundTripThroughTheBinaryArchive) {
    dictionaryRoundTrip<CmBTreeDictionary>();
    dictionaryRoundTrip<CmHashDictionary>();
    dictionaryRoundTrip<CmDictionary>();
}

TEST(CollectionsHashStoredForm, ContainersRoundTripThroughTheBinaryArchive) {
    const int32 baseline = CollectionsItem::live;
    {
        IPtr<CmHashTable> table(new CmHashTable(7), false);
        IPtr<CmOrderedArray> array(new CmOrderedArray, false);
        IPtr<CmBTree> tree(new CmBTree(5), false);
        IPtr<CmQueue> queue(new CmQueue, false);
        for (CmContainer* container :
             std::initializer_list<CmContainer*>{table.get(), array.get(), tree.get(), queue.get()})
            container->setOwnership(true);
        for (int32 value : {12, 3, 7, 3, 40}) {
            table->add(new CollectionsItem(value));
            array->add(new CollectionsItem(value));
            tree->add(new CollectionsItem(value));
            queue->put(new CollectionsItem(value));
        }
        // The table is read back into the factory's 10 buckets; its elements and mode come back.
        readWhole(writeWhole(table.get()), "CmHashTable", [&](CmObject* object) {
            auto* back = static_cast<CmHashTable*>(object);
            EXPECT_EQ(back->size(), 10);
            std::vector<int32> got = values(*back);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, (std::vector<int32>{3, 3, 7, 12, 40}));
            EXPECT_EQ(back->getOwnership(), CmContainer::kOwnOwning);
        });
        readWhole(writeWhole(array.get()), "CmOrderedArray", [&](CmObject* object) {
            EXPECT_EQ(values(*static_cast<CmContainer*>(object)), (std::vector<int32>{3, 3, 7, 12, 40}));
        });
        readWhole(writeWhole(tree.get()), "CmBTree", [&](CmObject* object) {
            EXPECT_EQ(values(*static_cast<CmContainer*>(object)), (std::vector<int32>{3, 3, 7, 12, 40}));
            EXPECT_EQ(static_cast<CmBTree*>(object)->getOrder(), 3); // the order is not stored
        });
        readWhole(writeWhole(queue.get()), "CmQueue", [&](CmObject* object) {
            EXPECT_EQ(values(*static_cast<CmContainer*>(object)), (std::vector<int32>{12, 3, 7, 3, 40}));
        });
    }
    EXPECT_EQ(CollectionsItem::live, baseline);
}

} // namespace
} // namespace Korvane::CollectionsTests

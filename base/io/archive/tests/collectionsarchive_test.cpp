// Object containers and buffers through the binary object archive: whole objects write, read back to the
// same content and write again to the same bytes; cut records fail cleanly.
#include "base/io/archive/binaryobjectarchive.h"

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/arrays/cmorderedarray.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/collections/keyed/cmassociation.h"
#include "base/core/collections/keyed/cmbtree.h"
#include "base/core/collections/keyed/cmbtreedictionary.h"
#include "base/core/collections/keyed/cmdictionary.h"
#include "base/core/collections/keyed/cmhashdictionary.h"
#include "base/core/collections/keyed/cmhashtable.h"
#include "base/core/collections/keyed/tests/sortedhashtesthelpers.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/collections/lists/cmqueue.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace Korvane::CollectionsTests {

namespace {

std::vector<uint8> readFixture(const char* name) {
    std::ifstream file(std::string(KR_SOURCE_DIR) + "/base/core/collections/tests/data/" + name, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A buffer of memory size 5 holding 01 02 03 04 05 with fill size 3.
CmBuffer* makeSample() {
    const uint8 bytes[] = {1, 2, 3, 4, 5};
    auto* buffer = new CmBuffer(bytes, 5);
    buffer->setFillSize(3);
    return buffer;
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

// Through the binary object archive: nested containers and associations write, read back to the same
// content and write again to the same bytes; every cut of the bytes fails cleanly.
std::vector<uint8> writeWithBinaryArchive(CmObject* object) {
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObject(object));
        EXPECT_EQ(archive.getArchiveStatus(), 0);
    }
    return std::vector<uint8>(stream.getData(), stream.getData() + stream.getSize());
}

TEST(CollectionsBinaryArchive, NestedContainersRoundTrip) {
    const int32 live = CollectionsItem::live;
    std::vector<uint8> bytes;
    {
        CmArray array(0, -1);
        array.setOwnership(true);
        array.add(new CollectionsItem(1));
        auto* list = new CmLinkedList;
        list->setShared(true);
        auto* shared = new CollectionsItem(3);
        list->add(shared);
        list->add(shared);
        shared->release(); // the list's two references keep it
        array.add(list);
        ItemPool pool;
        array.add(new CmAssociation(pool.make(4), pool.make(5)));
        bytes = writeWithBinaryArchive(&array);
    }
    ASSERT_EQ(CollectionsItem::live, live);
    ASSERT_FALSE(bytes.empty());

    FMemoryStream in(bytes.data(), static_cast<int64>(bytes.size()));
    CmObject* read = nullptr;
    {
        BinaryObjectArchive archive(&in, false);
        read = archive.readObject("CmArray");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(archive.getArchiveStatus(), 0);
    }
    auto* array = static_cast<CmArray*>(read);
    EXPECT_EQ(array->getGrowthStep(), 10); // doubling was stored as 10
    EXPECT_EQ(array->getOwnership(), 1);
    ASSERT_EQ(array->count(), 3);
    EXPECT_EQ(valueOf(array->at(0)), 1);
    ASSERT_TRUE(array->at(1)->isTypeOf("CmLinkedList"));
    auto* list = static_cast<CmLinkedList*>(array->at(1));
    EXPECT_EQ(list->getOwnership(), 2);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->at(0), list->at(1)); // one object, stored twice
    ASSERT_TRUE(array->at(2)->isTypeOf("CmAssociation"));
    auto* association = static_cast<CmAssociation*>(array->at(2));
    EXPECT_EQ(valueOf(association->getKey()), 4);
    EXPECT_EQ(valueOf(association->getObject()), 5);

    EXPECT_EQ(writeWithBinaryArchive(array), bytes);

    read->release(); // the association releases the key and value it read
    EXPECT_EQ(CollectionsItem::live, live);

    // Every cut of the bytes fails without a crash, a read past the end or a leak.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        FMemoryStream truncated(bytes.data(), static_cast<int64>(cut));
        BinaryObjectArchive archive(&truncated, false);
        CmObject* partial = archive.readObject("CmArray");
        // A container read may stop early and still be handed out by the archive.
        if (partial) partial->release();
    }
    EXPECT_EQ(CollectionsItem::live, live);
}

TEST(CollectionsQueueBuffer, BinaryArchiveRecord) {
    // The object record of the binary archive (made with Python's struct module): the ancestor class
    // CmObject and the class CmBuffer, each as a tag, a counted name with its zero and a 16-bit version,
    // then the data size and the buffer's own record.
    const std::vector<uint8> expected = readFixture("cmbuffer_archive.bin");
    ASSERT_EQ(expected.size(), 55u);

    IPtr<CmBuffer> sample(makeSample(), false);
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    {
        BinaryObjectArchive writer(stream.get(), true);
        ASSERT_TRUE(writer.writeObject(sample.get()));
        EXPECT_EQ(writer.getArchiveStatus(), 0);
    }
    ASSERT_EQ(stream->getSize(), static_cast<int64>(expected.size()));
    EXPECT_EQ(std::vector<uint8>(stream->getData(), stream->getData() + stream->getSize()), expected);

    IPtr<FMemoryStream> input(new FMemoryStream, false);
    input->writeRaw(expected.data(), static_cast<int64>(expected.size()));
    input->seek(0, FStreamer::kSeekSet);
    BinaryObjectArchive reader(input.get(), false);
    IPtr<CmObject> back(reader.readObject("CmBuffer"), false);
    ASSERT_NE(back.get(), nullptr);
    auto* buffer = dynamic_cast<CmBuffer*>(back.get());
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->equals(sample.get()));
    EXPECT_EQ(buffer->getFillSize(), 3u);

    // Cut short inside the buffer's bytes: no object.
    IPtr<FMemoryStream> cut(new FMemoryStream, false);
    cut->writeRaw(expected.data(), static_cast<int64>(expected.size()) - 1);
    cut->seek(0, FStreamer::kSeekSet);
    BinaryObjectArchive cutReader(cut.get(), false);
    EXPECT_EQ(cutReader.readObject("CmBuffer"), nullptr);
    EXPECT_NE(cutReader.getArchiveStatus(), 0);
}

} // namespace
} // namespace Korvane::CollectionsTests

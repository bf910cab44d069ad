// Containers and associations stored with the ownership mode 0 ("none"), read back through the binary
// object archive and through the attribute archives: each element, key and value read comes with a
// reference, which goes with the container or association that read it, while the mode read stays 0 and
// is written again as it was.
#include "base/io/archive/binaryobjectarchive.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/keyed/cmassociation.h"
#include "base/core/collections/keyed/cmbtreedictionary.h"
#include "base/core/collections/keyed/cmdictionary.h"
#include "base/core/collections/keyed/cmhashdictionary.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Korvane::CollectionsTests {
namespace {

using Bytes = std::vector<uint8>;

Bytes writeObject(CmObject* object) {
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObject(object));
        EXPECT_EQ(archive.getArchiveStatus(), 0);
    }
    return Bytes(stream.getData(), stream.getData() + stream.getSize());
}

// The object the bytes hold, with the caller's reference; the archive is gone when it is handed out.
IPtr<CmObject> readObject(const Bytes& bytes, const char8* className) {
    FMemoryStream stream;
    stream.writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    stream.seek(0, FStreamer::kSeekSet);
    BinaryObjectArchive archive(&stream, false);
    IPtr<CmObject> object(archive.readObject(className), false);
    EXPECT_EQ(archive.getArchiveStatus(), 0);
    return object;
}

CmAssociation* associationAt(const CmContainer& container, int32 index) {
    return dynamic_cast<CmAssociation*>(container.at(index));
}

// An array in mode 0 holding one item twice, another item, a list and a dictionary in mode 0 and an
// association, all made of items of the pool (values 1 to 7).
struct ModeZeroTree {
    ItemPool pool;
    CmArray array{0, 10};
    CmLinkedList list;
    CmAssociation pair;
    CmHashDictionary dictionary{5};

    ModeZeroTree() {
        CollectionsItem* shared = pool.make(1);
        array.add(shared);
        array.add(shared);
        array.add(pool.make(2));
        list.add(pool.make(3));
        array.add(&list);
        pair.setKey(pool.make(4));
        pair.setObject(pool.make(5));
        array.add(&pair);
        dictionary.add(pool.make(6), pool.make(7));
        array.add(&dictionary);
    }
};

// What a reading of a ModeZeroTree must give.
void expectModeZeroTree(CmObject* object) {
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isTypeOf("CmArray"));
    auto* array = static_cast<CmArray*>(object);
    EXPECT_EQ(array->getOwnership(), CmContainer::kOwnNone);
    ASSERT_EQ(array->count(), 6);
    EXPECT_EQ(valueOf(array->at(0)), 1);
    EXPECT_EQ(valueOf(array->at(2)), 2);
    ASSERT_TRUE(array->at(3)->isTypeOf("CmLinkedList"));
    auto* list = static_cast<CmLinkedList*>(array->at(3));
    EXPECT_EQ(list->getOwnership(), CmContainer::kOwnNone);
    EXPECT_EQ(values(*list), (std::vector<int32>{3}));
    CmAssociation* pair = associationAt(*array, 4);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(valueOf(pair->getKey()), 4);
    EXPECT_EQ(valueOf(pair->getObject()), 5);
    ASSERT_TRUE(array->at(5)->isTypeOf("CmHashDictionary"));
    auto* dictionary = static_cast<CmHashDictionary*>(array->at(5));
    EXPECT_EQ(dictionary->getOwnership(), CmContainer::kOwnNone);
    CollectionsItem six(6);
    EXPECT_EQ(valueOf(dictionary->valueOf(&six)), 7);
}

TEST(IoArchiveReadReferences, ModeZeroContainersReleaseWhatTheyReadFromTheObjectArchive) {
    const int32 live = CollectionsItem::live;
    Bytes bytes;
    {
        ModeZeroTree tree;
        bytes = writeObject(&tree.array);
    }
    ASSERT_EQ(CollectionsItem::live, live);
    {
        IPtr<CmObject> read = readObject(bytes, "CmArray");
        expectModeZeroTree(read.get());
        auto* array = static_cast<CmArray*>(read.get());
        if (array->count() > 1) {
            EXPECT_EQ(array->at(0), array->at(1)); // one object, read once and referred to again
        }
        EXPECT_EQ(CollectionsItem::live, live + 7);
        // The mode 0 is written again as it was read.
        EXPECT_EQ(writeObject(read.get()), bytes);
        // Emptied, the array lets go of what it read.
        IPtr<CmObject> list(array->at(3));
        array->removeAll();
        EXPECT_EQ(CollectionsItem::live, live + 1); // the list, kept here, still holds its item
    }
    EXPECT_EQ(CollectionsItem::live, live);
}

TEST(IoArchiveReadReferences, AnAssociationReleasesTheKeyAndValueItRead) {
    const int32 live = CollectionsItem::live;
    Bytes bytes;
    {
        ItemPool pool;
        CmAssociation pair(pool.make(8), pool.make(9));
        bytes = writeObject(&pair);
    }
    {
        IPtr<CmObject> read = readObject(bytes, "CmAssociation");
        ASSERT_NE(read.get(), nullptr);
        auto* pair = static_cast<CmAssociation*>(read.get());
        EXPECT_EQ(valueOf(pair->getKey()), 8);
        EXPECT_EQ(valueOf(pair->getObject()), 9);
        EXPECT_EQ(CollectionsItem::live, live + 2);
        EXPECT_EQ(writeObject(read.get()), bytes);
    }
    EXPECT_EQ(CollectionsItem::live, live);
}

// Each dictionary, in each mode: written, read and let go, nothing stays and nothing is released twice.
template <class Dictionary> void dictionaryInEveryMode() {
    for (int16 mode : {CmContainer::kOwnNone, CmContainer::kOwnOwning, CmContainer::kOwnShared}) {
        SCOPED_TRACE(std::string(Dictionary::staticClassName()) + " mode " + std::to_string(mode));
        const int32 live = CollectionsItem::live;
        Bytes bytes;
        {
            ItemPool pool; // mode 0 only: the dictionary leaves keys and values to their maker
            Dictionary dictionary;
            if (mode == CmContainer::kOwnOwning) dictionary.setOwnership(true);
            if (mode == CmContainer::kOwnShared) dictionary.setShared(true);
            for (int32 key : {3, 1, 2}) {
                if (mode == CmContainer::kOwnNone)
                    ASSERT_TRUE(dictionary.add(pool.make(key), pool.make(key * 10)));
                else
                    ASSERT_TRUE(dictionary.add(new CollectionsItem(key), new CollectionsItem(key * 10)));
            }
            bytes = writeObject(&dictionary);
        }
        ASSERT_EQ(CollectionsItem::live, live);
        {
            IPtr<CmObject> read = readObject(bytes, Dictionary::staticClassName());
            ASSERT_NE(read.get(), nullptr);
            auto* dictionary = static_cast<Dictionary*>(read.get());
            EXPECT_EQ(dictionary->getOwnership(), mode);
            CollectionsItem two(2);
            EXPECT_EQ(valueOf(dictionary->valueOf(&two)), 20);
            EXPECT_EQ(CollectionsItem::live, live + 1 + 6);
            EXPECT_EQ(writeObject(read.get()), bytes);
            // One entry removed by its key: its key and value go (mode 0: with the association).
            CollectionsItem one(1);
            EXPECT_TRUE(dictionary->remove(&one));
            EXPECT_EQ(CollectionsItem::live, live + 2 + 4);
        }
        EXPECT_EQ(CollectionsItem::live, live);
    }
}

TEST(IoArchiveReadReferences, DictionariesReleaseWhatTheyReadInEveryMode) {
    dictionaryInEveryMode<CmHashDictionary>();
    dictionaryInEveryMode<CmBTreeDictionary>();
    dictionaryInEveryMode<CmDictionary>();
}

// The attribute archives: a tree holding the mode-0 containers as objects is written, read back and the
// objects made from their stored state; the tree and what was made from it go together.
struct AttributeForm {
    const char* name;
    std::function<bool(FAttributes&, FMemoryStream&)> write;
    std::function<bool(FMemoryStream&, FAttributes&)> read;
};

const AttributeForm kAttributeForms[] = {
    {"xml",
     [](FAttributes& tree, FMemoryStream& stream) {
         XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
         return archive.writeAttributes("config", tree);
     },
     [](FMemoryStream& stream, FAttributes& tree) {
         XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
         return archive.readAttributes("config", tree);
     }},
    {"stream",
     [](FAttributes& tree, FMemoryStream& stream) {
         StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeWrite);
         return archive.write(tree);
     },
     [](FMemoryStream& stream, FAttributes& tree) {
         StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeRead);
         return archive.read(tree);
     }},
};

TEST(IoArchiveReadReferences, ModeZeroContainersReleaseWhatTheyRestoreFromAttributes) {
    for (const AttributeForm& form : kAttributeForms) {
        SCOPED_TRACE(form.name);
        const int32 live = CollectionsItem::live;
        FMemoryStream stream;
        {
            ModeZeroTree objects;
            IPtr<FAttributes> tree(new FAttributes, false);
            ASSERT_TRUE(tree->setObject("array", &objects.array, false));
            ASSERT_TRUE(tree->setObject("pair", &objects.pair, false));
            ASSERT_TRUE(form.write(*tree, stream));
        }
        ASSERT_EQ(CollectionsItem::live, live);
        {
            stream.seek(0, FStreamer::kSeekSet);
            IPtr<FAttributes> tree(new FAttributes, false);
            ASSERT_TRUE(form.read(stream, *tree));
            IPtr<CmObject> array(tree->getObjectOfType("array", "CmArray"), false);
            expectModeZeroTree(array.get());
            IPtr<CmObject> pair(tree->getObjectOfType("pair", "CmAssociation"), false);
            ASSERT_NE(pair.get(), nullptr);
            EXPECT_EQ(valueOf(static_cast<CmAssociation*>(pair.get())->getKey()), 4);
            // The pair stands in the tree twice (as an entry and in the array) and is made once.
            EXPECT_EQ(CollectionsItem::live, live + 7);
        }
        EXPECT_EQ(CollectionsItem::live, live);
    }
}

} // namespace
} // namespace Korvane::CollectionsTests

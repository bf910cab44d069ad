// Stored forms of the sorted, hashed and queue containers: the container record (mode, count, the
// elements in iteration order) byte by byte, and whole objects through the binary object archive.
#include "base/core/collections/arrays/cmorderedarray.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/collections/keyed/cmassociation.h"
#include "base/core/collections/keyed/cmbtree.h"
#include "base/core/collections/keyed/cmbtreedictionary.h"
#include "base/core/collections/keyed/cmdictionary.h"
#include "base/core/collections/keyed/cmhashdictionary.h"
#include "base/core/collections/keyed/cmhashtable.h"
#include "base/core/collections/keyed/tests/sortedhashtesthelpers.h"
#include "base/core/collections/lists/cmqueue.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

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

} // namespace
} // namespace Korvane::CollectionsTests

#include "base/core/collections/lists/cmqueue.h"

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/keyed/tests/sortedhashtesthelpers.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

namespace Korvane::CollectionsTests {
namespace {

TEST(CollectionsQueue, FirstInFirstOut) {
    CmQueue queue;
    EXPECT_EQ(queue.get(), nullptr);
    EXPECT_EQ(queue.peek(), nullptr);
    EXPECT_EQ(queue.count(), 0);
    EXPECT_FALSE(queue.put(nullptr));
    EXPECT_EQ(queue.count(), 0);

    ItemPool pool;
    for (int32 value : {1, 2, 3})
        EXPECT_TRUE(queue.put(pool.make(value)));
    EXPECT_EQ(queue.peek(), pool.items[0]);
    EXPECT_EQ(queue.count(), 3);
    EXPECT_EQ(queue.get(), pool.items[0]);
    EXPECT_TRUE(queue.put(pool.make(4)));
    EXPECT_EQ(values(queue), (std::vector<int32>{2, 3, 4}));
    EXPECT_EQ(queue.get(), pool.items[1]);
    EXPECT_EQ(queue.get(), pool.items[2]);
    EXPECT_EQ(queue.peek(), pool.items[3]);
    EXPECT_EQ(queue.get(), pool.items[3]);
    EXPECT_EQ(queue.get(), nullptr);
    EXPECT_TRUE(queue.isEmpty());
    // The protocol's add appends too.
    queue.add(pool.items[0]);
    queue.put(pool.items[1]);
    EXPECT_EQ(queue.get(), pool.items[0]);
}

TEST(CollectionsQueue, GetHandsTheReferenceToTheCaller) {
    const int32 baseline = CollectionsItem::live;
    {
        CmQueue owning;
        owning.setOwnership(true);
        owning.put(new CollectionsItem(1));
        owning.put(new CollectionsItem(2));
        owning.put(new CollectionsItem(3));
        CmObject* first = owning.get();
        EXPECT_EQ(refCountOf(first), 1u);
        first->release();
        EXPECT_EQ(CollectionsItem::live - baseline, 2);
    } // the rest go with the queue
    EXPECT_EQ(CollectionsItem::live, baseline);

    ItemPool pool;
    CollectionsItem* item = pool.make(5);
    CmQueue shared;
    shared.setShared(true);
    shared.put(item);
    EXPECT_EQ(refCountOf(item), 2u);
    EXPECT_EQ(shared.peek(), item);
    EXPECT_EQ(refCountOf(item), 2u);
    EXPECT_EQ(shared.get(), item);
    EXPECT_EQ(refCountOf(item), 2u);
    item->release();
}

TEST(CollectionsQueue, CopiesAndFactoryInstance) {
    const int32 baseline = CollectionsItem::live;
    CmQueue owning;
    owning.setOwnership(true);
    for (int32 value : {3, 1, 2})
        owning.put(new CollectionsItem(value));
    CmQueue copy(owning);
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnOwning);
    EXPECT_EQ(values(copy), (std::vector<int32>{3, 1, 2}));
    EXPECT_NE(copy.peek(), owning.peek());
    EXPECT_EQ(CollectionsItem::live - baseline, 6);

    CmObject* cloned = owning.clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_STREQ(cloned->className(), "CmQueue");
    EXPECT_EQ(values(*static_cast<CmQueue*>(cloned)), (std::vector<int32>{3, 1, 2}));
    cloned->release();

    ItemPool pool;
    CmArray array;
    array.add(pool.make(9));
    CmQueue fromArray(array);
    EXPECT_EQ(fromArray.peek(), pool.items[0]);
    copy = fromArray;
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnNone);
    EXPECT_EQ(values(copy), (std::vector<int32>{9}));
    EXPECT_EQ(CollectionsItem::live - baseline, 3 + 1);

    FObject* made = ClassFactory::instance()->createInstanceByName("CmQueue");
    ASSERT_NE(made, nullptr);
    auto* queue = static_cast<CmQueue*>(made);
    EXPECT_TRUE(queue->isEmpty());
    queue->release();
}

} // namespace
} // namespace Korvane::CollectionsTests

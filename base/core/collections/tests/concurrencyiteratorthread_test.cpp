#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/concurrencyiteratorthread.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"
#include "base/core/object/objectfilter.h"
#include "base/core/thread/flock.h"

#include <gtest/gtest.h>

#include <mutex>

namespace Korvane::CollectionsTests {
namespace {

class Collector : public CmObjectFilter {
public:
    bool accept(FObject* object) override {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(valueOf(static_cast<CmObject*>(object)));
        return seen.back() != refuse;
    }
    std::vector<int32> seen;
    int32 refuse = -1;
    std::mutex lock;
};

TEST(CollectionsConcurrencyIteratorThread, WalksItsRunInOrder) {
    ItemPool pool;
    CmLinkedList list;
    for (int32 i = 0; i < 10; ++i)
        list.add(pool.make(i));
    struct Case {
        int32 start, count;
        std::vector<int32> expected;
        bool stopped;
        int32 refuse;
    };
    for (const Case& c : {Case{3, 4, {3, 4, 5, 6}, false, -1}, Case{0, 0, {}, false, -1}, Case{8, 5, {8, 9}, false, -1},
                          Case{2, 5, {2, 3, 4}, true, 4}}) {
        Collector filter;
        filter.refuse = c.refuse;
        std::atomic<bool> stop{false};
        ConcurrencyIteratorThread worker(&list, &filter, &stop, c.start, c.count);
        ASSERT_EQ(worker.start(), 1);
        EXPECT_TRUE(worker.waitForEnd(kWaitInfinite));
        EXPECT_EQ(filter.seen, c.expected);
        EXPECT_EQ(stop.load(), c.stopped);
    }
}

TEST(CollectionsConcurrencyIteratorThread, AStopFlagAlreadySetVisitsNothing) {
    ItemPool pool;
    CmArray array;
    array.add(pool.make(1));
    Collector filter;
    std::atomic<bool> stop{true};
    ConcurrencyIteratorThread worker(&array, &filter, &stop, 0, 1);
    EXPECT_EQ(worker.run(), 0);
    EXPECT_TRUE(filter.seen.empty());
}

} // namespace
} // namespace Korvane::CollectionsTests

#include "base/core/thread/fthreadlist.h"

#include "base/core/thread/tests/threadtesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Korvane {
namespace {

using ThreadTest::BlockingThread;
using ThreadTest::eventually;

bool listed(uint32 id) {
    uint32 ids[FThreadList::kMaxThreads];
    const int32 count = FThreadList::collectThreadIds(ids);
    return count > 0 && std::find(ids, ids + count, id) != ids + count;
}

// The thread's id, as the thread itself sees it.
class IdThread : public BlockingThread {
public:
    int32 run() override {
        id = Os::currentThreadId();
        return BlockingThread::run();
    }
    std::atomic<uint32> id{0};
};

TEST(ThreadList, SnapshotHoldsTheCallingThread) {
    FThreadList list;
    EXPECT_EQ(list.threadCount, 0);
    EXPECT_EQ(list.newThreadCount, 0);
    EXPECT_EQ(list.openNewThread(0), nullptr);
    EXPECT_TRUE(list.take());
    EXPECT_GE(list.threadCount, 1);
    EXPECT_NE(std::find(list.threadIds, list.threadIds + list.threadCount, Os::currentThreadId()),
              list.threadIds + list.threadCount);
    list.findNewThreads();
    EXPECT_EQ(list.newThreadCount, 0);
}

TEST(ThreadList, FindsAThreadStartedLater) {
    FThreadList list;
    ASSERT_TRUE(list.take());
    IdThread thread;
    ASSERT_EQ(thread.start(), 1);
    ASSERT_TRUE(eventually([&] { return thread.id.load() != 0; }));
    list.findNewThreads();
    // Tools such as sanitizers may start threads of their own meanwhile: look for ours among the new.
    const int32 found = list.newThreadCount;
    const int32 index = static_cast<int32>(std::find(list.newThreadIds, list.newThreadIds + found, thread.id.load()) -
                                           list.newThreadIds);
    ASSERT_LT(index, found);
    list.findNewThreads();
    EXPECT_GE(list.newThreadCount, found);
    EXPECT_EQ(std::count(list.newThreadIds, list.newThreadIds + list.newThreadCount, thread.id.load()), 1)
        << "a thread is found once";

    Os::ThreadHandle opened = list.openNewThread(index);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(Os::setThreadPriority(opened, Os::kThreadPriorityBelowNormal));
    Os::closeThread(opened);
    EXPECT_EQ(list.openNewThread(list.newThreadCount), nullptr);
    EXPECT_EQ(list.openNewThread(-1), nullptr);

    thread.go.signal();
    EXPECT_TRUE(thread.waitForEnd(kWaitInfinite));
}

TEST(ThreadList, ASnapshotOfNoMoreThreadsAddsNothing) {
    FThreadList list;
    auto first = std::make_unique<IdThread>();
    ASSERT_EQ(first->start(), 1);
    ASSERT_TRUE(eventually([&] { return first->id.load() != 0; }));
    ASSERT_TRUE(list.take());
    const uint32 firstId = first->id.load();
    first->go.signal();
    EXPECT_TRUE(first->waitForEnd(kWaitInfinite));
    first.reset();
    ASSERT_TRUE(eventually([&] { return !listed(firstId); }));

    IdThread second; // replaces the first: the count stays the same
    ASSERT_EQ(second.start(), 1);
    ASSERT_TRUE(eventually([&] { return second.id.load() != 0; }));
    list.findNewThreads();
    EXPECT_EQ(list.newThreadCount, 0);
    second.go.signal();
    EXPECT_TRUE(second.waitForEnd(kWaitInfinite));
}

} // namespace
} // namespace Korvane

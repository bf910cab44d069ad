#include "base/core/thread/fthread.h"

#include "base/core/thread/fthreadlocal.h"
#include "base/core/thread/tests/threadtesthelpers.h"
#include "base/os/system/osthread.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvane {
namespace {

using ThreadTest::BlockingThread;
using ThreadTest::Counted;
using ThreadTest::eventually;

// Shows the stored state and records what run and setPriority saw.
class ProbeThread : public FThread {
public:
    ProbeThread() : FThread("ProbeThread") {}

    bool setPriority(int32 newPriority) override {
        const bool result = FThread::setPriority(newPriority);
        calls.push_back({newPriority, result});
        return result;
    }
    int32 run() override {
        ranOnItself = isCurrentThread();
        idInRun = Os::currentThreadId();
        return 0;
    }

    int32 storedPriority() const { return priority; }
    int32 storedAffinity() const { return affinity; }
    bool wasStarted() const { return started; }
    uint32 storedThreadId() const { return threadId; }

    struct Call {
        int32 priority;
        bool result;
    };
    std::vector<Call> calls;
    bool ranOnItself = false;
    uint32 idInRun = 0;
};

TEST(ThreadFThread, NewThreadDefaults) {
    ProbeThread thread;
    EXPECT_EQ(thread.storedPriority(), 2);
    EXPECT_EQ(thread.storedAffinity(), -1);
    EXPECT_FALSE(thread.wasStarted());
    EXPECT_EQ(thread.getHandle(), nullptr);
    EXPECT_FALSE(thread.isCurrentThread());
    EXPECT_TRUE(thread.waitForEnd(0));
    EXPECT_TRUE(thread.waitForEnd(kWaitInfinite));
    thread.terminate(); // nothing to end
    EXPECT_FALSE(thread.wasStarted());
}

TEST(ThreadFThread, StartRunsOnANewThreadAndAppliesThePriority) {
    ProbeThread thread;
    EXPECT_EQ(thread.start(), 1);
    EXPECT_TRUE(thread.wasStarted());
    EXPECT_NE(thread.getHandle(), nullptr);
    EXPECT_TRUE(thread.waitForEnd(kWaitInfinite));
    EXPECT_TRUE(thread.ranOnItself);
    EXPECT_EQ(thread.idInRun, thread.storedThreadId());
    EXPECT_NE(thread.idInRun, Os::currentThreadId());
    EXPECT_FALSE(thread.isCurrentThread());
    ASSERT_EQ(thread.calls.size(), 1u) << "start applies the stored priority through the override";
    EXPECT_EQ(thread.calls[0].priority, 2);
    EXPECT_TRUE(thread.calls[0].result);
    EXPECT_NE(thread.getHandle(), nullptr) << "the handle stays until destruction";
}

TEST(ThreadFThread, InvalidPriorityIsStoredBeforeStartAndFailsWhenApplied) {
    ProbeThread thread;
    EXPECT_TRUE(thread.setPriority(7));
    EXPECT_EQ(thread.storedPriority(), 7);
    EXPECT_EQ(thread.start(), 1);
    EXPECT_TRUE(thread.waitForEnd(kWaitInfinite));
    ASSERT_EQ(thread.calls.size(), 2u);
    EXPECT_EQ(thread.calls[1].priority, 7);
    EXPECT_FALSE(thread.calls[1].result);
    EXPECT_TRUE(thread.ranOnItself) << "the thread still runs";
}

TEST(ThreadFThread, PrioritiesOfARunningThread) {
    BlockingThread thread;
    ASSERT_EQ(thread.start(), 1);
    // Every level is accepted; a raise the system refuses is tolerated.
    for (int32 index = 0; index <= 5; ++index)
        EXPECT_TRUE(thread.setPriority(index)) << index;
    EXPECT_TRUE(thread.setPriority(2));
    EXPECT_FALSE(thread.setPriority(6));
    EXPECT_FALSE(thread.setPriority(-1));
    thread.go.signal();
    EXPECT_TRUE(thread.waitForEnd(kWaitInfinite));
}

TEST(ThreadFThread, PriorityTableFollowsTheProcessClass) {
    struct Case {
        int32 index;
        int32 normalClass;
        int32 otherClass;
    };
    const Case cases[] = {{0, -15, -15}, {1, -1, -2}, {2, 0, -1}, {3, 1, 0}, {4, 2, 1}, {5, 15, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(threadPriorityFromIndex(c.index), c.normalClass) << c.index;
    EXPECT_EQ(threadPriorityFromIndex(7), 0);

    EXPECT_TRUE(setProcessHighPriority(true));
    for (const Case& c : cases)
        EXPECT_EQ(threadPriorityFromIndex(c.index), c.otherClass) << c.index;
    // A thread set to 4 in a high-priority process still starts and takes its priority.
    BlockingThread thread;
    EXPECT_TRUE(thread.setPriority(4));
    EXPECT_EQ(thread.start(), 1);
    thread.go.signal();
    EXPECT_TRUE(thread.waitForEnd(kWaitInfinite));

    EXPECT_TRUE(setProcessAboveNormalPriority(false)); // below normal: another non-normal class
    EXPECT_EQ(threadPriorityFromIndex(4), 1);
    EXPECT_TRUE(setProcessAboveNormalPriority(true));
    EXPECT_EQ(threadPriorityFromIndex(1), -2);
    EXPECT_TRUE(setProcessHighPriority(false));
    EXPECT_EQ(threadPriorityFromIndex(4), 2);
    EXPECT_EQ(Os::getProcessPriorityClass(), Os::kPriorityClassNormal);
}

TEST(ThreadFThread, Affinity) {
    uint64 processMask = 0;
    ASSERT_TRUE(Os::getProcessAffinityMask(&processMask));
    const int32 allowed = __builtin_ctzll(processMask);

    BlockingThread thread;
    EXPECT_FALSE(thread.setAffinity(0)) << "not started";
    ASSERT_EQ(thread.start(), 1);
    EXPECT_TRUE(thread.setAffinity(allowed));
    EXPECT_TRUE(thread.setAffinity(allowed + 64)) << "processor numbers wrap at 64";
    EXPECT_TRUE(thread.setAffinity(-1));
    EXPECT_FALSE(thread.setAffinity(-2));
    if (~processMask != 0) {
        EXPECT_FALSE(thread.setAffinity(__builtin_ctzll(~processMask))) << "a processor the process may not use";
    }
    thread.go.signal();
    EXPECT_TRUE(thread.waitForEnd(kWaitInfinite));
}

TEST(ThreadFThread, WaitForEndTimesOutWhileRunning) {
    BlockingThread thread;
    ASSERT_EQ(thread.start(), 1);
    EXPECT_FALSE(thread.waitForEnd(0));
    EXPECT_FALSE(thread.waitForEnd(10));
    thread.go.signal();
    EXPECT_TRUE(thread.waitForEnd(kWaitInfinite));
    EXPECT_TRUE(thread.finished.load());
}

TEST(ThreadFThread, TerminateEndsTheThreadAtOnce) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer loses track of the locks of a thread unwound by cancellation";
#endif
    BlockingThread thread;
    ASSERT_EQ(thread.start(), 1);
    ASSERT_TRUE(eventually([&] { return thread.running.load(); }));
    thread.terminate();
    EXPECT_EQ(thread.getHandle(), nullptr);
    EXPECT_TRUE(thread.waitForEnd(0));
    EXPECT_FALSE(thread.finished.load()) << "run did not go on after its wait";
    EXPECT_FALSE(thread.setAffinity(-1)) << "no handle any more";
    EXPECT_TRUE(thread.setPriority(3)) << "no handle: only stored";
    // The event the thread was cancelled in is usable.
    EXPECT_TRUE(thread.go.signal());
    EXPECT_TRUE(thread.go.waitFor(0));
}

class RecordingObserver : public IThreadObserver {
public:
    void threadCreated(FThread* thread) override { created.push_back(thread); }
    void threadDestroyed(FThread* thread) override { destroyed.push_back(thread); }
    std::vector<FThread*> created;
    std::vector<FThread*> destroyed;
};

TEST(ThreadFThread, ObserverIsToldOfCreationAndDestruction) {
    RecordingObserver observer;
    FThread::setObserver(&observer);
    auto* first = new FThread("first");
    auto* second = new FThread(nullptr);
    delete first;
    FThread::setObserver(nullptr);
    delete second;
    ASSERT_EQ(observer.created.size(), 2u);
    EXPECT_EQ(observer.created[0], first);
    EXPECT_EQ(observer.created[1], second);
    ASSERT_EQ(observer.destroyed.size(), 1u);
    EXPECT_EQ(observer.destroyed[0], first);
}

// Leaves objects in two thread-local slots and keeps its own reference to each.
class SlotUser : public FThread {
public:
    SlotUser(FThreadLocal* a, FThreadLocal* b, FObject* value) : FThread("SlotUser"), a(a), b(b), value(value) {}
    int32 run() override {
        a->setValue(value);
        b->setValue(value);
        referencesInRun = value->addRef() - 1;
        value->release();
        return 0;
    }
    FThreadLocal* a;
    FThreadLocal* b;
    FObject* value;
    uint32 referencesInRun = 0;
};

TEST(ThreadFThread, ThreadLocalValuesAreReleasedWhenRunReturns) {
    std::atomic<int> destroyed{0};
    auto* value = new Counted(&destroyed);
    FThreadLocal* a = FThreadLocal::create();
    FThreadLocal* b = FThreadLocal::create();
    ASSERT_TRUE(a && b);
    {
        SlotUser thread(a, b, value);
        ASSERT_EQ(thread.start(), 1);
        EXPECT_TRUE(thread.waitForEnd(kWaitInfinite));
        EXPECT_EQ(thread.referencesInRun, 3u);
    }
    EXPECT_EQ(value->references(), 1);
    EXPECT_EQ(destroyed.load(), 0);
    value->release();
    EXPECT_EQ(destroyed.load(), 1);
    delete a;
    delete b;
}

TEST(ThreadFThread, ProcessWideOperations) {
    threadSleep(0);
    threadSleep(1);
    EXPECT_FALSE(setProcessPriorityBoost(true));
    EXPECT_FALSE(setProcessPriorityBoost(false));
}

} // namespace
} // namespace Korvane

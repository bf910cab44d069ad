#include "base/os/system/osthread.h"

#include "base/os/system/ossync.h"
#include "base/os/system/tests/systemtesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace Korvane::Os {
namespace {

using SystemTest::eventually;

bool threadExists(uint32_t id) {
    std::vector<uint32_t> ids(1024);
    const int32_t count = listProcessThreadIds(ids.data(), static_cast<int32_t>(ids.size()));
    return std::find(ids.begin(), ids.begin() + std::max(count, 0), id) != ids.begin() + std::max(count, 0);
}

// What a test thread saw of itself.
struct Probe {
    std::atomic<bool> ran{false};
    uint32_t id = 0;
    char name[32] = {};
    EventHandle release = nullptr; // when set, the thread waits for it before returning
    cpu_set_t affinity{};
    std::atomic<bool> finished{false}; // the last thing the thread touches
};

uint32_t probeEntry(void* argument) {
    auto* probe = static_cast<Probe*>(argument);
    probe->id = currentThreadId();
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    probe->ran = true;
    if (probe->release) waitEvent(probe->release, kInfinite);
    pthread_getaffinity_np(pthread_self(), sizeof(probe->affinity), &probe->affinity);
    probe->finished = true;
    return 7;
}

TEST(OsThread, StartsSuspendedAndRunsAfterResume) {
    Probe probe;
    uint32_t id = 0;
    ThreadHandle thread = createSuspendedThread(probeEntry, &probe, "a rather long thread name", &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, currentThreadId());
    EXPECT_TRUE(threadExists(id));
    EXPECT_EQ(waitThread(thread, 0), kWaitTimeout);
    EXPECT_FALSE(probe.ran.load());
    EXPECT_EQ(resumeThread(thread), 1);
    EXPECT_EQ(resumeThread(thread), 0);
    EXPECT_EQ(waitThread(thread, kInfinite), kWaitSignalled);
    EXPECT_EQ(waitThread(thread, 0), kWaitSignalled) << "waiting again is fine";
    EXPECT_TRUE(probe.ran.load());
    EXPECT_EQ(probe.id, id);
    EXPECT_STREQ(probe.name, "a rather long t"); // 15 bytes kept
    closeThread(thread);
}

TEST(OsThread, NonAsciiNameBytesShowAsQuestionMarks) {
    Probe probe;
    const char name[] = {'D', 'r', '\xFC', 'c', 'k', '\0'};
    ThreadHandle thread = createSuspendedThread(probeEntry, &probe, name, nullptr);
    resumeThread(thread);
    waitThread(thread, kInfinite);
    EXPECT_STREQ(probe.name, "Dr?ck");
    closeThread(thread);
}

TEST(OsThread, ClosingAnUnresumedThreadEndsItWithoutRunning) {
    Probe probe;
    uint32_t id = 0;
    ThreadHandle thread = createSuspendedThread(probeEntry, &probe, nullptr, &id);
    ASSERT_NE(thread, nullptr);
    closeThread(thread);
    EXPECT_TRUE(eventually([&] { return !threadExists(id); }));
    EXPECT_FALSE(probe.ran.load());
}

TEST(OsThread, ClosingARunningThreadLetsItFinish) {
    Probe probe;
    probe.release = createEvent(true, false);
    uint32_t id = 0;
    ThreadHandle thread = createSuspendedThread(probeEntry, &probe, nullptr, &id);
    resumeThread(thread);
    EXPECT_TRUE(eventually([&] { return probe.ran.load(); }));
    closeThread(thread);
    EXPECT_TRUE(threadExists(id));
    setEvent(probe.release);
    EXPECT_TRUE(eventually([&] { return probe.finished.load() && !threadExists(id); }));
    closeEvent(probe.release);
}

uint32_t waitForeverEntry(void* argument) {
    waitEvent(static_cast<EventHandle>(argument), kInfinite);
    return 1;
}

uint32_t sleepForeverEntry(void*) {
    for (;;)
        sleep(1000);
}

TEST(OsThread, TerminateEndsABlockedThreadAndFreesWhatItHeld) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer loses track of the locks of a thread unwound by cancellation";
#endif
    EventHandle event = createEvent(false, false);
    for (ThreadEntry entry : {waitForeverEntry, sleepForeverEntry}) {
        uint32_t id = 0;
        ThreadHandle thread = createSuspendedThread(entry, event, nullptr, &id);
        resumeThread(thread);
        EXPECT_EQ(waitThread(thread, 20), kWaitTimeout);
        EXPECT_TRUE(terminateThread(thread));
        EXPECT_EQ(waitThread(thread, 0), kWaitSignalled);
        EXPECT_TRUE(terminateThread(thread)) << "already gone";
        // The system may list a joined thread's id for a moment longer.
        EXPECT_TRUE(eventually([&] { return !threadExists(id); }));
        closeThread(thread);
    }
    // The cancelled waiter gave the event's lock back.
    EXPECT_TRUE(setEvent(event));
    EXPECT_EQ(waitEvent(event, 0), kWaitSignalled);
    closeEvent(event);
}

TEST(OsThread, TerminateBeforeResume) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer loses track of the locks of a thread unwound by cancellation";
#endif
    Probe probe;
    ThreadHandle thread = createSuspendedThread(probeEntry, &probe, nullptr, nullptr);
    EXPECT_TRUE(terminateThread(thread));
    closeThread(thread);
    EXPECT_FALSE(probe.ran.load());
}

TEST(OsThread, NullAndForeignHandles) {
    EXPECT_EQ(resumeThread(nullptr), -1);
    EXPECT_EQ(waitThread(nullptr, 0), kWaitFailed);
    EXPECT_FALSE(terminateThread(nullptr));
    EXPECT_FALSE(setThreadPriority(nullptr, kThreadPriorityNormal));
    EXPECT_FALSE(setThreadAffinityMask(nullptr, 1));
    closeThread(nullptr);
    EXPECT_EQ(openThread(0), nullptr);
    EXPECT_EQ(openThread(0x7FFFFFF0u), nullptr);

    ThreadHandle self = openThread(currentThreadId());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(resumeThread(self), -1);
    EXPECT_EQ(waitThread(self, 0), kWaitFailed);
    EXPECT_FALSE(terminateThread(self));
    EXPECT_TRUE(setThreadPriority(self, kThreadPriorityNormal));
    closeThread(self);
}

TEST(OsThread, PriorityLevels) {
    Probe probe;
    probe.release = createEvent(true, false);
    uint32_t id = 0;
    ThreadHandle thread = createSuspendedThread(probeEntry, &probe, nullptr, &id);
    resumeThread(thread);

    EXPECT_FALSE(setThreadPriority(thread, 3));
    EXPECT_FALSE(setThreadPriority(thread, -7));

    // Lowering is never refused.
    EXPECT_TRUE(setThreadPriority(thread, kThreadPriorityIdle));
    EXPECT_EQ(getpriority(PRIO_PROCESS, id), 19);
    EXPECT_TRUE(setThreadPriority(thread, kThreadPriorityLowest));
    EXPECT_EQ(getpriority(PRIO_PROCESS, id), 8);

    // Raising and real-time scheduling may be refused; that is tolerated.
    for (int32_t level : {kThreadPriorityHighest, kThreadPriorityTimeCritical, kThreadPriorityNormal})
        EXPECT_TRUE(setThreadPriority(thread, level)) << level;
    EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(id)), SCHED_OTHER);

    // Through a handle opened by id.
    ThreadHandle opened = openThread(id);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(setThreadPriority(opened, kThreadPriorityIdle));
    EXPECT_EQ(getpriority(PRIO_PROCESS, id), 19);
    closeThread(opened);

    setEvent(probe.release);
    waitThread(thread, kInfinite);
    EXPECT_TRUE(setThreadPriority(thread, kThreadPriorityBelowNormal)) << "an ended thread has nothing to change";
    closeThread(thread);
    closeEvent(probe.release);
}

TEST(OsThread, ProcessPriorityClass) {
    EXPECT_EQ(getProcessPriorityClass(), kPriorityClassNormal);
    EXPECT_FALSE(setProcessPriorityClass(0x1234));
    EXPECT_EQ(getProcessPriorityClass(), kPriorityClassNormal);
    EXPECT_TRUE(setProcessPriorityClass(kPriorityClassBelowNormal));
    EXPECT_EQ(getProcessPriorityClass(), kPriorityClassBelowNormal);

    // A thread's nice value lies around its class's.
    Probe probe;
    probe.release = createEvent(true, false);
    uint32_t id = 0;
    ThreadHandle thread = createSuspendedThread(probeEntry, &probe, nullptr, &id);
    resumeThread(thread);
    EXPECT_TRUE(setThreadPriority(thread, kThreadPriorityBelowNormal));
    EXPECT_EQ(getpriority(PRIO_PROCESS, id), 9);
    setEvent(probe.release);
    waitThread(thread, kInfinite);
    closeThread(thread);
    closeEvent(probe.release);

    EXPECT_TRUE(setProcessPriorityClass(kPriorityClassNormal));
    EXPECT_EQ(getProcessPriorityClass(), kPriorityClassNormal);
}

TEST(OsThread, Affinity) {
    uint64_t processMask = 0;
    ASSERT_TRUE(getProcessAffinityMask(&processMask));
    ASSERT_NE(processMask, 0u);
    const int cpu = __builtin_ctzll(processMask);

    Probe probe;
    probe.release = createEvent(true, false);
    ThreadHandle thread = createSuspendedThread(probeEntry, &probe, nullptr, nullptr);
    EXPECT_FALSE(setThreadAffinityMask(thread, 0));
    EXPECT_TRUE(setThreadAffinityMask(thread, uint64_t{1} << cpu));
    resumeThread(thread);
    setEvent(probe.release);
    waitThread(thread, kInfinite);
    EXPECT_EQ(CPU_COUNT(&probe.affinity), 1);
    EXPECT_TRUE(CPU_ISSET(cpu, &probe.affinity));
    closeThread(thread);
    closeEvent(probe.release);
}

TEST(OsThread, ListsTheProcessThreads) {
    uint32_t ids[4] = {};
    EXPECT_EQ(listProcessThreadIds(ids, 1), 1);
    EXPECT_EQ(listProcessThreadIds(ids, 0), 0);
    EXPECT_TRUE(threadExists(currentThreadId()));
    std::atomic<uint32_t> id{0};
    std::atomic<bool> stop{false};
    std::thread other([&] {
        id = currentThreadId();
        while (!stop.load())
            sleep(1);
    });
    EXPECT_TRUE(eventually([&] { return id.load() != 0 && threadExists(id.load()); }));
    stop = true;
    other.join();
    EXPECT_FALSE(threadExists(id.load()));
}

TEST(OsThread, ThreadLocalStorageIsPerThread) {
    uint32_t index = 0;
    ASSERT_TRUE(tlsAlloc(&index));
    EXPECT_NE(index, 0u);
    int mine = 1;
    int theirs = 2;
    EXPECT_EQ(tlsGetValue(index), nullptr);
    EXPECT_TRUE(tlsSetValue(index, &mine));
    void* seenBefore = &mine;
    void* seenAfter = nullptr;
    std::thread([&] {
        seenBefore = tlsGetValue(index);
        tlsSetValue(index, &theirs);
        seenAfter = tlsGetValue(index);
    }).join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(seenAfter, &theirs);
    EXPECT_EQ(tlsGetValue(index), &mine);
    EXPECT_TRUE(tlsFree(index));

    EXPECT_FALSE(tlsFree(0));
    EXPECT_FALSE(tlsSetValue(0, &mine));
    EXPECT_EQ(tlsGetValue(0), nullptr);
    EXPECT_FALSE(tlsAlloc(nullptr));
}

TEST(OsThread, SleepAndThreadIds) {
    sleep(0);
    sleep(1);
    EXPECT_NE(currentThreadId(), 0u);
    uint32_t other = 0;
    std::thread([&] { other = currentThreadId(); }).join();
    EXPECT_NE(other, currentThreadId());
}

} // namespace
} // namespace Korvane::Os

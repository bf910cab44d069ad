#include "base/platform/workers/fpreferringworkerthread.h"
#include "base/platform/workers/fworkerthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace Korvane {
namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// What the items did, in order ("run:A", "cancel:A", "destroy:A").
class Log {
public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> guard(mutex);
        lines.push_back(line);
        changed.notify_all();
    }
    bool waitFor(const std::string& line) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return has(line); });
    }
    std::vector<std::string> runs() { return withPrefix("run:"); }
    std::vector<std::string> withPrefix(const std::string& prefix) {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> result;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) result.push_back(line.substr(prefix.size()));
        return result;
    }
    int count(const std::string& line) {
        std::lock_guard<std::mutex> guard(mutex);
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

private:
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
};

// A barrier the test opens; held items wait for it (polling, so that a killed thread can be cancelled in
// its sleep).
struct Gate {
    std::atomic<bool> open{false};
};

class TestWork : public FWorkClass {
public:
    enum Hold { kNone, kUntilOpenOrCancelled, kUntilOpen };
    TestWork(std::string name, Log& log, Gate* gate = nullptr, Hold hold = kNone)
        : name(std::move(name)), log(log), gate(gate), hold(hold) {}

    void doWork(void* data) override {
        log.add("run:" + name);
        if (data) static_cast<std::atomic<int>*>(data)->fetch_add(1);
        while (hold != kNone && !gate->open.load() && !(hold == kUntilOpenOrCancelled && cancelled.load()))
            threadSleep(2);
    }
    void destroy() override {
        log.add("destroy:" + name);
        delete this;
    }
    void cancel() override {
        log.add("cancel:" + name);
        cancelled = true;
    }

private:
    std::string name;
    Log& log;
    Gate* gate;
    Hold hold;
    std::atomic<bool> cancelled{false};
};

// Queues another item on its worker from inside doWork.
class ChainWork : public FWorkClass {
public:
    ChainWork(FWorkerThread& worker, Log& log) : worker(worker), log(log) {}
    void doWork(void*) override {
        log.add("run:chain");
        worker.addWork(new TestWork("chained", log), nullptr);
    }

private:
    FWorkerThread& worker;
    Log& log;
};

TEST(WorkerThreadTest, RunsItemsInQueueOrderAndUrgentItemsNext) {
    Log log;
    Gate gate;
    auto* worker = new FWorkerThread("ordered", 0);
    std::atomic<int> counter{0};
    ASSERT_TRUE(worker->addWork(new TestWork("A", log, &gate, TestWork::kUntilOpen), &counter));
    ASSERT_TRUE(worker->addWork(new TestWork("B", log), &counter));
    ASSERT_TRUE(worker->addWork(new TestWork("C", log), &counter));
    ASSERT_TRUE(log.waitFor("run:A"));
    EXPECT_TRUE(worker->isBusy());
    ASSERT_TRUE(worker->addUrgentWork(new TestWork("U", log), &counter));
    gate.open = true;
    ASSERT_TRUE(log.waitFor("destroy:C"));
    EXPECT_EQ(log.runs(), (std::vector<std::string>{"A", "U", "B", "C"}));
    EXPECT_EQ(log.withPrefix("destroy:"), (std::vector<std::string>{"A", "U", "B", "C"}));
    EXPECT_EQ(counter.load(), 4); // each item got its data
    worker->terminate();
}

TEST(WorkerThreadTest, ItemsMayQueueMoreWorkOnTheirWorker) {
    Log log;
    auto* worker = new FWorkerThread();
    ASSERT_TRUE(worker->addWork(new ChainWork(*worker, log), nullptr));
    ASSERT_TRUE(log.waitFor("destroy:chained"));
    EXPECT_EQ(log.runs(), (std::vector<std::string>{"chain", "chained"}));
    worker->terminate();
}

TEST(WorkerThreadTest, CancelCurrentWorkRequeuesOrDiscards) {
    struct Case {
        bool discard;
        std::vector<std::string> runs;
    };
    for (const Case& c : {Case{false, {"A", "A", "B"}}, Case{true, {"A", "B"}}}) {
        Log log;
        Gate gate;
        auto* worker = new FWorkerThread();
        worker->addWork(new TestWork("A", log, &gate, TestWork::kUntilOpenOrCancelled), nullptr);
        worker->addWork(new TestWork("B", log), nullptr);
        ASSERT_TRUE(log.waitFor("run:A"));
        worker->cancelCurrentWork(c.discard);
        worker->cancelCurrentWork(c.discard); // the worker has forgotten the item: nothing more happens
        ASSERT_TRUE(log.waitFor("destroy:B"));
        EXPECT_EQ(log.runs(), c.runs) << c.discard;
        EXPECT_EQ(log.count("cancel:A"), 1);
        EXPECT_EQ(log.count("destroy:A"), 1);
        worker->terminate();
    }
}

TEST(WorkerThreadTest, PauseLetsTheRunningItemFinishAndHoldsTheNext) {
    Log log;
    Gate gate;
    auto* worker = new FWorkerThread();
    worker->addWork(new TestWork("A", log, &gate, TestWork::kUntilOpen), nullptr);
    worker->addWork(new TestWork("B", log), nullptr);
    ASSERT_TRUE(log.waitFor("run:A"));
    worker->pause();
    gate.open = true;
    ASSERT_TRUE(log.waitFor("destroy:A"));
    // Held: the worker waits for resume (this short look can only miss a fault, never invent one).
    threadSleep(50);
    EXPECT_EQ(log.count("run:B"), 0);
    EXPECT_TRUE(worker->isBusy());
    worker->resume();
    ASSERT_TRUE(log.waitFor("destroy:B"));
    EXPECT_FALSE(worker->isBusy());
    worker->terminate();
}

TEST(WorkerThreadTest, TerminateCancelsTheRunningItemAndDropsPendingOnes) {
    Log log;
    Gate gate;
    auto* worker = new FWorkerThread();
    worker->addWork(new TestWork("A", log, &gate, TestWork::kUntilOpenOrCancelled), nullptr);
    worker->addWork(new TestWork("B", log), nullptr);
    worker->addWork(new TestWork("C", log), nullptr);
    ASSERT_TRUE(log.waitFor("run:A"));
    worker->pause(); // a paused worker stops as well
    worker->terminate();
    EXPECT_EQ(log.runs(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(log.withPrefix("cancel:"), (std::vector<std::string>{"A", "B", "C"}));
    for (const char* name : {"destroy:A", "destroy:B", "destroy:C"})
        EXPECT_EQ(log.count(name), 1) << name;
}

TEST(WorkerThreadTest, TerminateKillsAThreadWhoseItemDoesNotReturn) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer loses track of the locks of a thread unwound by cancellation";
#endif
    Log log;
    Gate gate; // never opened
    auto* worker = new FWorkerThread();
    worker->addWork(new TestWork("stuck", log, &gate, TestWork::kUntilOpen), nullptr);
    worker->addWork(new TestWork("B", log), nullptr);
    ASSERT_TRUE(log.waitFor("run:stuck"));
    worker->terminate();
    EXPECT_EQ(log.runs(), (std::vector<std::string>{"stuck"}));
    EXPECT_EQ(log.count("cancel:stuck"), 1);
    EXPECT_EQ(log.count("destroy:stuck"), 1);
    EXPECT_EQ(log.count("destroy:B"), 1);
}

TEST(WorkerThreadTest, AWorkerWithoutWorkStartsNoThread) {
    auto* worker = new FWorkerThread();
    worker->pause();
    worker->resume();
    EXPECT_EQ(worker->getHandle(), nullptr);
    EXPECT_FALSE(worker->isBusy());
    worker->terminate();
    EXPECT_FALSE(FWorkerThread().addWork(nullptr, nullptr));
}

TEST(WorkerThreadTest, TheFirstWorkerIsTheDefaultUntilItGoes) {
    ASSERT_EQ(FWorkerThread::getDefaultWorker(), nullptr); // the other tests end their workers
    auto* first = new FWorkerThread();
    auto* second = new FWorkerThread();
    EXPECT_EQ(FWorkerThread::getDefaultWorker(), first);
    second->terminate();
    EXPECT_EQ(FWorkerThread::getDefaultWorker(), first);
    first->terminate();
    EXPECT_EQ(FWorkerThread::getDefaultWorker(), nullptr);
}

TEST(WorkerThreadTest, DestroyingARunningWorkerStopsItFirst) {
    Log log;
    Gate gate;
    {
        FWorkerThread worker;
        worker.addWork(new TestWork("A", log, &gate, TestWork::kUntilOpenOrCancelled), nullptr);
        worker.addWork(new TestWork("B", log), nullptr);
        ASSERT_TRUE(log.waitFor("run:A"));
    }
    EXPECT_EQ(log.count("destroy:A"), 1);
    EXPECT_EQ(log.count("destroy:B"), 1);
    EXPECT_EQ(log.count("run:B"), 0);
}

// --- the preferring worker ---

// An owner that counts its references.
class Owner : public FUnknown {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++count; }
    uint32 release() override { return --count; }
    std::atomic<uint32> count{1};
};

TEST(WorkerPreferringTest, OneItemPerOwnerAndPreferMovesItAhead) {
    Log log;
    Gate gate;
    Owner first, second, third, idle;
    auto* worker = new FPreferringWorkerThread();
    ASSERT_TRUE(worker->addWork(new TestWork("G", log, &gate, TestWork::kUntilOpen), nullptr));
    ASSERT_TRUE(log.waitFor("run:G"));
    ASSERT_TRUE(worker->addWork(new TestWork("1", log), &first, nullptr));
    ASSERT_TRUE(worker->addWork(new TestWork("2", log), &second, nullptr));
    ASSERT_TRUE(worker->addWork(new TestWork("3", log), &third, nullptr));
    auto* refused = new TestWork("refused", log);
    EXPECT_FALSE(worker->addWork(refused, &first, nullptr));
    refused->destroy(); // still the caller's
    EXPECT_EQ(first.count.load(), 2u);
    EXPECT_TRUE(worker->prefer(&third));
    EXPECT_TRUE(worker->prefer(&third)); // already first
    EXPECT_FALSE(worker->prefer(&idle));
    EXPECT_FALSE(worker->prefer(nullptr));
    gate.open = true;
    ASSERT_TRUE(log.waitFor("destroy:2"));
    EXPECT_EQ(log.runs(), (std::vector<std::string>{"G", "3", "1", "2"}));
    worker->terminate(); // the thread has let go of the last owner once it ended
    for (Owner* owner : {&first, &second, &third, &idle})
        EXPECT_EQ(owner->count.load(), 1u);
}

TEST(WorkerPreferringTest, CancelAllDropsPendingItemsAndReleasesOwners) {
    Log log;
    Gate gate;
    Owner running, waiting1, waiting2;
    auto* worker = new FPreferringWorkerThread();
    worker->addWork(new TestWork("R", log, &gate, TestWork::kUntilOpenOrCancelled), &running, nullptr);
    ASSERT_TRUE(log.waitFor("run:R"));
    EXPECT_TRUE(worker->prefer(&running)); // running counts
    worker->addWork(new TestWork("W1", log), &waiting1, nullptr);
    worker->addWork(new TestWork("W2", log), &waiting2, nullptr);
    worker->cancelAll();
    ASSERT_TRUE(log.waitFor("destroy:R"));
    EXPECT_EQ(log.runs(), (std::vector<std::string>{"R"}));
    EXPECT_EQ(log.withPrefix("cancel:"), (std::vector<std::string>{"R", "W1", "W2"}));
    EXPECT_EQ(log.count("destroy:R"), 1);
    EXPECT_EQ(waiting1.count.load(), 1u);
    EXPECT_EQ(waiting2.count.load(), 1u);
    EXPECT_FALSE(worker->prefer(&waiting1));
    // The worker goes on with new items.
    worker->addWork(new TestWork("after", log), &waiting1, nullptr);
    ASSERT_TRUE(log.waitFor("destroy:after"));
    worker->terminate();
    EXPECT_EQ(running.count.load(), 1u);
    EXPECT_EQ(waiting1.count.load(), 1u);
}

TEST(WorkerPreferringTest, PauseCancelsTheRunningItemAndTerminateReleasesEverything) {
    Log log;
    Gate gate;
    Owner owner1, owner2;
    auto* worker = new FPreferringWorkerThread();
    worker->addWork(new TestWork("R", log, &gate, TestWork::kUntilOpenOrCancelled), &owner1, nullptr);
    ASSERT_TRUE(log.waitFor("run:R"));
    worker->pause();
    ASSERT_TRUE(log.waitFor("destroy:R"));
    worker->addWork(new TestWork("P", log), &owner2, nullptr);
    EXPECT_EQ(owner2.count.load(), 2u);
    worker->terminate();
    EXPECT_EQ(log.count("run:P"), 0);
    EXPECT_EQ(log.count("destroy:P"), 1);
    EXPECT_EQ(owner1.count.load(), 1u);
    EXPECT_EQ(owner2.count.load(), 1u);
}

TEST(WorkerPreferringTest, TerminateKillsAThreadWhoseItemDoesNotReturn) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer loses track of the locks of a thread unwound by cancellation";
#endif
    Log log;
    Gate gate;
    Owner owner;
    auto* worker = new FPreferringWorkerThread("stubborn");
    worker->addWork(new TestWork("stuck", log, &gate, TestWork::kUntilOpen), &owner, nullptr);
    ASSERT_TRUE(log.waitFor("run:stuck"));
    worker->terminate();
    EXPECT_EQ(log.count("destroy:stuck"), 1);
    EXPECT_EQ(owner.count.load(), 1u);
}

} // namespace
} // namespace Korvane

// The concurrent for-each over the intrusive lists, and how a refusal stops the walk on every thread.
#include "base/core/collections/intrusive/cmidlinkedlist.h"
#include "base/core/collections/intrusive/cmilinkedlist.h"
#include "base/core/collections/intrusive/tests/cmilinktesthelpers.h"
#include "base/core/object/objectfilter.h"
#include "base/core/thread/fthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace Korvane::CollectionsTests {
namespace {

template <class Link> int32 valueOfLink(FObject* object) {
    return linkValue<Link>(static_cast<CmObject*>(object));
}

// Records, per thread, the values it was shown in the order shown; refuses the values it is told to.
template <class Link> class SequenceFilter : public CmObjectFilter {
public:
    bool accept(FObject* object) override {
        const int32 value = valueOfLink<Link>(object);
        std::lock_guard<std::mutex> guard(lock);
        seen[std::this_thread::get_id()].push_back(value);
        return refused.count(value) == 0;
    }
    std::set<std::vector<int32>> runsOfWorkers() {
        std::lock_guard<std::mutex> guard(lock);
        std::set<std::vector<int32>> result;
        for (auto& [thread, values] : seen)
            if (thread != std::this_thread::get_id()) result.insert(values);
        return result;
    }
    std::vector<int32> onCaller() {
        std::lock_guard<std::mutex> guard(lock);
        return seen[std::this_thread::get_id()];
    }
    std::map<std::thread::id, std::vector<int32>> seen;
    std::set<int32> refused;
    std::mutex lock;
};

template <class List, class Link> void fillList(List& list, int32 count) {
    list.setOwnership(true);
    for (int32 i = 0; i < count; ++i)
        list.append(new Link(i));
}

template <class List, class Link> void expectRunsAsTold() {
    List list;
    fillList<List, Link>(list, 10);
    using Runs = std::set<std::vector<int32>>;

    SequenceFilter<Link> three;                        // 10 / 3: runs of 3, the caller takes the rest
    EXPECT_FALSE(list.forEachConcurrent(three, 3, 1)); // threaded, not stopped
    EXPECT_EQ(three.runsOfWorkers(), (Runs{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(three.onCaller(), (std::vector<int32>{6, 7, 8, 9}));

    SequenceFilter<Link> cut; // 10 / 3 = 3 < 4: two threads of 5
    EXPECT_FALSE(list.forEachConcurrent(cut, 3, 4));
    EXPECT_EQ(cut.runsOfWorkers(), (Runs{{0, 1, 2, 3, 4}}));
    EXPECT_EQ(cut.onCaller(), (std::vector<int32>{5, 6, 7, 8, 9}));

    SequenceFilter<Link> empty; // runs of 0: the workers visit nothing, the caller everything
    EXPECT_FALSE(list.forEachConcurrent(empty, 16, 0));
    EXPECT_EQ(empty.runsOfWorkers(), (Runs{}));
    EXPECT_EQ(empty.onCaller(), (std::vector<int32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    SequenceFilter<Link> single; // one thread: true when every element was accepted
    EXPECT_TRUE(list.forEachConcurrent(single, 1, 1));
    single.refused = {2};
    single.seen.clear();
    EXPECT_FALSE(list.forEachConcurrent(single, 1, 1));
    EXPECT_EQ(single.onCaller(), (std::vector<int32>{0, 1, 2}));
}

TEST(CollectionsConcurrentIntrusive, RunsAreSplitAsTold) {
    expectRunsAsTold<CmILinkedList, IntrusiveTestLink>();
    expectRunsAsTold<CmIDLinkedList, IntrusiveTestDLink>();
    EXPECT_EQ(IntrusiveTestLink::live, 0);
    EXPECT_EQ(IntrusiveTestDLink::live, 0);
}

// A one-shot signal between threads. The wait gives up after a minute so that a broken walk fails
// the test instead of hanging it.
class Signal {
public:
    void set() {
        std::lock_guard<std::mutex> guard(lock);
        state = true;
        condition.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> guard(lock);
        return condition.wait_for(guard, std::chrono::minutes(1), [this] { return state; });
    }

private:
    std::mutex lock;
    std::condition_variable condition;
    bool state = false;
};

// Tells when an iterator of the list is deleted after the filter refused an element: the refusing
// worker sets the stop flag before it deletes its iterator.
class WatchedList : public CmIDLinkedList {
public:
    CmIterator* newIterator() const override { return new WatchedIterator(this); }

    std::atomic<bool> refused{false};
    Signal stopped;

private:
    class WatchedIterator : public CmIDLinkedListIterator {
    public:
        explicit WatchedIterator(const WatchedList* list) : CmIDLinkedListIterator(list), list(list) {}
        ~WatchedIterator() override {
            if (list->refused) const_cast<WatchedList*>(list)->stopped.set();
        }

    private:
        const WatchedList* list;
    };
};

// Counts the threads made; holds up the making of one of them until the walk has been stopped.
class ThreadGate : public IThreadObserver {
public:
    ThreadGate(int32 holdAt, Signal& making, Signal& release) : holdAt(holdAt), making(making), release(release) {
        FThread::setObserver(this);
    }
    ~ThreadGate() { FThread::setObserver(nullptr); }
    void threadCreated(FThread*) override {
        if (++created == holdAt) {
            making.set();
            held = release.wait();
        }
    }
    void threadDestroyed(FThread*) override {}

    int32 holdAt;
    Signal& making;
    Signal& release;
    std::atomic<int32> created{0};
    bool held = false;
};

// 15 elements over 5 threads: workers for 0-2, 3-5, 6-8, 9-11, the caller 12-14. The first worker
// refuses 0 while the second is in the middle of 3 and the creator is making the third worker. The
// second worker stops before 4, the third visits nothing, no fourth worker is made and the caller
// skips its run.
TEST(CollectionsConcurrentStop, ARefusalStopsEveryThreadAndTheMakingOfWorkers) {
    WatchedList list;
    fillList<WatchedList, IntrusiveTestDLink>(list, 15);
    Signal secondInside;
    Signal makingThird;
    bool waitsEnded = true;

    class Choreography : public SequenceFilter<IntrusiveTestDLink> {
    public:
        bool accept(FObject* object) override {
            SequenceFilter::accept(object);
            const int32 value = valueOfLink<IntrusiveTestDLink>(object);
            if (value == 0) {
                ok = secondInside->wait() && makingThird->wait() && ok;
                list->refused = true;
                return false;
            }
            if (value == 3) {
                secondInside->set();
                ok = list->stopped.wait() && ok;
            }
            return true;
        }
        WatchedList* list;
        Signal* secondInside;
        Signal* makingThird;
        std::atomic<bool> ok{true};
    } filter;
    filter.list = &list;
    filter.secondInside = &secondInside;
    filter.makingThird = &makingThird;

    bool result = false;
    int32 created = 0;
    {
        ThreadGate gate(3, makingThird, list.stopped);
        result = list.forEachConcurrent(filter, 5, 1);
        created = gate.created;
        waitsEnded = gate.held;
    }
    EXPECT_TRUE(waitsEnded && filter.ok) << "a wait timed out";
    EXPECT_TRUE(result); // the threaded walk answers true when it was stopped
    EXPECT_EQ(created, 3);
    std::multiset<int32> all;
    for (auto& [thread, values] : filter.seen)
        all.insert(values.begin(), values.end());
    EXPECT_EQ(all, (std::multiset<int32>{0, 3}));
}

// Many runs with refusals at run boundaries and in between: every thread visits a gapless prefix of its
// own run, nothing twice, and the walk answers true exactly when something was refused. Meant also
// for a ThreadSanitizer build, which checks the shared stop flag.
TEST(CollectionsConcurrentStop, TheStopFlagIsSafeAcrossThreads) {
    constexpr int32 kCount = 1000;
    constexpr int32 kThreads = 8;
    constexpr int32 kPer = kCount / kThreads;
    CmIDLinkedList list;
    fillList<CmIDLinkedList, IntrusiveTestDLink>(list, kCount);
    for (int32 round = 0; round < 4; ++round) {
        for (int32 refused : {-1, 0, kPer - 1, kPer, 3 * kPer + 17, kCount - 1}) {
            SCOPED_TRACE(refused);
            SequenceFilter<IntrusiveTestDLink> filter;
            if (refused >= 0) filter.refused = {refused};
            const bool stopped = list.forEachConcurrent(filter, kThreads, 1);
            EXPECT_EQ(stopped, refused >= 0);
            std::set<int32> all;
            size_t visits = 0;
            for (auto& [thread, values] : filter.seen) {
                ASSERT_FALSE(values.empty());
                const int32 start = values.front();
                EXPECT_EQ(start % kPer, 0) << "a run starts at a multiple of " << kPer;
                for (size_t i = 0; i < values.size(); ++i)
                    EXPECT_EQ(values[i], start + static_cast<int32>(i));
                // A thread stops right after its refusal.
                const auto found = std::find(values.begin(), values.end(), refused);
                EXPECT_TRUE(found == values.end() || found + 1 == values.end());
                all.insert(values.begin(), values.end());
                visits += values.size();
            }
            EXPECT_EQ(all.size(), visits) << "an element was shown twice";
            if (refused < 0) {
                EXPECT_EQ(visits, static_cast<size_t>(kCount));
            } else {
                EXPECT_TRUE(all.count(refused));
            }
        }
    }
}

} // namespace
} // namespace Korvane::CollectionsTests

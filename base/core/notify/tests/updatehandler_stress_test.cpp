#include "base/core/notify/updatehandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 300;
constexpr int kSharedObjects = 4;

// An observed object; updateDone may run on any thread.
class Watched : public FObject {
public:
    KR_DECLARE_CLASS(Watched, FObject)
    void updateDone(int32) override { ++done; }
    std::atomic<int> done{0};
};

// A dependent that counts its calls and may react from inside them.
class Counter : public FObject {
public:
    enum class React { nothing, deferAgain, removeItself, runPass };

    KR_DECLARE_CLASS(Counter, FObject)
    Counter(UpdateHandler* handler, React react) : handler(handler), react(react) {}
    void update(FUnknown* changed, int32 message) override {
        ++calls;
        switch (react) {
        case React::nothing:
            break;
        case React::deferAgain:
            if (message == 3) handler->deferUpdates(changed, 4);
            break;
        case React::removeItself:
            handler->removeDependent(changed, this);
            break;
        case React::runPass:
            if (message == 3) handler->triggerDeferedUpdates(changed);
            break;
        }
    }
    UpdateHandler* handler;
    React react;
    std::atomic<int> calls{0};
};

// Many threads add, remove, trigger and defer on shared objects while each also checks exact results on
// an object of its own. Short and without timing; meant to be run under ThreadSanitizer as well.
TEST(NotifyStressTest, ConcurrentAddRemoveAndNotify) {
    auto* handler = new UpdateHandler;
    Watched shared[kSharedObjects];
    std::atomic<int> sharedCalls{0};
    std::vector<int> wrong(kThreads, 0);

    // Per thread: an object of its own, two dependents for it, and four dependents for the shared
    // objects. All live until every thread has ended: a delivery already under way on another thread may
    // still call a dependent that was just removed.
    struct PerThread {
        explicit PerThread(UpdateHandler* h)
            : mine(h, Counter::React::nothing),
              other(h, Counter::React::nothing), onShared{{h, Counter::React::nothing},
                                                          {h, Counter::React::deferAgain},
                                                          {h, Counter::React::removeItself},
                                                          {h, Counter::React::runPass}} {}
        Watched own;
        Counter mine, other;
        Counter onShared[4];
    };
    std::vector<std::unique_ptr<PerThread>> perThread;
    for (int t = 0; t < kThreads; ++t)
        perThread.push_back(std::make_unique<PerThread>(handler));

    auto work = [&](int thread) {
        Watched& own = perThread[thread]->own;
        Counter& mine = perThread[thread]->mine;
        Counter& other = perThread[thread]->other;
        Counter* onShared = perThread[thread]->onShared;
        int& failures = wrong[thread];

        for (int round = 0; round < kRounds; ++round) {
            // Exact results on an object nobody else touches.
            const int before = mine.calls.load();
            handler->addDependent(&own, &mine);
            handler->addDependent(&own, &other);
            failures += handler->triggerUpdates(&own, 1) != kResultOk;
            failures += mine.calls.load() != before + 1;
            handler->removeDependent(&own, &mine);
            failures += handler->triggerUpdates(&own, 1) != kResultOk;
            failures += mine.calls.load() != before + 1;
            handler->removeDependent(&own, nullptr);
            failures += handler->triggerUpdates(&own, 1) != kResultFalse;

            // Contention on the shared objects.
            Watched& object = shared[(thread + round) % kSharedObjects];
            Counter& dependent = onShared[round % 4];
            const int calledBefore = dependent.calls.load();
            handler->addDependent(&object, &dependent);
            // The pair is there until this thread removes it, so it has been told once this delivery is
            // over. Not so for the one that removes itself: the same pair four rounds ago may still be told
            // late by a delivery under way on another thread, counted before calledBefore was read, and its
            // removal then takes the new pair away before this delivery reaches it.
            const tresult told = handler->triggerUpdates(&object, 3);
            const bool mayBeGone = dependent.react == Counter::React::removeItself;
            failures += told != kResultOk && !mayBeGone;
            failures += dependent.calls.load() <= calledBefore && !mayBeGone;
            handler->deferUpdates(&object, round % 3);
            if (round % 5 == 0) handler->triggerDeferedUpdates(&object);
            if (round % 7 == 0) handler->triggerDeferedUpdates(nullptr);
            if (round % 2)
                handler->removeDependent(&object, &dependent);
            else
                handler->removeDependent(nullptr, &dependent);
        }
        for (int i = 0; i < 4; ++i)
            sharedCalls += onShared[i].calls.load();
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    EXPECT_GE(sharedCalls.load(), kThreads * kRounds);

    // Every thread took its dependents away again.
    for (Watched& object : shared)
        EXPECT_EQ(handler->triggerUpdates(&object, 1), kResultFalse);
    // One pass empties the queue; a dependent added afterwards hears nothing from the next one.
    handler->triggerDeferedUpdates(nullptr);
    Counter probe(handler, Counter::React::nothing);
    for (Watched& object : shared)
        handler->addDependent(&object, &probe);
    handler->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(probe.calls.load(), 0);

    handler->release();
}

} // namespace
} // namespace Korvane

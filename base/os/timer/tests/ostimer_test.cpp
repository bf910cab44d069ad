// Thread timers: ticks arrive on the starting thread, only through its dispatch, one callback at a time.
#include "base/os/timer/ostimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Korvane;

namespace {

// Dispatches on the calling thread until the condition holds or about ten seconds have passed.
template <typename Condition> bool dispatchUntil(Condition condition) {
    uint32_t start = Os::systemTicks();
    while (!condition()) {
        if (Os::systemTicks() - start > 10000) return false;
        Os::dispatchThreadEvents(20);
    }
    return true;
}

struct Record {
    std::vector<Os::TimerId> ticks;
    std::vector<std::thread::id> threads;
    int32_t nestedDelivered = -1;
    Os::TimerId killInCallback = 0;
};
thread_local Record* record = nullptr;

void recordTick(Os::TimerId id) {
    record->ticks.push_back(id);
    record->threads.push_back(std::this_thread::get_id());
    // A dispatch from inside a callback delivers nothing.
    record->nestedDelivered = Os::dispatchThreadEvents(0);
    if (record->killInCallback) {
        Os::killThreadTimer(record->killInCallback);
        record->killInCallback = 0;
    }
}

} // namespace

TEST(TimerOs, TicksArriveOnTheStartingThreadThroughItsDispatch) {
    Record mainRecord;
    record = &mainRecord;
    std::atomic<int> workerTicks{0};
    std::atomic<bool> workerOnOwnThread{true};
    std::thread worker([&] {
        Record workerRecord;
        record = &workerRecord;
        Os::TimerId id = Os::startThreadTimer(5, &recordTick);
        ASSERT_NE(id, 0u);
        EXPECT_GE(Os::threadEventHandle(), 0);
        EXPECT_TRUE(dispatchUntil([&] { return workerRecord.ticks.size() >= 3; }));
        for (auto thread : workerRecord.threads)
            if (thread != std::this_thread::get_id()) workerOnOwnThread = false;
        EXPECT_EQ(workerRecord.nestedDelivered, 0);
        workerTicks = static_cast<int>(workerRecord.ticks.size());
        EXPECT_TRUE(Os::killThreadTimer(id));
        EXPECT_FALSE(Os::killThreadTimer(id));
        EXPECT_EQ(Os::countThreadTimers(), 0);
    });
    worker.join();
    EXPECT_GE(workerTicks.load(), 3);
    EXPECT_TRUE(workerOnOwnThread.load());
    // The main thread has no timer: its dispatch delivers nothing and does not wait.
    EXPECT_EQ(Os::countThreadTimers(), 0);
    EXPECT_EQ(Os::dispatchThreadEvents(0), 0);
    EXPECT_TRUE(mainRecord.ticks.empty());
    record = nullptr;
}

TEST(TimerOs, TimerKilledByAnEarlierCallbackGetsNothingMore) {
    Record mainRecord;
    record = &mainRecord;
    Os::TimerId survivor = Os::startThreadTimer(5, &recordTick);
    Os::TimerId victim = Os::startThreadTimer(5, &recordTick);
    ASSERT_NE(survivor, 0u);
    ASSERT_NE(victim, 0u);
    EXPECT_NE(survivor, victim);
    // The next callback, whichever timer it is for, kills the victim; a tick of the victim that was due
    // in the same dispatch is not delivered after that.
    mainRecord.killInCallback = victim;
    ASSERT_TRUE(dispatchUntil([&] { return mainRecord.killInCallback == 0; }));
    size_t killedAt = mainRecord.ticks.size();
    ASSERT_TRUE(dispatchUntil([&] { return mainRecord.ticks.size() >= killedAt + 3; }));
    for (size_t i = killedAt; i < mainRecord.ticks.size(); ++i)
        EXPECT_EQ(mainRecord.ticks[i], survivor);
    EXPECT_FALSE(Os::killThreadTimer(victim));
    EXPECT_TRUE(Os::killThreadTimer(survivor));
    EXPECT_EQ(Os::countThreadTimers(), 0);
    record = nullptr;
}

TEST(TimerOs, RefusesANullProcedure) {
    EXPECT_EQ(Os::startThreadTimer(10, nullptr), 0u);
    EXPECT_FALSE(Os::killThreadTimer(0));
}

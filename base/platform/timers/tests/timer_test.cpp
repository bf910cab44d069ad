// Platform timers: ticks through the thread's dispatch, cancelling inside onTimer, the tick switch.
#include "base/os/timer/ostimer.h"
#include "base/platform/timers/timer.h"
#include "base/platform/timers/winplatformtimer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Korvane;

namespace {

// Dispatches on the calling thread until the condition holds or about ten seconds have passed.
template <typename Condition> bool dispatchUntil(Condition condition) {
    uint32 start = getSystemTicks();
    while (!condition()) {
        if (getSystemTicks() - start > 10000) return false;
        Os::dispatchThreadEvents(20);
    }
    return true;
}

// Dispatches for at least the given time.
void dispatchFor(uint32 milliseconds) {
    uint32 start = getSystemTicks();
    while (getSystemTicks() - start < milliseconds)
        Os::dispatchThreadEvents(10);
}

struct Counter : ITimerCallback {
    void onTimer(Timer* timer) override {
        ++ticks;
        timers.push_back(timer);
        threads.push_back(std::this_thread::get_id());
        if (cancelOnTick) timer->cancel();
    }
    int ticks = 0;
    bool cancelOnTick = false;
    std::vector<Timer*> timers;
    std::vector<std::thread::id> threads;
};

} // namespace

TEST(TimerPlatform, TwoTimersTickEachToItsOwnCallback) {
    Counter fast;
    Counter slow;
    Timer* fastTimer = startTimer(&fast, 50);
    Timer* slowTimer = startTimer(&slow, 100);
    ASSERT_TRUE(fastTimer && slowTimer);
    EXPECT_EQ(WinPlatformTimer::countTimers(), 2);
    EXPECT_TRUE(dispatchUntil([&] { return slow.ticks >= 4; }));
    for (Timer* timer : fast.timers)
        EXPECT_EQ(timer, fastTimer);
    for (Timer* timer : slow.timers)
        EXPECT_EQ(timer, slowTimer);
    for (auto thread : fast.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    // The shorter period ticks at least as often (one tick of slack for the phases of the two).
    EXPECT_GE(fast.ticks + 1, slow.ticks);
    fastTimer->cancel();
    slowTimer->cancel();
    EXPECT_EQ(fastTimer->release(), 0u);
    EXPECT_EQ(slowTimer->release(), 0u);
    EXPECT_FALSE(WinPlatformTimer::hasTimerList());
}

TEST(TimerPlatform, TicksOnTheThreadThatStartedIt) {
    Counter counter;
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        Timer* timer = startTimer(&counter, 10);
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(dispatchUntil([&] { return counter.ticks >= 3; }));
        timer->release(); // the destructor cancels
    });
    // This thread's dispatch never delivers the worker's ticks.
    Os::dispatchThreadEvents(0);
    worker.join();
    ASSERT_GE(counter.ticks, 3);
    for (auto thread : counter.threads)
        EXPECT_EQ(thread, workerId);
    EXPECT_FALSE(WinPlatformTimer::hasTimerList());
}

TEST(TimerPlatform, CancelInsideOnTimerStopsOnlyThatTimer) {
    Counter cancelling;
    cancelling.cancelOnTick = true;
    Counter other;
    Timer* first = startTimer(&cancelling, 10);
    Timer* second = startTimer(&other, 10);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(dispatchUntil([&] { return cancelling.ticks >= 1; }));
    EXPECT_EQ(static_cast<WinPlatformTimer*>(first)->isRunning(), false);
    EXPECT_EQ(WinPlatformTimer::countTimers(), 1);
    EXPECT_TRUE(WinPlatformTimer::hasTimerList());
    // The other keeps ticking; the cancelled one stays silent.
    int seen = other.ticks;
    EXPECT_TRUE(dispatchUntil([&] { return other.ticks >= seen + 3; }));
    EXPECT_EQ(cancelling.ticks, 1);
    // The list goes with the last timer; a second cancel and the destructor do nothing more.
    second->cancel();
    EXPECT_FALSE(WinPlatformTimer::hasTimerList());
    second->cancel();
    first->cancel();
    EXPECT_EQ(first->release(), 0u);
    EXPECT_EQ(second->release(), 0u);
    EXPECT_EQ(WinPlatformTimer::countTimers(), 0);
    EXPECT_EQ(Os::countThreadTimers(), 0);
}

TEST(TimerPlatform, SuspensionDropsTicksAndNestedScopesRestore) {
    Counter counter;
    Timer* timer = startTimer(&counter, 10);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(areTimersEnabled());
    {
        TimerSuspension outer;
        EXPECT_FALSE(areTimersEnabled());
        {
            TimerSuspension inner;
            EXPECT_FALSE(areTimersEnabled());
        }
        // The inner scope restores what it found: still off.
        EXPECT_FALSE(areTimersEnabled());
        // Ticks fall due and are dispatched, but no callback runs.
        int32 arrived = 0;
        uint32 start = getSystemTicks();
        while (arrived < 3 && getSystemTicks() - start < 10000)
            arrived += Os::dispatchThreadEvents(20);
        EXPECT_GE(arrived, 3);
        EXPECT_EQ(counter.ticks, 0);
    }
    EXPECT_TRUE(areTimersEnabled());
    EXPECT_TRUE(dispatchUntil([&] { return counter.ticks >= 2; }));
    timer->release();
}

TEST(TimerPlatform, TicksThatFellInASuspensionAreNotQueued) {
    Counter counter;
    Timer* timer = startTimer(&counter, 5);
    ASSERT_NE(timer, nullptr);
    {
        TimerSuspension suspension;
        dispatchFor(100);
    }
    // Twenty periods passed while suspended; the next dispatch delivers at most one tick.
    Os::dispatchThreadEvents(0);
    EXPECT_LE(counter.ticks, 1);
    timer->release();
}

TEST(TimerPlatform, SystemTicksAdvance) {
    uint32 first = getSystemTicks();
    uint32 later = first;
    dispatchUntil([&] { return (later = getSystemTicks()) != first; });
    EXPECT_NE(later, first);
    EXPECT_LT(later - first, 10000u);
}

#include "base/core/thread/fevent.h"

#include "base/core/thread/fsemaphore.h"
#include "base/core/thread/tests/threadtesthelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace Korvane {
namespace {

using ThreadTest::eventually;

TEST(ThreadEvent, SignalStaysUntilOneWaitTakesIt) {
    FEvent event;
    EXPECT_FALSE(event.waitFor(0));
    EXPECT_TRUE(event.signal());
    EXPECT_TRUE(event.signal());
    EXPECT_TRUE(event.waitFor(0));
    EXPECT_FALSE(event.waitFor(0)) << "auto reset: the signal was used up";
    EXPECT_TRUE(event.signal());
    EXPECT_EQ(event.wait(), 0u);
    EXPECT_TRUE(event.signal());
    EXPECT_TRUE(event.reset());
    EXPECT_FALSE(event.waitFor(5));
}

TEST(ThreadEvent, PulseWithoutWaiterLeavesItUnsignalled) {
    FEvent event;
    EXPECT_TRUE(event.pulse());
    EXPECT_FALSE(event.waitFor(0));
    EXPECT_TRUE(event.signal());
    EXPECT_TRUE(event.pulse());
    EXPECT_FALSE(event.waitFor(0));
}

TEST(ThreadEvent, WakesAWaiterOnAnotherThread) {
    FEvent event;
    uint32 result = 99;
    std::thread waiter([&] { result = event.wait(); });
    EXPECT_TRUE(event.signal());
    waiter.join();
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(event.waitFor(0));

    std::atomic<bool> released{false};
    std::thread pulsed([&] { released = event.waitFor(kWaitInfinite); });
    EXPECT_TRUE(eventually([&] {
        event.pulse();
        return released.load();
    }));
    pulsed.join();
    EXPECT_FALSE(event.waitFor(0));
}

TEST(ThreadSemaphore, CountsWaitsAndLimits) {
    FSemaphore semaphore(1);
    ASSERT_TRUE(semaphore.isValid());
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(5));
    EXPECT_TRUE(semaphore.signal(2));
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_TRUE(semaphore.wait(-1));
    EXPECT_FALSE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.signal(0));
    EXPECT_FALSE(semaphore.signal(-3));
    EXPECT_TRUE(semaphore.signal(0x7FFFFFFF));
    EXPECT_FALSE(semaphore.signal(1)) << "at the maximum";
}

TEST(ThreadSemaphore, UnlimitedWaitEndsWhenAnotherThreadSignals) {
    FSemaphore semaphore(0);
    bool taken = false;
    std::thread waiter([&] { taken = semaphore.wait(-1); });
    EXPECT_TRUE(semaphore.signal());
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(ThreadSemaphore, InvalidInitialCount) {
    FSemaphore semaphore(-1);
    EXPECT_FALSE(semaphore.isValid());
    EXPECT_FALSE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.signal(1));
}

} // namespace
} // namespace Korvane

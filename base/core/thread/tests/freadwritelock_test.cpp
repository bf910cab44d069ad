#include "base/core/thread/freadwritelock.h"

#include "base/core/thread/fthread.h"
#include "base/core/thread/tests/threadtesthelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace Korvane {
namespace {

using ThreadTest::eventually;

class Reader : public FThread {
public:
    Reader(FReadWriteLock& lock, std::atomic<int>& inside) : FThread("Reader"), lock(lock), inside(inside) {}
    int32 run() override {
        lock.lockRead();
        ++inside;
        leave.wait();
        --inside;
        lock.unlockRead();
        return 0;
    }
    FReadWriteLock& lock;
    std::atomic<int>& inside;
    FEvent leave;
};

TEST(ThreadReadWriteLock, WriterWaitsUntilBothReadersHaveLeft) {
    FReadWriteLock lock;
    ASSERT_TRUE(lock.isValid());
    std::atomic<int> inside{0};
    Reader first(lock, inside);
    Reader second(lock, inside);
    first.start();
    second.start();
    ASSERT_TRUE(eventually([&] { return inside.load() == 2; })) << "readers share the lock";

    std::atomic<bool> writing{false};
    int readersSeen = -1;
    std::thread writer([&] {
        EXPECT_EQ(lock.lockWrite(), 0u);
        readersSeen = inside.load();
        writing = true;
        lock.unlockWrite();
    });
    first.leave.signal();
    EXPECT_TRUE(first.waitForEnd(kWaitInfinite));
    EXPECT_FALSE(writing.load()) << "one reader is still inside";
    second.leave.signal();
    EXPECT_TRUE(second.waitForEnd(kWaitInfinite));
    writer.join();
    EXPECT_TRUE(writing.load());
    EXPECT_EQ(readersSeen, 0);
}

TEST(ThreadReadWriteLock, WriterExcludesReaders) {
    FReadWriteLock lock;
    EXPECT_EQ(lock.lockWrite(), 0u);
    std::atomic<bool> read{false};
    std::thread reader([&] {
        lock.lockRead();
        read = true;
        lock.unlockRead();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(read.load());
    lock.unlockWrite();
    reader.join();
    EXPECT_TRUE(read.load());
    // Free again for a writer.
    EXPECT_EQ(lock.lockWrite(), 0u);
    lock.unlockWrite();
}

} // namespace
} // namespace Korvane

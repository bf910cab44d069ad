// Helpers shared by the thread tests.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/thread/fevent.h"
#include "base/core/thread/flock.h"
#include "base/core/thread/fthread.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace Korvane::ThreadTest {

// Polls until the condition holds (or about ten seconds pass); for waiting on another thread's progress.
template <class Condition> bool eventually(Condition condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Whether another thread can take the lock at this moment; it gives the lock back at once.
inline bool tryLockFromOtherThread(ILock& lock) {
    bool taken = false;
    std::thread([&] {
        taken = lock.tryLock();
        if (taken) lock.unlock();
    }).join();
    return taken;
}

// A reference-counted object that counts its destructions.
class Counted : public FObject {
public:
    explicit Counted(std::atomic<int>* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }
    int32 references() {
        addRef();
        return static_cast<int32>(release());
    }

private:
    std::atomic<int>* destroyed;
};

// Runs until its event is signalled.
class BlockingThread : public FThread {
public:
    explicit BlockingThread(const char8* name = "BlockingThread") : FThread(name) {}
    // Lets a thread that a failed assertion left waiting finish before its event goes away.
    ~BlockingThread() override {
        go.signal();
        waitForEnd(kWaitInfinite);
    }
    int32 run() override {
        running = true;
        go.wait();
        finished = true;
        return 3;
    }

    FEvent go;
    std::atomic<bool> running{false};
    std::atomic<bool> finished{false};
};

} // namespace Korvane::ThreadTest

// The re-entrant lock behind the lock interface, and its scope guard.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/os/system/ossync.h"

namespace Korvane {

// A time-out in milliseconds that never expires.
constexpr uint32 kWaitInfinite = 0xFFFFFFFF;

// Lock interface. The slot order is shared with code built apart and must not change.
class ILock {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // True when the lock was taken without waiting.
    virtual bool tryLock() = 0;

protected:
    ~ILock() = default;
};

// Re-entrant lock: the thread that holds it may take it again and must then unlock it as often.
class FLock : public ILock {
public:
    // The name is for the reader of the calling code only; it is not kept.
    explicit FLock(const char8* name = "FLock");
    virtual ~FLock();
    FLock(const FLock&) = delete;
    FLock& operator=(const FLock&) = delete;

    void lock() override;
    void unlock() override;
    bool tryLock() override;

private:
    Os::RecursiveMutex mutex;
};

// Holds a lock for the guard's scope: locks on construction, unlocks on destruction.
// A guard made from a null pointer does nothing.
class LockGuard {
public:
    explicit LockGuard(ILock& lock) : lockPointer(&lock) { lockPointer->lock(); }
    explicit LockGuard(ILock* lock) : lockPointer(lock) {
        if (lockPointer) lockPointer->lock();
    }
    ~LockGuard() {
        if (lockPointer) lockPointer->unlock();
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    ILock* lockPointer;
};

} // namespace Korvane

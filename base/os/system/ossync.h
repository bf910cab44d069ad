// Synchronisation services of the platform: a re-entrant mutex, events, counting semaphores and a
// reader/writer lock. Events, semaphores and reader/writer locks are reached through handles that
// may be null when creation failed; every operation on a null handle reports failure.
#pragma once

#include <cstdint>

namespace Korvane::Os {

// A time-out in milliseconds that never expires.
constexpr uint32_t kInfinite = 0xFFFFFFFF;

// Results of the wait operations.
enum WaitResult : uint32_t {
    kWaitSignalled = 0,
    kWaitTimeout = 0x102,
    kWaitFailed = 0xFFFFFFFF,
};

// A mutex that the thread holding it may take again; it must then be unlocked as often.
class RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock();
    void unlock();
    bool tryLock(); // true when taken without waiting

private:
    alignas(16) unsigned char storage[64];
};

// Events: signalled or not. An auto-reset event lets one wait through and is then unsignalled again;
// a manual-reset event stays signalled until reset.
struct EventRecord;
using EventHandle = EventRecord*;

EventHandle createEvent(bool manualReset, bool initiallySignalled);
void closeEvent(EventHandle event);
bool setEvent(EventHandle event);
bool resetEvent(EventHandle event);
// Releases the threads waiting right now (one for an auto-reset event, all for a manual-reset one)
// and leaves the event unsignalled; without waiters it only leaves the event unsignalled.
bool pulseEvent(EventHandle event);
uint32_t waitEvent(EventHandle event, uint32_t milliseconds);

// Counting semaphores.
struct SemaphoreRecord;
using SemaphoreHandle = SemaphoreRecord*;

// Null when the counts are invalid (initial count negative or above the maximum, maximum below 1).
SemaphoreHandle createSemaphore(int32_t initialCount, int32_t maximumCount);
void closeSemaphore(SemaphoreHandle semaphore);
// Takes one count, waiting up to the time for it.
uint32_t waitSemaphore(SemaphoreHandle semaphore, uint32_t milliseconds);
// Adds count (at least 1) to the semaphore; fails when that would pass the maximum.
// previousCount, when given, receives the count before the release.
bool releaseSemaphore(SemaphoreHandle semaphore, int32_t count, int32_t* previousCount = nullptr);

// Reader/writer lock. Readers share it; a writer excludes readers and other writers. A waiting writer
// takes the lock only when no reader is inside, so a steady stream of readers can hold it off.
// The writing thread may take the write lock again, and may also read, while it writes.
struct ReadWriteLockRecord;
using ReadWriteLockHandle = ReadWriteLockRecord*;

ReadWriteLockHandle createReadWriteLock();
void closeReadWriteLock(ReadWriteLockHandle lock);
uint32_t lockRead(ReadWriteLockHandle lock);
bool unlockRead(ReadWriteLockHandle lock);
uint32_t lockWrite(ReadWriteLockHandle lock);
bool unlockWrite(ReadWriteLockHandle lock);

} // namespace Korvane::Os

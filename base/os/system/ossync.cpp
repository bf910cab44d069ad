// Synchronisation services on pthreads. Every wait uses the monotonic clock. The waits are
// cancellation points; the scope guards used here give the mutexes back when a cancelled thread unwinds.
#include "base/os/system/ossync.h"

#include "base/os/system/pthreadguard.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>

namespace Korvane::Os {

namespace {

// Counts a waiter for as long as it waits, also when it is cancelled while waiting.
class WaiterCount {
public:
    explicit WaiterCount(int32_t& count) : count(count) { ++count; }
    ~WaiterCount() { --count; }
    WaiterCount(const WaiterCount&) = delete;
    WaiterCount& operator=(const WaiterCount&) = delete;

private:
    int32_t& count;
};

struct Deadline {
    bool infinite = true;
    timespec at{};
};

Deadline makeDeadline(uint32_t milliseconds) {
    Deadline deadline;
    if (milliseconds == kInfinite) return deadline;
    deadline.infinite = false;
    clock_gettime(CLOCK_MONOTONIC, &deadline.at);
    deadline.at.tv_sec += milliseconds / 1000;
    deadline.at.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.at.tv_nsec >= 1000000000L) {
        deadline.at.tv_sec += 1;
        deadline.at.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// Waits once on the condition; false when the deadline has passed.
bool waitOnce(pthread_cond_t& condition, pthread_mutex_t& mutex, const Deadline& deadline) {
    if (deadline.infinite) {
        pthread_cond_wait(&condition, &mutex);
        return true;
    }
    return pthread_cond_timedwait(&condition, &mutex, &deadline.at) != ETIMEDOUT;
}

// A mutex and a condition on the monotonic clock, shared by the handle records below.
struct Monitor {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    bool valid = false;

    Monitor() {
        pthread_condattr_t attributes;
        if (pthread_condattr_init(&attributes) != 0) return;
        pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        if (pthread_cond_init(&condition, &attributes) == 0) {
            if (pthread_mutex_init(&mutex, nullptr) == 0)
                valid = true;
            else
                pthread_cond_destroy(&condition);
        }
        pthread_condattr_destroy(&attributes);
    }
    ~Monitor() {
        if (valid) {
            pthread_cond_destroy(&condition);
            pthread_mutex_destroy(&mutex);
        }
    }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;
};

template <class Record> Record* makeRecord() {
    auto* record = new (std::nothrow) Record;
    if (record && !record->monitor.valid) {
        delete record;
        return nullptr;
    }
    return record;
}

} // namespace

// ---- RecursiveMutex ----

static_assert(sizeof(pthread_mutex_t) <= 64 && alignof(pthread_mutex_t) <= 16);

RecursiveMutex::RecursiveMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (storage) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

RecursiveMutex::~RecursiveMutex() {
    pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage));
}

void RecursiveMutex::lock() {
    pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage));
}

void RecursiveMutex::unlock() {
    pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage));
}

bool RecursiveMutex::tryLock() {
    return pthread_mutex_trylock(reinterpret_cast<pthread_mutex_t*>(storage)) == 0;
}

// ---- Events ----

struct EventRecord {
    Monitor monitor;
    bool manualReset = false;
    bool signalled = false;
    int32_t waiters = 0;
    uint64_t pulseGeneration = 0; // manual reset: a pulse releases every waiter of an older generation
    int32_t pulseWakes = 0;       // auto reset: releases owed to current waiters by pulses
};

EventHandle createEvent(bool manualReset, bool initiallySignalled) {
    EventRecord* event = makeRecord<EventRecord>();
    if (event) {
        event->manualReset = manualReset;
        event->signalled = initiallySignalled;
    }
    return event;
}

void closeEvent(EventHandle event) {
    delete event;
}

bool setEvent(EventHandle event) {
    if (!event) return false;
    PthreadGuard guard(event->monitor.mutex);
    event->signalled = true;
    pthread_cond_broadcast(&event->monitor.condition);
    return true;
}

bool resetEvent(EventHandle event) {
    if (!event) return false;
    PthreadGuard guard(event->monitor.mutex);
    event->signalled = false;
    return true;
}

bool pulseEvent(EventHandle event) {
    if (!event) return false;
    PthreadGuard guard(event->monitor.mutex);
    event->signalled = false;
    if (event->manualReset) {
        ++event->pulseGeneration;
        pthread_cond_broadcast(&event->monitor.condition);
    } else if (event->waiters > event->pulseWakes) {
        ++event->pulseWakes;
        pthread_cond_broadcast(&event->monitor.condition);
    }
    return true;
}

uint32_t waitEvent(EventHandle event, uint32_t milliseconds) {
    if (!event) return kWaitFailed;
    PthreadGuard guard(event->monitor.mutex);
    const Deadline deadline = makeDeadline(milliseconds);
    const uint64_t generation = event->pulseGeneration;
    WaiterCount waiting(event->waiters);
    for (;;) {
        if (event->signalled) {
            if (!event->manualReset) event->signalled = false;
            return kWaitSignalled;
        }
        if (event->manualReset && generation != event->pulseGeneration) return kWaitSignalled;
        if (!event->manualReset && event->pulseWakes > 0) {
            --event->pulseWakes;
            return kWaitSignalled;
        }
        if (milliseconds == 0 || !waitOnce(event->monitor.condition, event->monitor.mutex, deadline)) {
            // Time is up; a release that came in meanwhile still counts.
            if (event->signalled || (!event->manualReset && event->pulseWakes > 0) ||
                (event->manualReset && generation != event->pulseGeneration))
                continue;
            return kWaitTimeout;
        }
    }
}

// ---- Semaphores ----

struct SemaphoreRecord {
    Monitor monitor;
    int32_t count = 0;
    int32_t maximum = 0;
};

SemaphoreHandle createSemaphore(int32_t initialCount, int32_t maximumCount) {
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) return nullptr;
    SemaphoreRecord* semaphore = makeRecord<SemaphoreRecord>();
    if (semaphore) {
        semaphore->count = initialCount;
        semaphore->maximum = maximumCount;
    }
    return semaphore;
}

void closeSemaphore(SemaphoreHandle semaphore) {
    delete semaphore;
}

uint32_t waitSemaphore(SemaphoreHandle semaphore, uint32_t milliseconds) {
    if (!semaphore) return kWaitFailed;
    PthreadGuard guard(semaphore->monitor.mutex);
    const Deadline deadline = makeDeadline(milliseconds);
    while (semaphore->count == 0) {
        if (milliseconds == 0 || !waitOnce(semaphore->monitor.condition, semaphore->monitor.mutex, deadline)) {
            if (semaphore->count > 0) break;
            return kWaitTimeout;
        }
    }
    --semaphore->count;
    return kWaitSignalled;
}

bool releaseSemaphore(SemaphoreHandle semaphore, int32_t count, int32_t* previousCount) {
    if (!semaphore || count < 1) return false;
    PthreadGuard guard(semaphore->monitor.mutex);
    if (count > semaphore->maximum - semaphore->count) return false;
    if (previousCount) *previousCount = semaphore->count;
    semaphore->count += count;
    pthread_cond_broadcast(&semaphore->monitor.condition);
    return true;
}

// ---- Reader/writer lock ----

struct ReadWriteLockRecord {
    Monitor monitor;
    pthread_t writer{};
    bool hasWriter = false;
    int32_t writeDepth = 0;
    int32_t readers = 0;

    bool writtenByOther() const { return hasWriter && !pthread_equal(writer, pthread_self()); }
};

ReadWriteLockHandle createReadWriteLock() {
    return makeRecord<ReadWriteLockRecord>();
}

void closeReadWriteLock(ReadWriteLockHandle lock) {
    delete lock;
}

uint32_t lockRead(ReadWriteLockHandle lock) {
    if (!lock) return kWaitFailed;
    PthreadGuard guard(lock->monitor.mutex);
    while (lock->writtenByOther())
        pthread_cond_wait(&lock->monitor.condition, &lock->monitor.mutex);
    ++lock->readers;
    return kWaitSignalled;
}

bool unlockRead(ReadWriteLockHandle lock) {
    if (!lock) return false;
    PthreadGuard guard(lock->monitor.mutex);
    while (lock->writtenByOther())
        pthread_cond_wait(&lock->monitor.condition, &lock->monitor.mutex);
    if (lock->readers == 0) return false; // no reader inside: nothing to give back
    if (--lock->readers == 0) pthread_cond_broadcast(&lock->monitor.condition);
    return true;
}

uint32_t lockWrite(ReadWriteLockHandle lock) {
    if (!lock) return kWaitFailed;
    PthreadGuard guard(lock->monitor.mutex);
    while (lock->writtenByOther() || lock->readers > 0)
        pthread_cond_wait(&lock->monitor.condition, &lock->monitor.mutex);
    lock->writer = pthread_self();
    lock->hasWriter = true;
    ++lock->writeDepth;
    return kWaitSignalled;
}

bool unlockWrite(ReadWriteLockHandle lock) {
    if (!lock) return false;
    PthreadGuard guard(lock->monitor.mutex);
    if (!lock->hasWriter || lock->writtenByOther()) return false;
    if (--lock->writeDepth == 0) {
        lock->hasWriter = false;
        pthread_cond_broadcast(&lock->monitor.condition);
    }
    return true;
}

} // namespace Korvane::Os

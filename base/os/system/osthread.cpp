// Thread services on pthreads and the Linux scheduler. Priorities are nice values of the single
// thread (setpriority on its id); the time-critical level asks for SCHED_FIFO.
#include "base/os/system/osthread.h"

#include "base/os/system/ossync.h"
#include "base/os/system/pthreadguard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Korvane::Os {

namespace {

// Real-time priority asked for by the time-critical level.
constexpr int kRealtimePriority = 80;

std::atomic<uint32_t> processPriorityClass{kPriorityClassNormal};

int niceOfClass(uint32_t priorityClass) {
    switch (priorityClass) {
    case kPriorityClassIdle:
        return 15;
    case kPriorityClassBelowNormal:
        return 5;
    case kPriorityClassAboveNormal:
        return -5;
    case kPriorityClassHigh:
        return -10;
    case kPriorityClassRealtime:
        return -20;
    default:
        return 0;
    }
}

bool isRefusal(int error) {
    return error == EPERM || error == EACCES;
}

// Gives the thread a nice value under normal scheduling. A refused raise keeps what the thread has.
bool applyNice(pid_t tid, int nice) {
    const int policy = sched_getscheduler(tid);
    if (policy < 0) return false;
    if (policy != SCHED_OTHER) {
        sched_param parameters{};
        if (sched_setscheduler(tid, SCHED_OTHER, &parameters) != 0 && !isRefusal(errno)) return false;
    }
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return true;
    return isRefusal(errno);
}

bool applyPriority(pid_t tid, int32_t priority) {
    const int classNice = niceOfClass(processPriorityClass.load());
    if (priority == kThreadPriorityTimeCritical) {
        sched_param parameters{};
        parameters.sched_priority =
            std::clamp(kRealtimePriority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
        if (sched_setscheduler(tid, SCHED_FIFO, &parameters) == 0) return true;
        if (!isRefusal(errno)) return false;
        return applyNice(tid, classNice); // refused: normal priority
    }
    if (priority == kThreadPriorityIdle) return applyNice(tid, 19);
    return applyNice(tid, std::clamp(classNice - 4 * priority, -20, 19));
}

bool isThreadPriority(int32_t priority) {
    switch (priority) {
    case kThreadPriorityIdle:
    case kThreadPriorityLowest:
    case kThreadPriorityBelowNormal:
    case kThreadPriorityNormal:
    case kThreadPriorityAboveNormal:
    case kThreadPriorityHighest:
    case kThreadPriorityTimeCritical:
        return true;
    default:
        return false;
    }
}

cpu_set_t toCpuSet(uint64_t mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (uint64_t{1} << cpu)) CPU_SET(cpu, &set);
    return set;
}

} // namespace

// One of our threads (own) or another thread of the process, known by its id only.
struct ThreadRecord {
    bool own = false;
    pid_t tid = 0;

    // Our threads only. The record is shared by the handle and the running thread; the last of
    // the two to let go frees it.
    pthread_t thread{};
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t condition;
    bool conditionValid = false;
    bool tidKnown = false;
    bool resumed = false;
    bool abandoned = false; // closed before it was resumed: the entry is not called
    bool ended = false;
    bool joined = false;
    ThreadEntry entry = nullptr;
    void* argument = nullptr;
    char name[16] = {};
    std::atomic<int> references{1};

    ThreadRecord() {
        pthread_condattr_t attributes;
        if (pthread_condattr_init(&attributes) == 0) {
            pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
            conditionValid = pthread_cond_init(&condition, &attributes) == 0;
            pthread_condattr_destroy(&attributes);
        }
    }
    ~ThreadRecord() {
        if (conditionValid) pthread_cond_destroy(&condition);
        pthread_mutex_destroy(&mutex);
    }
    ThreadRecord(const ThreadRecord&) = delete;
    ThreadRecord& operator=(const ThreadRecord&) = delete;

    void dropReference() {
        if (references.fetch_sub(1) == 1) delete this;
    }
};

namespace {

// Marks the thread ended and lets go of its record, also when the thread is cancelled.
class ThreadFinish {
public:
    explicit ThreadFinish(ThreadRecord* record) : record(record) {}
    ~ThreadFinish() {
        {
            PthreadGuard guard(record->mutex);
            record->ended = true;
            pthread_cond_broadcast(&record->condition);
        }
        record->dropReference();
    }
    ThreadFinish(const ThreadFinish&) = delete;
    ThreadFinish& operator=(const ThreadFinish&) = delete;

private:
    ThreadRecord* record;
};

void* threadMain(void* argument) {
    auto* record = static_cast<ThreadRecord*>(argument);
    ThreadFinish finish(record);
    if (record->name[0]) pthread_setname_np(pthread_self(), record->name);
    bool run = false;
    {
        PthreadGuard guard(record->mutex);
        record->tid = gettid();
        record->tidKnown = true;
        pthread_cond_broadcast(&record->condition);
        while (!record->resumed)
            pthread_cond_wait(&record->condition, &record->mutex);
        run = !record->abandoned;
    }
    if (run) record->entry(record->argument);
    return nullptr;
}

} // namespace

ThreadHandle createSuspendedThread(ThreadEntry entry, void* argument, const char* name, uint32_t* threadId) {
    if (!entry) return nullptr;
    auto* record = new (std::nothrow) ThreadRecord;
    if (!record) return nullptr;
    if (!record->conditionValid) {
        delete record;
        return nullptr;
    }
    record->own = true;
    record->entry = entry;
    record->argument = argument;
    if (name) {
        // The system keeps 15 bytes; other than printable ASCII shows as '?'.
        for (size_t i = 0; i < sizeof(record->name) - 1 && name[i]; ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            record->name[i] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
        }
    }
    record->references = 2; // the handle and the thread
    if (pthread_create(&record->thread, nullptr, threadMain, record) != 0) {
        delete record;
        return nullptr;
    }
    {
        PthreadGuard guard(record->mutex);
        while (!record->tidKnown)
            pthread_cond_wait(&record->condition, &record->mutex);
    }
    if (threadId) *threadId = static_cast<uint32_t>(record->tid);
    return record;
}

int32_t resumeThread(ThreadHandle thread) {
    if (!thread || !thread->own) return -1;
    PthreadGuard guard(thread->mutex);
    if (thread->resumed) return 0;
    thread->resumed = true;
    pthread_cond_broadcast(&thread->condition);
    return 1;
}

uint32_t waitThread(ThreadHandle thread, uint32_t milliseconds) {
    if (!thread || !thread->own) return kWaitFailed;
    timespec deadline{};
    if (milliseconds != kInfinite) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += milliseconds / 1000;
        deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    PthreadGuard guard(thread->mutex);
    while (!thread->ended) {
        if (milliseconds == kInfinite)
            pthread_cond_wait(&thread->condition, &thread->mutex);
        else if (milliseconds == 0 ||
                 pthread_cond_timedwait(&thread->condition, &thread->mutex, &deadline) == ETIMEDOUT)
            return thread->ended ? kWaitSignalled : kWaitTimeout;
    }
    return kWaitSignalled;
}

bool terminateThread(ThreadHandle thread) {
    if (!thread || !thread->own) return false;
    bool ended = false;
    {
        PthreadGuard guard(thread->mutex);
        if (thread->joined) return true;
        ended = thread->ended;
    }
    if (pthread_equal(thread->thread, pthread_self())) {
        pthread_cancel(thread->thread);
        return true;
    }
    if (!ended) pthread_cancel(thread->thread);
    pthread_join(thread->thread, nullptr);
    PthreadGuard guard(thread->mutex);
    thread->joined = true;
    return true;
}

void closeThread(ThreadHandle thread) {
    if (!thread) return;
    if (!thread->own) {
        delete thread;
        return;
    }
    bool join = false;
    bool detach = false;
    {
        PthreadGuard guard(thread->mutex);
        if (!thread->resumed) {
            thread->resumed = true;
            thread->abandoned = true;
            pthread_cond_broadcast(&thread->condition);
        }
        if (!thread->joined) {
            join = thread->ended;
            detach = !thread->ended;
            thread->joined = true;
        }
    }
    if (join)
        pthread_join(thread->thread, nullptr); // it has finished its work and is leaving
    else if (detach)
        pthread_detach(thread->thread);
    thread->dropReference();
}

ThreadHandle openThread(uint32_t threadId) {
    if (threadId == 0) return nullptr;
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%u", threadId);
    if (access(path, F_OK) != 0) return nullptr;
    auto* record = new (std::nothrow) ThreadRecord;
    if (record) record->tid = static_cast<pid_t>(threadId);
    return record;
}

bool setThreadPriority(ThreadHandle thread, int32_t priority) {
    if (!thread || !isThreadPriority(priority)) return false;
    if (!thread->own) return applyPriority(thread->tid, priority);
    // Holding the record's mutex keeps the thread (and so its id) alive while it is changed.
    PthreadGuard guard(thread->mutex);
    if (thread->ended) return true;
    return applyPriority(thread->tid, priority);
}

bool setThreadAffinityMask(ThreadHandle thread, uint64_t mask) {
    if (!thread || mask == 0) return false;
    const cpu_set_t set = toCpuSet(mask);
    if (!thread->own) return sched_setaffinity(thread->tid, sizeof(set), &set) == 0;
    PthreadGuard guard(thread->mutex);
    if (thread->ended) return true;
    return pthread_setaffinity_np(thread->thread, sizeof(set), &set) == 0;
}

bool getProcessAffinityMask(uint64_t* mask) {
    if (!mask) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof(set), &set) != 0) return false;
    uint64_t result = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set)) result |= uint64_t{1} << cpu;
    *mask = result;
    return true;
}

uint32_t getProcessPriorityClass() {
    return processPriorityClass.load();
}

bool setProcessPriorityClass(uint32_t priorityClass) {
    switch (priorityClass) {
    case kPriorityClassNormal:
    case kPriorityClassIdle:
    case kPriorityClassHigh:
    case kPriorityClassRealtime:
    case kPriorityClassBelowNormal:
    case kPriorityClassAboveNormal:
        break;
    default:
        return false;
    }
    processPriorityClass.store(priorityClass);
    applyNice(getpid(), niceOfClass(priorityClass));
    return true;
}

uint32_t currentThreadId() {
    return static_cast<uint32_t>(gettid());
}

void sleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == kInfinite) {
        for (;;)
            pause();
    }
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

int32_t listProcessThreadIds(uint32_t* ids, int32_t maxCount) {
    DIR* directory = opendir("/proc/self/task");
    if (!directory) return -1;
    int32_t count = 0;
    bool any = false;
    while (dirent* entry = readdir(directory)) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || id == 0) continue; // "." and ".."
        any = true;
        if (ids && count < maxCount)
            ids[count++] = static_cast<uint32_t>(id);
        else
            break;
    }
    closedir(directory);
    return any ? count : -1;
}

bool tlsAlloc(uint32_t* index) {
    pthread_key_t key;
    if (!index || pthread_key_create(&key, nullptr) != 0) return false;
    *index = static_cast<uint32_t>(key) + 1;
    return true;
}

bool tlsFree(uint32_t index) {
    return index != 0 && pthread_key_delete(static_cast<pthread_key_t>(index - 1)) == 0;
}

void* tlsGetValue(uint32_t index) {
    return index == 0 ? nullptr : pthread_getspecific(static_cast<pthread_key_t>(index - 1));
}

bool tlsSetValue(uint32_t index, void* value) {
    return index != 0 && pthread_setspecific(static_cast<pthread_key_t>(index - 1), value) == 0;
}

} // namespace Korvane::Os

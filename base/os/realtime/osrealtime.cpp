// Real-time services on Linux: the monotonic clock, the x86 pause hint and SCHED_FIFO scheduling for
// audio threads. The audio scheduling service is the kernel's own real-time scheduler, so it is always
// there; whether a thread may use it is decided per request (capabilities and RLIMIT_RTPRIO).
#include "base/os/realtime/osrealtime.h"

#include "base/os/system/osthread.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Korvane::Os {

int64_t nanoseconds() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

struct AudioRegistrationRecord {
    pid_t tid = 0;
    int savedPolicy = SCHED_OTHER;
    sched_param savedParameters{};
    int savedNice = 0;
    bool niceKnown = false;
};

namespace {

// Real-time priorities of the levels: above ordinary real-time threads of the program (80 is the
// time-critical thread priority), below the kernel's own watchdog threads (99).
int realtimePriorityOf(int32_t level) {
    switch (level) {
    case kAudioLevelHigh:
        return 84;
    case kAudioLevelCritical:
        return 88;
    default:
        return 82;
    }
}

std::atomic<uint32_t> taskCounter{0};

AudioRegistration registerThread(const char* /*task*/, uint32_t* taskIndex) {
    auto* record = new (std::nothrow) AudioRegistrationRecord;
    if (!record) return nullptr;
    record->tid = static_cast<pid_t>(currentThreadId());
    record->savedPolicy = sched_getscheduler(0);
    if (record->savedPolicy < 0 || sched_getparam(0, &record->savedParameters) != 0) {
        delete record;
        return nullptr;
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(record->tid));
    record->niceKnown = errno == 0;
    record->savedNice = nice;

    sched_param parameters{};
    parameters.sched_priority = realtimePriorityOf(kAudioLevelNormal);
    if (sched_setscheduler(0, SCHED_FIFO, &parameters) != 0) {
        delete record;
        return nullptr;
    }
    if (taskIndex) *taskIndex = taskCounter.fetch_add(1) + 1;
    return record;
}

bool setLevel(AudioRegistration registration, int32_t level) {
    if (!registration || level < kAudioLevelNormal || level > kAudioLevelCritical) return false;
    sched_param parameters{};
    parameters.sched_priority = realtimePriorityOf(level);
    return sched_setscheduler(registration->tid, SCHED_FIFO, &parameters) == 0;
}

bool revertThread(AudioRegistration registration) {
    if (!registration) return false;
    bool ok = sched_setscheduler(registration->tid, registration->savedPolicy, &registration->savedParameters) == 0;
    if (ok && registration->niceKnown &&
        getpriority(PRIO_PROCESS, static_cast<id_t>(registration->tid)) != registration->savedNice)
        setpriority(PRIO_PROCESS, static_cast<id_t>(registration->tid), registration->savedNice);
    delete registration;
    return ok;
}

} // namespace

bool openAudioScheduler(AudioSchedulerEntries& entries) {
    entries.registerThread = &registerThread;
    entries.setLevel = &setLevel;
    entries.revertThread = &revertThread;
    return true;
}

void closeAudioScheduler() {}

bool isCurrentThreadRealtime(int32_t* priority) {
    const int policy = sched_getscheduler(0);
    sched_param parameters{};
    if (priority) *priority = sched_getparam(0, &parameters) == 0 ? parameters.sched_priority : 0;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

} // namespace Korvane::Os

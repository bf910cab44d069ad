#include "base/os/timer/ostimer.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <map>
#include <vector>

namespace Korvane::Os {

namespace {

struct ThreadTimer {
    int fd;
    TimerProc procedure;
};

// The timers of one thread: an epoll set of timer descriptors, keyed by timer identifier.
struct ThreadTimers {
    int poll = -1;
    std::map<TimerId, ThreadTimer> timers;
    bool dispatching = false;

    ~ThreadTimers() {
        for (auto& entry : timers)
            close(entry.second.fd);
        if (poll >= 0) close(poll);
    }
};

thread_local ThreadTimers threadTimers;
std::atomic<TimerId> nextTimerId{1};

} // namespace

TimerId startThreadTimer(uint32_t milliseconds, TimerProc procedure) {
    if (!procedure) return 0;
    ThreadTimers& state = threadTimers;
    if (state.poll < 0) {
        state.poll = epoll_create1(EPOLL_CLOEXEC);
        if (state.poll < 0) return 0;
    }
    int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return 0;
    if (milliseconds == 0) milliseconds = 1;
    itimerspec period{};
    period.it_interval.tv_sec = milliseconds / 1000;
    period.it_interval.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    period.it_value = period.it_interval;
    TimerId id = nextTimerId.fetch_add(1);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = id;
    if (timerfd_settime(fd, 0, &period, nullptr) != 0 || epoll_ctl(state.poll, EPOLL_CTL_ADD, fd, &event) != 0) {
        close(fd);
        return 0;
    }
    state.timers[id] = ThreadTimer{fd, procedure};
    return id;
}

bool killThreadTimer(TimerId timer) {
    ThreadTimers& state = threadTimers;
    auto found = state.timers.find(timer);
    if (found == state.timers.end()) return false;
    epoll_ctl(state.poll, EPOLL_CTL_DEL, found->second.fd, nullptr);
    close(found->second.fd);
    state.timers.erase(found);
    return true;
}

int32_t dispatchThreadEvents(uint32_t timeoutMs) {
    ThreadTimers& state = threadTimers;
    if (state.dispatching || state.poll < 0 || state.timers.empty()) return 0;
    int timeout = timeoutMs == 0xFFFFFFFFu ? -1 : static_cast<int>(timeoutMs > INT_MAX ? INT_MAX : timeoutMs);
    epoll_event events[32];
    int count;
    do {
        count = epoll_wait(state.poll, events, 32, timeout);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) return 0;

    std::vector<TimerId> due;
    due.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        due.push_back(events[i].data.u64);

    int32_t delivered = 0;
    struct Dispatching {
        bool& flag;
        explicit Dispatching(bool& flag) : flag(flag) { flag = true; }
        ~Dispatching() { flag = false; }
    } dispatching(state.dispatching);
    for (TimerId id : due) {
        // An earlier callback may have stopped this timer (or all of them).
        auto found = state.timers.find(id);
        if (found == state.timers.end()) continue;
        uint64_t expirations = 0;
        if (read(found->second.fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations))
            continue;
        TimerProc procedure = found->second.procedure;
        procedure(id);
        ++delivered;
    }
    return delivered;
}

int threadEventHandle() {
    return threadTimers.poll;
}

int32_t countThreadTimers() {
    return static_cast<int32_t>(threadTimers.timers.size());
}

uint32_t systemTicks() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

} // namespace Korvane::Os

#include "base/platform/timers/winplatformtimer.h"

#include "base/os/timer/ostimer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace Korvane {

namespace {

// The list of running timers (made with the first, deleted with the last) and the tick switch. Timers
// are started, cancelled and delivered on their own threads; the mutex keeps the list whole when
// several threads run timers. Callbacks run outside it.
std::mutex& listMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<WinPlatformTimer*>* timerList = nullptr;
std::atomic<bool> tickSwitch{true};

} // namespace

// ---- Timer ----

Timer* startTimer(ITimerCallback* callback, uint32 milliseconds) {
    auto* timer = new (std::nothrow) WinPlatformTimer(callback);
    if (!timer) return nullptr;
    if (!timer->start(milliseconds)) {
        timer->release();
        return nullptr;
    }
    return timer;
}

bool areTimersEnabled() {
    return tickSwitch.load();
}

TimerSuspension::TimerSuspension() : saved(tickSwitch.exchange(false)) {}

TimerSuspension::~TimerSuspension() {
    tickSwitch.store(saved);
}

uint32 getSystemTicks() {
    return Os::systemTicks();
}

// ---- WinPlatformTimer ----

WinPlatformTimer::~WinPlatformTimer() {
    cancel();
}

bool WinPlatformTimer::start(uint32 milliseconds) {
    if (timerId != 0) return false;
    Os::TimerId id = Os::startThreadTimer(milliseconds, &WinPlatformTimer::deliverTick);
    if (id == 0) return false;
    std::lock_guard<std::mutex> guard(listMutex());
    if (!timerList) {
        timerList = new (std::nothrow) std::vector<WinPlatformTimer*>;
        if (!timerList) {
            Os::killThreadTimer(id);
            return false;
        }
        timerList->reserve(10);
    }
    timerList->push_back(this);
    timerId = id;
    return true;
}

void WinPlatformTimer::cancel() {
    if (timerId == 0) return;
    Os::killThreadTimer(timerId);
    timerId = 0;
    std::lock_guard<std::mutex> guard(listMutex());
    if (!timerList) return;
    auto found = std::find(timerList->begin(), timerList->end(), this);
    if (found != timerList->end()) timerList->erase(found);
    if (timerList->empty()) {
        delete timerList;
        timerList = nullptr;
    }
}

int32 WinPlatformTimer::countTimers() {
    std::lock_guard<std::mutex> guard(listMutex());
    return timerList ? static_cast<int32>(timerList->size()) : 0;
}

bool WinPlatformTimer::hasTimerList() {
    std::lock_guard<std::mutex> guard(listMutex());
    return timerList != nullptr;
}

void WinPlatformTimer::deliverTick(uint64 systemTimerId) {
    if (!tickSwitch.load()) return;
    WinPlatformTimer* target = nullptr;
    {
        std::lock_guard<std::mutex> guard(listMutex());
        if (!timerList) return;
        for (size_t i = 0; i < timerList->size(); ++i) {
            if ((*timerList)[i]->timerId == systemTimerId) {
                target = (*timerList)[i];
                break;
            }
        }
    }
    // The tick arrives on the timer's own thread, the only one that may cancel or destroy it.
    if (target && target->callback) target->callback->onTimer(target);
}

} // namespace Korvane

// The platform's timer behind Timer: a system thread timer whose ticks are delivered to the callback.
#pragma once

#include "base/platform/timers/timer.h"

namespace Korvane {

// Every running timer is in one process-wide list, which exists only while a timer runs; a tick is
// delivered to the first listed timer with the tick's system identifier. The list holds no references.
class WinPlatformTimer : public Timer {
public:
    // Not running yet: start asks the system for the timer.
    explicit WinPlatformTimer(ITimerCallback* callback) noexcept : callback(callback) {}
    // cancel.
    ~WinPlatformTimer() override;
    WinPlatformTimer(const WinPlatformTimer&) = delete;
    WinPlatformTimer& operator=(const WinPlatformTimer&) = delete;

    // Asks the system for a thread timer with the period; on success the timer joins the list.
    bool start(uint32 milliseconds);
    // Kills the system timer and leaves the list (the list goes when it becomes empty).
    void cancel() override;

    // The system timer identifier, 0 when none.
    uint64 getTimerId() const { return timerId; }
    bool isRunning() const { return timerId != 0; }

    // Number of timers in the process-wide list, and whether the list exists.
    static int32 countTimers();
    static bool hasTimerList();

private:
    // Tick delivery for every timer: dropped while the tick switch is off; otherwise the first listed
    // timer with the identifier gets onTimer; an identifier of no listed timer is ignored.
    static void deliverTick(uint64 systemTimerId);

    uint64 timerId = 0;
    ITimerCallback* callback; // not counted
};

} // namespace Korvane

// Periodic ticks for the user-interface side: a timer calls its callback on the thread that started it,
// while that thread dispatches its platform events (Os::dispatchThreadEvents), until it is cancelled.
#pragma once

#include "base/core/object/fobject.h"

namespace Korvane {

class Timer;

// Receives the ticks of a timer.
class ITimerCallback {
public:
    virtual void onTimer(Timer* timer) = 0;

protected:
    ~ITimerCallback() = default;
};

// A running periodic timer. Reference counted; it has no class name of its own.
class Timer : public FObject {
public:
    // Stops the ticks; a second call does nothing. Allowed inside the timer's own onTimer.
    virtual void cancel() = 0;
};

// Starts a timer on the calling thread that calls the callback's onTimer every period (milliseconds).
// The caller gets the one reference and keeps the callback alive until it has cancelled and released
// the timer. Null when the system refuses the timer; the callback is then never called.
Timer* startTimer(ITimerCallback* callback, uint32 milliseconds);

// Whether ticks are delivered at all (the process-wide tick switch; on at start).
bool areTimersEnabled();

// Turns the tick switch off for its scope: ticks that fall in that time are dropped, not queued. The
// previous state comes back at the end of the scope, so nested scopes restore correctly. Timers are a
// user-interface service: suspensions are made on the thread that dispatches the ticks.
class TimerSuspension {
public:
    TimerSuspension();
    ~TimerSuspension();
    TimerSuspension(const TimerSuspension&) = delete;
    TimerSuspension& operator=(const TimerSuspension&) = delete;

private:
    bool saved;
};

// Milliseconds since the system started, unsigned 32-bit (wraps after about 49.7 days).
uint32 getSystemTicks();

} // namespace Korvane

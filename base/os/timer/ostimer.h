// Periodic timers that tick on the thread that started them, and the per-thread dispatch that delivers
// their ticks.
//
// A thread timer belongs to the thread that started it: its ticks are delivered only while that thread
// calls dispatchThreadEvents, one callback at a time, so callbacks of one thread never overlap. Ticks
// that pile up between two dispatches are delivered once (a timer never catches up on missed ticks).
// The user-interface loop calls dispatchThreadEvents (or waits on threadEventHandle) as part of its
// event handling; code without such a loop calls it itself.
#pragma once

#include <cstdint>

namespace Korvane::Os {

// Identifies a running timer; 0 is no timer. Identifiers are never reused within a process.
using TimerId = uint64_t;

// Called on the timer's thread for each delivered tick.
using TimerProc = void (*)(TimerId timer);

// Starts a periodic timer on the calling thread with the period in milliseconds (0 counts as 1).
// 0 when the system refuses (no timer left) or the procedure is null.
TimerId startThreadTimer(uint32_t milliseconds, TimerProc procedure);

// Stops a timer of the calling thread; ticks it has pending are dropped. False when the calling thread
// has no timer with that identifier.
bool killThreadTimer(TimerId timer);

// Waits at most timeoutMs milliseconds (0: does not wait) until a timer of the calling thread is due,
// then delivers every tick that is due, each through its timer's procedure. A timer stopped by an
// earlier callback of the same dispatch gets nothing. Answers the number of ticks delivered. Called
// from inside a callback of the same thread it delivers nothing (answers 0): callbacks never nest.
int32_t dispatchThreadEvents(uint32_t timeoutMs);

// A handle the calling thread's event loop may wait on (readable when a tick is due), or -1 when the
// thread has no timer yet. Valid while the thread runs.
int threadEventHandle();

// Number of timers running on the calling thread.
int32_t countThreadTimers();

// Milliseconds since the system started, wrapping after about 49.7 days.
uint32_t systemTicks();

} // namespace Korvane::Os

// Thread services of the platform: creating, resuming, waiting for and ending threads, their
// priorities and processor affinity, the process's priority class, the threads of the process,
// thread-local storage and sleeping.
#pragma once

#include <cstdint>

namespace Korvane::Os {

// A thread: one of ours (createSuspendedThread) or another thread of this process (openThread).
// Null stands for no thread; every operation on a null handle reports failure.
struct ThreadRecord;
using ThreadHandle = ThreadRecord*;

// Thread body; its result is the thread's exit code.
using ThreadEntry = uint32_t (*)(void* argument);

// Thread priorities relative to the process's priority class.
enum ThreadPriority : int32_t {
    kThreadPriorityIdle = -15,
    kThreadPriorityLowest = -2,
    kThreadPriorityBelowNormal = -1,
    kThreadPriorityNormal = 0,
    kThreadPriorityAboveNormal = 1,
    kThreadPriorityHighest = 2,
    kThreadPriorityTimeCritical = 15,
};

// Process priority classes.
enum PriorityClass : uint32_t {
    kPriorityClassNormal = 0x20,
    kPriorityClassIdle = 0x40,
    kPriorityClassHigh = 0x80,
    kPriorityClassRealtime = 0x100,
    kPriorityClassBelowNormal = 0x4000,
    kPriorityClassAboveNormal = 0x8000,
};

// Creates a thread that waits until resumeThread before it calls entry (argument). The system shows
// the thread under the name (its first 15 bytes; may be null). The thread's id is written to
// threadId (when given) before this returns. Null when the system cannot create the thread.
ThreadHandle createSuspendedThread(ThreadEntry entry, void* argument, const char* name, uint32_t* threadId);

// Lets a suspended thread run. Returns the suspend count it had: 1 for a thread that waited,
// 0 when it already ran, -1 for a null handle or another process's thread.
int32_t resumeThread(ThreadHandle thread);

// Waits up to the time (kInfinite: no limit) for the thread to end; a WaitResult.
uint32_t waitThread(ThreadHandle thread, uint32_t milliseconds);

// Ends one of our threads: it is cancelled and this waits until it has gone. A thread that never
// reaches a cancellation point (a wait, a sleep, a file or stream call) cannot be ended this way.
// A thread ending itself goes on until its next cancellation point. false for a null handle.
bool terminateThread(ThreadHandle thread);

// Gives up the handle; the thread itself goes on. A thread that was never resumed ends without
// running its entry.
void closeThread(ThreadHandle thread);

// A handle to another thread of this process by its id, for priority and affinity; null when
// the process has no such thread. Closed with closeThread.
ThreadHandle openThread(uint32_t threadId);

// Sets a thread's priority (a ThreadPriority). The levels become nice values around the one of the
// process's priority class; kThreadPriorityTimeCritical asks for real-time scheduling. When the
// system refuses to raise the priority, the thread keeps its priority and this still succeeds.
// false for a value outside ThreadPriority or a thread that is gone.
bool setThreadPriority(ThreadHandle thread, int32_t priority);

// Restricts a thread to the processors whose bits are set (processors 0 to 63).
bool setThreadAffinityMask(ThreadHandle thread, uint64_t mask);

// The processors (0 to 63) the process may run on.
bool getProcessAffinityMask(uint64_t* mask);

// The process's priority class (a PriorityClass), kPriorityClassNormal until it is set.
uint32_t getProcessPriorityClass();

// Sets the process's priority class; the process's main thread takes the class's nice value
// (kept when the system refuses to raise it). false for an unknown class.
bool setProcessPriorityClass(uint32_t priorityClass);

// The id of the calling thread (never 0).
uint32_t currentThreadId();

// Suspends the calling thread for the time; 0 gives the processor to another ready thread.
void sleep(uint32_t milliseconds);

// Writes the ids of the process's threads, at most maxCount of them; returns the number written,
// or -1 when the threads cannot be listed.
int32_t listProcessThreadIds(uint32_t* ids, int32_t maxCount);

// Thread-local storage: slots with one pointer per thread, null until set. Slot indices are never 0.
bool tlsAlloc(uint32_t* index);
bool tlsFree(uint32_t index);
void* tlsGetValue(uint32_t index);
bool tlsSetValue(uint32_t index, void* value);

} // namespace Korvane::Os

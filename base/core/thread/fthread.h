// Worker threads and the process-wide priority controls.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/text/fstring.h"
#include "base/core/thread/flock.h"
#include "base/os/system/osthread.h"

namespace Korvane {

class FThread;

// Told of every FThread made and destroyed in the process (see FThread::setObserver).
class IThreadObserver {
public:
    virtual void threadCreated(FThread* thread) = 0;
    virtual void threadDestroyed(FThread* thread) = 0;

protected:
    ~IThreadObserver() = default;
};

// Base class of every worker thread: a subclass overrides run; the owner makes the object with a
// name, may set a priority, starts it and later waits for its end (or terminates it). The object
// must outlive its system thread: the destructor does not wait for it. start is called at most once.
// run executes on the new thread; every other operation is called by the owner's thread.
class FThread {
public:
    // Priority 2, all processors, not started.
    explicit FThread(const char8* name);
    // Gives up the system thread without stopping it.
    virtual ~FThread();
    FThread(const FThread&) = delete;
    FThread& operator=(const FThread&) = delete;

    // Stores the priority index (0 lowest to 5 time-critical). Before start it only stores it (true);
    // on a started thread it is applied at once: false for an index outside 0 to 5 or when the system
    // fails. A raise that the system refuses leaves the thread at its priority and still succeeds.
    virtual bool setPriority(int32 priority);
    // Empty; nothing calls it.
    virtual void hook();
    // The thread body; its result is the thread's exit code. 0 here.
    virtual int32 run();

    // Creates the system thread, applies the stored priority (through setPriority) and lets it run.
    // 1 on success, -1 when the thread could not be made. The stored affinity is not applied.
    int32 start();
    // Stores the processor (-1: all of the process's) and binds the started thread to it. False before
    // start, for a processor below -1, or one (modulo 64) the process may not use.
    bool setAffinity(int32 processor);
    // Ends the system thread at once and gives up its handle. The thread is cancelled at its next
    // wait, sleep or file call and this waits until it has gone.
    void terminate();
    // True when the thread ended within the time (kWaitInfinite: no limit), or at once when it was
    // not started or has no handle; false on time-out.
    bool waitForEnd(uint32 milliseconds);
    // The system thread; null before start and after terminate.
    Os::ThreadHandle getHandle() const { return handle; }
    // True when the caller runs on this thread.
    bool isCurrentThread() const;

    // Installs the process-wide observer (null: none).
    static void setObserver(IThreadObserver* observer);

protected:
    int32 priority = 2;
    int32 affinity = -1;
    bool started = false;
    Os::ThreadHandle handle = nullptr;
    uint32 threadId = 0;
    String name;
};

// The system thread priority (an Os::ThreadPriority) that a priority index 0 to 5 stands for in the
// process's present priority class; in a raised or lowered class the middle indices step one level
// down. Os::kThreadPriorityNormal for other indices.
int32 threadPriorityFromIndex(int32 index);

// Suspends the calling thread for the time (0 gives up the rest of its time slice).
void threadSleep(uint32 milliseconds);

// Puts the process into the high (true) or normal (false) priority class; true.
bool setProcessHighPriority(bool state);
// Puts the process into the above-normal (true) or below-normal (false) priority class; true.
bool setProcessAboveNormalPriority(bool state);
// The system has no priority boost to switch: false.
bool setProcessPriorityBoost(bool enable);

} // namespace Korvane

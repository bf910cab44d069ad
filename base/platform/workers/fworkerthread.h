// Named threads that run queued work items one after another.
#pragma once

#include "base/core/thread/fevent.h"
#include "base/core/thread/flock.h"
#include "base/core/thread/fthread.h"
#include "base/platform/workers/fworkclass.h"
#include "base/platform/workers/iworkerthread.h"

#include <atomic>
#include <list>

namespace Korvane {

// A worker thread: items run strictly one at a time in queue order (addUrgentWork jumps the queue). The
// system thread starts with the first item. Every operation may be called from any thread, also from inside
// an item's doWork (except terminate). Workers are made with new: terminate deletes them.
//
// The first worker made in the process is the process-wide default worker, for code without a worker of its
// own, until it is destroyed.
class FWorkerThread : public FThread, public IWorkerThread {
public:
    explicit FWorkerThread(const char8* name = "Worker Thread", int32 priority = 2);
    // Clears the default-worker record when it is this worker. A worker still running (never terminated)
    // is stopped first as terminate would, so that no thread outlives the object.
    ~FWorkerThread() override;

    // As addWork, but the item goes to the front of the queue and runs next. (The thread's fifth virtual
    // operation, after FThread's four.)
    virtual bool addUrgentWork(FWorkClass* work, void* data);

    // Appends the item; the first item ever starts the thread with the stored priority. False only when
    // the thread cannot be started: then nothing is queued and the caller keeps the item.
    bool addWork(FWorkClass* work, void* data) override;
    // Stops and deletes the worker. The running item is cancelled and freed by the worker once its doWork
    // returns; queued items are cancelled and freed without running. A thread that has not left the
    // running item 1000 ms later is killed, and its item freed here.
    void terminate() override;
    void pause() override;
    void resume() override;

    // Cancels the running item, if any. With discard it does not run again and is freed once its doWork has
    // returned; without it, it goes back to the front of the queue and runs again after that.
    void cancelCurrentWork(bool discard);
    // An item is running or waiting.
    bool isBusy();

    // The process-wide default worker, null when there is none.
    static FWorkerThread* getDefaultWorker();

protected:
    int32 run() override;

private:
    struct Entry {
        FWorkClass* work;
        void* data;
        bool dropped; // freed by the thread when its doWork returns
    };

    bool queueWork(FWorkClass* work, void* data, bool atFront);
    // The stopping part of terminate; the object stays.
    void shutDown();

    FEvent workEvent;
    FEvent resumeEvent;
    FLock queueLock{"FWorkerThread"};
    std::list<Entry*> queue;
    Entry* running = nullptr;   // the running entry as the queue sees it; forgotten when cancelled
    Entry* executing = nullptr; // the entry whose doWork is in progress
    std::atomic<bool> notStarted{true};
    std::atomic<bool> stop{false};
    std::atomic<bool> paused{false};
};

} // namespace Korvane

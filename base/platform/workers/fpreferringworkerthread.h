// A worker thread that keeps at most one pending item per owner object and can move an owner's item ahead.
#pragma once

#include "base/core/object/funknown.h"
#include "base/core/thread/fevent.h"
#include "base/core/thread/flock.h"
#include "base/core/thread/fthread.h"
#include "base/platform/workers/fworkclass.h"
#include "base/platform/workers/iworkerthread.h"

#include <atomic>
#include <list>

namespace Korvane {

// Items run one at a time in queue order; prefer moves an owner's item to the front. The worker holds a
// reference on each pending or running item's owner. The thread starts with the first item, at priority 0.
// Made with new: terminate deletes it.
class FPreferringWorkerThread : public FThread, public IWorkerThread {
public:
    explicit FPreferringWorkerThread(const char8* name = "Prefer Worker Thread");
    // A worker still running (never terminated) is stopped first as terminate would.
    ~FPreferringWorkerThread() override;

    // Cancels the running item (which the thread then frees as usual), and cancels, frees and forgets every
    // pending item with its owner. Leaves the paused state. (The thread's
    // fifth virtual operation.)
    virtual void cancelAll();

    // addWork without an owner.
    bool addWork(FWorkClass* work, void* data) override;
    // As for FWorkerThread; the owners are released too.
    void terminate() override;
    // Cancels the running item and holds the queue until resume.
    void pause() override;
    void resume() override;

    // Queues the item for the owner (none: no owner). False, with nothing queued and the item still the
    // caller's, when the owner already has a pending item (or the thread cannot be started).
    bool addWork(FWorkClass* work, FUnknown* owner, void* data);
    // True when the owner's item runs, or is pending (it then moves to the front); false when the owner has
    // nothing queued.
    bool prefer(FUnknown* owner);

protected:
    int32 run() override;

private:
    struct Entry {
        FWorkClass* work;
        FUnknown* owner;
        void* data;
    };

    void shutDown();
    // Under the lock: cancels, frees and forgets the pending entries; the owners to release are appended.
    void dropPending(std::list<FUnknown*>& owners);
    static void releaseOwners(std::list<FUnknown*>& owners);

    FEvent workEvent;
    FLock queueLock{"FPreferringWorkerThread"};
    std::list<Entry*> queue;
    Entry* running = nullptr;
    std::atomic<bool> notStarted{true};
    std::atomic<bool> stop{false};
    std::atomic<bool> paused{false};
};

} // namespace Korvane

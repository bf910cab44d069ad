// The interface through which work is handed to a worker thread.
#pragma once

namespace Korvane {

class FWorkClass;

// Slot order is shared with code built apart and must not change.
class IWorkerThread {
public:
    // Queues the item with its data at the end; the worker owns the item from then on.
    virtual bool addWork(FWorkClass* work, void* data) = 0;
    // Ends the worker: pending items are cancelled and freed without running, the running item is
    // cancelled, and the worker object is deleted (the caller's pointer is invalid afterwards).
    virtual void terminate() = 0;
    // The running item finishes; the next one waits until resume.
    virtual void pause() = 0;
    virtual void resume() = 0;

protected:
    ~IWorkerThread() = default;
};

} // namespace Korvane

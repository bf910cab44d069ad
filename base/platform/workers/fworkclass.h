// The unit of work that worker threads run.
#pragma once

namespace Korvane {

// A work item: queued on a worker with a data pointer, run once on the worker's thread and then freed by
// the worker. The slot order of the three operations is shared with code built apart.
class FWorkClass {
public:
    // Does the work; data is the pointer given when the item was queued.
    virtual void doWork(void* data) = 0;
    // Frees the item. The worker calls it exactly once: after the item ran, or when the item is dropped.
    virtual void destroy() { delete this; }
    // Asks a queued or running item to give up early; may be called from another thread while doWork
    // runs, so items keep a flag and test it. Nothing here.
    virtual void cancel() {}

protected:
    // Items are freed through destroy.
    virtual ~FWorkClass() = default;
};

} // namespace Korvane

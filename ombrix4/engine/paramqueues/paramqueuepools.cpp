#include "ombrix4/engine/paramqueues/paramqueuepools.h"

#include "ombrix4/engine/paramqueues/paramvaluequeue.h"

namespace Ombrix {

Korvane::LockFreePool& ParamQueuePools::points() {
    static Korvane::LockFreePool pool(sizeof(ParamPoint), alignof(ParamPoint), kElementsPerBlock);
    return pool;
}

Korvane::LockFreePool& ParamQueuePools::queues() {
    static Korvane::LockFreePool pool(sizeof(LinkedParamValueQueue), alignof(LinkedParamValueQueue), kElementsPerBlock);
    return pool;
}

namespace {
// Both pools exist from start-up, before any audio thread can ask for an element.
[[maybe_unused]] const bool poolsCreated = (ParamQueuePools::points(), ParamQueuePools::queues(), true);
} // namespace

} // namespace Ombrix

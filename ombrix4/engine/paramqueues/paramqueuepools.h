// The two process-wide lock-free pools of the parameter change queues: point records and linked
// queues. Both are made at module start-up with one block of 5000 elements each, grow by whole
// blocks when they run dry and are freed when the module is unloaded.
#pragma once

#include "base/core/lockfree/lockfreepool.h"

namespace Ombrix {

class ParamQueuePools {
public:
    static constexpr Korvane::int32 kElementsPerBlock = 5000;

    static Korvane::LockFreePool& points();
    static Korvane::LockFreePool& queues();
};

} // namespace Ombrix

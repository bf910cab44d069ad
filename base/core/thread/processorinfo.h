// How many processors the machine has and which of them this process may run on.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

// Filled once at construction; the engine sizes its real-time worker set from it, and the containers'
// concurrent for-each takes the allowed count as its thread count. No virtual operations.
class ProcessorInfo {
public:
    // Counts the machine's logical processors and the processors of the process's affinity mask.
    ProcessorInfo();
    ~ProcessorInfo() = default;

    // False for an index outside 0 .. numberOfProcessors - 1; otherwise whether the process may run on
    // that processor, asked anew on every call.
    bool isAllowed(int32 index) const;

    // Logical processors of the machine.
    int32 numberOfProcessors = 0;
    // Processors in the process's affinity mask.
    int32 numberOfAllowedProcessors = 0;
};

} // namespace Korvane

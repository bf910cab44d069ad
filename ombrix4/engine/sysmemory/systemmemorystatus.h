// The machine's memory figures, for sizing the streaming page cache and preloads and for the memory
// options page.
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

struct SystemMemoryStatus {
    Korvane::uint64 totalPhysical = 0;     // bytes
    Korvane::uint64 availablePhysical = 0; // bytes
    Korvane::uint64 totalVirtual = 0;      // bytes of the process's address space
    Korvane::uint64 availableVirtual = 0;  // bytes of it not in use
    float memoryLoad = 0;                  // fraction of physical memory in use
    float virtualUsed = 0;                 // (total virtual - available virtual) / total virtual
};

// Sets the four sizes and the two fractions to 0.
void clearSystemMemoryStatus(SystemMemoryStatus& status);
// Fills the record; true (a system that cannot be asked leaves it cleared).
bool querySystemMemoryStatus(SystemMemoryStatus& status);

} // namespace Ombrix

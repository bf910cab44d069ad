// Virtual memory of the platform: committed read-write regions taken straight from the system, and the
// machine's memory figures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Korvane::Os {

// The granularity of regions: every region starts at a multiple of it. 64 KiB, so that small blocks
// can share a region rather than take one each.
size_t allocationGranularity();

// Commits a zero-filled read-write region of at least size bytes (rounded up to the system's page size),
// starting at a multiple of allocationGranularity(). Null when the system refuses.
void* commitMemory(size_t size);
// Gives a region back whole; size is the one given to commitMemory. Null is ignored.
void releaseMemory(void* address, size_t size);

// The machine's memory: physical memory and the process's virtual address space (its limit, and what is
// not yet mapped), all in bytes; load is the fraction of physical memory in use (0 to 1).
struct MemoryFigures {
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
    float load = 0;
};
// False (figures cleared) when the system cannot be asked.
bool queryMemoryFigures(MemoryFigures& figures);

} // namespace Korvane::Os

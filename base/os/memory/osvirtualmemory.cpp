#include "base/os/memory/osvirtualmemory.h"

#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace Korvane::Os {

namespace {

constexpr size_t kGranularity = 65536;
// The user address space of an x86-64 process with four-level page tables.
constexpr uint64_t kAddressSpace = uint64_t(1) << 47;

size_t systemPageSize() {
    static const size_t size = [] {
        const long value = sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<size_t>(value) : size_t(4096);
    }();
    return size;
}

size_t roundUp(size_t value, size_t to) {
    return (value + to - 1) / to * to;
}

} // namespace

size_t allocationGranularity() {
    return kGranularity;
}

void* commitMemory(size_t size) {
    if (size == 0) return nullptr;
    const size_t length = roundUp(size, systemPageSize());
    if (length < size) return nullptr; // wrapped
    // Map a little more and trim both ends, so that the region starts at a multiple of the granularity.
    const size_t slack = kGranularity - systemPageSize();
    if (length + slack < length) return nullptr;
    void* mapped = mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = roundUp(start, kGranularity);
    const size_t head = aligned - start;
    const size_t tail = slack - head;
    if (head) munmap(mapped, head);
    if (tail) munmap(reinterpret_cast<void*>(aligned + length), tail);
    return reinterpret_cast<void*>(aligned);
}

void releaseMemory(void* address, size_t size) {
    if (!address || size == 0) return;
    munmap(address, roundUp(size, systemPageSize()));
}

bool queryMemoryFigures(MemoryFigures& figures) {
    figures = MemoryFigures{};
    struct sysinfo info;
    if (sysinfo(&info) != 0) return false;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    figures.totalPhysical = static_cast<uint64_t>(info.totalram) * unit;
    // Free memory plus what the system holds in buffers and can give back at once.
    figures.availablePhysical = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
    long available = -1;
    if (FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, meminfo)) {
            if (std::sscanf(line, "MemAvailable: %ld kB", &available) == 1) break;
        }
        std::fclose(meminfo);
    }
    if (available >= 0) figures.availablePhysical = static_cast<uint64_t>(available) * 1024;
    if (figures.availablePhysical > figures.totalPhysical) figures.availablePhysical = figures.totalPhysical;
    if (figures.totalPhysical)
        figures.load = static_cast<float>(figures.totalPhysical - figures.availablePhysical) /
                       static_cast<float>(figures.totalPhysical);

    // The address space: the process's limit when one is set, else the whole user space; what is not
    // mapped yet is available.
    uint64_t total = kAddressSpace;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < total)
        total = limit.rlim_cur;
    uint64_t mapped = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
        unsigned long pages = 0;
        if (std::fscanf(statm, "%lu", &pages) == 1) mapped = static_cast<uint64_t>(pages) * systemPageSize();
        std::fclose(statm);
    }
    figures.totalVirtual = total;
    figures.availableVirtual = mapped < total ? total - mapped : 0;
    return true;
}

} // namespace Korvane::Os

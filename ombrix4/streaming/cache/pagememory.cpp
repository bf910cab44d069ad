// Page memory: 4096-byte units sub-allocated from granules of the system's allocation granularity, or,
// from the granularity up, regions of their own.
//
// A chunk map, ordered by granule address, keeps a mask of the used units of every granule that still has
// a free unit; a full granule leaves the map and comes back when a unit of it is freed; an empty one goes
// back to the system.
#include "base/core/thread/flock.h"
#include "base/os/memory/osvirtualmemory.h"
#include "ombrix4/streaming/cache/streamcache.h"

#include <atomic>
#include <map>

namespace Ombrix {

using namespace Korvane;

namespace {

constexpr int64 kUnit = StreamCache::kUnitSize;

struct PageMemory {
    FLock lock{"FLock"};
    std::map<uintptr_t, uint64> chunks; // granule address -> mask of used units (bit i = unit i)
    std::atomic<int64> chunkBytes{0};   // bytes held in granules
    std::atomic<int32> chunkCount{0};
    int64 granularity;
    int32 unitsPerChunk;

    PageMemory() {
        granularity = static_cast<int64>(Os::allocationGranularity());
        if (granularity < kUnit) granularity = kUnit;
        if (granularity > 64 * kUnit) granularity = 64 * kUnit; // a mask has 64 bits
        unitsPerChunk = static_cast<int32>(granularity / kUnit);
    }

    uint64 fullMask() const { return unitsPerChunk >= 64 ? ~uint64(0) : (uint64(1) << unitsPerChunk) - 1; }
    static uint64 runMask(int32 start, int32 count) {
        const uint64 bits = count >= 64 ? ~uint64(0) : (uint64(1) << count) - 1;
        return bits << start;
    }

    void* allocUnits(int32 n) {
        LockGuard guard(lock);
        for (auto it = chunks.begin(); it != chunks.end(); ++it) {
            for (int32 s = 0; s + n <= unitsPerChunk; ++s) {
                const uint64 run = runMask(s, n);
                if ((it->second & run) != 0) continue;
                const uintptr_t address = it->first + static_cast<uintptr_t>(s) * kUnit;
                it->second |= run;
                if (it->second == fullMask()) chunks.erase(it);
                return reinterpret_cast<void*>(address);
            }
        }
        void* chunk = Os::commitMemory(static_cast<size_t>(granularity));
        if (!chunk) return nullptr;
        const uint64 mask = runMask(0, n);
        if (mask != fullMask()) {
            try {
                chunks.emplace(reinterpret_cast<uintptr_t>(chunk), mask);
            } catch (...) {
                Os::releaseMemory(chunk, static_cast<size_t>(granularity));
                return nullptr;
            }
        }
        chunkBytes += granularity;
        ++chunkCount;
        return chunk;
    }

    void freeUnits(void* memory, int32 n) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
        const uintptr_t chunk = address - address % static_cast<uintptr_t>(granularity);
        const int32 index = static_cast<int32>((address - chunk) / kUnit);
        const uint64 run = runMask(index, n);
        LockGuard guard(lock);
        auto it = chunks.find(chunk);
        if (it == chunks.end()) {
            // The granule was full.
            const uint64 mask = fullMask() & ~run;
            if (mask != 0) {
                try {
                    chunks.emplace(chunk, mask);
                } catch (...) {
                    // Without room in the map the units stay used: the granule is kept, nothing breaks.
                }
                return;
            }
        } else {
            it->second &= ~run;
            if (it->second != 0) return;
            chunks.erase(it);
        }
        Os::releaseMemory(reinterpret_cast<void*>(chunk), static_cast<size_t>(granularity));
        chunkBytes -= granularity;
        --chunkCount;
    }
};

// Kept to the end of the process: buffers may be freed by code that runs at exit.
PageMemory& pageMemory() {
    static PageMemory* memory = new PageMemory;
    return *memory;
}

int64 roundToUnits(int64 bytes) {
    return (bytes + kUnit - 1) / kUnit * kUnit;
}

} // namespace

void* StreamCache::allocPageMemory(int64 bytes) {
    if (bytes <= 0) return nullptr;
    PageMemory& memory = pageMemory();
    const int64 rounded = roundToUnits(bytes);
    if (rounded >= memory.granularity) return Os::commitMemory(static_cast<size_t>(rounded));
    return memory.allocUnits(static_cast<int32>(rounded / kUnit));
}

void StreamCache::freePageMemory(void* address, int64 bytes) {
    if (!address || bytes <= 0) return;
    PageMemory& memory = pageMemory();
    const int64 rounded = roundToUnits(bytes);
    if (rounded >= memory.granularity) {
        Os::releaseMemory(address, static_cast<size_t>(rounded));
        return;
    }
    memory.freeUnits(address, static_cast<int32>(rounded / kUnit));
}

int64 pageMemoryChunkBytes() {
    return pageMemory().chunkBytes.load();
}

int32 pageMemoryChunkCount() {
    return pageMemory().chunkCount.load();
}

} // namespace Ombrix

// The process-wide page cache of sample streaming.
//
// - Cache pages: equally sized page buffers that voices stream through. A page stream borrows one for a
//   page (assignStreamPage); when none is unused the least important used page is taken back
//   (unuseOldestPage). The used pages are ordered by a key (the page's trigger time plus a bonus that
//   protects the first pages of a file), lowest first taken.
// - Preload buffers: buffers of a page's own size that hold the beginnings of samples, paid from a memory
//   budget and never taken back by the cache (see StreamPageDescriptor).
// - Page memory: every buffer comes from allocPageMemory, 4096-byte aligned and a multiple of 4096 bytes,
//   as unbuffered file reads need; buffers below the allocation granularity share granules.
// - Read completion: the cache is the AsyncReadCompleter of every page read request.
//
// Audio threads never call the cache. The stream preload thread lends and takes back pages and makes
// preload buffers, the disk read threads complete reads, the user-interface thread runs the setters. The
// cache lock guards the unused list and the used index; lock order: a page stream's lock, the cache lock,
// a scheduler queue lock; the page memory lock is taken last.
#pragma once

#include "base/core/object/atomic.h"
#include "base/core/object/ftypes.h"
#include "ombrix4/streaming/cache/asyncreadcompleter.h"

#include <atomic>
#include <memory>

namespace Ombrix {

struct StreamPageDescriptor;

// The sample-stream registry as the cache and the read schedulers see it: the open sample streams
// re-lay their pages when the page size changes, and the registry's drop switch lets schedulers throw
// reads away that cannot be done in time. Installed by the registry; without one there are no open
// streams to tell and the drop switch is on.
class IStreamCacheHost {
public:
    // Every stream client releases its preload holds.
    virtual void releaseAllPreloadHolds() = 0;
    // Every stream client renews its preload holds (those that cannot yet stay pending).
    virtual void renewAllPreloadHolds() = 0;
    // Every open sample stream re-lays its pages with the page size; false at the first refusal.
    virtual bool setOpenStreamsPageSize(Korvane::int32 pageSize) = 0;
    // The drop switch: schedulers may throw reads away (false for offline processing).
    virtual bool isDropEnabled() const = 0;
    // The cache is going away: the registry stops its threads and schedulers first.
    virtual void shutDown() = 0;

protected:
    ~IStreamCacheHost() = default;
};

// True while setStreamCachePages frees pages: the sample stream then lets voice play ranges shrink.
extern std::atomic<bool> isShrinking;

class StreamCache : public AsyncReadCompleter {
public:
    static constexpr Korvane::int32 kUnitSize = 4096; // page memory unit
    static constexpr Korvane::int32 kDefaultPageSize = 65536;
    static constexpr Korvane::int32 kMinPageSize = 16384;
    static constexpr Korvane::int32 kDefaultPreloadBudget = 307200;            // units (1200 MiB)
    static constexpr Korvane::uint64 kDefaultMinFreeVirtualMemory = 314572800; // 300 MiB
    static constexpr double kDefaultPreloadTime = 0.3;
    static constexpr double kDefaultStreamTime = 2.0;

    // The process's cache, made on first use and destroyed at process exit.
    static StreamCache* instance();

    // A cache of its own (tests); the process's cache is instance().
    StreamCache();
    virtual ~StreamCache();
    StreamCache(const StreamCache&) = delete;
    StreamCache& operator=(const StreamCache&) = delete;

    // The registry's hooks (null: none). Not owned.
    void setHost(IStreamCacheHost* host);
    IStreamCacheHost* getHost() const { return host.load(std::memory_order_acquire); }
    // The registry's drop switch (true without a registry).
    bool isDropEnabled() const;

    // Settings.
    bool setStreamCacheSize(Korvane::int32 pageSize, Korvane::int32 pageCount);
    bool setStreamPageSize(Korvane::int32 pageSize);
    bool setStreamCachePages(Korvane::int32 count);
    // The nearest valid page size: 16384 or a power of two above it.
    static Korvane::int32 roundStreamPageSize(Korvane::int32 bytes);
    // Budget = (bytes + 4095) / 4096 units; true.
    bool setMaxPreloadMemory(Korvane::int64 bytes);
    // 0 switches the memory check off; true.
    bool setMinFreeVirtualMemory(Korvane::int64 bytes);
    bool setPreloadTime(double seconds);
    bool setStreamTime(double seconds);

    // Whether the free virtual memory is below the floor (false when the floor is 0).
    bool isVirtualMemoryLow();
    // The highest preload use since the last reset, in bytes; with reset the peak becomes the current use.
    Korvane::int64 peakPreloadMemory(bool reset);

    // Read-outs (the memory and performance pages).
    Korvane::int32 getPageSize() const { return pageSize.load(std::memory_order_relaxed); }
    Korvane::int32 getCachePageCount() const { return cachePageCount.load(std::memory_order_relaxed); }
    Korvane::int32 getPreloadBudget() const { return preloadBudget.load(std::memory_order_relaxed); }
    Korvane::int32 getPreloadInUse() const { return preloadInUse.load(); }
    Korvane::int32 getPreloadPeak() const { return preloadPeak.load(std::memory_order_relaxed); }
    Korvane::int32 getPreloadLoaded() const { return preloadLoaded.load(); }
    Korvane::int32 getUnitsRead() const { return unitsRead.load(); }
    Korvane::uint64 getMinFreeVirtualMemory() const { return minFreeVirtualMemory.load(std::memory_order_relaxed); }
    double getCreationTime() const { return creationTime; }
    double getPreloadTime() const { return preloadTime.load(std::memory_order_relaxed); }
    double getStreamTime() const { return streamTime.load(std::memory_order_relaxed); }
    // Unused cache pages (for tests and the memory page).
    Korvane::int32 getUnusedPageCount() const;
    // Descriptors in the used index.
    Korvane::int32 getUsedPageCount() const;

    // Lends a cache page to the descriptor (an unused one, else, unless noSteal, the least important used
    // one); false when none can be had.
    bool assignStreamPage(StreamPageDescriptor* descriptor, bool noSteal);
    // Takes the descriptor's cache page back into the unused pages; its state stays. True.
    bool unuseStreamPage(StreamPageDescriptor* descriptor);
    // Puts a page buffer among the unused pages. True.
    bool addStreamPage(void* buffer);
    // Takes the descriptor out of the used index; false when it was not in it.
    bool removeFromUsed(StreamPageDescriptor* descriptor);
    // Takes the least important used page that nothing needs back from its descriptor (which becomes
    // empty) and answers it, or null. The caller holds the cache lock.
    void* unuseOldestPage();
    // A new page buffer of the page size (filled with 0xAA), or null.
    void* allocStreamPage();
    void freeStreamPage(void* buffer);

    // AsyncReadCompleter: stores the data of every page of the read and sets the pages' states.
    bool readCompleted(PageReadRequest* request) override;

    // Page memory: bytes rounded up to a multiple of 4096, 4096-byte aligned; null when the system refuses.
    // Sizes below the allocation granularity share granules; larger ones are regions of their own.
    static void* allocPageMemory(Korvane::int64 bytes);
    // Gives memory of allocPageMemory back; bytes as given to it.
    static void freePageMemory(void* memory, Korvane::int64 bytes);

    // The preload budget check before a preload allocation of units; false refuses it.
    bool checkPreloadBudget(Korvane::int32 units);
    // Books a preload allocation of units (in use, peak, bytes since the last memory check).
    void bookPreload(Korvane::int32 units);
    // Gives units of preload back (and of preload loaded, when they were counted there).
    void unbookPreload(Korvane::int32 units, bool wasLoaded);
    // Counts units of preload buffers whose data is in.
    void addPreloadLoaded(Korvane::int32 units);

    // The cache's sort key of a descriptor: its stream's trigger time for the page + 50 / page index
    // (+ 50 for page 0).
    static double pageKey(const StreamPageDescriptor* descriptor);

    // The cache lock (taken by unuseOldestPage's callers).
    void lock();
    void unlock();

private:
    struct Lists;

    std::unique_ptr<Lists> lists;
    std::atomic<Korvane::int32> pageSize{kDefaultPageSize};
    std::atomic<Korvane::int32> cachePageCount{0};
    std::atomic<Korvane::int32> preloadBudget{kDefaultPreloadBudget};
    Korvane::AtomicCounter preloadInUse{0};
    std::atomic<Korvane::int32> preloadPeak{0};
    Korvane::AtomicCounter preloadLoaded{0};
    Korvane::AtomicCounter unitsRead{0};
    std::atomic<Korvane::uint64> minFreeVirtualMemory{kDefaultMinFreeVirtualMemory};
    std::atomic<Korvane::int32> bytesSinceCheck{0};
    std::atomic<double> lastCheckTime{0};
    double creationTime = 0;
    std::atomic<double> preloadTime{kDefaultPreloadTime};
    std::atomic<double> streamTime{kDefaultStreamTime};
    std::atomic<IStreamCacheHost*> host{nullptr};
};

// Page memory figures (tests and the memory page): bytes held in granules that are shared by smaller
// buffers, and the number of such granules.
Korvane::int64 pageMemoryChunkBytes();
Korvane::int32 pageMemoryChunkCount();

} // namespace Ombrix

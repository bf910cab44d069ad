#include "ombrix4/streaming/cache/streamcache.h"

#include "base/core/thread/flock.h"
#include "base/core/thread/fthread.h"
#include "ombrix4/engine/sysmemory/systemmemorystatus.h"
#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/cache/streamclock.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/cache/streampageowner.h"
#include "ombrix4/streaming/diskio/diskstreammanager.h"
#include "ombrix4/streaming/diskio/pagereadrequest.h"

#include <cstring>
#include <list>
#include <map>

namespace Ombrix {

using namespace Korvane;

std::atomic<bool> isShrinking{false};

namespace {
constexpr int32 kStreamTrace = 1;

int32 unitsOf(int64 bytes) {
    return static_cast<int32>((bytes + StreamCache::kUnitSize - 1) / StreamCache::kUnitSize);
}
} // namespace

struct StreamCache::Lists {
    FLock lock{"FLock"};
    // Unused page buffers: released and converted ones at the front, grown ones at the back.
    std::list<void*> unused;
    // Used pages by key, equal keys in insertion order.
    std::multimap<double, StreamPageDescriptor*> used;

    std::multimap<double, StreamPageDescriptor*>::iterator find(StreamPageDescriptor* descriptor) {
        auto range = used.equal_range(descriptor->cacheKey);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == descriptor) return it;
        return used.end();
    }
};

StreamCache* StreamCache::instance() {
    static StreamCache cache;
    return &cache;
}

StreamCache::StreamCache() : lists(std::make_unique<Lists>()) {
    creationTime = secondsNow();
    lastCheckTime.store(creationTime);
}

StreamCache::~StreamCache() {
    // The registry goes first: it stops the preload thread and the read schedulers.
    if (IStreamCacheHost* registry = getHost()) registry->shutDown();
    host.store(nullptr);
    // Every page that is not held any more is freed; pages still held by live descriptors (streams left
    // open at exit) are left to the end of the process rather than waited for.
    LockGuard guard(lists->lock);
    while (!lists->unused.empty()) {
        freeStreamPage(lists->unused.front());
        lists->unused.pop_front();
        --cachePageCount;
    }
    while (void* page = unuseOldestPage()) {
        freeStreamPage(page);
        --cachePageCount;
    }
}

void StreamCache::setHost(IStreamCacheHost* registry) {
    host.store(registry, std::memory_order_release);
}

bool StreamCache::isDropEnabled() const {
    IStreamCacheHost* registry = getHost();
    return registry ? registry->isDropEnabled() : true;
}

void StreamCache::lock() {
    lists->lock.lock();
}

void StreamCache::unlock() {
    lists->lock.unlock();
}

int32 StreamCache::getUnusedPageCount() const {
    LockGuard guard(lists->lock);
    return static_cast<int32>(lists->unused.size());
}

int32 StreamCache::getUsedPageCount() const {
    LockGuard guard(lists->lock);
    return static_cast<int32>(lists->used.size());
}

//------------------------------------------------------------------------------------------------------
// Settings

int32 StreamCache::roundStreamPageSize(int32 bytes) {
    if (bytes <= kMinPageSize) return kMinPageSize;
    // 1.5 x the size rounded up to 4096, then its low bits cleared until one is left.
    uint64 r = (static_cast<uint64>(bytes) + 4095) / 4096 * 6144;
    for (int bit = 0; bit <= 30 && (r & (r - 1)) != 0; ++bit)
        r &= ~(uint64(1) << bit);
    // Sizes above the largest power of two a 32-bit size holds come down to it.
    while (r > 0x40000000)
        r >>= 1;
    return static_cast<int32>(r);
}

bool StreamCache::setStreamCachePages(int32 count) {
    traceLog(kStreamTrace, "StreamCache::setStreamCachePages (streamCachePages=%d)", count);
    if (count < 0) count = 0;
    if (count == cachePageCount.load()) return true;
    LockGuard guard(lists->lock);
    while (cachePageCount.load() < count) {
        void* page = allocStreamPage();
        if (!page) return false;
        try {
            lists->unused.push_back(page);
        } catch (...) {
            freeStreamPage(page);
            return false;
        }
        ++cachePageCount;
    }
    isShrinking.store(true);
    while (cachePageCount.load() > count) {
        void* page = nullptr;
        if (!lists->unused.empty()) {
            page = lists->unused.front();
            lists->unused.pop_front();
        } else {
            page = unuseOldestPage();
        }
        if (!page) {
            // Every page left is held: wait for holders to let go, without the lock.
            lists->lock.unlock();
            threadSleep(5);
            lists->lock.lock();
            continue;
        }
        freeStreamPage(page);
        --cachePageCount;
    }
    isShrinking.store(false);
    return true;
}

bool StreamCache::setStreamPageSize(int32 size) {
    traceLog(kStreamTrace, "StreamCache::setStreamPageSize (streamPageSize=%d)", size);
    if (roundStreamPageSize(size) != size) return false;
    const int32 oldSize = pageSize.load();
    if (size == oldSize) return true;
    const int32 count = cachePageCount.load();
    if (!setStreamCachePages(0)) return false;
    IStreamCacheHost* registry = getHost();
    if (registry) registry->releaseAllPreloadHolds();
    bool result;
    if (!registry || registry->setOpenStreamsPageSize(size)) {
        pageSize.store(size);
        result = setStreamCachePages(count);
    } else {
        registry->setOpenStreamsPageSize(oldSize);
        setStreamCachePages(count);
        result = false;
    }
    if (registry) registry->renewAllPreloadHolds();
    return result;
}

bool StreamCache::setStreamCacheSize(int32 size, int32 count) {
    traceLog(kStreamTrace, "StreamCache::setStreamCacheSize (streamPageSize=%d, streamCachePages=%d)", size, count);
    if (size != pageSize.load() && !setStreamCachePages(0)) return false;
    if (!setStreamPageSize(size)) return false;
    if (!setStreamCachePages(count)) return false;
    traceLog(kStreamTrace, "StreamCache::setStreamCacheSize () successful");
    return true;
}

bool StreamCache::setMaxPreloadMemory(int64 bytes) {
    int64 units = bytes < 0 ? 0 : (bytes + kUnitSize - 1) / kUnitSize;
    if (units > 0x7FFFFFFF) units = 0x7FFFFFFF;
    preloadBudget.store(static_cast<int32>(units));
    return true;
}

bool StreamCache::setMinFreeVirtualMemory(int64 bytes) {
    minFreeVirtualMemory.store(bytes < 0 ? 0 : static_cast<uint64>(bytes));
    return true;
}

bool StreamCache::setPreloadTime(double seconds) {
    preloadTime.store(seconds);
    return true;
}

bool StreamCache::setStreamTime(double seconds) {
    streamTime.store(seconds);
    return true;
}

bool StreamCache::isVirtualMemoryLow() {
    const uint64 floor = minFreeVirtualMemory.load();
    if (floor == 0) return false;
    SystemMemoryStatus status;
    querySystemMemoryStatus(status);
    return status.availableVirtual < floor;
}

int64 StreamCache::peakPreloadMemory(bool reset) {
    const int64 peak = static_cast<int64>(preloadPeak.load()) * kUnitSize;
    if (reset) preloadPeak.store(preloadInUse.load());
    return peak;
}

//------------------------------------------------------------------------------------------------------
// Preload budget

bool StreamCache::checkPreloadBudget(int32 units) {
    (void)units; // the budget is checked against what is in use before the allocation
    if (preloadInUse.load() >= preloadBudget.load()) return false;
    const double now = secondsNow();
    if (bytesSinceCheck.load() >= 1048576 || now > lastCheckTime.load() + 0.5) {
        if (isVirtualMemoryLow()) return false;
        lastCheckTime.store(now);
        bytesSinceCheck.store(0);
    }
    return true;
}

void StreamCache::bookPreload(int32 units) {
    const int32 inUse = atomicAdd(preloadInUse, units);
    if (inUse > preloadPeak.load()) preloadPeak.store(inUse);
    bytesSinceCheck.store(bytesSinceCheck.load() + units * kUnitSize);
}

void StreamCache::addPreloadLoaded(int32 units) {
    atomicFetchAdd(preloadLoaded, units);
}

void StreamCache::unbookPreload(int32 units, bool wasLoaded) {
    atomicFetchAdd(preloadInUse, -units);
    if (wasLoaded) atomicFetchAdd(preloadLoaded, -units);
}

//------------------------------------------------------------------------------------------------------
// Cache pages

void* StreamCache::allocStreamPage() {
    const int32 size = pageSize.load();
    void* page = allocPageMemory(size);
    traceLog(kStreamTrace, "StreamCache::allocStreamPage (): page %p, size %x", page, size);
    if (page) std::memset(page, 0xAA, static_cast<size_t>(size));
    return page;
}

void StreamCache::freeStreamPage(void* buffer) {
    const int32 size = pageSize.load();
    traceLog(kStreamTrace, "StreamCache::freeStreamPage (): page %p, size %x", buffer, size);
    freePageMemory(buffer, size);
}

double StreamCache::pageKey(const StreamPageDescriptor* descriptor) {
    const double trigger = descriptor->stream ? descriptor->stream->getTriggerTime(descriptor->pageIndex) : 0.0;
    return trigger + (descriptor->pageIndex > 0 ? 50.0 / descriptor->pageIndex : 50.0);
}

bool StreamCache::assignStreamPage(StreamPageDescriptor* descriptor, bool noSteal) {
    LockGuard guard(lists->lock);
    void* page = nullptr;
    if (!lists->unused.empty()) {
        page = lists->unused.front();
        lists->unused.pop_front();
    } else {
        if (noSteal) return false;
        page = unuseOldestPage();
        if (!page) return false;
    }
    descriptor->cacheKey = pageKey(descriptor);
    try {
        lists->used.emplace(descriptor->cacheKey, descriptor);
    } catch (...) {
        lists->unused.push_front(page); // a node of the list was freed above: this cannot fail
        return false;
    }
    descriptor->buffer.store(page, std::memory_order_release);
    traceLog(kStreamTrace, "StreamCache::assignStreamPage (): desc %s", descriptor->describe(2));
    return true;
}

void* StreamCache::unuseOldestPage() {
    const double threshold = secondsNow() - preloadTime.load();
    auto& used = lists->used;
    for (auto it = used.begin(); it != used.end(); ++it) {
        StreamPageDescriptor* d = it->second;
        if (d->voiceHolds.load() != 0 || d->otherHolds.load() != 0) continue;
        if (!(d->getNeeded() < threshold)) continue;
        if (d->getState() == kPageReading) continue;
        if (d->getRequest()) {
            DiskStreamManager* scheduler = d->stream ? d->stream->getScheduler() : nullptr;
            if (!scheduler || !scheduler->cancelPageRead(d, false)) continue;
        }
        used.erase(it);
        traceLog(kStreamTrace, "StreamCache::unuseOldestPage (): desc %s", d->describe(2));
        void* page = d->buffer.exchange(nullptr, std::memory_order_acq_rel);
        d->setState(kPageEmpty);
        d->needed.store(0, std::memory_order_relaxed);
        return page;
    }
    traceLog(kStreamTrace, "StreamCache::unuseOldestPage (): no page found");
    return nullptr;
}

bool StreamCache::unuseStreamPage(StreamPageDescriptor* descriptor) {
    LockGuard guard(lists->lock);
    auto it = lists->find(descriptor);
    void* page = descriptor->buffer.exchange(nullptr, std::memory_order_acq_rel);
    if (it != lists->used.end()) lists->used.erase(it);
    if (page) {
        try {
            lists->unused.push_front(page);
        } catch (...) {
            freeStreamPage(page);
            --cachePageCount;
        }
    }
    traceLog(kStreamTrace, "StreamCache::unuseStreamPage (): page %p released from desc %s", page,
             descriptor->describe(2));
    return true;
}

bool StreamCache::addStreamPage(void* buffer) {
    LockGuard guard(lists->lock);
    try {
        lists->unused.push_front(buffer);
    } catch (...) {
        freeStreamPage(buffer);
        --cachePageCount;
        return true;
    }
    traceLog(kStreamTrace, "StreamCache::addStreamPage (): page %p added to unused pages", buffer);
    return true;
}

bool StreamCache::removeFromUsed(StreamPageDescriptor* descriptor) {
    LockGuard guard(lists->lock);
    auto it = lists->find(descriptor);
    if (it == lists->used.end()) return false;
    lists->used.erase(it);
    return true;
}

//------------------------------------------------------------------------------------------------------
// Read completion

namespace {

// Books one completed page: its units as read (and as loaded preload), its state by the outcome.
bool completePage(StreamCache& cache, AtomicCounter& unitsRead, AtomicCounter& preloadLoaded, StreamPageDescriptor* d,
                  bool enoughBytes) {
    (void)cache;
    const int32 units = unitsOf(d->bufferSize);
    const uint8 flags = d->preload.load();
    if ((flags & kPreloadBufferFlag) && !(flags & kPreloadCountedFlag)) {
        atomicFetchAdd(preloadLoaded, units);
        d->preload.fetch_or(kPreloadCountedFlag);
    }
    atomicFetchAdd(unitsRead, units);
    const bool ok = enoughBytes && d->getBuffer() && (!d->stream || d->stream->pageReadDone(d));
    d->setState(ok ? kPageReady : kPageFailed);
    traceLog(kStreamTrace, "StreamCache::readCompleted%s: desc %s", ok ? "" : " FAILED", d->describe(1));
    return ok;
}

} // namespace

bool StreamCache::readCompleted(PageReadRequest* request) {
    if (!request || !request->descriptor) return false;
    if (!request->next) {
        StreamPageDescriptor* d = request->descriptor;
        return completePage(*this, unitsRead, preloadLoaded, d, request->bytesTransferred >= d->size);
    }
    int64 left = request->bytesTransferred;
    const char* source = static_cast<const char*>(request->buffer);
    bool result = true;
    for (PageReadRequest* r = request; r; r = r->next) {
        StreamPageDescriptor* d = r->descriptor;
        void* target = d->getBuffer();
        const bool enough = left >= d->size;
        if (source && target && source != target && enough) std::memcpy(target, source, static_cast<size_t>(d->size));
        result = completePage(*this, unitsRead, preloadLoaded, d, enough && source) && result;
        if (source) source += (static_cast<int64>(d->size) + kUnitSize - 1) / kUnitSize * kUnitSize;
        left = left > d->size ? left - d->size : 0;
    }
    return result;
}

} // namespace Ombrix

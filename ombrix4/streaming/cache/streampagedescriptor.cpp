#include "ombrix4/streaming/cache/streampagedescriptor.h"

#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streampageowner.h"

#include <cstdio>
#include <cstring>

namespace Ombrix {

using namespace Korvane;

namespace {
constexpr int32 kStreamTrace = 1;

int32 unitsOf(int64 bytes) {
    return static_cast<int32>((bytes + StreamCache::kUnitSize - 1) / StreamCache::kUnitSize);
}

int64 roundedSize(int64 bytes) {
    return static_cast<int64>(unitsOf(bytes)) * StreamCache::kUnitSize;
}

// Four text slots, so that one trace line can show up to four descriptions.
char descriptionSlots[4][256];
} // namespace

StreamPageDescriptor::~StreamPageDescriptor() {
    releaseBuffer();
}

int64 StreamPageDescriptor::pagePosition() const {
    const int64 pageSize = stream ? stream->getPageSize() : 0;
    return pageSize * pageIndex;
}

const char* StreamPageDescriptor::describe(int32 slot) const {
    if (traceMask() == 0) return "";
    char* text = descriptionSlots[slot & 3];
    const double when = getNeeded();
    std::snprintf(text, sizeof descriptionSlots[0],
                  "%p (strm=%p,pos=%llx,sz=%x,buf=%p,state=%d,req=%p,needed=%.3f,vp=%.2f)",
                  static_cast<const void*>(this), static_cast<const void*>(stream),
                  static_cast<unsigned long long>(pagePosition()), size, getBuffer(), getState(),
                  static_cast<const void*>(getRequest()), when != 0 ? when - getTraceStartTime() : 0.0,
                  static_cast<double>(getVp()));
    return text;
}

void* StreamPageDescriptor::allocatePreloadBuffer() {
    if (getBuffer()) return hasPreloadBuffer() ? getBuffer() : nullptr;
    StreamCache* cache = StreamCache::instance();
    void* memory = nullptr;
    if (bufferSize > 0) {
        const int32 units = unitsOf(bufferSize);
        if (cache->checkPreloadBudget(units)) {
            memory = StreamCache::allocPageMemory(bufferSize);
            if (memory) cache->bookPreload(units);
        }
    }
    if (memory) {
        preload = kPreloadBufferFlag;
        buffer.store(memory, std::memory_order_release);
    }
    traceLog(kStreamTrace, "StreamPageDescriptor::allocatePreloadBuffer (): %s", describe(0));
    return memory;
}

bool StreamPageDescriptor::convertToPreloadBuffer() {
    traceLog(kStreamTrace, "StreamPageDescriptor::convertToPreloadBuffer (): %s", describe(0));
    void* page = getBuffer();
    if (!page || hasPreloadBuffer()) return false;
    StreamCache* cache = StreamCache::instance();
    const int32 units = unitsOf(bufferSize);
    if (!cache->checkPreloadBudget(units)) return false;
    if (bufferSize == cache->getPageSize()) {
        // The page keeps its data where it is; the cache gets a fresh page in its place.
        void* fresh = StreamCache::allocPageMemory(bufferSize);
        if (!fresh) return false;
        cache->bookPreload(units);
        if (!cache->removeFromUsed(this)) {
            StreamCache::freePageMemory(fresh, bufferSize);
            cache->unbookPreload(units, false);
            return false;
        }
        cache->addStreamPage(fresh);
    } else {
        // A short page: its data moves into a buffer of its own size, the cache page goes back. Not while
        // a read into the cache page is under way: its data would land in the page given back.
        if (getState() == kPageReading) return false;
        void* own = StreamCache::allocPageMemory(roundedSize(bufferSize));
        if (!own) return false;
        cache->bookPreload(units);
        std::memcpy(own, page, static_cast<size_t>(bufferSize));
        // The descriptor is never without a buffer on the way, so readers see the page throughout.
        cache->removeFromUsed(this);
        buffer.store(own, std::memory_order_release);
        cache->addStreamPage(page);
        traceLog(kStreamTrace, "StreamPageDescriptor::convertToPreloadBuffer (): new page %p", own);
    }
    const uint8 current = getState();
    uint8 flags = kPreloadBufferFlag;
    if (current == kPageReady) {
        cache->addPreloadLoaded(units);
        flags |= kPreloadCountedFlag;
    }
    if (voiceHolds.load() == 0 || current == kPageReady) needed.store(0, std::memory_order_relaxed);
    preload = flags;
    return true;
}

void StreamPageDescriptor::releaseBuffer() {
    void* memory = getBuffer();
    if (!memory) return;
    if (hasPreloadBuffer()) {
        traceLog(kStreamTrace, "StreamPageDescriptor::freePreloadBuffer(): %s", describe(0));
        const bool counted = (preload & kPreloadCountedFlag) != 0;
        buffer.store(nullptr, std::memory_order_release);
        setState(kPageEmpty);
        StreamCache::freePageMemory(memory, roundedSize(bufferSize));
        StreamCache::instance()->unbookPreload(unitsOf(bufferSize), counted);
        preload = 0;
        return;
    }
    traceLog(kStreamTrace, "StreamPageDescriptor::freeStreamBuffer(): %s", describe(0));
    StreamCache::instance()->unuseStreamPage(this);
}

} // namespace Ombrix

namespace Ombrix {

Korvane::int32 combinePageStates(Korvane::int32 summary, Korvane::int32 state) {
    // Rows: the summary so far (0: nothing folded in yet); columns: the page's state.
    static constexpr Korvane::int32 table[5][5] = {
        {0, 1, 2, 3, 4}, {1, 1, 2, 1, 4}, {1, 2, 2, 2, 4}, {3, 1, 2, 3, 4}, {4, 4, 4, 4, 4},
    };
    const Korvane::int32 row = summary < 0 ? 0 : (summary > 4 ? 4 : summary);
    const Korvane::int32 column = state < 0 ? 0 : (state > 4 ? 4 : state);
    return table[row][column];
}

} // namespace Ombrix

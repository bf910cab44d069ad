#include "ombrix4/streaming/diskio/diskstreammanager.h"

#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streamclock.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/cache/streampageowner.h"
#include "ombrix4/streaming/diskio/pagereadrequest.h"
#include "ombrix4/streaming/diskio/samplestreamfile.h"

#include <algorithm>
#include <cstdint>

namespace Ombrix {

using namespace Korvane;

namespace {

constexpr int32 kStreamTrace = 1;

std::atomic<DiskStreamManager::ReadHook> readHook{nullptr};
std::atomic<void*> readHookContext{nullptr};

int64 roundedToUnits(int64 bytes) {
    return (bytes + StreamCache::kUnitSize - 1) / StreamCache::kUnitSize * StreamCache::kUnitSize;
}

// The order of a queue (and of a batch when requests are thrown away): requests with a key before those
// without; among keyed ones the higher key first; among the others the higher page stream address first
// and, within a stream, the higher page. The collector takes requests from the end.
struct QueueOrder {
    static uintptr_t streamOf(const PageReadRequest* r) { return reinterpret_cast<uintptr_t>(r->descriptor->stream); }
    bool operator()(const PageReadRequest* a, const PageReadRequest* b) const {
        const bool keyedA = a->sortKey != 0;
        const bool keyedB = b->sortKey != 0;
        if (keyedA != keyedB) return keyedA;
        if (keyedA) return a->sortKey > b->sortKey;
        if (streamOf(a) != streamOf(b)) return streamOf(a) > streamOf(b);
        return a->descriptor->pageIndex > b->descriptor->pageIndex;
    }
};

PageReadRequest* lastOfChain(PageReadRequest* request) {
    while (request->next)
        request = request->next;
    return request;
}

} // namespace

//------------------------------------------------------------------------------------------------------
// The thread

DiskReadThread::DiskReadThread(DiskStreamManager* owner) : FThread("DiskReadThread"), manager(owner) {}

int32 DiskReadThread::run() {
    while (!stopFlag.load()) {
        if (!manager->scheduleReads(kUrgentQueue) && !manager->scheduleReads(kStreamingQueue) &&
            !manager->scheduleReads(kPreloadQueue))
            threadSleep(5);
    }
    return 0;
}

//------------------------------------------------------------------------------------------------------
// The manager

DiskStreamManager::DiskStreamManager(bool startThread) {
    for (int32 kind = 0; kind < kQueueKindCount; ++kind) {
        queues[kind].manager = this;
        queues[kind].kind = kind;
    }
    combineBuffer = StreamCache::allocPageMemory(kCombineBufferSize);
    combineBufferSize = combineBuffer ? kCombineBufferSize : 0;
    if (startThread) {
        thread = new DiskReadThread(this);
        thread->setPriority(3);
        thread->start();
    }
}

DiskStreamManager::~DiskStreamManager() {
    if (thread) {
        thread->stopFlag.store(true);
        if (!thread->waitForEnd(2000)) thread->terminate();
        delete thread;
        thread = nullptr;
    }
    for (DiskRequestQueue& queue : queues) {
        LockGuard guard(queue.lock);
        for (PageReadRequest* request : queue.requests)
            PageReadRequestPool::give(request);
        queue.requests.clear();
    }
    StreamCache::freePageMemory(combineBuffer, combineBufferSize);
    combineBuffer = nullptr;
}

void DiskStreamManager::setMargin(double seconds) {
    margin = seconds;
}

bool DiskStreamManager::waitForBatch(uint32 milliseconds) {
    return batchEvent.waitFor(milliseconds);
}

void DiskStreamManager::requestStop() {
    if (thread) thread->stopFlag.store(true);
}

int32 DiskStreamManager::queuedCount(int32 kind) {
    if (kind < 0 || kind >= kQueueKindCount) return 0;
    LockGuard guard(queues[kind].lock);
    return static_cast<int32>(queues[kind].requests.size());
}

void DiskStreamManager::setEstimates(double perRead, double perByte) {
    secondsPerRead = perRead;
    secondsPerByte = perByte;
}

void DiskStreamManager::setReadHook(ReadHook hook, void* context) {
    readHookContext.store(context);
    readHook.store(hook);
}

bool DiskStreamManager::queuePageRead(StreamPageDescriptor* descriptor, int32 kind, bool force) {
    if (!descriptor || kind < 0 || kind >= kQueueKindCount) return false;
    const uint8 state = descriptor->getState();
    if (state == kPageReady || state == kPageReading) return true;
    DiskRequestQueue& target = queues[kind];
    if (PageReadRequest* old = descriptor->getRequest()) {
        if (old->queue == &target) return true;
        if (!force && ((old->queue && old->queue->kind == kUrgentQueue) || kind == kPreloadQueue)) return true;
        if (!cancelPageRead(descriptor, false)) return false;
    }
    PageReadRequest* request = PageReadRequestPool::take();
    if (!request) return false;
    traceLog(kStreamTrace, "DiskStreamManager::queuePageRead (req=%p): desc %s", static_cast<void*>(request),
             descriptor->describe(2));
    LockGuard guard(target.lock);
    request->queue = &target;
    request->descriptor = descriptor;
    request->completer = StreamCache::instance();
    request->buffer = nullptr;
    request->combinedBytes = 0;
    request->next = nullptr;
    try {
        target.requests.push_back(request);
    } catch (...) {
        PageReadRequestPool::give(request);
        return false;
    }
    descriptor->request.store(request, std::memory_order_release);
    descriptor->setState(kPageQueued);
    return true;
}

bool DiskStreamManager::cancelPageRead(StreamPageDescriptor* descriptor, bool wait) {
    if (!descriptor) return true;
    int32 waits = 0;
    for (;;) {
        PageReadRequest* request = descriptor->getRequest();
        if (!request) return true;
        DiskRequestQueue* queue = request->queue;
        if (!queue) return false; // a read of its own (a synchronous load), not a scheduler's
        queue->lock.lock();
        if (descriptor->getRequest() != request) {
            // Completed or moved meanwhile: look again.
            queue->lock.unlock();
            continue;
        }
        if (descriptor->getState() == kPageReading) {
            if (wait && waits < 10) {
                ++waits;
                traceLog(kStreamTrace, "DiskStreamManager::cancelPageRead(): waiting for lock to cancel desc %s",
                         descriptor->describe(2));
                queue->lock.unlock();
                waitForBatch(100);
                continue;
            }
            traceLog(kStreamTrace, "DiskStreamManager::cancelPageRead(wait=%d): ### pending schedule for desc %s",
                     wait ? 1 : 0, descriptor->describe(2));
            queue->lock.unlock();
            return false;
        }
        traceLog(kStreamTrace, "DiskStreamManager::cancelPageRead(): desc %s", descriptor->describe(2));
        auto& list = queue->requests;
        const auto it = std::find(list.begin(), list.end(), request);
        if (it == list.end()) {
            queue->lock.unlock();
            return false;
        }
        list.erase(it);
        descriptor->request.store(nullptr, std::memory_order_release);
        PageReadRequestPool::give(request);
        queue->lock.unlock();
        return true;
    }
}

//------------------------------------------------------------------------------------------------------
// Scheduling

void DiskStreamManager::sortQueue(DiskRequestQueue& queue) {
    for (PageReadRequest* request : queue.requests)
        request->sortKey = request->descriptor->getNeeded();
    std::sort(queue.requests.begin(), queue.requests.end(), QueueOrder());
}

bool DiskStreamManager::combineInto(ReadBatch& batch, PageReadRequest* request) {
    if (!combineBuffer) return false;
    const StreamPageDescriptor* d = request->descriptor;
    const int64 position = d->pagePosition();
    for (int32 i = batch.entries - 1; i >= 0; --i) {
        PageReadRequest* entry = batch.entry[i];
        if (entry->descriptor->stream != d->stream) continue;
        PageReadRequest* last = lastOfChain(entry);
        if (last->descriptor->pagePosition() + last->descriptor->size != position) continue;
        int64 added = roundedToUnits(d->size);
        if (!entry->next) added += roundedToUnits(entry->descriptor->size);
        const int64 chainBytes = added + (entry->next ? entry->combinedBytes : 0);
        if (batch.combineBytesInUse + added > combineBufferSize || chainBytes > kMaxChainBytes) continue;
        entry->combinedBytes = static_cast<int32>(chainBytes);
        batch.combineBytesInUse += static_cast<int32>(added);
        last->next = request;
        request->next = nullptr;
        batch.bytes += d->size;
        traceLog(kStreamTrace,
                 "DiskStreamManager::scheduleReads: combining req=%p (desc %s) with req=%p (desc %p) now %x bytes",
                 static_cast<void*>(entry), entry->descriptor->describe(2), static_cast<void*>(request),
                 static_cast<const void*>(d), static_cast<unsigned>(entry->combinedBytes));
        return true;
    }
    return false;
}

PageReadRequest* DiskStreamManager::takeFollowOn(DiskRequestQueue& queue, ReadBatch& batch, PageReadRequest* request) {
    const StreamPageDescriptor* d = request->descriptor;
    const double needed = d->getNeeded();
    if (needed > 0 && needed <= batch.startTime + 2 * margin) return nullptr;
    if (!d->stream) return nullptr;
    StreamPageDescriptor* following = d->stream->descriptorAt(d->pagePosition() + d->size);
    if (!following || following->getState() != kPageQueued) return nullptr;
    // Its request, found by the key it would have now; one whose deadline moved since the sort is not
    // found and waits for a later pass.
    PageReadRequest probe;
    probe.descriptor = following;
    probe.sortKey = following->getNeeded();
    auto& list = queue.requests;
    auto it = std::lower_bound(list.begin(), list.end(), &probe, QueueOrder());
    for (; it != list.end(); ++it) {
        if ((*it)->sortKey != probe.sortKey) break;
        if ((*it)->descriptor == following) {
            PageReadRequest* found = *it;
            list.erase(it);
            return found;
        }
    }
    return nullptr;
}

void DiskStreamManager::collectBatch(DiskRequestQueue& queue, ReadBatch& batch) {
    if (batch.entries == 0) batch.budget = margin;
    auto& list = queue.requests;
    while (!list.empty()) {
        PageReadRequest* request = list.back();
        list.pop_back();
        if (!request) return;
        while (request) {
            if (!combineInto(batch, request)) {
                if (batch.entries >= ReadBatch::kMaxEntries) {
                    // Cannot happen (the collection ends at the limit); kept as a guard.
                    list.push_back(request);
                    return;
                }
                const double needed = request->descriptor->getNeeded();
                if (needed > 0 && batch.entriesWithDeadline == 0) {
                    mMinTimeAhead = needed - batch.startTime;
                    batch.budget = std::min(batch.budget, 0.5 * mMinTimeAhead);
                }
                if (needed > 0) {
                    batch.deadlineSum += needed;
                    ++batch.entriesWithDeadline;
                }
                request->next = nullptr;
                request->combinedBytes = 0;
                batch.entry[batch.entries++] = request;
                ++batch.reads;
                batch.bytes += request->descriptor->size;
            }
            if (batch.entries >= ReadBatch::kMaxEntries) return;
            if (batch.bytes * secondsPerByte + batch.reads * secondsPerRead >= batch.budget) return;
            request = takeFollowOn(queue, batch, request);
        }
    }
}

void DiskStreamManager::removeEntry(ReadBatch& batch, int32 index) {
    PageReadRequest* entry = batch.entry[index];
    const double needed = entry->descriptor->getNeeded();
    if (needed > 0) {
        batch.deadlineSum -= needed;
        --batch.entriesWithDeadline;
    }
    for (PageReadRequest* r = entry; r; r = r->next)
        batch.bytes -= r->descriptor->size;
    for (int32 i = index; i + 1 < batch.entries; ++i)
        batch.entry[i] = batch.entry[i + 1];
    --batch.entries;
    batch.entry[batch.entries] = nullptr;
    if (batch.reads > 0) --batch.reads;
}

void DiskStreamManager::throwAway(ReadBatch& batch) {
    if (batch.entriesWithDeadline <= 0 || batch.entries <= 0) return;
    mAvgTimeAhead = batch.deadlineSum / batch.entriesWithDeadline - batch.startTime;
    const double estimate = batch.bytes * secondsPerByte + batch.reads * secondsPerRead;
    traceLog(kStreamTrace,
             "DiskStreamManager::scheduleReads: cnttm=%d, mMinTimeAhead=%.3f s, mAvgTimeAhead=%.3f s, "
             "timeAheadLast=%.3f, estimate=%.3f s",
             batch.entriesWithDeadline, mMinTimeAhead, mAvgTimeAhead,
             batch.entry[batch.entries - 1]->descriptor->getNeeded() - batch.startTime, estimate);
    if (estimate <= mMinTimeAhead || mAvgTimeAhead >= 2 * margin) return;
    traceLog(kStreamTrace, "DiskStreamManager::scheduleReads: too close to deadline mAvgTimeAhead=%.3f s",
             mAvgTimeAhead);
    const double a = mAvgTimeAhead;
    const double m = margin;
    const double target = a < 0.5 * m ? 0.5 * a : (a < m ? 2 * a - m : (a + m) / 2);
    for (int32 i = 0; i < batch.entries; ++i)
        batch.entry[i]->sortKey = batch.entry[i]->descriptor->getVp();
    std::sort(batch.entry, batch.entry + batch.entries, QueueOrder());
    while (batch.entries > 0) {
        PageReadRequest* entry = batch.entry[batch.entries - 1];
        removeEntry(batch, batch.entries - 1);
        for (PageReadRequest* r = entry; r;) {
            PageReadRequest* next = r->next;
            StreamPageDescriptor* d = r->descriptor;
            traceLog(kStreamTrace, "DiskStreamManager::scheduleReads: throwing away req %p, desc %s",
                     static_cast<void*>(r), d->describe(2));
            if (d->preloadHolds.load() > 0 && d->stream) d->stream->forcePreloadUpdate();
            d->request.store(nullptr, std::memory_order_release);
            d->needed.store(0, std::memory_order_relaxed);
            d->setState(kPageEmpty);
            PageReadRequestPool::give(r);
            r = next;
        }
        if (target > batch.reads * secondsPerRead + batch.bytes * secondsPerByte) break;
        if (batch.deadlineSum >= batch.entriesWithDeadline * (margin + batch.startTime)) break;
    }
}

void DiskStreamManager::putBack(DiskRequestQueue& queue, ReadBatch& batch, int32 from) {
    LockGuard guard(queue.lock);
    for (int32 i = batch.entries - 1; i >= from; --i) {
        PageReadRequest* entry = batch.entry[i];
        removeEntry(batch, i);
        for (PageReadRequest* r = entry; r;) {
            PageReadRequest* next = r->next;
            r->next = nullptr;
            r->combinedBytes = 0;
            r->buffer = nullptr;
            r->descriptor->setState(kPageQueued);
            try {
                queue.requests.push_back(r);
            } catch (...) {
                // No room to queue it again: the page goes back to empty and its stream queues it anew.
                r->descriptor->request.store(nullptr, std::memory_order_release);
                r->descriptor->setState(kPageEmpty);
                PageReadRequestPool::give(r);
            }
            r = next;
        }
    }
}

void DiskStreamManager::releaseChain(PageReadRequest* request) {
    while (request) {
        PageReadRequest* next = request->next;
        PageReadRequestPool::give(request);
        request = next;
    }
}

void DiskStreamManager::updateEstimates(int32 entries, int32 reads, int64 bytes, double took) {
    const double estimate = bytes * secondsPerByte + reads * secondsPerRead;
    if (entries > 4 && estimate > 0) {
        const double error = took - estimate;
        const double perRead = reads > 0 ? 0.05 * (reads * secondsPerRead / estimate) * error / reads : 0;
        const double perByte = bytes > 0 ? 0.05 * (bytes * secondsPerByte / estimate) * error / bytes : 0;
        secondsPerRead += perRead;
        secondsPerByte += perByte;
    }
    traceLog(kStreamTrace,
             "DiskStreamManager::scheduleReads: estimated %.3f s for %d reads (%d seeks, %.1f MB), took %.3f s => "
             "%.1f ms/op, new tps=%.1fms, rate=%.1f MB/s",
             estimate, entries, reads, bytes * 1e-6, took, entries > 0 ? took * 1000 / entries : 0.0,
             secondsPerRead * 1000, secondsPerByte > 0 ? 1 / (secondsPerByte * 1048576) : 0.0);
}

bool DiskStreamManager::scheduleReads(int32 kind) {
    if (kind < 0 || kind >= kQueueKindCount) return false;
    DiskRequestQueue& queue = queues[kind];
    const int64 startTicks = readTicks();
    ReadBatch batch;
    batch.startTime = secondsNow();
    int32 total = 0;
    int32 left = 0;
    {
        LockGuard guard(queue.lock);
        if (queue.requests.empty()) return false;
        total = static_cast<int32>(queue.requests.size());
        sortQueue(queue);
        collectBatch(queue, batch);
        if (batch.entriesWithDeadline > 0 && StreamCache::instance()->isDropEnabled()) throwAway(batch);
        for (int32 i = 0; i < batch.entries; ++i)
            for (PageReadRequest* r = batch.entry[i]; r; r = r->next)
                r->descriptor->setState(kPageReading);
        left = static_cast<int32>(queue.requests.size());
    }
    if (batch.entries == 0) return left > 0;
    traceLog(kStreamTrace, "DiskStreamManager::scheduleReads: scheduling %d of %d requests, %d left in queue",
             batch.entries, total, left);

    // Chain heads get consecutive places in the combine buffer.
    int64 offset = 0;
    for (int32 i = 0; i < batch.entries; ++i) {
        PageReadRequest* entry = batch.entry[i];
        if (!entry->next) continue;
        entry->buffer = static_cast<char*>(combineBuffer) + offset;
        offset += entry->combinedBytes;
    }

    if (ReadHook hook = readHook.load()) hook(readHookContext.load(), this, batch);

    const int32 started = issueReads(batch.entry, batch.entries);
    if (started < batch.entries) {
        putBack(queue, batch, started);
        if (started == 0) return false;
    }
    if (waitForReads(batch.entry, batch.entries)) bytesRead += batch.bytes;
    const double took = ticksToSeconds(readTicks() - startTicks);
    updateEstimates(batch.entries, batch.reads, batch.bytes, took);
    for (int32 i = 0; i < batch.entries; ++i)
        releaseChain(batch.entry[i]);
    batchEvent.signal();
    LockGuard guard(queue.lock);
    return !queue.requests.empty();
}

} // namespace Ombrix

#include "ombrix4/streaming/pagestreams/filestream.h"

#include "base/core/object/iptr.h"
#include "base/io/paths/fnpath.h"
#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streamclock.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/diskio/diskstreammanager.h"
#include "ombrix4/streaming/diskio/pagereadrequest.h"
#include "ombrix4/streaming/diskio/samplestreamfile.h"
#include "ombrix4/streaming/samplestream/samplestream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <set>

namespace Ombrix {

using namespace Korvane;

namespace {

constexpr int32 kStreamTrace = 1;

AtomicCounter& holdCount(StreamPageDescriptor& descriptor, int32 which) {
    switch (which) {
    case kPreloadHold:
        return descriptor.preloadHolds;
    case kVoiceHold:
        return descriptor.voiceHolds;
    default:
        return descriptor.otherHolds;
    }
}

bool hasVoiceOrOtherHolds(const StreamPageDescriptor& descriptor) {
    return descriptor.voiceHolds.load() != 0 || descriptor.otherHolds.load() != 0;
}

// The page streams alive, so that a scheduler that goes can be taken from them first.
struct LiveStreams {
    FLock lock{"FLock"};
    std::set<FileStream*> streams;
};

LiveStreams& liveStreams() {
    static LiveStreams live;
    return live;
}

[[maybe_unused]] const bool liveStreamsMade = (liveStreams(), true);

} // namespace

FileStream::FileStream() {
    LiveStreams& live = liveStreams();
    LockGuard guard(live.lock);
    live.streams.insert(this);
}

FileStream::~FileStream() {
    close();
    LiveStreams& live = liveStreams();
    LockGuard guard(live.lock);
    live.streams.erase(this);
}

void FileStream::detachScheduler(DiskStreamManager* manager) {
    if (!manager) return;
    LiveStreams& live = liveStreams();
    LockGuard guard(live.lock);
    for (FileStream* stream : live.streams) {
        if (stream->getScheduler() != manager) continue;
        LockGuard streamGuard(stream->lock);
        stream->cancelAllReads();
        stream->setScheduler(nullptr);
    }
}

tresult FileStream::queryInterface(const TUID queryIid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(queryIid, FUnknown::iid.toTUID()) || iidEqual(queryIid, FileStream::iid.toTUID())) {
        addRef();
        *obj = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 FileStream::addRef() {
    return static_cast<uint32>(atomicAdd(refCount, 1));
}

uint32 FileStream::release() {
    const int32 count = atomicAdd(refCount, -1);
    if (count == 0) destroy();
    return static_cast<uint32>(count);
}

void FileStream::destroy() {
    delete this;
}

bool FileStream::isShared() const {
    return false;
}

bool FileStream::open(const ConstString& pathText) {
    std::unique_ptr<ISampleStreamFile> file(createSampleStreamFile());
    if (!file) return false;
    IPtr<FNPath> native(new (std::nothrow) FNPath(pathText, FPath::kFile), false);
    if (!native || !file->open(*native)) return false;
    LockGuard guard(lock);
    streamFile = std::move(file);
    path = String(pathText);
    return true;
}

bool FileStream::close() {
    LockGuard guard(lock);
    cancelAllReads();
    StreamPageDescriptor* old = descriptors.exchange(nullptr, std::memory_order_acq_rel);
    pageCount.store(0, std::memory_order_release);
    delete[] old;
    streamFile.reset();
    setScheduler(nullptr);
    return true;
}

const SampleFileFacts* FileStream::getEntryInfo(const ConstString&) {
    return nullptr;
}

bool FileStream::getFileTimes(SampleFileFacts& facts) {
    if (!streamFile) return false;
    SampleStreamFileTimes times;
    if (!streamFile->getFileTimes(times)) return false;
    facts.modificationTime = times.lastWriteTime;
    facts.creationTime = times.creationTime;
    facts.fileSize = static_cast<uint64>(times.fileSize);
    return true;
}

bool FileStream::pageReadDone(StreamPageDescriptor*) {
    return true;
}

double FileStream::getTriggerTime(int32) {
    return triggerTime.load(std::memory_order_relaxed);
}

void FileStream::trigger(int32, int32, double time) {
    triggerTime.store(time, std::memory_order_relaxed);
}

StreamPageDescriptor* FileStream::pageAt(int32 page) const {
    StreamPageDescriptor* pages = descriptors.load(std::memory_order_acquire);
    if (!pages || page < 0 || page >= pageCount.load(std::memory_order_acquire)) return nullptr;
    return &pages[page];
}

StreamPageDescriptor* FileStream::descriptorAt(int64 position) {
    const int32 size = getPageSize();
    if (size < 1 || position < 0) return nullptr;
    const int64 page = position / size - getFirstPage();
    if (page < 0 || page >= getPageCount()) return nullptr;
    return pageAt(static_cast<int32>(page));
}

void FileStream::forcePreloadUpdate() {
    processedPreloadChanges.store(preloadChanges.load() - 1);
}

void FileStream::raisePreloadChange() {
    atomicAdd(preloadChanges, 1);
}

bool FileStream::setupPages(int32 newPageSize, int64 frames, int32 channels, int32 bytesPerSample, int64 dataOffset) {
    if (newPageSize < 1 || frames < 0 || channels < 0 || bytesPerSample < 0 || dataOffset < 0) return false;
    const int64 frameBytes = static_cast<int64>(channels) * bytesPerSample;
    if (frameBytes > 0 && frames > (std::numeric_limits<int64>::max() - dataOffset) / frameBytes) return false;
    const int64 end = dataOffset + frames * frameBytes;
    if (end == dataOffset) return installLayout(newPageSize, dataOffset / newPageSize, 0, 0);
    const int64 first = dataOffset / newPageSize;
    const int64 last = (end - 1) / newPageSize;
    const int64 count = last - first + 1;
    if (count > kMaxPages) return false;
    return installLayout(newPageSize, first, count, end - last * newPageSize);
}

bool FileStream::installLayout(int32 newPageSize, int64 first, int64 count, int64 lastSize) {
    StreamPageDescriptor* pages = nullptr;
    if (count > 0) {
        pages = new (std::nothrow) StreamPageDescriptor[static_cast<size_t>(count)];
        if (!pages) return false;
        for (int64 k = 0; k < count; ++k) {
            StreamPageDescriptor& d = pages[k];
            d.stream = this;
            d.pageIndex = static_cast<int32>(first + k);
            d.size = k + 1 < count ? newPageSize : static_cast<int32>(lastSize);
            d.bufferSize = d.size;
        }
    }
    LockGuard guard(lock);
    cancelAllReads();
    StreamPageDescriptor* old = descriptors.exchange(nullptr, std::memory_order_acq_rel);
    pageCount.store(0, std::memory_order_release);
    pageSize.store(newPageSize, std::memory_order_release);
    firstPage.store(first, std::memory_order_release);
    descriptors.store(pages, std::memory_order_release);
    pageCount.store(static_cast<int32>(count), std::memory_order_release);
    // The old pages' buffers go back as the descriptors go.
    delete[] old;
    return true;
}

bool FileStream::changePageSize(int32 newPageSize, int64 frames, int32 channels, int32 bytesPerSample,
                                int64 dataOffset) {
    if (newPageSize == getPageSize()) return true;
    if (descriptors.load(std::memory_order_acquire) || getPageCount() > 0)
        return setupPages(newPageSize, frames, channels, bytesPerSample, dataOffset);
    // Without a layout only the size is kept; a stream laid out over no data has none either.
    pageSize.store(newPageSize, std::memory_order_release);
    return true;
}

bool FileStream::loadPage(StreamPageDescriptor* d) {
    if (d->isReady()) return true;
    DiskStreamManager* manager = getScheduler();
    // A read queued with the scheduler is withdrawn first, so that the page is read once; one the
    // scheduler is carrying out is waited for.
    if (d->getRequest() && manager && !manager->cancelPageRead(d, true)) {
        if (!waitForPage(static_cast<int32>(d->pageIndex - getFirstPage()), nullptr)) return false;
        return true;
    }
    if (!d->getBuffer() && !d->allocatePreloadBuffer()) return false;
    if (!streamFile) return false;
    PageReadRequest* request = PageReadRequestPool::take();
    if (!request) return false;
    request->descriptor = d;
    request->completer = StreamCache::instance();
    // Reading from here on: the cache does not take a page that is being read.
    d->setState(kPageReading);
    bool done = streamFile->readAsync(request);
    if (!done) d->setState(kPageEmpty);
    if (done) {
        PageReadRequest* batch[1] = {request};
        done = waitForReads(batch, 1);
    }
    PageReadRequestPool::give(request);
    return done && d->isReady();
}

bool FileStream::loadPages(int32 first, int32 count) {
    LockGuard guard(lock);
    const int32 pages = getPageCount();
    const int32 from = std::max(first, 0);
    const int64 to = std::min<int64>(static_cast<int64>(first) + count, pages);
    for (int64 k = from; k < to; ++k) {
        if (!loadPage(pageAt(static_cast<int32>(k)))) return false;
    }
    return true;
}

bool FileStream::moveHoldRange(PageRange& range, int32 first, int32 last, int32 which) {
    StreamPageDescriptor* pages = descriptors.load(std::memory_order_acquire);
    const int32 count = getPageCount();
    if (!pages || count < 1) return false;
    const int32 oldFirst = range.firstPage;
    const int32 oldEnd = range.firstPage + std::max(range.pageCount, 0);
    if (last < first) {
        if (range.pageCount <= 0) return false;
        for (int32 k = std::max(oldFirst, 0); k < std::min(oldEnd, count); ++k)
            atomicAdd(holdCount(pages[k], which), -1);
        range = PageRange{};
        return true;
    }
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, 0, count - 1);
    const int32 newEnd = last + 1;
    if (first == oldFirst && newEnd == oldEnd && range.pageCount > 0) return false;
    // Raise on the pages newly covered, then lower on the pages no longer covered.
    for (int32 k = first; k < newEnd; ++k)
        if (k < oldFirst || k >= oldEnd) atomicAdd(holdCount(pages[k], which), 1);
    for (int32 k = std::max(oldFirst, 0); k < std::min(oldEnd, count); ++k)
        if (k < first || k >= newEnd) atomicAdd(holdCount(pages[k], which), -1);
    range.firstPage = first;
    range.pageCount = newEnd - first;
    return true;
}

int32 FileStream::updatePreloadHolds(int32 result) {
    const int32 changes = preloadChanges.load();
    if (!descriptors.load(std::memory_order_acquire) || changes == processedPreloadChanges.load()) return result;
    processedPreloadChanges.store(changes);
    LockGuard guard(lock);
    DiskStreamManager* manager = getScheduler();
    const int32 count = getPageCount();
    for (int32 k = 0; k < count; ++k) {
        StreamPageDescriptor& d = *pageAt(k);
        if (d.preloadHolds.load() > 0) {
            if (result != 2) {
                if (!d.getBuffer())
                    d.allocatePreloadBuffer();
                else if (!d.hasPreloadBuffer())
                    d.convertToPreloadBuffer();
            }
            if (!d.getBuffer() || !d.hasPreloadBuffer()) {
                processedPreloadChanges.store(changes - 1);
                result = 2;
            } else if (d.getState() == kPageEmpty) {
                if (!hasVoiceOrOtherHolds(d)) d.needed.store(0);
                if (manager && !manager->queuePageRead(&d, kPreloadQueue, false)) {
                    processedPreloadChanges.store(changes - 1);
                    result = 2;
                } else if (manager && result == 0) {
                    result = 1;
                }
            }
        } else if (!hasVoiceOrOtherHolds(d)) {
            if (manager && !manager->cancelPageRead(&d, false)) {
                processedPreloadChanges.store(changes - 1);
            } else if (d.hasPreloadBuffer()) {
                d.releaseBuffer();
            }
            d.needed.store(0);
            d.vp.store(0);
        }
    }
    return result;
}

int32 FileStream::updateVoiceHolds(int32 first, int32 last) {
    const int32 count = getPageCount();
    if (count < 1) return 0;
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, 0, count - 1);
    int32 result = 0;
    LockGuard guard(lock);
    DiskStreamManager* manager = getScheduler();
    if (!manager) return 0;
    StreamCache* cache = StreamCache::instance();
    for (int32 k = first; k <= last; ++k) {
        StreamPageDescriptor& d = *pageAt(k);
        if (hasVoiceOrOtherHolds(d)) {
            if (!d.getBuffer() && !cache->assignStreamPage(&d, false)) return 2;
            const uint8 state = d.getState();
            if (state == kPageEmpty || state == kPageQueued) {
                if (!manager->queuePageRead(&d, kStreamingQueue, false)) return 2;
                if (result == 0) result = 1;
            }
        } else if (d.preloadHolds.load() == 0 && d.getRequest()) {
            if (!manager->cancelPageRead(&d, false)) result = 2;
            d.needed.store(0);
            d.vp.store(0);
        }
    }
    return result;
}

int64 FileStream::readSamples(float* out, int64 position, int64 frames, int32 channel, SampleStream& stream,
                              bool wait) {
    const int32 channels = stream.getChannelCount();
    const int32 bytes = stream.getBytesPerSample();
    if (channels < 1 || bytes < 1) return frames;
    int64 left = frames * channels; // samples still to go
    int64 skip = channel;           // < 0: every sample; else the samples to pass before the next wanted
    if (channels == 1 && skip >= 0) skip = -1;
    if (left < 1) return frames > 0 ? frames : 0;
    const int32 size = getPageSize();
    if (size < 1 || position < 0) return frames;
    int64 page = position / size - getFirstPage();
    const int32 count = getPageCount();
    auto ready = [&](int64 k) -> StreamPageDescriptor* {
        StreamPageDescriptor* d = pageAt(static_cast<int32>(k));
        if (!d) return nullptr;
        if (d->isReady()) return d;
        if (!wait || !waitForPage(static_cast<int32>(k), &stream)) return nullptr;
        return d;
    };
    while (left > 0 && page >= 0 && page < count) {
        StreamPageDescriptor* d = ready(page);
        if (!d) break;
        const int64 pageStart = static_cast<int64>(d->pageIndex) * size;
        const int64 available = pageStart + d->size - position;
        const int64 offset = position - pageStart;
        const auto* buffer = static_cast<const uint8*>(d->getBuffer());
        const int64 whole = std::min(available / bytes, left);
        if (whole > 0) {
            if (skip < 0) {
                stream.convertSamples(out, buffer, offset, whole, 1);
                out += whole;
            } else if (skip >= whole) {
                skip -= whole;
            } else {
                const int64 taken = (whole - skip + channels - 1) / channels;
                stream.convertSamples(out, buffer, offset + static_cast<int64>(bytes) * skip, taken, channels);
                out += taken;
                skip = skip + static_cast<int64>(channels) * taken - whole;
            }
            left -= whole;
            position += static_cast<int64>(bytes) * whole;
            if (position >= pageStart + d->size) ++page;
        } else {
            // Fewer than a sample's bytes left: the sample straddles this page and the next.
            if (page + 1 >= count) break;
            if (skip <= 0) {
                StreamPageDescriptor* next = ready(page + 1);
                if (!next) break;
                *out++ = stream.convertSplitSample(buffer, offset, static_cast<int32>(available),
                                                   static_cast<const uint8*>(next->getBuffer()));
            }
            if (skip >= 0) skip = skip == 0 ? channels - 1 : skip - 1;
            left -= 1;
            position += bytes;
            ++page;
        }
    }
    // Whole frames not delivered: a frame delivered in part counts as missing.
    return (left + channels - 1) / channels;
}

int64 FileStream::readBytes(uint8* out, int64 position, int64 count, SampleStream* stream, bool wait) {
    const int32 size = getPageSize();
    if (count < 1) return 0;
    if (size < 1 || position < 0) return count;
    int64 page = position / size - getFirstPage();
    const int32 pages = getPageCount();
    while (count > 0 && page >= 0 && page < pages) {
        StreamPageDescriptor* d = pageAt(static_cast<int32>(page));
        if (!d->isReady() && (!wait || !waitForPage(static_cast<int32>(page), stream))) break;
        const int64 pageStart = static_cast<int64>(d->pageIndex) * size;
        const int64 n = std::min(pageStart + d->size - position, count);
        if (n <= 0) break;
        std::memcpy(out, static_cast<const uint8*>(d->getBuffer()) + (position - pageStart), static_cast<size_t>(n));
        out += n;
        position += n;
        count -= n;
        ++page;
    }
    return count;
}

bool FileStream::waitForPage(int32 page, SampleStream* stream) {
    StreamPageDescriptor* d = pageAt(page);
    if (!d) return false;
    traceLog(kStreamTrace, "FileStream(%p)::waitForPage %x, desc %s", static_cast<void*>(this), page, d->describe(0));
    DiskStreamManager* manager = getScheduler();
    if (!manager) return d->isReady();
    // The waiter's hold keeps the page from being taken by the cache meanwhile.
    atomicAdd(d->voiceHolds, 1);
    if (stream) stream->forceRequestUpdate();
    const double start = secondsNow();
    while (!d->isReady() && secondsNow() - start < kMaxWaitSeconds) {
        manager->waitForBatch(kWaitStepMilliseconds);
        // A read the scheduler threw away meanwhile is asked for again.
        if (stream && !d->isReady()) stream->forceRequestUpdate();
    }
    atomicAdd(d->voiceHolds, -1);
    const bool ready = d->isReady();
    traceLog(kStreamTrace, "FileStream(%p)::waitForPage waited %f sec%s", static_cast<void*>(this),
             secondsNow() - start, ready ? "" : ", but failed");
    return ready;
}

int32 FileStream::getPageStateSummary() {
    int32 summary = 0;
    const int32 count = getPageCount();
    for (int32 k = 0; k < count; ++k)
        summary = combinePageStates(summary, pageAt(k)->getState());
    return summary;
}

void FileStream::cancelAllReads() {
    DiskStreamManager* manager = getScheduler();
    if (!manager) return;
    const int32 count = getPageCount();
    for (int32 k = 0; k < count; ++k)
        manager->cancelPageRead(pageAt(k), false);
    for (int32 k = 0; k < count; ++k)
        manager->cancelPageRead(pageAt(k), true);
}

} // namespace Ombrix

#include "ombrix4/streaming/diskio/samplestreamfile.h"

#include "base/core/lockfree/lockfreestack.h"
#include "base/core/text/utf8text.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"
#include "base/io/paths/fpath.h"
#include "base/os/realtime/osrealtime.h"
#include "base/os/system/osclock.h"
#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/cache/asyncreadcompleter.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/cache/streampageowner.h"
#include "ombrix4/streaming/diskio/pagereadrequest.h"

#include <atomic>
#include <new>
#include <string>
#include <vector>

namespace Ombrix {

using namespace Korvane;

namespace {

constexpr int32 kStreamTrace = 1;
constexpr uint32 kDefaultWaitTimeout = 3000;
constexpr int32 kQueueDepth = 64;
constexpr int32 kEventNodesPerBlock = 100;

std::atomic<bool> directAllowed{true};
std::atomic<Os::DiskReadMethod> readMethod{Os::DiskReadMethod::automatic};
std::atomic<uint32> waitTimeout{kDefaultWaitTimeout};

// The cache of idle read events. Events are made on demand and kept; the cache frees them at exit.
class EventCache {
public:
    ~EventCache() {
        ReadEvent* event = nullptr;
        while (idle.pop(event))
            destroy(event);
    }

    ReadEvent* take() {
        ReadEvent* event = nullptr;
        while (idle.pop(event)) {
            // Tests may switch the reading method: an event of the other kind is dropped.
            if (matches(event)) return event;
            destroy(event);
        }
        event = new (std::nothrow) ReadEvent;
        if (!event) return nullptr;
        event->queue = Os::DiskReadQueue::create(readMethod.load(), kQueueDepth);
        if (!event->queue) {
            delete event;
            return nullptr;
        }
        return event;
    }

    void give(ReadEvent* event) {
        if (!event) return;
        event->users = 0;
        if (!idle.push(event)) destroy(event);
    }

private:
    static bool matches(const ReadEvent* event) {
        const Os::DiskReadMethod wanted = readMethod.load();
        return wanted == Os::DiskReadMethod::automatic || event->queue->method() == wanted;
    }
    static void destroy(ReadEvent* event) {
        delete event->queue;
        delete event;
    }

    TLockFreeStack<ReadEvent*> idle{kEventNodesPerBlock, 1};
};

EventCache& eventCache() {
    static EventCache cache;
    return cache;
}

// Made while the module loads, so that it outlives every user that goes at exit.
[[maybe_unused]] const bool eventCacheMade = (eventCache(), true);

uint32 cmSeconds(int64 time) {
    Os::CalendarTime fields;
    if (!Os::localTime(time, fields)) return 0;
    const CmDate date(fields.day, fields.month, fields.year);
    return CmTime(date, fields.hour, fields.minute, fields.second).getSeconds();
}

uint32 roundedToUnits(int64 bytes) {
    return static_cast<uint32>((bytes + Os::kDiskReadAlignment - 1) / Os::kDiskReadAlignment * Os::kDiskReadAlignment);
}

// Completes a started read (see ISampleStreamFile::completeRead).
bool completeRequest(PageReadRequest* request) {
    Os::DiskRead& read = request->overlapped;
    ReadEvent* event = request->event;
    if (event && read.status.load(std::memory_order_acquire) == Os::kDiskReadPending) {
        // The read is still under way: its buffer may not be given up before it ends. A read the caller
        // gave up on is cancelled, and its end awaited.
        int32 rounds = 0;
        while (!event->queue->poll(read)) {
            event->queue->cancel(read);
            event->queue->wait(100);
            if (++rounds % 30 == 0)
                traceLog(kStreamTrace, "SampleStreamFile::completeRead (req=%p): still waiting for the read",
                         static_cast<void*>(request));
        }
    }
    const int32 result = read.status.load(std::memory_order_acquire) == Os::kDiskReadDone ? read.result : 0;
    request->bytesTransferred = result > 0 ? result : 0;
    read.status.store(Os::kDiskReadIdle, std::memory_order_relaxed);
    read.queue = nullptr;
    if (event) {
        request->event = nullptr;
        if (--event->users <= 0) eventCache().give(event);
    }
    bool result2 = true;
    if (request->completer) {
        result2 = request->completer->readCompleted(request);
    } else if (request->descriptor) {
        request->descriptor->setState(kPageReady);
    }
    for (PageReadRequest* r = request; r; r = r->next)
        if (r->descriptor) r->descriptor->request.store(nullptr, std::memory_order_release);
    return result2;
}

ISampleStreamFile* fileOf(PageReadRequest* request) {
    StreamPageDescriptor* d = request->descriptor;
    return d && d->stream ? d->stream->getStreamFile() : nullptr;
}

bool complete(PageReadRequest* request) {
    if (ISampleStreamFile* file = fileOf(request)) return file->completeRead(request);
    return completeRequest(request);
}

bool isFinished(PageReadRequest* request) {
    Os::DiskRead& read = request->overlapped;
    if (read.status.load(std::memory_order_acquire) != Os::kDiskReadPending) return true;
    return request->event && request->event->queue->poll(read);
}

} // namespace

//------------------------------------------------------------------------------------------------------
// The file

SampleStreamFileLinux::~SampleStreamFileLinux() {
    close();
}

bool SampleStreamFileLinux::open(const FPath& path) {
    return openPath(toUtf8(path.getFullPathText()).c_str());
}

bool SampleStreamFileLinux::openPath(const char* utf8Path) {
    if (file) return false;
    const char* text = utf8Path ? utf8Path : "";
    Os::DiskFileHandle handle = Os::openDiskFile(text, directAllowed.load());
    if (!handle) {
        traceLog(kStreamTrace, "SampleStreamFileLinux::open (%s): failed!", text);
        return false;
    }
    file = handle;
    Os::DiskFileInfo info;
    device = Os::queryDiskFileInfo(handle, info) ? info.device : 0;
    fragments = 0;
    if (traceMask() & kStreamTrace) {
        fragments = Os::countDiskFileExtents(handle);
        if (fragments < 0) traceLog(kStreamTrace, "FS_IOC_FIEMAP failed!\n");
        traceLog(kStreamTrace, "SampleStreamFileLinux::open (%s): %d fragments", text, fragments);
    }
    return true;
}

bool SampleStreamFileLinux::close() {
    if (file) Os::closeDiskFile(file);
    file = nullptr;
    return true;
}

bool SampleStreamFileLinux::isDirect() const {
    return Os::isDiskFileDirect(file);
}

bool SampleStreamFileLinux::getFileTimes(SampleStreamFileTimes& times) {
    if (!file) return false;
    Os::DiskFileInfo info;
    if (!Os::queryDiskFileInfo(file, info)) return false;
    if (const uint32 created = cmSeconds(info.creationTime)) times.creationTime = created;
    if (const uint32 written = cmSeconds(info.lastWriteTime)) times.lastWriteTime = written;
    times.fileSize = info.size;
    return true;
}

bool SampleStreamFileLinux::readAsync(PageReadRequest* request) {
    if (!request || !request->descriptor || !file) return false;
    StreamPageDescriptor* d = request->descriptor;
    Os::DiskRead& read = request->overlapped;
    read.file = file;
    read.position = d->pagePosition();
    read.result = 0;
    read.status.store(Os::kDiskReadIdle, std::memory_order_relaxed);
    read.queue = nullptr;
    ReadEvent* event = request->event;
    if (!event) {
        event = eventCache().take();
        if (!event) {
            traceLog(kStreamTrace, "SampleStreamFile::readAsync failed!");
            return false;
        }
        request->event = event;
    }
    const bool chain = request->next != nullptr;
    const int64 size = chain ? request->combinedBytes : d->size;
    read.buffer = chain ? request->buffer : d->getBuffer();
    read.size = roundedToUnits(size);
    traceLog(kStreamTrace, "SampleStreamFile::readAsync (req=%p,%cbytes=%x): desc %s", static_cast<void*>(request),
             chain ? 'c' : 'b', static_cast<unsigned>(size), d->describe(1));
    if (!read.buffer || size <= 0 || !event->queue->start(read)) {
        traceLog(kStreamTrace, "SampleStreamFile::readAsync failed!");
        request->event = nullptr;
        if (event->users <= 0) eventCache().give(event);
        return false;
    }
    ++event->users;
    return true;
}

bool SampleStreamFileLinux::completeRead(PageReadRequest* request) {
    return request ? completeRequest(request) : false;
}

void SampleStreamFileLinux::setDirectAllowed(bool allowed) {
    directAllowed.store(allowed);
}

ISampleStreamFile* createSampleStreamFile() {
    return new (std::nothrow) SampleStreamFileLinux;
}

//------------------------------------------------------------------------------------------------------
// Batches

int32 issueReads(PageReadRequest** requests, int32 count) {
    if (!requests || count <= 0) return 0;
    // The reads of a batch share one event, so that one wait covers them all.
    ReadEvent* event = eventCache().take();
    if (event) ++event->users; // held by this call while it starts the reads
    int32 started = 0;
    for (; started < count; ++started) {
        PageReadRequest* request = requests[started];
        ISampleStreamFile* file = request ? fileOf(request) : nullptr;
        if (!file) break;
        request->event = event;
        if (!file->readAsync(request)) {
            request->event = nullptr;
            break;
        }
    }
    if (event && --event->users <= 0) eventCache().give(event);
    return started;
}

namespace {

// Waits up to the time for a read of the pending requests to finish; false on time-out or failure.
bool waitForAny(const std::vector<PageReadRequest*>& pending, uint32 milliseconds) {
    ReadEvent* shared = nullptr;
    bool oneEvent = true;
    for (PageReadRequest* request : pending) {
        if (!request->event) continue;
        if (!shared)
            shared = request->event;
        else if (request->event != shared)
            oneEvent = false;
    }
    if (!shared) return true; // nothing in flight: the caller finds the reads finished
    if (oneEvent) return shared->queue->wait(milliseconds) > 0;
    // Reads started apart from each other: their events are asked in turn.
    const int64 end = Os::nanoseconds() + static_cast<int64>(milliseconds) * 1000000;
    do {
        for (PageReadRequest* request : pending)
            if (request->event && request->event->queue->wait(10) > 0) return true;
    } while (Os::nanoseconds() < end);
    return false;
}

} // namespace

bool waitForReads(PageReadRequest** requests, int32 count) {
    if (!requests || count <= 0) return true;
    std::vector<PageReadRequest*> pending;
    pending.reserve(static_cast<size_t>(count));
    for (int32 i = 0; i < count; ++i) {
        PageReadRequest* request = requests[i];
        if (!request) continue;
        if (request->descriptor) request->descriptor->setState(kPageReading);
        pending.push_back(request);
    }
    const uint32 timeout = waitTimeout.load();
    while (!pending.empty()) {
        size_t selected = pending.size();
        for (size_t i = 0; i < pending.size(); ++i) {
            if (isFinished(pending[i])) {
                selected = i;
                break;
            }
        }
        if (selected == pending.size()) {
            if (waitForAny(pending, timeout)) continue;
            // The device stalls: whatever is outstanding is cancelled and completed as it stands.
            for (PageReadRequest* request : pending)
                if (request->event) request->event->queue->cancel(request->overlapped);
            for (PageReadRequest* request : pending)
                complete(request);
            return false;
        }
        PageReadRequest* request = pending[selected];
        pending[selected] = pending.back();
        pending.pop_back();
        complete(request);
    }
    return true;
}

void setDiskReadMethod(Os::DiskReadMethod method) {
    readMethod.store(method);
}

Os::DiskReadMethod getDiskReadMethod() {
    return readMethod.load();
}

void setReadWaitTimeout(uint32 milliseconds) {
    waitTimeout.store(milliseconds ? milliseconds : kDefaultWaitTimeout);
}

} // namespace Ombrix

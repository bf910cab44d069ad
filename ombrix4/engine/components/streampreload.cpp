#include "ombrix4/engine/components/streampreload.h"

#include "base/core/text/utf8text.h"
#include "base/io/paths/fnpath.h"
#include "base/os/diskio/osdiskio.h"
#include "ombrix4/engine/components/sharedstreams.h"
#include "ombrix4/streaming/diskio/diskstreammanager.h"
#include "ombrix4/streaming/pagestreams/filestream.h"
#include "ombrix4/streaming/preload/samplepreloadmanager.h"
#include "ombrix4/streaming/samplestream/samplestream.h"

#include <algorithm>
#include <new>
#include <string>

namespace Ombrix {

using namespace Korvane;

namespace {

constexpr char16 kNoDiskIdentity[] = u"### no id ###";
constexpr int32 kPreloadThreadPriority = 3;
constexpr uint32 kStopWaitMilliseconds = 2000;

std::u16string keyOf(const ConstString& text) {
    String key(text);
    key.toWideString(0);
    const char16* units = key.text16();
    return std::u16string(units ? units : u"", key.length());
}

} // namespace

// The client list and the pending list: rings through sentinels, with counts. Guarded by the client lock.
struct ClientLists {
    FLock lock{"FLock"};
    StreamPreloadClient clients;
    StreamPreloadClient pendingClients;
    int32 clientCount = 0;
    int32 pendingCount = 0;

    static void linkPending(StreamPreloadClient& sentinel, StreamPreloadClient& client) {
        client.prevPending = sentinel.prevPending;
        client.nextPending = &sentinel;
        sentinel.prevPending->nextPending = &client;
        sentinel.prevPending = &client;
    }
    static void unlinkPending(StreamPreloadClient& client) {
        client.prevPending->nextPending = client.nextPending;
        client.nextPending->prevPending = client.prevPending;
        client.prevPending = client.nextPending = &client;
    }
};

namespace {

ClientLists& lists() {
    static ClientLists instance;
    return instance;
}

[[maybe_unused]] const bool listsMade = (lists(), true);

std::atomic<StreamPreloadService*> servicePointer{nullptr};

FLock& serviceLock() {
    static FLock lock("FLock");
    return lock;
}

// Made while the module loads, so that it outlives the page cache, which ends the service at exit.
[[maybe_unused]] const bool serviceLockMade = (serviceLock(), true);

} // namespace

//------------------------------------------------------------------------------------------------------
StreamPreloadClient::StreamPreloadClient() = default;

StreamPreloadClient::~StreamPreloadClient() {
    if (listed) removeClient(*this);
}

bool StreamPreloadClient::preloadStep() {
    return true;
}

bool StreamPreloadClient::refreshPreload() {
    return true;
}

SampleStream* StreamPreloadClient::stream() {
    return nullptr;
}

void StreamPreloadClient::setPending(bool value) {
    LockGuard guard(clientLock());
    setPendingUnlocked(value);
}

void StreamPreloadClient::setPendingUnlocked(bool value) {
    if (pending == value) return;
    pending = value;
    if (!listed) return;
    ClientLists& l = lists();
    if (value) {
        ClientLists::linkPending(l.pendingClients, *this);
        ++l.pendingCount;
    } else {
        ClientLists::unlinkPending(*this);
        --l.pendingCount;
    }
}

FLock& clientLock() {
    return lists().lock;
}

void addClient(StreamPreloadClient& client) {
    ClientLists& l = lists();
    LockGuard guard(l.lock);
    if (client.listed) return;
    client.prevClient = l.clients.prevClient;
    client.nextClient = &l.clients;
    l.clients.prevClient->nextClient = &client;
    l.clients.prevClient = &client;
    client.listed = true;
    ++l.clientCount;
    if (client.pending) {
        ClientLists::linkPending(l.pendingClients, client);
        ++l.pendingCount;
    }
}

void removeClient(StreamPreloadClient& client) {
    ClientLists& l = lists();
    LockGuard guard(l.lock);
    if (!client.listed) return;
    client.prevClient->nextClient = client.nextClient;
    client.nextClient->prevClient = client.prevClient;
    client.prevClient = client.nextClient = &client;
    client.listed = false;
    --l.clientCount;
    if (client.pending) {
        ClientLists::unlinkPending(client);
        --l.pendingCount;
    }
}

void refreshClients(SampleStream* stream) {
    ClientLists& l = lists();
    LockGuard guard(l.lock);
    for (StreamPreloadClient* c = l.clients.nextClient; c != &l.clients; c = c->nextClient)
        if (!stream || c->stream() == stream) c->refreshPreload();
}

void requeueUnfinished(SampleStream* stream) {
    ClientLists& l = lists();
    LockGuard guard(l.lock);
    for (StreamPreloadClient* c = l.clients.nextClient; c != &l.clients; c = c->nextClient) {
        if (stream && c->stream() != stream) continue;
        const bool done = c->preloadStep();
        c->setPendingUnlocked(!done);
    }
}

void runPreloadPass() {
    ClientLists& l = lists();
    LockGuard guard(l.lock);
    // Unfinished clients wait on a local ring until the pass is over, so that each gets one step.
    StreamPreloadClient later;
    while (l.pendingClients.nextPending != &l.pendingClients) {
        StreamPreloadClient* c = l.pendingClients.nextPending;
        const bool done = c->preloadStep();
        c->setPendingUnlocked(false);
        if (!done) ClientLists::linkPending(later, *c);
    }
    while (later.nextPending != &later) {
        StreamPreloadClient* c = later.nextPending;
        ClientLists::unlinkPending(*c);
        c->setPendingUnlocked(true);
    }
}

int32 clientCount() {
    LockGuard guard(lists().lock);
    return lists().clientCount;
}

int32 pendingClientCount() {
    LockGuard guard(lists().lock);
    return lists().pendingCount;
}

//------------------------------------------------------------------------------------------------------
StreamPreloadThread::StreamPreloadThread(StreamPreloadService* owner)
    : FThread("StreamPreloadThread"), service(owner) {}

int32 StreamPreloadThread::run() {
    int32 wait = 0;
    while (!stopRequested.load()) {
        processPostedStreams();
        if (!service->isActive()) {
            passes.fetch_add(1);
            threadSleep(50);
            continue;
        }
        {
            LockGuard guard(clientLock());
            if (SamplePreloadManager* manager = SamplePreloadManager::instance(false)) manager->updatePendingZones();
        }
        if (wait <= 0) {
            const int32 result = SharedStreamRegistry::instance().preloadPass();
            runPreloadPass();
            wait = result == 2 ? 20 : result == 0 ? 10 : 0;
        } else {
            --wait;
        }
        passes.fetch_add(1);
        threadSleep(5);
    }
    return 0;
}

//------------------------------------------------------------------------------------------------------
StreamPreloadService::StreamPreloadService() = default;

StreamPreloadService::~StreamPreloadService() {
    for (auto& [key, manager] : disks)
        manager->requestStop();
    if (thread) {
        thread->stopRequested.store(true);
        // The thread looks at its stop flag at least every 50 ms; one that does not end is ended by force
        // before the schedulers it uses go.
        if (!thread->waitForEnd(kStopWaitMilliseconds)) thread->terminate();
        delete thread;
        thread = nullptr;
    }
    // Page streams still open (a shut-down while samples are loaded) forget the schedulers first.
    for (auto& [key, manager] : disks) {
        FileStream::detachScheduler(manager);
        delete manager;
    }
    disks.clear();
    processPostedStreams();
}

StreamPreloadService* StreamPreloadService::getService(bool create) {
    StreamPreloadService* service = servicePointer.load(std::memory_order_acquire);
    if (service || !create) return service;
    LockGuard guard(serviceLock());
    service = servicePointer.load(std::memory_order_acquire);
    if (service) return service;
    service = new (std::nothrow) StreamPreloadService;
    if (!service) return nullptr;
    service->thread = new (std::nothrow) StreamPreloadThread(service);
    if (service->thread) {
        service->thread->setPriority(kPreloadThreadPriority);
        service->thread->start();
    }
    servicePointer.store(service, std::memory_order_release);
    StreamCache::instance()->setHost(service);
    return service;
}

void StreamPreloadService::destroyService() {
    StreamPreloadService* service = nullptr;
    {
        LockGuard guard(serviceLock());
        service = servicePointer.exchange(nullptr, std::memory_order_acq_rel);
    }
    if (!service) return;
    StreamCache* cache = StreamCache::instance();
    if (cache->getHost() == service) cache->setHost(nullptr);
    delete service;
}

void StreamPreloadService::shutDown() {
    destroyService();
}

String StreamPreloadService::diskIdentity(const ConstString& path) {
    String text(path);
    if (!text.isEmpty() && text.getChar16(0) == u'/') {
        text.toWideString(0);
        uint64_t device = 0;
        if (Os::deviceOfPath(toUtf8(text).c_str(), device)) {
            String number;
            number.printInt64(static_cast<int64>(device));
            return number;
        }
    }
    return String(kNoDiskIdentity);
}

DiskStreamManager* StreamPreloadService::diskManagerFor(const ConstString& path) {
    const std::u16string key = keyOf(diskIdentity(path));
    LockGuard guard(disksLock);
    auto found = disks.find(key);
    if (found != disks.end()) return found->second;
    auto* manager = new (std::nothrow) DiskStreamManager;
    if (!manager) return nullptr;
    manager->setMargin(preloadLength());
    disks.emplace(key, manager);
    return manager;
}

int32 StreamPreloadService::diskCount() {
    LockGuard guard(disksLock);
    return static_cast<int32>(disks.size());
}

double StreamPreloadService::preloadLength() {
    StreamCache* cache = StreamCache::instance();
    return std::min(0.5, 0.5 * std::min(cache->getPreloadTime(), cache->getStreamTime()));
}

bool StreamPreloadService::setPreloadTime(double seconds) {
    if (!StreamCache::instance()->setPreloadTime(seconds)) return false;
    {
        LockGuard guard(disksLock);
        for (auto& [key, manager] : disks)
            manager->setMargin(preloadLength());
    }
    requeueUnfinished(nullptr);
    return true;
}

bool StreamPreloadService::setStreamTime(double seconds) {
    if (!StreamCache::instance()->setStreamTime(seconds)) return false;
    LockGuard guard(disksLock);
    for (auto& [key, manager] : disks)
        manager->setMargin(preloadLength());
    return true;
}

void StreamPreloadService::setActive(bool value) {
    active.store(value);
}

void StreamPreloadService::releaseAllPreloadHolds() {
    refreshClients(nullptr);
}

void StreamPreloadService::renewAllPreloadHolds() {
    requeueUnfinished(nullptr);
}

bool StreamPreloadService::setOpenStreamsPageSize(int32 pageSize) {
    return SharedStreamRegistry::instance().setStreamPageSize(pageSize);
}

} // namespace Ombrix

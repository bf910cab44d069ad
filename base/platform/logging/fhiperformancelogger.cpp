#include "base/platform/logging/fhiperformancelogger.h"

#include "base/core/text/fstring.h"

#include <cstring>
#include <new>
#include <string>

namespace Korvane {

//------------------------------------------------------------------------------------------------
// HiPerfRing
//------------------------------------------------------------------------------------------------

// The write area is made at its largest here, as reserve accepts no record longer than the ring
// takes: the logging thread, often a time-critical one, then never allocates.
HiPerfRing::HiPerfRing(int32 ringSize) : ring(ringSize), writeArea(static_cast<size_t>(ring.getSize())) {}

HiPerfRing::~HiPerfRing() = default;

tresult HiPerfRing::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IRecordQueue)
    return FObject::queryInterface(queryIid, obj);
}

void* HiPerfRing::reserve(int32 n) {
    if (n <= 0 || n > ring.getSize() - kLengthSize) return nullptr;
    return writeArea.data() + kLengthSize;
}

bool HiPerfRing::commit(int32 n) {
    if (n <= 0 || writeArea.size() < static_cast<size_t>(n) + kLengthSize) return false;
    // Only the writer lowers the free space, so what is free now stays free until written.
    if (ring.getFree() < n + kLengthSize) return false;
    std::memcpy(writeArea.data(), &n, kLengthSize);
    // Length and record go in with one write, so the reader sees both or neither.
    return ring.write(writeArea.data(), n + kLengthSize) == n + kLengthSize;
}

const void* HiPerfRing::nextRecord(int32& size) {
    size = 0;
    const int32 used = ring.getUsed();
    int32 length = 0;
    if (used < kLengthSize || ring.peek(&length, 0, kLengthSize) != kLengthSize) return nullptr;
    if (length <= 0 || length > used - kLengthSize) {
        if (length <= 0 || length > ring.getSize()) ring.skip(used); // damaged: start afresh
        return nullptr;
    }
    readArea.resize(static_cast<size_t>(length));
    ring.skip(kLengthSize);
    ring.read(readArea.data(), length);
    lastReadSize = length;
    size = length;
    return readArea.data();
}

bool HiPerfRing::releaseRecord(int32 n) {
    return n == lastReadSize;
}

int32 HiPerfRing::freeSpace() {
    return ring.getFree();
}

void HiPerfRing::reset() {
    ring.skip(ring.getUsed());
    std::vector<uint8>().swap(readArea);
    lastReadSize = 0;
}

IRecordQueue* createHiPerfRing(int32 ringSize, FHiPerformanceLogger*) {
    return new (std::nothrow) HiPerfRing(ringSize);
}

//------------------------------------------------------------------------------------------------
// HiPerfClient
//------------------------------------------------------------------------------------------------

HiPerfClient::HiPerfClient(const char8* name, IRecordQueue* queue) : name(name), queue(queue) {}

HiPerfClient::~HiPerfClient() = default;

tresult HiPerfClient::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IHiPerfLog)
    return FObject::queryInterface(queryIid, obj);
}

void HiPerfClient::logText(const char8* text) {
    const int64 time = logTimeNow();
    const int32 n = text ? static_cast<int32>(std::strlen(text)) + 1 : 0;
    auto* record = static_cast<uint8*>(queue->reserve(n + 8));
    if (!record) return;
    std::memcpy(record, &time, 8);
    if (n > 0) std::memcpy(record + 8, text, static_cast<size_t>(n));
    queue->commit(n + 8);
}

void HiPerfClient::logTime() {
    logText(nullptr);
}

//------------------------------------------------------------------------------------------------
// FHiPerformanceLogger
//------------------------------------------------------------------------------------------------

KR_IMPLEMENT_CMOBJECT(FHiPerformanceLogger, FDelegatingLogger)

class FHiPerformanceLogger::DrainThread : public FThread {
public:
    explicit DrainThread(FHiPerformanceLogger* target) : FThread("HiPerfLogger"), target(target) {}
    int32 run() override { return target ? target->drain() : 666; }
    bool wasStarted() const { return started; }

private:
    FHiPerformanceLogger* target;
};

FHiPerformanceLogger::FHiPerformanceLogger(int32 ringSize, int32 underrunThreshold)
    : underrunThreshold(underrunThreshold), ringSize(ringSize), buffer(new FBufferLogger, false),
      thread(new DrainThread(this)) {
    clients.reserve(10);
}

FHiPerformanceLogger::FHiPerformanceLogger(const FHiPerformanceLogger& other)
    : FDelegatingLogger(other), underrunThreshold(other.underrunThreshold), ringSize(other.ringSize),
      buffer(new FBufferLogger(*other.buffer), false), ringFactory(other.ringFactory), thread(new DrainThread(this)) {
    clients.reserve(10);
}

FHiPerformanceLogger::~FHiPerformanceLogger() {
    clientsLock.lockWrite();
    clients.clear();
    clientsLock.unlockWrite();
    stop.store(true);
    if (thread->wasStarted()) thread->waitForEnd(kWaitInfinite);
    thread.reset();
}

bool FHiPerformanceLogger::start() {
    if (thread->wasStarted()) return running.load();
    if (thread->start() != 1) return false;
    while (!running.load() && !stop.load())
        threadSleep(1);
    return running.load();
}

void FHiPerformanceLogger::setRingFactory(HiPerfRingFactory factory) {
    ringFactory = factory;
}

IHiPerfLog* FHiPerformanceLogger::createLogger(const char8* name) {
    if (!ringFactory) return nullptr;
    IRecordQueue* queue = ringFactory(ringSize, this);
    if (!queue) return nullptr;
    IPtr<HiPerfClient> client(new (std::nothrow) HiPerfClient(name, queue), false);
    queue->release(); // the client holds it now
    if (!client) return nullptr;
    clientsLock.lockWrite();
    clients.push_back(client);
    clientsLock.unlockWrite();
    return client.get();
}

void FHiPerformanceLogger::removeLogger(const char8* name) {
    clientsLock.lockWrite();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        const char8* clientName = (*it)->getName();
        const bool same = name && clientName ? naturalCompare8(name, clientName, true) == 0 : name == clientName;
        if (same) {
            clients.erase(it);
            break;
        }
    }
    clientsLock.unlockWrite();
}

void FHiPerformanceLogger::write(int64 time, const char8* text) {
    buffer->log(time, text);
}

void FHiPerformanceLogger::setDelegate(ILogWriter* delegate, bool replay, bool passThrough) {
    buffer->setDelegate(delegate, replay, passThrough);
}

int32 FHiPerformanceLogger::drain() {
    running.store(true);
    std::string line;
    while (!stop.load()) {
        bool idle = true;
        clientsLock.lockRead();
        for (const IPtr<HiPerfClient>& client : clients) {
            IRecordQueue* queue = client->getRecordQueue();
            const char8* name = client->getName() ? client->getName() : "";
            if (queue->freeSpace() < underrunThreshold) {
                line.assign(name).append("\tUNDERRUN\n");
                buffer->log(logTimeNow(), line.c_str());
                queue->reset();
            }
            int32 size = 0;
            const auto* record = static_cast<const uint8*>(queue->nextRecord(size));
            if (!record) continue;
            idle = false;
            int64 time = 0;
            if (size >= 8) std::memcpy(&time, record, 8);
            line.assign(name);
            if (size > 8) {
                // The text up to its terminator, never past the record.
                const auto* text = reinterpret_cast<const char8*>(record + 8);
                const auto* end = static_cast<const char8*>(std::memchr(text, 0, static_cast<size_t>(size - 8)));
                line.append("\t").append(text, end ? static_cast<size_t>(end - text) : static_cast<size_t>(size - 8));
            }
            line.append("\n");
            buffer->log(time, line.c_str());
            queue->releaseRecord(size);
        }
        clientsLock.unlockRead();
        if (idle) threadSleep(1);
    }
    running.store(false);
    return 0;
}

} // namespace Korvane

// Logging from time-critical threads: each thread writes into a private ring without locks, and a
// thread of the logger drains the rings into a buffer logger.
#pragma once

#include "base/core/object/iptr.h"
#include "base/core/thread/freadwritelock.h"
#include "base/core/thread/fthread.h"
#include "base/platform/logging/cmringbuffer.h"
#include "base/platform/logging/fbufferlogger.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Korvane {

// A queue of byte records between one writing thread and one reading thread.
// The slot order is shared with code built apart and must not change.
class IRecordQueue : public FUnknown {
public:
    static constexpr FUID iid{0x7D902251, 0xBCBD4431, 0xA60BF785, 0x69D09F32};

    // Writer: space for a record of n bytes (null for n <= 0).
    virtual void* reserve(int32 n) = 0;
    // Writer: queues the n bytes filled in the reserved space, whole or not at all.
    virtual bool commit(int32 n) = 0;
    // Reader: takes the next whole record and gives its size; null when none is waiting.
    virtual const void* nextRecord(int32& size) = 0;
    // Reader: true when n is the size of the record last taken.
    virtual bool releaseRecord(int32 n) = 0;
    // Bytes that can still be queued.
    virtual int32 freeSpace() = 0;
    // Reader: drops everything queued.
    virtual void reset() = 0;

protected:
    ~IRecordQueue() = default;
};

// A client of the high-performance logger, used by one thread.
// The slot order is shared with code built apart and must not change.
class IHiPerfLog : public FUnknown {
public:
    static constexpr FUID iid{0x73D27821, 0xB16540BD, 0x886C6B1E, 0xE539AB0B};

    // Queues the text with the current time; dropped when the ring has no room for it.
    virtual void logText(const char8* text) = 0;
    // Queues the current time alone.
    virtual void logTime() = 0;
    virtual IRecordQueue* getRecordQueue() = 0;
    virtual const char8* getName() = 0;

protected:
    ~IHiPerfLog() = default;
};

// The default record queue: a byte ring of a fixed size in which each record is kept behind its own
// 4-byte length, so that records come out exactly as they went in.
class HiPerfRing : public FObject, public IRecordQueue {
public:
    explicit HiPerfRing(int32 ringSize);
    ~HiPerfRing() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    void* reserve(int32 n) override;
    bool commit(int32 n) override;
    const void* nextRecord(int32& size) override;
    bool releaseRecord(int32 n) override;
    int32 freeSpace() override;
    // Drops the queued records and frees the reading work area. The writing side is not touched, so
    // this is safe while the writer logs.
    void reset() override;

private:
    static constexpr int32 kLengthSize = 4;
    CmRingBuffer ring;
    std::vector<uint8> writeArea; // the record's length, then the record
    std::vector<uint8> readArea;
    int32 lastReadSize = 0;
};

// A named client: its thread logs into its record queue.
class HiPerfClient : public FObject, public IHiPerfLog {
public:
    // The name is kept by reference: the text must live as long as the client.
    HiPerfClient(const char8* name, IRecordQueue* queue);
    ~HiPerfClient() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    void logText(const char8* text) override;
    void logTime() override;
    IRecordQueue* getRecordQueue() override { return queue; }
    const char8* getName() override { return name; }

private:
    const char8* name;
    IPtr<IRecordQueue> queue;
};

class FHiPerformanceLogger;

// Makes the record queue of a new client.
using HiPerfRingFactory = IRecordQueue* (*)(int32 ringSize, FHiPerformanceLogger* logger);
// The default factory: a HiPerfRing of the ring size.
IRecordQueue* createHiPerfRing(int32 ringSize, FHiPerformanceLogger* logger);

// Clients log from their own threads without any lock, one thread per client; the logger's thread
// "HiPerfLogger" takes one record of each client per pass, in turn, and logs it as "name<TAB>text"
// into the embedded buffer logger (with the record's own time). A client whose ring has less free
// space than the underrun threshold is reported as "name<TAB>UNDERRUN" and its ring emptied.
class FHiPerformanceLogger : public FDelegatingLogger {
public:
    KR_DECLARE_CMOBJECT(FHiPerformanceLogger, FDelegatingLogger)

    static constexpr int32 kDefaultRingSize = 65536;
    static constexpr int32 kDefaultUnderrunThreshold = 1024;

    // The thread is made but not started.
    FHiPerformanceLogger(int32 ringSize = kDefaultRingSize, int32 underrunThreshold = kDefaultUnderrunThreshold);
    // A logger of its own with the same sizes, ring factory, delegate, flags and buffered messages;
    // no clients, not started.
    FHiPerformanceLogger(const FHiPerformanceLogger& other);
    // Removes the clients, stops the thread and waits for it. Queued records are dropped.
    ~FHiPerformanceLogger() override;

    // Starts the thread and waits until it runs; true when it does.
    bool start();
    bool isRunning() const { return running.load(); }

    void setRingFactory(HiPerfRingFactory factory);
    // A new client with the name (kept by reference) and a queue from the ring factory; null without a
    // factory. The returned pointer is the logger's: valid until removeLogger or the logger's end.
    IHiPerfLog* createLogger(const char8* name);
    // Removes the first client of that name.
    void removeLogger(const char8* name);

    // Messages logged to this logger itself go to the embedded buffer logger.
    void write(int64 time, const char8* text) override;
    // Passed to the embedded buffer logger.
    void setDelegate(ILogWriter* delegate, bool replay, bool passThrough) override;

    int32 getRingSize() const { return ringSize; }
    int32 getUnderrunThreshold() const { return underrunThreshold; }
    FBufferLogger& getBufferLogger() { return *buffer; }

private:
    class DrainThread;

    // The drain loop; the thread's body.
    int32 drain();

    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    int32 underrunThreshold;
    int32 ringSize;
    IPtr<FBufferLogger> buffer;
    std::vector<IPtr<HiPerfClient>> clients;
    FReadWriteLock clientsLock;
    HiPerfRingFactory ringFactory = &createHiPerfRing;
    std::unique_ptr<DrainThread> thread;
};

} // namespace Korvane

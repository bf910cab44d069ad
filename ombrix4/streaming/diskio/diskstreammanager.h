// The disk read scheduler of one device: page streams queue a request per page that must be read and
// withdraw it when nobody needs the page any more; the manager's disk read thread repeatedly takes a batch
// of up to 64 requests from the most urgent non-empty queue (urgent, streaming, preload), orders it by
// deadline, merges consecutive pages of one file into single reads of up to 1 MiB, throws requests away
// when the batch cannot finish before its deadlines, reads them through the page streams' files, hands
// each finished read to the page cache and adapts its estimates of the time per read and per byte.
//
// A request's deadline is its page's needed time on the streaming clock (0: none) and its priority the
// page's vp. The sample-stream registry makes one manager per device (st_dev) and sets its margin.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/thread/fevent.h"
#include "base/core/thread/flock.h"
#include "base/core/thread/fthread.h"

#include <atomic>
#include <vector>

namespace Ombrix {

struct StreamPageDescriptor;
struct PageReadRequest;
class DiskStreamManager;

// Queue kinds; the thread serves a higher kind first.
enum DiskQueueKind : Korvane::int32 {
    kPreloadQueue = 0,   // pages held for preloading
    kStreamingQueue = 1, // pages held by playing voices
    kUrgentQueue = 2,    // nothing queues here today
    kQueueKindCount = 3,
};

// One request queue of a manager, with its own lock.
struct DiskRequestQueue {
    Korvane::FLock lock{"FLock"};
    std::vector<PageReadRequest*> requests;
    DiskStreamManager* manager = nullptr;
    Korvane::int32 kind = 0;
};

// The working record of one scheduling pass.
struct ReadBatch {
    static constexpr Korvane::int32 kMaxEntries = 64;

    Korvane::int32 entries = 0;
    Korvane::int32 entriesWithDeadline = 0;
    double deadlineSum = 0;
    Korvane::int64 bytes = 0; // page sizes of every request of the batch, chains included
    double startTime = 0;     // the clock when the pass began
    Korvane::int32 reads = 0; // raised and lowered with the entries
    Korvane::int32 combineBytesInUse = 0;
    double budget = 0;                        // seconds
    PageReadRequest* entry[kMaxEntries] = {}; // first request of a chain, or a single request
};

// The manager's reading thread.
class DiskReadThread : public Korvane::FThread {
public:
    explicit DiskReadThread(DiskStreamManager* manager);
    Korvane::int32 run() override;

    std::atomic<bool> stopFlag{false};
    DiskStreamManager* manager;
};

class DiskStreamManager {
public:
    static constexpr Korvane::int32 kCombineBufferSize = 0xA00000; // 10 MiB
    static constexpr Korvane::int32 kMaxChainBytes = 0x100000;     // 1 MiB per read
    static constexpr double kDefaultSecondsPerRead = 0.01;
    static constexpr double kDefaultSecondsPerByte = 1.0 / 30000000.0;

    // Makes the queues, the batch event and the combine buffer, and starts the disk read thread at
    // priority 3 (tests may leave the thread out and run scheduleReads themselves).
    explicit DiskStreamManager(bool startThread = true);
    // Stops the thread (up to 2000 ms, then by force), returns every queued request to the pool and gives
    // the combine buffer back.
    ~DiskStreamManager();
    DiskStreamManager(const DiskStreamManager&) = delete;
    DiskStreamManager& operator=(const DiskStreamManager&) = delete;

    // Files a read request for the page on a queue (see DiskQueueKind). True when the page needs nothing
    // (ready or being read) or already has a request where it belongs; false when the pool is exhausted or
    // an old request could not be withdrawn.
    bool queuePageRead(StreamPageDescriptor* descriptor, Korvane::int32 kind, bool force);
    // Withdraws the page's request. True when it has none (any more); false when its read is part of a
    // batch in progress (with wait: after up to 10 waits of 100 ms for the batch). The page's state stays.
    bool cancelPageRead(StreamPageDescriptor* descriptor, bool wait);
    // The margin in seconds (the registry sets min(0.5, 0.5 x min(PreloadTime, StreamTime))).
    void setMargin(double seconds);
    double getMargin() const { return margin; }
    // Waits up to the time for the end of a batch; true when one ended.
    bool waitForBatch(Korvane::uint32 milliseconds);
    // Asks the disk read thread to stop.
    void requestStop();
    // One pass over a queue: collect, read and complete a batch. True when requests remain in the queue.
    bool scheduleReads(Korvane::int32 kind);

    // Read-outs and tests.
    Korvane::int32 queuedCount(Korvane::int32 kind);
    double getSecondsPerRead() const { return secondsPerRead; }
    double getSecondsPerByte() const { return secondsPerByte; }
    void setEstimates(double perRead, double perByte);
    double getMinTimeAhead() const { return mMinTimeAhead; }
    double getAvgTimeAhead() const { return mAvgTimeAhead; }
    Korvane::int64 getBytesRead() const { return bytesRead.load(); }
    bool hasCombineBuffer() const { return combineBuffer != nullptr; }
    DiskReadThread* getThread() const { return thread; }

    // Test hook: called on the reading thread with every batch once it is collected and its pages are set
    // reading, before the reads start. A hook that takes its time stands for a slow disk.
    using ReadHook = void (*)(void* context, DiskStreamManager* manager, const ReadBatch& batch);
    static void setReadHook(ReadHook hook, void* context);

    // The estimate update after a batch (exposed for tests): took is the measured time in seconds.
    void updateEstimates(Korvane::int32 entries, Korvane::int32 reads, Korvane::int64 bytes, double took);

private:
    friend class DiskReadThread;

    void sortQueue(DiskRequestQueue& queue);
    void collectBatch(DiskRequestQueue& queue, ReadBatch& batch);
    bool combineInto(ReadBatch& batch, PageReadRequest* request);
    PageReadRequest* takeFollowOn(DiskRequestQueue& queue, ReadBatch& batch, PageReadRequest* request);
    void throwAway(ReadBatch& batch);
    void removeEntry(ReadBatch& batch, Korvane::int32 index);
    void putBack(DiskRequestQueue& queue, ReadBatch& batch, Korvane::int32 from);
    static void releaseChain(PageReadRequest* request);

    DiskRequestQueue queues[kQueueKindCount];
    DiskReadThread* thread = nullptr;
    double secondsPerRead = kDefaultSecondsPerRead;
    double secondsPerByte = kDefaultSecondsPerByte;
    std::atomic<double> margin{0.5}; // set by the registry's thread, read by the reading thread
    double mMinTimeAhead = 0;
    double mAvgTimeAhead = 0;
    std::atomic<Korvane::int64> bytesRead{0};
    void* combineBuffer = nullptr;
    Korvane::int32 combineBufferSize = 0;
    Korvane::FEvent batchEvent;
};

} // namespace Ombrix

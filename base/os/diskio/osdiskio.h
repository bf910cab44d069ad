// Unbuffered, overlapped file reads of the platform, for streaming samples from disk.
//
// A disk file is opened for reading without the system's cache (O_DIRECT) where the file system allows
// it, else with ordinary buffered reads. Reads are started on a DiskReadQueue and complete later: through
// io_uring where the kernel offers it, else on a small process-wide pool of threads doing preads. Unbuffered
// transfers need buffers, sizes and file positions that are multiples of kDiskReadAlignment; callers keep
// to that on every file, so the two kinds of file behave alike.
#pragma once

#include <atomic>
#include <cstdint>

namespace Korvane::Os {

// Alignment of buffers, sizes and positions of unbuffered reads.
constexpr uint32_t kDiskReadAlignment = 4096;

// An open disk file; null stands for none.
struct DiskFileRecord;
using DiskFileHandle = DiskFileRecord*;

// Opens an existing file (UTF-8 path) for reading, shared for reading. With allowDirect the system's cache
// is bypassed where the file system accepts it; a refusal falls back to buffered reads. Null on failure,
// with the error number in error (when given).
DiskFileHandle openDiskFile(const char* path, bool allowDirect = true, int32_t* error = nullptr);
// Closes the file; reads in flight on it must have completed. Null is ignored.
void closeDiskFile(DiskFileHandle file);
// True when the file's reads bypass the system's cache.
bool isDiskFileDirect(DiskFileHandle file);

// What a file is: its size, its times in seconds since 1970 (universal time), and the device that holds it.
// The creation time is the file's birth time where the file system keeps one, else its last status change.
struct DiskFileInfo {
    int64_t size = 0;
    int64_t lastWriteTime = 0;
    int64_t creationTime = 0;
    uint64_t device = 0;
};
bool queryDiskFileInfo(DiskFileHandle file, DiskFileInfo& info);

// The device (volume) that holds a path; false when the path cannot be examined.
bool deviceOfPath(const char* path, uint64_t& device);

// The number of extents (fragments) the file occupies on its device, or -1 when the file system cannot
// tell. Meant for diagnostics.
int32_t countDiskFileExtents(DiskFileHandle file);

// States of a DiskRead.
enum DiskReadStatus : int32_t {
    kDiskReadIdle = 0,    // not started, or completed and collected
    kDiskReadPending = 1, // started, not finished
    kDiskReadDone = 2,    // finished; result holds the outcome
};

class DiskReadQueue;

// One overlapped read, owned by the caller, who fills file, position, buffer and size before starting it
// and must keep the record and the buffer alive until the read has finished.
struct DiskRead {
    DiskFileHandle file = nullptr;
    int64_t position = 0;
    void* buffer = nullptr;
    uint32_t size = 0;
    // Bytes transferred, or minus the error number; valid once the status is kDiskReadDone.
    int32_t result = 0;
    std::atomic<int32_t> status{kDiskReadIdle};
    // The queue the read was started on (null when not started).
    DiskReadQueue* queue = nullptr;
};

// How a queue carries out its reads.
enum class DiskReadMethod {
    automatic, // io_uring where the kernel allows it, else the thread pool
    ring,      // io_uring only
    threads,   // the pool of reading threads only
};

// A queue of overlapped reads. One thread at a time starts reads on it and collects their completion;
// several queues may be used by several threads at once.
class DiskReadQueue {
public:
    // Up to depth reads may be in flight at once (at least 1). Null when the method is not available
    // (no io_uring in the kernel, or the threads cannot be made).
    static DiskReadQueue* create(DiskReadMethod method = DiskReadMethod::automatic, int32_t depth = 64);
    // Whether io_uring can be used in this process (asked once).
    static bool isRingAvailable();

    virtual ~DiskReadQueue() = default;
    DiskReadQueue(const DiskReadQueue&) = delete;
    DiskReadQueue& operator=(const DiskReadQueue&) = delete;

    // The method in use: ring or threads.
    virtual DiskReadMethod method() const = 0;
    // Starts the read. False when it cannot be started (the queue is full or the system refused); the read
    // is then idle with the error in result.
    virtual bool start(DiskRead& read) = 0;
    // Collects the reads that have finished, without waiting; true when this read has finished.
    virtual bool poll(DiskRead& read) = 0;
    // Waits up to the time for a started read to finish; answers at once when reads finished since the
    // last wait. The number of reads found finished since the last wait, 0 on time-out (or when nothing is
    // in flight), -1 when the wait failed.
    virtual int32_t wait(uint32_t milliseconds) = 0;
    // Asks a read in flight to stop early. It still finishes (with what arrived, or with an error), and
    // the caller still waits for that before it reuses the buffer.
    virtual void cancel(DiskRead& read) = 0;
    // Reads started and not yet found finished.
    virtual int32_t inFlight() const = 0;

protected:
    DiskReadQueue() = default;
};

} // namespace Korvane::Os

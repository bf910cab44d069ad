// The open file under a file page stream: opened for unbuffered, overlapped reading, it reports the file's
// times and size and starts and completes the page reads of the disk read scheduler. Also the two batch
// operations the scheduler and the synchronous page loads use: starting a batch of reads and waiting for it.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/os/diskio/osdiskio.h"

namespace Korvane {
class FPath;
}

namespace Ombrix {

struct PageReadRequest;

// The completion signal of reads in flight: a read queue of the platform, on which its reads are started and
// waited for. Reads borrow one from a process-wide lock-free cache of idle ones (the reads of a batch share
// one; users counts them) and give it back when the last of them is completed.
struct ReadEvent {
    Korvane::Os::DiskReadQueue* queue = nullptr;
    Korvane::int32 users = 0;
};

// The file's times and size as cached file information keeps them: times are local-time second values
// (Korvane::CmTime), the size in bytes.
struct SampleStreamFileTimes {
    Korvane::uint32 lastWriteTime = 0;
    Korvane::uint32 creationTime = 0;
    Korvane::int64 fileSize = 0;
};

class ISampleStreamFile {
public:
    virtual ~ISampleStreamFile() = default;
    // Opens the file of the path for unbuffered reading; false when it cannot be opened or the object
    // already has a file open (which stays open).
    virtual bool open(const Korvane::FPath& path) = 0;
    // Closes the file (if open); true.
    virtual bool close() = 0;
    // The file's times and size; false while closed.
    virtual bool getFileTimes(SampleStreamFileTimes& times) = 0;
    // Starts the read of a request: a chain head reads its combined bytes into its buffer, a single request
    // its page's size into the page's buffer, both rounded up to 4096 bytes, at the page's file position.
    // False when the read cannot be started.
    virtual bool readAsync(PageReadRequest* request) = 0;
    // Completes a started read: stores the bytes transferred (0 when it failed), hands the request to its
    // completer (else marks the page ready) and clears the request link of every page of the chain.
    // Answers the completer's result, or true without one.
    virtual bool completeRead(PageReadRequest* request) = 0;
};

// The sample stream file of this platform.
class SampleStreamFileLinux : public ISampleStreamFile {
public:
    SampleStreamFileLinux() = default;
    ~SampleStreamFileLinux() override;

    bool open(const Korvane::FPath& path) override;
    bool close() override;
    bool getFileTimes(SampleStreamFileTimes& times) override;
    bool readAsync(PageReadRequest* request) override;
    bool completeRead(PageReadRequest* request) override;

    // The same open from a UTF-8 path text.
    bool openPath(const char* utf8Path);
    bool isOpen() const { return file != nullptr; }
    // True when reads bypass the system's cache.
    bool isDirect() const;
    // The device that holds the file (valid while open).
    Korvane::uint64 getDevice() const { return device; }
    // The number of fragments counted at open (only when streaming traces are on; else 0).
    Korvane::int32 getFragmentCount() const { return fragments; }

    // Tests: open without O_DIRECT even where the file system would take it.
    static void setDirectAllowed(bool allowed);

private:
    Korvane::Os::DiskFileHandle file = nullptr;
    Korvane::uint64 device = 0;
    Korvane::int32 fragments = 0;
};

// A new, closed sample stream file, or null when memory is short.
ISampleStreamFile* createSampleStreamFile();

// Starts the reads of the requests in order on their page streams' files (all on one read queue); the
// index of the first request that could not be started, or count.
Korvane::int32 issueReads(PageReadRequest** requests, Korvane::int32 count);
// Waits for started reads and completes each of them exactly once (their pages are set reading first).
// When no read finishes within the wait time-out (3000 ms) the outstanding reads are cancelled and
// completed as failed, and the answer is false; true when all completed in time.
bool waitForReads(PageReadRequest** requests, Korvane::int32 count);

// Tests: how reads are carried out from now on (automatic: io_uring where the kernel allows it, else the
// pool of reading threads), and the wait time-out of waitForReads (3000 ms; 0 restores it).
void setDiskReadMethod(Korvane::Os::DiskReadMethod method);
Korvane::Os::DiskReadMethod getDiskReadMethod();
void setReadWaitTimeout(Korvane::uint32 milliseconds);

} // namespace Ombrix

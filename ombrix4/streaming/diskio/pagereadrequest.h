// A request to read one page of a page stream, and the process-wide lock-free pool the requests come from.
//
// Requests for consecutive pages of one file are chained (next) and read with one transfer into a place
// of the scheduler's combine buffer; the first request of a chain carries the chain's size and place.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/os/diskio/osdiskio.h"

namespace Ombrix {

struct StreamPageDescriptor;
class AsyncReadCompleter;
struct DiskRequestQueue;
struct ReadEvent;

struct PageReadRequest {
    // The page to be read.
    StreamPageDescriptor* descriptor = nullptr;
    // Receives the finished request (the page cache); none: the page is simply marked ready.
    AsyncReadCompleter* completer = nullptr;
    // First request of a chain: the byte count of the chain's single read; else 0.
    Korvane::int32 combinedBytes = 0;
    // First request of a chain: its place in the combine buffer; else none.
    void* buffer = nullptr;
    // The following request of a chain (the page right after this one in the same file), or none.
    PageReadRequest* next = nullptr;
    // The scheduler queue the request was put on (none for reads outside a scheduler).
    DiskRequestQueue* queue = nullptr;
    // Filled when the read completes.
    Korvane::int32 bytesTransferred = 0;
    // The descriptor's deadline or priority at the last sort.
    double sortKey = 0;
    // The platform's overlapped read: file position, target, size and completion.
    Korvane::Os::DiskRead overlapped;
    // The completion signal the read borrowed for its time in flight (see samplestreamfile.h).
    ReadEvent* event = nullptr;

    // Back to its initial state (for reuse from the pool).
    void clear();
};

// The process-wide pool of requests: lock-free, 1000 requests made at start, grown by blocks of 1000,
// freed at exit.
class PageReadRequestPool {
public:
    static constexpr Korvane::int32 kBlockSize = 1000;

    // A cleared request, or null when no memory is left for a new block.
    static PageReadRequest* take();
    // Gives a request back (null is ignored).
    static void give(PageReadRequest* request);
    // Requests the pool has made so far (tests).
    static Korvane::int64 capacity();
};

} // namespace Ombrix

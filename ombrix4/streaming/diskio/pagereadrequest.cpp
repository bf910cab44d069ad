#include "ombrix4/streaming/diskio/pagereadrequest.h"

#include "base/core/lockfree/lockfreepool.h"

namespace Ombrix {

using namespace Korvane;

namespace {

TLockFreePool<PageReadRequest>& requestPool() {
    static TLockFreePool<PageReadRequest> pool(PageReadRequestPool::kBlockSize, 1);
    return pool;
}

// Made while the module loads, so that it outlives every user that goes at exit.
[[maybe_unused]] const bool poolMade = (requestPool(), true);

} // namespace

void PageReadRequest::clear() {
    descriptor = nullptr;
    completer = nullptr;
    combinedBytes = 0;
    buffer = nullptr;
    next = nullptr;
    queue = nullptr;
    bytesTransferred = 0;
    sortKey = 0;
    overlapped.file = nullptr;
    overlapped.position = 0;
    overlapped.buffer = nullptr;
    overlapped.size = 0;
    overlapped.result = 0;
    overlapped.status.store(Os::kDiskReadIdle, std::memory_order_relaxed);
    overlapped.queue = nullptr;
    event = nullptr;
}

PageReadRequest* PageReadRequestPool::take() {
    return requestPool().create();
}

void PageReadRequestPool::give(PageReadRequest* request) {
    requestPool().destroy(request);
}

int64 PageReadRequestPool::capacity() {
    return requestPool().capacity();
}

} // namespace Ombrix

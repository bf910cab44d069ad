#include "base/core/collections/concurrencyiteratorthread.h"

#include "base/core/collections/cmcontainer.h"
#include "base/core/object/objectfilter.h"

#include <memory>

namespace Korvane {

ConcurrencyIteratorThread::ConcurrencyIteratorThread(const CmContainer* container, CmObjectFilter* filter,
                                                     std::atomic<bool>* stopFlag, int32 start, int32 count)
    : FThread("ConcurrencyIteratorThread"), container(container), filter(filter), stopFlag(stopFlag), startIndex(start),
      runCount(count) {}

ConcurrencyIteratorThread::~ConcurrencyIteratorThread() = default;

int32 ConcurrencyIteratorThread::run() {
    walkRun(container, filter, stopFlag, startIndex, runCount);
    return 0;
}

void ConcurrencyIteratorThread::walkRun(const CmContainer* container, CmObjectFilter* filter,
                                        std::atomic<bool>* stopFlag, int32 start, int32 count) {
    if (!container || !filter || !stopFlag) return;
    std::unique_ptr<CmIterator> iterator(container->newIterator());
    if (!iterator) return;
    iterator->advance(start);
    int32 remaining = count;
    while (remaining > 0 && !stopFlag->load(std::memory_order_relaxed)) {
        // A run never reaches past the container's end, even when the container is shorter than told.
        if (iterator->isDone()) break;
        if (!filter->accept(iterator->current())) {
            stopFlag->store(true, std::memory_order_relaxed);
            break;
        }
        --remaining;
        iterator->next();
    }
}

} // namespace Korvane

#include "base/core/collections/concurrencyiteratorthread.h"

#include "base/core/collections/cmcontainer.h"
#include "base/core/object/objectfilter.h"

#include <memory>

namespace Korvane {

ConcurrencyIteratorThread::ConcurrencyIteratorThread(const CmContainer* container, CmObjectFilter* filter,
                                                     std::atomic<bool>* stopFlag, int32 start, int32 count)
    : FThread("ConcurrencyIteratorThread"), container(container), filter(filter), stopFlag(stopFlag), startIndex(start),
      remaining(count) {}

ConcurrencyIteratorThread::~ConcurrencyIteratorThread() = default;

int32 ConcurrencyIteratorThread::run() {
    if (!container || !filter || !stopFlag) return 0;
    std::unique_ptr<CmIterator> iterator(container->newIterator());
    if (!iterator) return 0;
    iterator->advance(startIndex);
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
    return 0;
}

} // namespace Korvane

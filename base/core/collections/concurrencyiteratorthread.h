// The worker thread of the containers' concurrent for-each.
#pragma once

#include "base/core/thread/fthread.h"

#include <atomic>

namespace Korvane {

class CmContainer;
class CmObjectFilter;

// Shows one contiguous run of a container's iteration order to a filter. All workers of one walk share
// one stop flag: a refusal sets it, and every thread stops before its next element once it sees it
// (the flag orders nothing else).
// The container, filter and flag must outlive the thread; the creator starts it, waits for its end
// without a time limit and deletes it.
class ConcurrencyIteratorThread : public FThread {
public:
    ConcurrencyIteratorThread(const CmContainer* container, CmObjectFilter* filter, std::atomic<bool>* stopFlag,
                              int32 start, int32 count);
    ~ConcurrencyIteratorThread() override;

    // Walks count elements from index start; always 0.
    int32 run() override;

    // The walk itself, on the calling thread: shows the filter at most count elements from index start,
    // stopping before an element once the flag is set and setting it at the first refusal.
    static void walkRun(const CmContainer* container, CmObjectFilter* filter, std::atomic<bool>* stopFlag, int32 start,
                        int32 count);

private:
    const CmContainer* container;
    CmObjectFilter* filter;
    std::atomic<bool>* stopFlag;
    int32 startIndex;
    int32 runCount;
};

} // namespace Korvane

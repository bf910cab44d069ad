#include "base/core/thread/fthreadlist.h"

#include <algorithm>

namespace Korvane {

int32 FThreadList::collectThreadIds(uint32* ids) {
    return Os::listProcessThreadIds(ids, kMaxThreads);
}

bool FThreadList::take() {
    threadCount = collectThreadIds(threadIds);
    return threadCount >= 0;
}

void FThreadList::findNewThreads() {
    uint32 ids[kMaxThreads];
    const int32 count = collectThreadIds(ids);
    if (count <= threadCount) return;
    const uint32* first = threadIds;
    const uint32* firstEnd = threadIds + std::max(threadCount, 0);
    for (int32 i = 0; i < count && newThreadCount < kMaxNewThreads; ++i) {
        if (std::find(first, firstEnd, ids[i]) != firstEnd) continue;
        if (std::find(newThreadIds, newThreadIds + newThreadCount, ids[i]) != newThreadIds + newThreadCount) continue;
        newThreadIds[newThreadCount++] = ids[i];
    }
}

Os::ThreadHandle FThreadList::openNewThread(int32 index) const {
    if (index < 0 || index >= newThreadCount) return nullptr;
    return Os::openThread(newThreadIds[index]);
}

} // namespace Korvane

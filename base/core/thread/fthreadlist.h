// Snapshots of the process's threads, to find threads that other code started inside the process.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/os/system/osthread.h"

namespace Korvane {

struct FThreadList {
    static constexpr int32 kMaxThreads = 256;
    static constexpr int32 kMaxNewThreads = 32;

    // Both counts 0.
    FThreadList() = default;

    // Records the ids of the process's threads; true when the snapshot succeeded.
    bool take();
    // Takes a new snapshot and, when it holds more threads than the first, appends every id that is
    // neither in the first snapshot nor already found, until 32 are found. Found ids accumulate.
    void findNewThreads();
    // Opens the found thread at index for setting its priority and affinity (Os::setThreadPriority);
    // null for a bad index or a thread that is gone. The caller closes it with Os::closeThread.
    Os::ThreadHandle openNewThread(int32 index) const;

    // Writes the ids of the process's threads (at most kMaxThreads) into ids; the number written,
    // or -1 when the threads cannot be listed.
    static int32 collectThreadIds(uint32* ids);

    uint32 threadIds[kMaxThreads] = {};
    int32 threadCount = 0; // -1 after a failed snapshot
    uint32 newThreadIds[kMaxNewThreads] = {};
    int32 newThreadCount = 0;
};

} // namespace Korvane

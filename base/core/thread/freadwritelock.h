// Multiple-reader, single-writer lock.
#pragma once

#include "base/core/thread/flock.h"

namespace Korvane {

// Readers do not exclude each other; a writer excludes readers and other writers. A waiting writer
// enters only once no reader is inside, so a steady stream of readers can hold it off. The writing
// thread may take the write lock again (and read) while it writes; a thread that reads must not
// ask to write. All waits are without time limit.
class FReadWriteLock {
public:
    // The name is not used.
    explicit FReadWriteLock(const char8* name = nullptr);
    ~FReadWriteLock();
    FReadWriteLock(const FReadWriteLock&) = delete;
    FReadWriteLock& operator=(const FReadWriteLock&) = delete;

    bool isValid() const { return handle != nullptr; }

    void lockRead();
    void unlockRead();
    // The wait result (Os::kWaitSignalled, 0, once the lock is held).
    uint32 lockWrite();
    void unlockWrite();

private:
    Os::ReadWriteLockHandle handle;
};

} // namespace Korvane

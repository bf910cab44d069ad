// Counting semaphore.
#pragma once

#include "base/core/thread/flock.h"

namespace Korvane {

class FSemaphore {
public:
    // Counts up to 2,147,483,647. An initial count outside 0 to that leaves the semaphore invalid.
    // The name is accepted and ignored.
    explicit FSemaphore(int32 initialCount = 0, const char8* name = nullptr);
    ~FSemaphore();
    FSemaphore(const FSemaphore&) = delete;
    FSemaphore& operator=(const FSemaphore&) = delete;

    bool isValid() const { return handle != nullptr; }
    // Takes one count, waiting up to the time for it (negative: no limit); false on time-out or failure.
    bool wait(int32 milliseconds = -1);
    // Adds count (at least 1); false when the count would pass the maximum.
    bool signal(int32 count = 1);

private:
    Os::SemaphoreHandle handle;
};

} // namespace Korvane

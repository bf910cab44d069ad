// Auto-reset event: a signal lets one wait through and is then used up.
#pragma once

#include "base/core/thread/flock.h"

namespace Korvane {

class FEvent {
public:
    // Initially not signalled. The name is accepted for the callers' sake and not used.
    explicit FEvent(const char8* name = nullptr);
    ~FEvent();
    FEvent(const FEvent&) = delete;
    FEvent& operator=(const FEvent&) = delete;

    // Signals the event; it stays signalled until one wait takes the signal.
    bool signal();
    // Releases one thread waiting right now, if any, and leaves the event unsignalled.
    bool pulse();
    // Takes a signal that no wait took.
    bool reset();
    // Waits without a time limit; the wait result (Os::kWaitSignalled, 0, when signalled).
    uint32 wait();
    // Waits up to the time; true unless the time ran out (a failed wait also gives true).
    bool waitFor(uint32 milliseconds);

private:
    Os::EventHandle handle;
};

} // namespace Korvane

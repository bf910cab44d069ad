// Real-time scheduling for the threads that compute audio.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/os/realtime/osrealtime.h"

namespace Korvane {

// Registers audio threads with the system's audio scheduling service, so that they are scheduled like
// the host's own audio threads. The service is optional: without it (or without one of its entries)
// every operation quietly does nothing and the threads keep their ordinary priority.
//
// One object per process (instance()), made on the thread that builds the engine before any real-time
// thread runs; creation and the holder count are not locked. Each thread registers and reverts only
// itself, and holds at most one registration at a time.
class AudioThreadPriority {
public:
    // A registration of one thread; null for none. Owned by the thread that obtained it.
    using Handle = Os::AudioRegistration;

    // How the scheduling service is opened and closed (replaceable for tests).
    struct ServiceLoader {
        bool (*open)(Os::AudioSchedulerEntries& entries);
        void (*close)();
    };
    // The system's service.
    static ServiceLoader systemLoader();

    // The process-wide object; the first call creates it (acquiring the service) and arranges its
    // release at process exit.
    static AudioThreadPriority& instance();

    // Acquires the service once.
    explicit AudioThreadPriority(ServiceLoader loader = systemLoader());
    // Releases the holding taken by the constructor.
    ~AudioThreadPriority();
    AudioThreadPriority(const AudioThreadPriority&) = delete;
    AudioThreadPriority& operator=(const AudioThreadPriority&) = delete;

    // With the service open: one more holder. Otherwise, unless opening failed before, opens it (and
    // counts the holder when that worked); a failure is remembered and never retried.
    void acquire();
    // One holder less; the last one clears the entries and closes the service.
    void release();

    // True when all three entries of the service are present.
    bool isAvailable() const;

    // For the calling thread: reverts the previous registration (when given and reverting is
    // possible); with enable false returns null; otherwise registers the thread for the task
    // "Pro Audio" and sets it to critical (critical true) or high priority. Returns the new
    // registration, null when the service is missing or refused the thread (no priority is set then).
    Handle setThreadAudioPriority(bool enable, bool critical, Handle previous);

    // The calling pattern of a real-time thread whose real-time level (a setting of the multi-core
    // scheduler) changed: a level above 24 registers anew (critical above 25), reverting the held
    // registration first; a level of 24 or less gives up the held registration. Returns what the
    // thread holds afterwards.
    Handle applyRealtimeLevel(int32 level, Handle held);

    int32 getHolderCount() const { return holderCount; }
    bool hasLoadFailed() const { return loadFailed; }

private:
    ServiceLoader loader;
    bool loaded = false;
    int32 holderCount = 0;
    bool loadFailed = false;
    Os::AudioSchedulerEntries entries;
};

} // namespace Korvane

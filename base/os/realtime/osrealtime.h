// Real-time services of the platform: the nanosecond clock, the processor's spin-wait hint and the
// audio scheduling service through which threads that compute audio in real time ask to be scheduled
// ahead of ordinary threads.
#pragma once

#include <cstdint>

namespace Korvane::Os {

// The current time of the system's monotonic clock in nanoseconds; 0 when the clock cannot be read.
int64_t nanoseconds();

// Tells the processor that the calling thread is in a spin-wait loop.
void spinPause();

// A registration of one thread with the audio scheduling service (null: none).
struct AudioRegistrationRecord;
using AudioRegistration = AudioRegistrationRecord*;

// Scheduling levels of a registered thread.
enum AudioSchedulingLevel : int32_t {
    kAudioLevelNormal = 0, // what a new registration gets
    kAudioLevelHigh = 1,
    kAudioLevelCritical = 2,
};

// The entries of the audio scheduling service. Each may be null when the service lacks it.
struct AudioSchedulerEntries {
    // Registers the calling thread for a task (such as "Pro Audio"): remembers how the thread is
    // scheduled now and switches it to real-time scheduling. taskIndex (may be null) receives the
    // task's index. Null when the system refuses real-time scheduling to the thread; the thread is then
    // left as it was.
    AudioRegistration (*registerThread)(const char* task, uint32_t* taskIndex) = nullptr;
    // Sets the real-time level (an AudioSchedulingLevel) of a registered thread; false when refused.
    bool (*setLevel)(AudioRegistration registration, int32_t level) = nullptr;
    // Puts the registered thread back to the scheduling it had before registering and gives up the
    // registration. Only the registered thread itself may revert it. False for null.
    bool (*revertThread)(AudioRegistration registration) = nullptr;
};

// Opens the audio scheduling service: fills the entries and answers true, or false (entries cleared)
// when the system has no such service. Every successful open is matched by closeAudioScheduler.
bool openAudioScheduler(AudioSchedulerEntries& entries);
void closeAudioScheduler();

// How the calling thread is scheduled: true for real-time scheduling (first-in first-out or round
// robin), with its real-time priority in priority (may be null).
bool isCurrentThreadRealtime(int32_t* priority = nullptr);

} // namespace Korvane::Os

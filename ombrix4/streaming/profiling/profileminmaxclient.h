// Profiling clients: a ProfileMinMaxClient keeps its own count, minimum, maximum and sum of the
// measurements of a profile point from the moment it is added, so that a view can show statistics of its
// own period without disturbing anybody else's. Clients are added and removed on the user-interface thread
// by publishing a new client list that the measuring (audio) thread adopts without locks.
//
// Also the measurement timer on the streaming clock.
#pragma once

#include "base/core/object/atomic.h"
#include "base/core/object/funknown.h"

#include <atomic>

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;
using Korvane::tresult;
using Korvane::TUID;
using Korvane::uint32;

class ProfilePoint;

class ProfileMinMaxClient : public Korvane::FUnknown {
public:
    static constexpr Korvane::FUID iid{0xFA97F05A, 0xBE4A4B3A, 0x97507E16, 0xD733D5B4};

    // One reference; all statistics 0.
    ProfileMinMaxClient() = default;
    ProfileMinMaxClient(const ProfileMinMaxClient&) = delete;
    ProfileMinMaxClient& operator=(const ProfileMinMaxClient&) = delete;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // The measuring thread: one measurement of duration ticks and a weight.
    void addMeasurement(int64 duration, int64 weight);

    // Read-outs (another thread may see the fields of one measurement partly updated).
    int64 getCount() const { return count.load(std::memory_order_relaxed); }
    int64 getMinimum() const { return minimum.load(std::memory_order_relaxed); }
    int64 getMaximum() const { return maximum.load(std::memory_order_relaxed); }
    int64 getSum() const { return sum.load(std::memory_order_relaxed); }

private:
    virtual ~ProfileMinMaxClient() = default;

    std::atomic<int64> count{0};
    std::atomic<int64> minimum{0};
    std::atomic<int64> maximum{0};
    std::atomic<int64> sum{0};
    Korvane::AtomicCounter refCount{1};
};

// Edits of a point's client list (user-interface thread).
bool insertClientAt(ProfilePoint& point, int32 index, ProfileMinMaxClient* client);
bool removeClientAt(ProfilePoint& point, int32 index);
// Appends the client (taking a reference); true.
bool addClient(ProfilePoint& point, ProfileMinMaxClient* client);
// Removes the first entry of that client; false when it is not listed.
bool removeClient(ProfilePoint& point, ProfileMinMaxClient* client);

// A stopwatch on the streaming clock, in its ticks.
class MeasurementTimer {
public:
    explicit MeasurementTimer(bool startNow = false);
    void startTiming();
    // Elapsed ticks since startTiming, 0 when it was not started; stops the timer.
    int64 stopTiming();
    bool isRunning() const { return start != 0; }

private:
    int64 start = 0;
};

} // namespace Ombrix

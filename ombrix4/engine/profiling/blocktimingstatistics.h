// How long the engine's blocks (or the multi-core passes) take: the last value and the minimum, maximum and
// sum since the start, in performance-counter ticks, with the audio samples they cover; every value is also
// forwarded to the clients that views register, so that each view sees the figures since it last looked.
// A measuring point whose weight is the block's sample count.
#pragma once

#include "ombrix4/engine/profiling/profilepoint.h"

namespace Ombrix {

class ProfileMinMaxClient;

class BlockTimingStatistics {
public:
    BlockTimingStatistics() = default;
    BlockTimingStatistics(const BlockTimingStatistics&) = delete;
    BlockTimingStatistics& operator=(const BlockTimingStatistics&) = delete;

    // Audio side, one thread at a time: one value covering a number of samples. Takes a newly registered
    // client list over first, so a client added while blocks run receives values from the next block on.
    void add(int64 value, int64 samples) { point.addMeasurement(value, samples); }

    // User-interface side: the client gets one reference while registered.
    bool addClient(ProfileMinMaxClient* client);
    bool removeClient(ProfileMinMaxClient* client);

    int64 getLastValue() const { return point.getLast(); }
    // Since construction: the samples covered (0 before the first value), minimum, maximum and sum.
    int64 getSamples() const { return point.getCount(); }
    int64 getMinimum() const { return point.getMinimum(); }
    int64 getMaximum() const { return point.getMaximum(); }
    int64 getSum() const { return point.getSum(); }
    int32 getClientCount() const { return point.getClientCount(); }

    bool flag = false;

private:
    ProfilePoint point;
};

} // namespace Ombrix

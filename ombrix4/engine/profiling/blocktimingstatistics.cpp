#include "ombrix4/engine/profiling/blocktimingstatistics.h"

#include "ombrix4/streaming/profiling/profileminmaxclient.h"

namespace Ombrix {

bool BlockTimingStatistics::addClient(ProfileMinMaxClient* client) {
    return client && Ombrix::addClient(point, client);
}

bool BlockTimingStatistics::removeClient(ProfileMinMaxClient* client) {
    return client && Ombrix::removeClient(point, client);
}

} // namespace Ombrix

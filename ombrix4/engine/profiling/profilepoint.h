// A measuring point of the engine: the last duration and the count, minimum, maximum and sum of its
// measurements (in streaming-clock ticks), and the clients that get every measurement too.
//
// The client list is a counted array that the user-interface thread replaces by publishing a new one; the
// measuring thread adopts a published list at its next measurement with one compare-and-swap and never
// waits. An array the measuring thread may still read is freed only by a later publish: adoptions chain
// the arrays they replace (two adoptions can come without a publish between them), and every publish frees
// the whole chain.
#pragma once

#include "base/core/object/ftypes.h"

#include <atomic>

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;

class ProfileMinMaxClient;

// A client array: its element count, then the entries (counted references) and a terminating null.
struct alignas(8) ProfileClientList {
    int32 count = 0;
    // Chains arrays retired by adoptions that no publish has freed yet.
    ProfileClientList* nextRetired = nullptr;
    ProfileMinMaxClient** entries() { return reinterpret_cast<ProfileMinMaxClient**>(this + 1); }

    // A new array of count entries (all null, plus the terminator); null when memory is short.
    static ProfileClientList* make(int32 count);
    // Releases the entries and frees the array (null and the empty marker: nothing).
    static void destroy(ProfileClientList* list);
    // The same for a chain of retired arrays.
    static void destroyChain(ProfileClientList* list);
    // Published in place of an empty array.
    static ProfileClientList* emptyMarker();
};

class ProfilePoint {
public:
    ProfilePoint() = default;
    ~ProfilePoint();
    ProfilePoint(const ProfilePoint&) = delete;
    ProfilePoint& operator=(const ProfilePoint&) = delete;

    // The measuring thread: adopts a pending client list, then updates the point and every client.
    void addMeasurement(int64 duration, int64 weight = 1);

    // User-interface thread: frees a pending array not yet adopted and the retired array, then installs
    // the new one (none: the empty marker) as pending.
    void publishList(ProfileClientList* list);
    // The pending array or none, taken out.
    ProfileClientList* takePending();
    // The newest list: the pending one, else the one being adopted, else the current one (none for the
    // empty marker). User-interface thread.
    ProfileClientList* newestList() const;

    int64 getLast() const { return last.load(std::memory_order_relaxed); }
    int64 getCount() const { return count.load(std::memory_order_relaxed); }
    int64 getMinimum() const { return minimum.load(std::memory_order_relaxed); }
    int64 getMaximum() const { return maximum.load(std::memory_order_relaxed); }
    int64 getSum() const { return sum.load(std::memory_order_relaxed); }
    // Clients of the adopted list (measuring thread's count).
    int32 getClientCount() const { return clientCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int64> last{0};
    std::atomic<int64> count{0};
    std::atomic<int64> minimum{0};
    std::atomic<int64> maximum{0};
    std::atomic<int64> sum{0};
    std::atomic<ProfileClientList*> current{nullptr};
    std::atomic<ProfileClientList*> pending{nullptr};
    std::atomic<ProfileClientList*> retired{nullptr};
    std::atomic<ProfileClientList*> adopting{nullptr};
    std::atomic<int32> clientCount{0};
};

} // namespace Ombrix

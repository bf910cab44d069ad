// Atomic steps on 32-bit counters (reference counts and similar), each fully ordered.
#pragma once

#include "base/core/object/ftypes.h"

#include <atomic>

namespace Korvane {

using AtomicCounter = std::atomic<int32>;

// Adds 1 and returns the previous value.
inline int32 atomicFetchIncrement(AtomicCounter& counter) noexcept {
    return counter.fetch_add(1);
}

// Subtracts 1 and returns the previous value.
inline int32 atomicFetchDecrement(AtomicCounter& counter) noexcept {
    return counter.fetch_sub(1);
}

// Adds delta and returns the previous value.
inline int32 atomicFetchAdd(AtomicCounter& counter, int32 delta) noexcept {
    return counter.fetch_add(delta);
}

// Adds delta and returns the new value.
inline int32 atomicAdd(AtomicCounter& counter, int32 delta) noexcept {
    return counter.fetch_add(delta) + delta;
}

// Stores desired when the counter holds expected; true when the exchange took place.
inline bool atomicCompareExchange(AtomicCounter& counter, int32 expected, int32 desired) noexcept {
    return counter.compare_exchange_strong(expected, desired);
}

} // namespace Korvane

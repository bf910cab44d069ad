// A lock-free single-value exchange between one writing thread and one reading thread (for example
// settings made on the editing side and picked up by the audio thread once per block).
//
// Three copies of the value rotate: the writer fills its own copy and publishes it by swapping it with
// the middle one; the reader takes the middle one when a new value was published since its last take.
// Neither side ever waits, and the reader always sees a whole value, the latest one published. T must
// be default-constructible and copy- or move-assignable; copies are made outside any lock.
#pragma once

#include "base/core/object/ftypes.h"

#include <atomic>
#include <utility>

namespace Korvane {

template <class T> class TLockFreeExchange {
public:
    TLockFreeExchange() = default;
    explicit TLockFreeExchange(const T& initial) : slots{initial, initial, initial} {}
    TLockFreeExchange(const TLockFreeExchange&) = delete;
    TLockFreeExchange& operator=(const TLockFreeExchange&) = delete;

    // Writer side: the copy to fill before publish().
    T& writeBuffer() noexcept { return slots[back]; }
    // Writer side: makes the filled copy the latest value.
    void publish() noexcept {
        const uint8 old = middle.exchange(static_cast<uint8>(back | kFresh), std::memory_order_acq_rel);
        back = old & kSlotMask;
    }
    // Writer side: fills and publishes in one step.
    void write(T value) {
        slots[back] = std::move(value);
        publish();
    }

    // Reader side: true when a value was published since the last take.
    bool hasNewValue() const noexcept { return (middle.load(std::memory_order_acquire) & kFresh) != 0; }
    // Reader side: takes the latest published value when there is a new one; false (value untouched)
    // otherwise.
    bool read(T& value) {
        if (!take()) return false;
        value = slots[front];
        return true;
    }
    // Reader side: takes the latest value if there is a new one and returns the reader's copy.
    const T& current() noexcept {
        take();
        return slots[front];
    }

private:
    static constexpr uint8 kSlotMask = 3;
    static constexpr uint8 kFresh = 4;

    bool take() noexcept {
        if ((middle.load(std::memory_order_relaxed) & kFresh) == 0) return false;
        const uint8 old = middle.exchange(front, std::memory_order_acq_rel);
        front = old & kSlotMask;
        return true;
    }

    T slots[3]{};
    std::atomic<uint8> middle{1};
    uint8 back = 0;  // owned by the writer
    uint8 front = 2; // owned by the reader
};

} // namespace Korvane

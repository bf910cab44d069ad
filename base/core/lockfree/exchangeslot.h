// The lock-free hand-over of one object from a writing thread to a reading (real-time) thread.
//
// Four words: current (what the reader uses), posted (handed over, not yet taken; the value 1 stands for
// a posted emptiness), retired (the reader's previous current, for the writer side to dispose of) and in
// transit (the value being taken, so that the writer side can always see the latest value). The reader
// takes a posted value at a point of its own choosing and never frees anything; the writer side disposes
// of replaced and retired objects. One writer thread and one reader thread per slot. A post that meets a
// take under way waits for that take's few instructions to end (the writer is never the real-time side).
//
// Dispose is a default-constructible callable taking T*: how a dropped object goes (release, delete).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace Korvane {

template <class T, class Dispose> class ExchangeSlot {
public:
    ExchangeSlot() = default;
    ~ExchangeSlot() { clear(); }
    ExchangeSlot(const ExchangeSlot&) = delete;
    ExchangeSlot& operator=(const ExchangeSlot&) = delete;

    // Reader side: the object in use (null when none).
    T* get() const noexcept { return toObject(current.load(std::memory_order_acquire)); }

    // Reader side: takes over a posted value, if any; the previous current one becomes the retired one.
    // True when a value was taken. Never blocks, never frees.
    bool take() noexcept {
        uintptr_t p = posted.load(std::memory_order_acquire);
        if (p == 0) return false;
        uintptr_t taken = 0;
        for (;;) {
            inTransit.store(p, std::memory_order_seq_cst);
            if (posted.compare_exchange_weak(p, 0, std::memory_order_seq_cst)) {
                taken = p;
                break;
            }
            if (p == 0) break;
        }
        if (taken != 0) {
            retired.store(current.load(std::memory_order_relaxed), std::memory_order_seq_cst);
            current.store(taken == kEmpty ? 0 : taken, std::memory_order_seq_cst);
        }
        inTransit.store(0, std::memory_order_seq_cst);
        return taken != 0;
    }

    // Writer side: hands an object over (null: the slot is to become empty). An object posted earlier
    // and not yet taken, and a retired one, are disposed of first.
    void post(T* value) {
        const uintptr_t v = value ? reinterpret_cast<uintptr_t>(value) : kEmpty;
        for (;;) {
            uintptr_t p = posted.load(std::memory_order_seq_cst);
            if (p != 0) {
                if (posted.compare_exchange_strong(p, 0, std::memory_order_seq_cst)) dispose(p);
                continue;
            }
            // A take under way writes the retired word after it emptied the posted one: wait for it to end,
            // so that the retired object it leaves is seen and never overwritten by the next take.
            if (inTransit.load(std::memory_order_seq_cst) != 0) {
                std::this_thread::yield();
                continue;
            }
            uintptr_t r = retired.load(std::memory_order_seq_cst);
            if (r != 0) {
                if (retired.compare_exchange_strong(r, 0, std::memory_order_seq_cst)) dispose(r);
                continue;
            }
            uintptr_t expected = 0;
            if (posted.compare_exchange_strong(expected, v, std::memory_order_seq_cst)) return;
        }
    }

    // Writer side: the latest value (posted, else in transit, else current); null for emptiness.
    T* latest() const noexcept {
        uintptr_t v = posted.load(std::memory_order_seq_cst);
        if (v == 0) v = inTransit.load(std::memory_order_seq_cst);
        if (v == 0) v = current.load(std::memory_order_seq_cst);
        return toObject(v);
    }

    // Writer side: the posted value taken back out of the slot (so that it is not taken over), or null
    // when nothing was posted; emptiness taken back answers null too. The caller owns what it got.
    T* takeBackPosted() noexcept {
        uintptr_t p = posted.load(std::memory_order_seq_cst);
        while (p != 0)
            if (posted.compare_exchange_weak(p, 0, std::memory_order_seq_cst)) return toObject(p);
        return nullptr;
    }

    // Writer side: the retired value taken out of its word, or null. The caller owns what it got.
    T* takeBackRetired() noexcept { return toObject(retired.exchange(0, std::memory_order_seq_cst)); }

    // Writer side: disposes of the object the reader retired, if any.
    void disposeRetired() { dispose(retired.exchange(0, std::memory_order_seq_cst)); }

    // Shut-down (no reader running): every word emptied and its object disposed of.
    void clear() {
        dispose(current.exchange(0));
        dispose(posted.exchange(0));
        dispose(retired.exchange(0));
        inTransit.store(0);
    }

private:
    static constexpr uintptr_t kEmpty = 1;
    static T* toObject(uintptr_t v) noexcept { return v <= kEmpty ? nullptr : reinterpret_cast<T*>(v); }
    static void dispose(uintptr_t v) {
        if (v > kEmpty) Dispose{}(reinterpret_cast<T*>(v));
    }

    std::atomic<uintptr_t> current{0};
    std::atomic<uintptr_t> posted{0};
    std::atomic<uintptr_t> retired{0};
    std::atomic<uintptr_t> inTransit{0};
};

// Disposers for the common cases.
struct DeleteDisposer {
    template <class T> void operator()(T* object) const { delete object; }
};
struct ReleaseDisposer {
    template <class T> void operator()(T* object) const { object->release(); }
};

} // namespace Korvane

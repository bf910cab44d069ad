// Pools of ready voice filters, one per voice filter class, sorted into buckets by key. Building a voice
// filter is heavy (an engine instance and large buffers) and voices start on the audio thread, so a stream
// filter takes a ready filter from its bucket for a starting voice and gives it back when the voice stops.
//
// - Buckets are made (and filled with kRefillCount filters) by the first stream filter of a key, on the
//   thread that makes stream filters, and published complete on a list (release store, acquire loads).
// - The idle pass ("Idle" message to notify) refills every bucket to kRefillCount ready filters.
// - acquire and release run on the audio thread: lock-free, no allocation. The audio thread never builds a
//   filter: when a bucket is empty the voice plays without a filter and the shortfall is counted.
#pragma once

#include "base/core/lockfree/lockfreestack.h"
#include "base/core/messages/fmessage.h"
#include "base/core/object/cmobject.h"

#include <atomic>
#include <mutex>

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;

// Channels, mode and sample rate (compared exactly). PSOLA: (channels, 0, 0.0); soloist (channels, mode,
// rate); the direct kinds (channels, 0, rate).
struct FilterKey {
    int32 channels = 0;
    int32 mode = 0;
    float sampleRate = 0.0f;
    bool operator==(const FilterKey& other) const {
        return channels == other.channels && mode == other.mode && sampleRate == other.sampleRate;
    }
};

template <class T> class VoiceStreamFilterPool : public Korvane::CmObject {
public:
    static constexpr int32 kRefillCount = 10;
    static constexpr int32 kNodesPerBlock = 256;

    // The pool of the class (made on first use; the first use is a stream filter's construction, never
    // the audio thread).
    static VoiceStreamFilterPool& instance() {
        static VoiceStreamFilterPool pool;
        return pool;
    }

    VoiceStreamFilterPool() = default;
    ~VoiceStreamFilterPool() override {
        FilterBucket* bucket = head.exchange(nullptr, std::memory_order_acquire);
        while (bucket) {
            FilterBucket* next = bucket->next.load(std::memory_order_relaxed);
            T* filter = nullptr;
            while (bucket->ready.pop(filter))
                delete filter;
            delete bucket;
            bucket = next;
        }
    }

    // Makes the bucket of the key unless one exists, filled with kRefillCount new filters.
    void registerKey(const FilterKey& key) {
        std::lock_guard<std::mutex> guard(registration);
        if (find(key)) return;
        auto* bucket = new FilterBucket(key);
        fill(*bucket);
        // Published complete: the audio thread and the idle pass walk the list without a lock.
        FilterBucket* last = head.load(std::memory_order_acquire);
        if (!last) {
            head.store(bucket, std::memory_order_release);
            return;
        }
        while (FilterBucket* next = last->next.load(std::memory_order_acquire))
            last = next;
        last->next.store(bucket, std::memory_order_release);
    }

    // A ready filter of the key, or none (counted as a shortfall). Audio thread: no lock, no allocation.
    T* acquire(const FilterKey& key) {
        FilterBucket* bucket = find(key);
        T* filter = nullptr;
        if (!bucket || !bucket->ready.pop(filter)) {
            shortfalls.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        bucket->count.fetch_sub(1, std::memory_order_relaxed);
        return filter;
    }

    // Gives a filter back to the bucket of its key. Audio thread: every filter of a bucket has a node
    // reserved, so the push never grows the node pool. False (the filter is kept aside, never freed on
    // this thread) when no bucket has the key.
    bool release(T* filter, const FilterKey& key) {
        if (!filter) return false;
        FilterBucket* bucket = find(key);
        if (!bucket || !bucket->ready.tryPush(filter)) {
            lost.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        bucket->count.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // The idle refill: "Idle" fills every bucket back to kRefillCount ready filters; true. Other messages:
    // false.
    bool notify(Korvane::FMessage& message) override {
        if (!message.hasName("Idle")) return false;
        for (FilterBucket* bucket = head.load(std::memory_order_acquire); bucket;
             bucket = bucket->next.load(std::memory_order_acquire))
            fill(*bucket);
        return true;
    }

    // Read-outs (snapshots).
    int32 readyCount(const FilterKey& key) const {
        const FilterBucket* bucket = find(key);
        return bucket ? bucket->count.load(std::memory_order_relaxed) : -1;
    }
    int32 builtCount(const FilterKey& key) const {
        const FilterBucket* bucket = find(key);
        return bucket ? bucket->built.load(std::memory_order_relaxed) : -1;
    }
    int32 bucketCount() const {
        int32 n = 0;
        for (const FilterBucket* b = head.load(std::memory_order_acquire); b;
             b = b->next.load(std::memory_order_acquire))
            ++n;
        return n;
    }
    int64 shortfallCount() const { return shortfalls.load(std::memory_order_relaxed); }
    int64 lostCount() const { return lost.load(std::memory_order_relaxed); }

private:
    struct FilterBucket {
        explicit FilterBucket(const FilterKey& keyIn) : ready(kNodesPerBlock), key(keyIn) {}
        Korvane::TLockFreeStack<T*> ready;
        std::atomic<int32> count{0};
        std::atomic<int32> built{0}; // filters ever made for the bucket (each has a node reserved)
        FilterKey key;
        std::atomic<FilterBucket*> next{nullptr};
    };

    FilterBucket* find(const FilterKey& key) const {
        for (FilterBucket* b = head.load(std::memory_order_acquire); b; b = b->next.load(std::memory_order_acquire))
            if (b->key == key) return b;
        return nullptr;
    }

    // Non-real-time: builds filters until the bucket holds kRefillCount ready ones.
    void fill(FilterBucket& bucket) {
        std::lock_guard<std::mutex> guard(filling);
        while (bucket.count.load(std::memory_order_relaxed) < kRefillCount) {
            if (!bucket.ready.reserve(bucket.built.load(std::memory_order_relaxed) + 1)) return;
            T* filter = new T(bucket.key.channels, bucket.key.sampleRate, bucket.key.mode);
            bucket.built.fetch_add(1, std::memory_order_relaxed);
            if (!bucket.ready.push(filter)) {
                delete filter;
                bucket.built.fetch_sub(1, std::memory_order_relaxed);
                return;
            }
            bucket.count.fetch_add(1, std::memory_order_relaxed);
        }
    }

    std::atomic<FilterBucket*> head{nullptr};
    std::mutex registration;
    std::mutex filling;
    std::atomic<int64> shortfalls{0};
    std::atomic<int64> lost{0};
};

} // namespace Ombrix

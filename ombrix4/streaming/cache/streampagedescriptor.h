// One page of a page stream: which part of the stream's file it covers, the memory that holds it (a cache
// page lent by the page cache, a preload buffer of its own, or none), how far its data has come (its state)
// and who holds it.
//
// The audio threads read buffer and state, change the hold counts and store needed and vp; everything
// else is changed by the stream preload thread, the disk read threads and the page streams under their
// locks. The fields that cross threads are atomics; a reader may use a page only when it has a buffer and
// its state is ready (the state is stored with release order after the data, and read with acquire).
#pragma once

#include "base/core/object/atomic.h"
#include "base/core/object/ftypes.h"

#include <atomic>

namespace Ombrix {

class IStreamPageOwner;
struct PageReadRequest;

// Page states.
enum StreamPageState : Korvane::uint8 {
    kPageEmpty = 0,   // no valid data
    kPageQueued = 1,  // a read request was filed
    kPageReading = 2, // the read was issued
    kPageReady = 3,   // the buffer holds the page's data
    kPageFailed = 4,  // the read delivered too few bytes or the stream refused the data
};

// Bits of a descriptor's preload field.
constexpr Korvane::uint8 kPreloadBufferFlag = 1;  // the buffer is a preload buffer
constexpr Korvane::uint8 kPreloadCountedFlag = 2; // its read completed: its units count as preload loaded

struct StreamPageDescriptor {
    // The page's memory: a cache page, a preload buffer (preload set) or none.
    std::atomic<void*> buffer{nullptr};
    // The page stream whose array holds the descriptor (not counted).
    IStreamPageOwner* stream = nullptr;
    // The page's number in its stream's file.
    Korvane::int32 pageIndex = 0;
    // Bytes of file data the page covers (at least 1).
    Korvane::int32 size = 0;
    // Bytes the page's buffer must hold (equal to size when the layout is made).
    Korvane::int32 bufferSize = 0;
    // A StreamPageState.
    std::atomic<Korvane::uint8> state{kPageEmpty};
    // Not 0 when the buffer is a preload buffer (kPreloadBufferFlag, with kPreloadCountedFlag once its read
    // completed), 0 for a cache page and whenever there is no buffer.
    std::atomic<Korvane::uint8> preload{0};
    // Preload ranges covering the page.
    Korvane::AtomicCounter preloadHolds{0};
    // Voice play ranges covering the page, plus one per reader waiting for it.
    Korvane::AtomicCounter voiceHolds{0};
    // Holds of other holders (treated like voice holds).
    Korvane::AtomicCounter otherHolds{0};
    // The read queued or running for the page.
    std::atomic<PageReadRequest*> request{nullptr};
    // The descriptor's place in the cache's used index while it holds a cache page (cache lock).
    double cacheKey = 0;
    // When the earliest voice reaches the page, on the streaming clock; 0: not needed by a voice.
    std::atomic<double> needed{0};
    // The highest priority of the voices that hold the page; low values are dropped first.
    std::atomic<float> vp{0};

    StreamPageDescriptor() = default;
    // Releases the buffer.
    ~StreamPageDescriptor();
    StreamPageDescriptor(const StreamPageDescriptor&) = delete;
    StreamPageDescriptor& operator=(const StreamPageDescriptor&) = delete;

    // Gives the page a preload buffer of its buffer size within the page cache's preload budget; the
    // descriptor must have no buffer. The buffer, or null when the budget or the memory refused.
    void* allocatePreloadBuffer();
    // Turns the cache page the descriptor holds into a preload buffer (the cache gets a fresh page in its
    // place, or, for a short page, the data is copied into a buffer of its own). False when the budget or
    // the memory refused; the descriptor is then unchanged.
    bool convertToPreloadBuffer();
    // Gives the buffer back: a preload buffer is freed (state empty), a cache page goes back to the cache.
    void releaseBuffer();
    // The descriptor's trace text in one of four process-wide text slots (slot modulo 4), so that a trace
    // line can show up to four descriptions; the empty text when tracing is off.
    const char* describe(Korvane::int32 slot) const;
    // The page's byte position in its file: the stream's page size x page index.
    Korvane::int64 pagePosition() const;

    // Shorthands.
    void* getBuffer() const { return buffer.load(std::memory_order_acquire); }
    Korvane::uint8 getState() const { return state.load(std::memory_order_acquire); }
    void setState(Korvane::uint8 value) { state.store(value, std::memory_order_release); }
    PageReadRequest* getRequest() const { return request.load(std::memory_order_acquire); }
    double getNeeded() const { return needed.load(std::memory_order_relaxed); }
    float getVp() const { return vp.load(std::memory_order_relaxed); }
    // A page readers may use: it has a buffer and its state is ready.
    bool isReady() const { return getState() == kPageReady && getBuffer() != nullptr; }
    bool hasPreloadBuffer() const { return (preload.load() & kPreloadBufferFlag) != 0; }
};

// Folds a page state into a summary of the states of several pages (0: nothing folded in yet); states
// above 4 count as 4. A failed page makes the summary failed; otherwise it tells whether the pages are all
// ready (3), some are being read (2) or some still wait (1), or all are empty (0).
Korvane::int32 combinePageStates(Korvane::int32 summary, Korvane::int32 state);

} // namespace Ombrix

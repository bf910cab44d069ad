// Pools of spare audio buffer memory.
#pragma once

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/thread/flock.h"

namespace Korvane {

class AudioBuffer;

// Recycles buffer memory: a released buffer's memory waits as a spare until a buffer asks for at most
// that much. A limit above 0 bounds the spares kept (the smallest is dropped first); 0 or less keeps all.
// Thread-safe: each pool has its own lock.
class AudioBufferPool {
public:
    explicit AudioBufferPool(int32 limit = -1);
    AudioBufferPool(const AudioBufferPool&) = delete;
    AudioBufferPool& operator=(const AudioBufferPool&) = delete;
    ~AudioBufferPool();

    // Gives a buffer without memory the last spare that holds size bytes; otherwise (or when the buffer
    // has memory) the buffer makes sure of size bytes itself. Size 0 does nothing.
    void acquire(AudioBuffer& buffer, uint32 size);
    // Moves the buffer's memory into a new spare (the buffer is left without memory).
    void release(AudioBuffer& buffer);
    // Drops spares from the end until at most count remain; a negative count does nothing.
    void trim(int32 count);

    int32 spareCount() const;
    // Capacity of the spare at an index (0 for a bad index); for tests and diagnostics.
    uint32 spareCapacity(int32 index) const;
    int32 getLimit() const { return limit; }

    // The pool of block memory of the block caches (unlimited; emptied at exit).
    static AudioBufferPool& blockPool();

private:
    // Takes the last emptied spare object, or a new one when none waits.
    AudioBuffer* takeShell();
    // Keeps an emptied spare object for the next release (releases it when it cannot be kept).
    void keepShell(AudioBuffer* shell);

    CmArray spares; // owning: AudioBuffer objects holding only memory
    // Owning: spare objects whose memory went to a buffer. Releasing a buffer fills one of them again, so
    // that recycling memory allocates nothing once a pool has handed out its spares.
    CmArray shells;
    mutable FLock lock{"FLock"};
    int32 limit;
};

} // namespace Korvane

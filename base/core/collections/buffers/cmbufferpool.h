// A lock-protected store of spare byte buffers.
#pragma once

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/thread/flock.h"

namespace Korvane {

// Hands out byte memory from spare CmBuffers and takes it back, so that code which needs large buffers
// again and again does not allocate each time. The buffers in the pool belong to it: taking one out
// hands its reference to the caller (obtain) or consumes it (acquire); giveBack and store hand it back.
// Every operation that reads or changes the pool holds the pool's lock; the buffers themselves are not
// locked. The pool keeps no upper bound of its own: callers trim it.
class CmBufferPool {
public:
    CmBufferPool();
    // Releases every pooled buffer.
    ~CmBufferPool();
    CmBufferPool(const CmBufferPool&) = delete;
    CmBufferPool& operator=(const CmBufferPool&) = delete;

    // Gives the buffer at least size bytes: a buffer with memory is resized to size; one without takes
    // over the memory of the first pooled buffer of at least size bytes (its sizes included), or else
    // gets size new bytes. Nothing for size 0.
    void acquire(Buffer& buffer, uint32 size);
    // Moves the buffer's memory into a new pooled CmBuffer and leaves the buffer empty. Nothing for a
    // buffer without memory.
    void giveBack(Buffer& buffer);
    // The first pooled buffer of at least size bytes, taken out of the pool; otherwise (and for size 0)
    // a new CmBuffer of size bytes (null when none can be made). The caller owns the reference.
    CmBuffer* obtain(uint32 size);
    // Takes the buffer into the pool when it has memory; releases an empty one. Nothing for null.
    void store(CmBuffer* buffer);
    // Releases pooled buffers from the end until at most keep remain. Nothing for keep < 0.
    void trim(int32 keep);
    // Number of pooled buffers.
    int32 count() const;

private:
    CmBuffer* pooledAt(int32 index) const { return static_cast<CmBuffer*>(buffers.at(index)); }
    // Index of the first pooled buffer of at least size bytes, -1 when none. The lock must be held.
    int32 findFitting(uint32 size) const;

    CmArray buffers{0, 10};
    mutable FLock lock{"FLock"};
};

} // namespace Korvane

// A one-block read-and-write cache in front of a seekable stream.
#pragma once

#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/streams/fstream.h"

namespace Korvane {

class CmBufferPool;

// Caches one block of the source. Every transfer to the source is one whole block at a block-aligned
// position, which is what files opened for unbuffered access need; the destructor trims a file source
// back to the logical size. Nothing here locks.
//
// The logical size (end) is the source's size when it was attached, grown by writes beyond it. Bytes of
// the last block beyond end reach the source as zeros.
//
// A pool, when given, must outlive the stream: the block memory is taken from it and given back to it.
class FBufferedStream : public FStream {
public:
    KR_DECLARE_CLASS(FBufferedStream, FStream)

    enum Flags : uint16 {
        kWritable = 1 << 0,
        kBlockChanged = 1 << 1,
        kWriteFailed = 1 << 2, // sticky: every later write answers -1
        kDoubleBuffer = 1 << 3,
    };

    // blockSize bytes of block memory (from the pool when given), then setSource (source). A block size
    // of 0, or memory that cannot be had, leaves a stream that reads nothing and refuses writes.
    FBufferedStream(FStream* source, uint32 blockSize, bool writable = false, CmBufferPool* pool = nullptr);
    // The same source (a reference of its own), a copy of the block with its content, the positions,
    // the flags and the pool.
    FBufferedStream(const FBufferedStream& other);
    // A writable stream flushes and trims a file source to the logical size; then the source is released
    // and the block memory goes back to the pool.
    ~FBufferedStream() override;

    // Null for a null stream; a new writable stream without pool. Over a file stream with a sector size,
    // a block size below the sector size or not a multiple of it becomes the sector size.
    static FBufferedStream* create(FStream* stream, uint32 blockSize);

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // Releases the old source and keeps the new one (one reference): takes its byte order, its position
    // and its size as the logical size; the cache starts empty.
    void setSource(FStream* stream);
    FStream* getSource() const { return source; }

    bool isWritable() const { return (flags & kWritable) != 0; }
    void setWritable(bool state);
    uint16 getFlags() const { return flags; }
    uint32 getBlockSize() const { return blockSize; }
    int64 getBlockIndex() const { return blockIndex; }
    // The logical size.
    int64 getEnd() const { return end; }
    // Valid bytes of the cached block (0: nothing loaded).
    uint32 getBlockFill() const { return block.getFillSize(); }

    int64 readRaw(void* buffer, int64 size) override;
    // -1 when not writable or once a write failed.
    int64 writeRaw(const void* buffer, int64 size) override;
    // Negative targets become 0; a stream that is not writable stays within the logical size. Leaving the
    // cached block flushes it.
    int64 seek(int64 offset, int32 mode) override;
    int64 tell() override { return position; }
    CmObject* clone() const override;
    void reset() override { seek(0, kSeekSet); }
    // Writes the cached block when it was changed (the whole block), then empties the cache.
    void flush() override;

protected:
    // Called first by every read and write step; the double-buffered stream switches blocks here.
    virtual void prepareAccess(bool reading);

    // Start of block index in the source.
    int64 blockStart(int64 index) const { return index * static_cast<int64>(blockSize); }
    // Loads block index into the buffer: min (blockSize, end - start) bytes; answers the count delivered
    // (the buffer's fill size). Nothing is read when the source cannot be positioned there.
    uint32 loadBlock(Buffer& buffer, int64 index);
    // Copies what the buffer holds for the current position, at most size bytes, and moves on; 0 when it
    // holds nothing there.
    int64 serveFrom(Buffer& buffer, uint8* destination, int64 size);
    // Block memory of blockSize bytes, all zero, from the pool or allocated; false when none can be had.
    bool takeMemory(Buffer& buffer);
    void giveMemory(Buffer& buffer);

    FStream* source = nullptr;
    CmBuffer block;
    int64 blockIndex = 0;
    int64 position = 0;
    int64 end = 0;
    uint16 flags = 0;
    CmBufferPool* pool = nullptr;
    uint32 blockSize = 0;
};

} // namespace Korvane

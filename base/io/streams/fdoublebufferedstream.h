// The buffered stream with a second block for reading back what is being written.
#pragma once

#include "base/io/streams/fbufferedstream.h"

namespace Korvane {

// Keeps the block being written apart from a block read back, so that a writer can read earlier parts
// of its output in between writes without losing its partly written block. Seeking only moves the
// position; the blocks are switched when a read or write step begins. It names itself "FBufferedStream".
class FDoubleBufferedStream : public FBufferedStream {
public:
    FDoubleBufferedStream(FStream* source, uint32 blockSize, bool writable = false, CmBufferPool* pool = nullptr);
    FDoubleBufferedStream(const FDoubleBufferedStream& other);
    // The read block goes back to the pool (or is freed), then the buffered stream's destructor.
    ~FDoubleBufferedStream() override;

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    int64 readRaw(void* buffer, int64 size) override;
    CmObject* clone() const override;

    // -1: no block read back.
    int64 getReadBlockIndex() const { return readBlockIndex; }
    int64 getWriteBlockIndex() const { return writeBlockIndex; }

protected:
    void prepareAccess(bool reading) override;

private:
    CmBuffer readBlock;
    int64 readBlockIndex = -1;
    int64 writeBlockIndex = 0;
};

} // namespace Korvane

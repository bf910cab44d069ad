// A read-ahead stream that reads its source in blocks.
#pragma once

#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/streams/fstream.h"

namespace Korvane {

// Reads the source block by block: large requests go straight into the caller's memory, and only the tail
// of a request goes through the stream's own block, from which the following small reads are served.
// Positions are absolute in the source. It never writes. Nothing here locks.
class FBlockStreamReader : public FStream {
public:
    KR_DECLARE_CLASS(FBlockStreamReader, FStream)

    // No source, no block memory.
    FBlockStreamReader() noexcept;
    // Keeps the source (one reference) and starts at its position. A block size of 0 (or memory that
    // cannot be had) passes every read straight to the source.
    FBlockStreamReader(FStream* source, uint32 blockSize);
    // The same source (a reference of its own), a copy of the block, position, offset and remaining.
    FBlockStreamReader(const FBlockStreamReader& other);
    ~FBlockStreamReader() override;

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    FStream* getSource() const { return source; }
    uint32 getBlockSize() const { return block.getSize(); }
    // Where in the block the next byte comes from, and how many unread bytes it holds from there.
    uint32 getOffset() const { return offset; }
    uint32 getRemaining() const { return remaining; }

    int64 readRaw(void* buffer, int64 size) override;
    // Answers 0: nothing is ever written.
    int64 writeRaw(const void* buffer, int64 size) override;
    // Modes 0 and 1; a target inside the block moves only within it. Other modes answer -1.
    int64 seek(int64 offset, int32 mode) override;
    int64 tell() override { return position; }
    CmObject* clone() const override;
    void reset() override { seek(0, kSeekSet); }
    // The source's flush; the read-ahead is dropped and the position is the source's.
    void flush() override;

protected:
    // Moves to the absolute source position target.
    int64 moveTo(int64 target);
    // One read of the source, its answer bounded to 0 .. size.
    int64 readSource(void* buffer, int64 size);

    FStream* source = nullptr;
    CmBuffer block;
    int64 position = 0;
    uint32 offset = 0;
    uint32 remaining = 0;
};

} // namespace Korvane

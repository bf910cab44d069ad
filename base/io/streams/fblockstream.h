// The block reader plus block-wise writing and a logical origin inside the source.
#pragma once

#include "base/io/streams/fblockstreamreader.h"

namespace Korvane {

// Reads (like FBlockStreamReader) or writes its source only in whole blocks, in sequence. Byte 0 of the
// stream is the source position origin. In writing mode offset and remaining of the reader are the write
// position and fill count of the one partial block kept back; flush pads it with zeros and writes it.
// A stream in reading mode never writes; one in writing mode never reads.
class FBlockStream : public FBlockStreamReader {
public:
    KR_DECLARE_CLASS(FBlockStream, FBlockStreamReader)

    FBlockStream() noexcept = default;
    FBlockStream(bool writing, FStream* source, uint32 blockSize, int64 origin = 0);
    FBlockStream(const FBlockStream& other);

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    bool isWriting() const { return writing; }
    int64 getOrigin() const { return origin; }

    // 0 in writing mode.
    int64 readRaw(void* buffer, int64 size) override;
    // 0 in reading mode.
    int64 writeRaw(const void* buffer, int64 size) override;
    // Modes 0 and 1 (others -1), in stream terms. A target inside a block re-reads the block's leading
    // part (-1 when it comes up short). In writing mode only block-aligned targets are taken, and not
    // while a partial block is kept back, unless the target is the current position.
    int64 seek(int64 offset, int32 mode) override;
    int64 tell() override { return position - origin; }
    CmObject* clone() const override;
    // Writing: a kept-back partial block is padded with zeros and written. Then the source's flush, the
    // block is empty and the position is the source's.
    void flush() override;

private:
    int64 origin = 0;
    bool writing = false;
};

} // namespace Korvane

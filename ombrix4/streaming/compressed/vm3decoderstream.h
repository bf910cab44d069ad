// The byte stream a compressed sample file is read through: it reads the file's blocks one after the other
// and answers each as 128 interleaved 16-bit frames (little-endian). Positions are in decoded bytes; a seek
// goes to the start of the block that holds the position.
#pragma once

#include "base/core/streams/fstream.h"
#include "ombrix4/streaming/compressed/vm3decoderinfo.h"

#include <vector>

namespace Ombrix {

class VM3DecoderStream : public Korvane::FStream {
    KR_DECLARE_CLASS(VM3DecoderStream, FStream)

    // Reads the blocks the index places in the source (one reference kept), which it positions at the
    // first block. The index must have passed vm3CheckHeader or vm3CheckIndex.
    VM3DecoderStream(Korvane::FStream* source, const VM3DecoderInfo& index);
    VM3DecoderStream(const VM3DecoderStream&) = delete;
    ~VM3DecoderStream() override;

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // Decodes the current block into the buffer, which must take a whole block (getRawBlockSize bytes),
    // and moves on to the next; answers size. 0 past the last block, for a smaller size, or when the block
    // cannot be read whole or does not decode (a damaged file); the current block then stays.
    int64 readRaw(void* buffer, int64 size) override;
    // Nothing is written: 0.
    int64 writeRaw(const void* buffer, int64 size) override;
    // Positions in decoded bytes, from the start (mode 0), the current block's start (1) or the end (2):
    // the block holding the position becomes the current one and the source goes to it. Answers the
    // position asked for, or -1 (nothing changed) outside 0 ... the end or when the source cannot go there.
    int64 seek(int64 offset, int32 mode) override;
    // The current block's start in decoded bytes.
    int64 tell() override;
    // A reading session cannot be copied: null.
    CmObject* clone() const override;
    void reset() override { seek(0, kSeekSet); }
    // The source's flush.
    void flush() override;

    int32 getRawBlockSize() const { return rawBlockSize; }
    int32 getCurrentBlock() const { return currentBlock; }

private:
    Korvane::FStream* source = nullptr;
    VM3DecoderInfo index;
    int32 rawBlockSize = 0; // decoded bytes of one block: channels x 128 x 2
    int32 channels = 0;
    int32 currentBlock = 0;
    int64 sourcePosition = -1;     // where the source stands, when known
    std::vector<uint8> readBuffer; // one block as the file holds it, at most (128 + 1) x channels x 2 bytes
    std::vector<int16> frames;     // one decoded block
};

} // namespace Ombrix

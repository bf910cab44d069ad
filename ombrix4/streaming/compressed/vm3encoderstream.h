// The byte stream a compressed sample file is written through: it takes whole blocks of 128 interleaved
// 16-bit frames, codes each at once and keeps the coded sample in memory, because the sizes the blocks take
// in the file are only known once the block table has been fitted; flush then writes every block, padded to
// its run's size, to the target behind the header.
#pragma once

#include "base/core/streams/fstream.h"
#include "ombrix4/streaming/compressed/vm3blockencoder.h"

#include <vector>

namespace Ombrix {

class VM3EncoderStream : public Korvane::FStream {
    KR_DECLARE_CLASS(VM3EncoderStream, FStream)

    // Codes frames of channels channels into the target (one reference kept), whose data area starts at
    // the header's end.
    VM3EncoderStream(Korvane::FStream* target, int32 channels);
    VM3EncoderStream(const VM3EncoderStream&) = delete;
    ~VM3EncoderStream() override;

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // Nothing is read back: 0.
    int64 readRaw(void* buffer, int64 size) override;
    // Codes every whole block of 128 frames in the bytes (16-bit little-endian, interleaved); answers the
    // bytes taken (a trailing partial block is not). Nothing is taken once the data was written out, or when
    // the block table could not hold more blocks.
    int64 writeRaw(const void* buffer, int64 size) override;
    // The encoder only goes forward: -1.
    int64 seek(int64 offset, int32 mode) override;
    // The bytes of the frames coded so far (blocks x 128 frames x frame size).
    int64 tell() override;
    // A coding session cannot be copied: null.
    CmObject* clone() const override;
    void reset() override {}
    // The first time: fits the block table and writes every block, followed by its padding, behind the
    // header (false afterwards from hasWrittenData when the table could not be fitted). Then the target's
    // flush.
    void flush() override;

    Korvane::FStream* getTarget() const { return target; }
    int32 getChannelCount() const { return encoder.getChannelCount(); }
    int32 getBlockCount() const { return encoder.getBlockCount(); }
    // True once flush fitted the table and wrote all blocks to the target.
    bool hasWrittenData() const { return dataWritten; }
    // The fitted runs in file order (after flush).
    const std::vector<VM3BlockEncoder::Run>& getRuns() const { return encoder.getRuns(); }

private:
    Korvane::FStream* target = nullptr;
    VM3BlockEncoder encoder;
    std::vector<int16> frames; // one block of interleaved frames
    bool flushed = false;
    bool dataWritten = false;
};

} // namespace Ombrix

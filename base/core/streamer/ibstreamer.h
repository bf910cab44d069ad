// IBStreamer: the typed reads and writes of FStreamer over a plug-in byte stream (IBStream), so that
// state handed over by a host is read and written with the same rules as every other binary format.
#pragma once

#include "base/core/streamer/fstreamer.h"
#include "base/core/streams/ibstream.h"

namespace Korvane {

class IBStreamer : public FStreamer {
public:
    // The stream is not reference-counted here: it must outlive the streamer.
    explicit IBStreamer(IBStream* stream, int16 byteOrder = kLittleEndian) : FStreamer(byteOrder), stream(stream) {}

    // The stream's failures show only in the counts and positions: 0 bytes, position -1.
    int64 readRaw(void* buffer, int64 size) override;
    int64 writeRaw(const void* buffer, int64 size) override;
    int64 seek(int64 position, int32 mode) override;
    int64 tell() override;

    IBStream* getStream() const { return stream; }

private:
    IBStream* stream;
};

} // namespace Korvane

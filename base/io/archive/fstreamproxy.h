// A stream that shows a window of another stream.
#pragma once

#include "base/io/streams/fstream.h"

namespace Korvane {

// Shows the bytes from the window start to start + size of an inner stream (a size of 0 or less means no
// end) with a position of its own. Every read and write first moves the inner stream to this position,
// so proxies that share an inner stream must not be used at once from different threads. Without an
// inner stream every operation answers -1.
class FStreamProxy : public FStream {
public:
    KR_DECLARE_CLASS(FStreamProxy, FStream)

    // Holds one reference to the inner stream; takes over its byte order and file type.
    FStreamProxy(FStream* inner, int64 windowStart, int64 windowSize);
    FStreamProxy(const FStreamProxy& other);
    FStreamProxy& operator=(const FStreamProxy&) = delete;
    ~FStreamProxy() override;

    using FStream::seek;
    using FStream::tell;

    int64 readRaw(void* buffer, int64 size) override;
    int64 writeRaw(const void* buffer, int64 size) override;
    int64 seek(int64 offset, int32 mode) override;
    int64 tell() override;
    CmObject* clone() const override;
    void reset() override;

    FStream* getInner() const { return inner; }
    int64 getWindowStart() const { return windowStart; }
    int64 getWindowSize() const { return windowSize; }

private:
    // The count that fits between the position and the window's end; -1 when the position lies beyond.
    int64 clampCount(int64 size) const;

    FStream* inner = nullptr;
    int64 windowStart = 0;
    int64 windowSize = 0;
    int64 position = 0; // absolute position in the inner stream
};

} // namespace Korvane

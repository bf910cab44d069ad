// A stream that shows a window of another stream.
#pragma once

#include "base/core/streams/fstream.h"
#include "base/core/streams/isizeablestream.h"

namespace Korvane {

// Shows the bytes from the window start to start + size of an inner stream (a size of 0 or less means the
// window runs to the inner stream's end) with a position of its own; positions are relative to the
// window. Every read and write first moves the inner stream to this position, so proxies that share an
// inner stream must not be used at once from different threads. Without an inner stream (as when made by
// class name) read, write, seek and tell answer -1.
class FStreamProxy : public FStream, public ISizeableStream {
public:
    KR_DECLARE_CMOBJECT(FStreamProxy, FStream)

    // No inner stream.
    FStreamProxy() noexcept;
    // Holds one reference to the inner stream (so that a proxy handed out alone keeps it alive); takes
    // over its byte order and file type. A negative start counts as 0.
    FStreamProxy(FStream* inner, int64 windowStart, int64 windowSize);
    // The same inner stream, window and position.
    FStreamProxy(const FStreamProxy& other);
    FStreamProxy& operator=(const FStreamProxy&) = delete;
    ~FStreamProxy() override;

    // FUnknown: ISizeableStream, then as FStream.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FStream)

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // The count moved (cut at the window's end: 0 at the end, -1 beyond it), or -1.
    int64 readRaw(void* buffer, int64 size) override;
    int64 writeRaw(const void* buffer, int64 size) override;
    // Mode 0 from the window start, 1 from the position, 2 from the window's end (the inner stream's end
    // for an open window); any other mode goes to the start. The target is kept within the window (an
    // open window only at its start). The new position, or -1.
    int64 seek(int64 offset, int32 mode) override;
    int64 tell() override;
    // Back to the window start.
    void reset() override;
    // Flushes the inner stream.
    void flush() override;

    // ISizeableStream: the window length (for an open window what the inner stream holds behind the
    // start), or 0x80004005 without an inner stream; the size cannot be changed (0x80004001).
    tresult getSize(int64* size) override;
    tresult setSize(int64 newSize) override;

    FStream* getInner() const { return inner; }
    int64 getWindowStart() const { return windowStart; }
    int64 getWindowSize() const { return windowSize; }

private:
    // Moves the inner stream to the position and cuts the count to the window; -1 when the inner stream
    // cannot go there or the position lies beyond the window.
    int64 prepareTransfer(int64 size);

    FStream* inner = nullptr;
    int64 windowStart = 0;
    int64 windowSize = 0;
    int64 position = 0; // absolute position in the inner stream
};

} // namespace Korvane

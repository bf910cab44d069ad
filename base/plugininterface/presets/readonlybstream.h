// A read-only window over part of another stream, handed to an object that restores itself from one
// chunk of a file.
#pragma once

#include <atomic>

#include "base/core/streams/ibstream.h"

namespace Korvane::Qev {

// Reads the bytes [start, start + size) of the source stream as a stream of its own, positions 0 to
// size. Holds a reference to the source. Writing is not implemented.
class ReadOnlyBStream : public IBStream {
public:
    // Reference count 1. A negative start or size gives an empty window.
    ReadOnlyBStream(IBStream* source, int64 start, int64 size);
    virtual ~ReadOnlyBStream();

    ReadOnlyBStream(const ReadOnlyBStream&) = delete;
    ReadOnlyBStream& operator=(const ReadOnlyBStream&) = delete;

    // FUnknown and IBStream answer the window itself; every other interface is asked of the source
    // (kResultFalse without a source).
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // Reads no further than the window's end (0 bytes and kResultOk there); without a source
    // E_UNEXPECTED.
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) override;
    // Always E_NOTIMPL, 0 bytes written.
    tresult write(const void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) override;
    // Mode 0 from the start, 1 from the position, 2 from the window's end, other modes keep the
    // position; the result is kept within 0 .. size. Always kResultOk.
    tresult seek(int64 position, int32 mode, int64* result = nullptr) override;
    tresult tell(int64* position) override;

    int64 getStart() const { return start; }
    int64 getSize() const { return size; }

private:
    std::atomic<int32> refCount{1};
    IBStream* source;
    int64 start;
    int64 size;
    int64 position = 0;
};

} // namespace Korvane::Qev

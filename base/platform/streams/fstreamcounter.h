// A stream that keeps no data and only counts the bytes written to it.
#pragma once

#include "base/core/streams/fstream.h"

namespace Korvane {

// Measures what a writer would produce (the compression engine estimates its ratio this way) without
// storing it. The position moves with writes and seeks; the size is the highest position reached.
class FStreamCounter : public FStream {
public:
    KR_DECLARE_CMOBJECT(FStreamCounter, FStream)

    FStreamCounter() noexcept = default;
    // The same position and size.
    FStreamCounter(const FStreamCounter& other) noexcept;
    FStreamCounter& operator=(const FStreamCounter&) = delete;
    ~FStreamCounter() override;

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // Nothing to read: 0, the buffer untouched.
    int64 readRaw(void* buffer, int64 size) override;
    // Counts size bytes and answers size (0 for a size of 0 or less, which changes nothing).
    int64 writeRaw(const void* buffer, int64 size) override;
    // Mode 0 to the offset, 1 by the offset, 2 to the size plus the offset; a position below 0 becomes
    // 0 and the size grows to the position. Any other mode answers -1 and changes nothing.
    int64 seek(int64 offset, int32 mode) override;
    int64 tell() override { return position; }
    // Position and size back to 0.
    void reset() override;

    // The highest position reached, as a 32-bit count (held at the largest one beyond it).
    int32 counterSize() const;
    int64 getCountedSize() const { return size; }

private:
    int64 position = 0;
    int64 size = 0;
};

} // namespace Korvane

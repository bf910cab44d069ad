// Helpers of the block and buffered stream tests: a source that records its transfers and can be made
// to fail, and a byte pattern.
#pragma once

#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"
#include "base/core/streams/tests/streamtesthelpers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Korvane::BlockStreamTest {

// One raw transfer of the source: where it started and how many bytes were asked for.
struct Transfer {
    int64 at;
    int64 count;
    bool operator==(const Transfer&) const = default;
};

// A vector stream that records every read and write, refuses positions beyond maxPosition, delivers at
// most readLimit bytes per read and no byte at or beyond readableEnd, and can claim a size of its own
// (claimedSize >= 0) when asked for its end; with overReport it claims more bytes than it delivered.
class RecordingStream : public StreamTest::VectorStream {
public:
    KR_DECLARE_CLASS(RecordingStream, VectorStream)

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;
    using VectorStream::VectorStream;

    int64 readRaw(void* dest, int64 count) override {
        readLog.push_back({position, count});
        count = std::min(count, readLimit);
        if (position >= readableEnd) return 0;
        count = std::min(count, readableEnd - position);
        const int64 got = VectorStream::readRaw(dest, count);
        return got > 0 ? got + overReport : got;
    }
    int64 writeRaw(const void* source, int64 count) override {
        writeLog.push_back({position, count});
        return VectorStream::writeRaw(source, count);
    }
    int64 seek(int64 offset, int32 mode) override {
        ++seeks;
        if (mode == kSeekEnd && claimedSize >= 0) return position = claimedSize + offset;
        const int64 previous = position;
        const int64 result = VectorStream::seek(offset, mode);
        if (result > maxPosition) {
            position = previous;
            return -1;
        }
        return result;
    }
    CmObject* clone() const override { return new RecordingStream(*this); }

    std::vector<Transfer> readLog;
    std::vector<Transfer> writeLog;
    int64 maxPosition = int64(1) << 40;
    int64 readLimit = std::numeric_limits<int64>::max();
    int64 readableEnd = std::numeric_limits<int64>::max();
    int64 claimedSize = -1;
    int64 overReport = 0; // added to the count of every read that delivered bytes
    int seeks = 0;
};

// A source with one reference held by the test.
inline IPtr<RecordingStream> makeSource(std::vector<uint8> bytes) {
    return IPtr<RecordingStream>(new RecordingStream(std::move(bytes)), false);
}

using TestSupport::refCountOf;

inline std::vector<uint8> pattern(size_t size, unsigned seed = 0) {
    std::vector<uint8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace Korvane::BlockStreamTest

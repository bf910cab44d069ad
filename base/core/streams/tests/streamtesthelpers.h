// Helpers shared by the stream tests.
#pragma once

#include "base/core/streams/fstream.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::StreamTest {

// A stream that is no memory stream, over a byte vector. It counts its raw calls and resets, keeps the
// last seek mode, takes at most writeLimit bytes per write, fails seeks to negative positions and,
// with seekable off, every seek.
class VectorStream : public FStream {
public:
    KR_DECLARE_CLASS(VectorStream, FStream)

    explicit VectorStream(std::vector<uint8> bytes = {}) : data(std::move(bytes)) {}
    explicit VectorStream(std::string_view text) : data(text.begin(), text.end()) {}
    VectorStream(const VectorStream&) = default;

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    int64 readRaw(void* dest, int64 count) override {
        ++reads;
        const int64 left = static_cast<int64>(data.size()) - position;
        if (count > left) count = left;
        if (count <= 0) return 0;
        std::memcpy(dest, data.data() + position, static_cast<size_t>(count));
        position += count;
        return count;
    }
    int64 writeRaw(const void* source, int64 count) override {
        ++writes;
        if (count > writeLimit) count = writeLimit;
        if (count <= 0) return 0;
        if (position + count > static_cast<int64>(data.size())) data.resize(static_cast<size_t>(position + count));
        std::memcpy(data.data() + position, source, static_cast<size_t>(count));
        position += count;
        return count;
    }
    int64 seek(int64 offset, int32 mode) override {
        lastSeekMode = mode;
        if (!seekable) return -1;
        const int64 target = mode == kSeekCurrent ? position + offset
                             : mode == kSeekEnd   ? static_cast<int64>(data.size()) + offset
                                                  : offset;
        if (target < 0) return -1;
        return position = target;
    }
    int64 tell() override { return position; }
    CmObject* clone() const override { return new VectorStream(*this); }
    void reset() override {
        ++resets;
        position = 0;
    }

    std::string text() const { return std::string(data.begin(), data.end()); }

    std::vector<uint8> data;
    int64 position = 0;
    int64 writeLimit = std::numeric_limits<int64>::max();
    bool seekable = true;
    int32 lastSeekMode = -1;
    int reads = 0;
    int writes = 0;
    int resets = 0;
};

} // namespace Korvane::StreamTest

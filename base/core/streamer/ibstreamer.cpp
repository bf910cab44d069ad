#include "base/core/streamer/ibstreamer.h"

#include <algorithm>

namespace Korvane {

namespace {

// The stream takes 32-bit counts; larger requests are cut to what it can take in one call.
int32 clampCount(int64 size) {
    return static_cast<int32>(std::clamp<int64>(size, 0, INT32_MAX));
}

} // namespace

int64 IBStreamer::readRaw(void* buffer, int64 size) {
    int32 count = 0;
    if (stream) stream->read(buffer, clampCount(size), &count);
    return count;
}

int64 IBStreamer::writeRaw(const void* buffer, int64 size) {
    int32 count = 0;
    if (stream) stream->write(buffer, clampCount(size), &count);
    return count;
}

int64 IBStreamer::seek(int64 position, int32 mode) {
    int64 result = -1;
    if (stream) stream->seek(position, mode, &result);
    return result;
}

int64 IBStreamer::tell() {
    int64 result = 0;
    if (stream) stream->tell(&result);
    return result;
}

} // namespace Korvane

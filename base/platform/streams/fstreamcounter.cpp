#include "base/platform/streams/fstreamcounter.h"

#include <limits>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FStreamCounter, FStream)

FStreamCounter::FStreamCounter(const FStreamCounter& other) noexcept
    : FStream(other), position(other.position), size(other.size) {}

FStreamCounter::~FStreamCounter() = default;

int64 FStreamCounter::readRaw(void*, int64) {
    return 0;
}

int64 FStreamCounter::writeRaw(const void*, int64 count) {
    if (count <= 0) return 0;
    // Saturates rather than overflows on absurd counts.
    position =
        count > std::numeric_limits<int64>::max() - position ? std::numeric_limits<int64>::max() : position + count;
    if (position > size) size = position;
    return count;
}

int64 FStreamCounter::seek(int64 offset, int32 mode) {
    int64 base;
    switch (mode) {
    case kSeekSet:
        base = 0;
        break;
    case kSeekCurrent:
        base = position;
        break;
    case kSeekEnd:
        base = size;
        break;
    default:
        return -1;
    }
    int64 target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : std::numeric_limits<int64>::max();
    if (target < 0) target = 0;
    position = target;
    if (position > size) size = position;
    return position;
}

void FStreamCounter::reset() {
    position = 0;
    size = 0;
}

int32 FStreamCounter::counterSize() const {
    return size > std::numeric_limits<int32>::max() ? std::numeric_limits<int32>::max() : static_cast<int32>(size);
}

} // namespace Korvane

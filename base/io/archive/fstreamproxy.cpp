#include "base/io/archive/fstreamproxy.h"

#include <new>

namespace Korvane {

FStreamProxy::FStreamProxy(FStream* inner, int64 windowStart, int64 windowSize)
    : inner(inner), windowStart(windowStart < 0 ? 0 : windowStart), windowSize(windowSize),
      position(this->windowStart) {
    if (inner) {
        inner->addRef();
        byteOrder = inner->byteOrder;
        setFileType(inner->getFileType());
    }
}

FStreamProxy::FStreamProxy(const FStreamProxy& other)
    : FStream(other), inner(other.inner), windowStart(other.windowStart), windowSize(other.windowSize),
      position(other.position) {
    if (inner) inner->addRef();
}

FStreamProxy::~FStreamProxy() {
    if (inner) inner->release();
    inner = nullptr;
}

CmObject* FStreamProxy::clone() const {
    return new (std::nothrow) FStreamProxy(*this);
}

int64 FStreamProxy::clampCount(int64 size) const {
    if (windowSize <= 0) return size;
    const int64 left = windowStart + windowSize - position;
    if (left < 0) return -1;
    return size < left ? size : left;
}

int64 FStreamProxy::readRaw(void* buffer, int64 size) {
    if (!inner) return -1;
    const int64 count = clampCount(size);
    if (count < 0) return -1;
    if (inner->seek(position, kSeekSet) != position) return -1;
    const int64 done = count > 0 ? inner->readRaw(buffer, count) : 0;
    const int64 now = inner->tell();
    if (now >= 0) position = now;
    return done;
}

int64 FStreamProxy::writeRaw(const void* buffer, int64 size) {
    if (!inner) return -1;
    const int64 count = clampCount(size);
    if (count < 0) return -1;
    if (inner->seek(position, kSeekSet) != position) return -1;
    const int64 done = count > 0 ? inner->writeRaw(buffer, count) : 0;
    const int64 now = inner->tell();
    if (now >= 0) position = now;
    return done;
}

int64 FStreamProxy::seek(int64 offset, int32 mode) {
    if (!inner) return -1;
    int64 end;
    if (windowSize > 0) {
        end = windowStart + windowSize;
    } else {
        const int64 keep = inner->tell();
        end = inner->seek(0, kSeekEnd);
        inner->seek(keep, kSeekSet);
        if (end < windowStart) end = windowStart;
    }
    int64 target;
    switch (mode) {
    case kSeekCurrent:
        target = position + offset;
        break;
    case kSeekEnd:
        target = end + offset;
        break;
    default:
        target = windowStart + offset;
        break;
    }
    if (target < windowStart) target = windowStart;
    if (target > end) target = end;
    position = target;
    return position - windowStart;
}

int64 FStreamProxy::tell() {
    return inner ? position - windowStart : -1;
}

void FStreamProxy::reset() {
    position = windowStart;
}

} // namespace Korvane

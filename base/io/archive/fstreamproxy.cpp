#include "base/io/archive/fstreamproxy.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FStreamProxy, FStream)

FStreamProxy::FStreamProxy() noexcept = default;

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
    : FStream(other), ISizeableStream(), inner(other.inner), windowStart(other.windowStart),
      windowSize(other.windowSize), position(other.position) {
    if (inner) inner->addRef();
}

FStreamProxy::~FStreamProxy() {
    if (inner) inner->release();
    inner = nullptr;
}

tresult FStreamProxy::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, ISizeableStream)
    return FStream::queryInterface(iid, obj);
}

int64 FStreamProxy::prepareTransfer(int64 size) {
    if (inner->seek(position, kSeekSet) != position) return -1;
    if (windowSize <= 0) return size;
    const int64 left = windowStart + windowSize - inner->tell();
    if (left < 0) return -1;
    return size < left ? size : left;
}

int64 FStreamProxy::readRaw(void* buffer, int64 size) {
    if (!inner) return -1;
    const int64 count = prepareTransfer(size);
    if (count <= 0) return count;
    const int64 done = inner->readRaw(buffer, count);
    const int64 now = inner->tell();
    if (now >= 0) position = now;
    return done;
}

int64 FStreamProxy::writeRaw(const void* buffer, int64 size) {
    if (!inner) return -1;
    const int64 count = prepareTransfer(size);
    if (count <= 0) return count;
    const int64 done = inner->writeRaw(buffer, count);
    const int64 now = inner->tell();
    if (now >= 0) position = now;
    return done;
}

int64 FStreamProxy::seek(int64 offset, int32 mode) {
    if (!inner) return -1;
    int64 target;
    switch (mode) {
    case kSeekSet:
        target = windowStart + offset;
        break;
    case kSeekCurrent:
        target = position + offset;
        break;
    case kSeekEnd:
        if (windowSize > 0) {
            target = windowStart + windowSize + offset;
        } else {
            // An open window ends where the inner stream ends.
            if (inner->seek(offset, kSeekEnd) < 0) return -1;
            target = inner->tell();
            if (target < 0) return -1;
        }
        break;
    default:
        target = windowStart;
        break;
    }
    if (target < windowStart) target = windowStart;
    if (windowSize > 0 && target > windowStart + windowSize) target = windowStart + windowSize;
    position = target;
    return tell();
}

int64 FStreamProxy::tell() {
    return inner ? position - windowStart : -1;
}

void FStreamProxy::reset() {
    position = windowStart;
}

void FStreamProxy::flush() {
    if (inner) inner->flush();
}

tresult FStreamProxy::getSize(int64* size) {
    if (!inner) return kInternalError;
    if (!size) return E_INVALIDARG;
    if (windowSize > 0) {
        *size = windowSize;
        return kResultOk;
    }
    const int64 keep = inner->tell();
    const int64 end = inner->seek(0, kSeekEnd);
    if (keep >= 0) inner->seek(keep, kSeekSet);
    if (end < 0) return kInternalError;
    *size = end > windowStart ? end - windowStart : 0;
    return kResultOk;
}

tresult FStreamProxy::setSize(int64) {
    return E_NOTIMPL;
}

} // namespace Korvane

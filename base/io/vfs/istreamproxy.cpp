#include "base/io/vfs/istreamproxy.h"

#include <limits>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(IStreamProxy, FStream)

namespace {

int32 interfaceCount(int64 count) {
    return count > std::numeric_limits<int32>::max() ? std::numeric_limits<int32>::max() : static_cast<int32>(count);
}

} // namespace

IStreamProxy::IStreamProxy(IBStream* proxied) noexcept : stream(proxied) {}

IStreamProxy::IStreamProxy(const IStreamProxy& other) noexcept : FStream(other), stream(other.stream) {}

IStreamProxy::~IStreamProxy() = default;

tresult IStreamProxy::queryInterface(const TUID iid, void** obj) {
    const tresult result = FStream::queryInterface(iid, obj);
    if (result == kResultOk || !stream) return result;
    return stream->queryInterface(iid, obj);
}

int64 IStreamProxy::readRaw(void* buffer, int64 count) {
    if (!stream || count < 0) return -1;
    int32 done = -1;
    stream->read(buffer, interfaceCount(count), &done);
    return done;
}

int64 IStreamProxy::writeRaw(const void* buffer, int64 count) {
    if (!stream || count < 0) return -1;
    int32 done = -1;
    stream->write(buffer, interfaceCount(count), &done);
    return done;
}

int64 IStreamProxy::seek(int64 position, int32 mode) {
    if (!stream) return -1;
    if (mode != kSeekSet && mode != kSeekCurrent && mode != kSeekEnd) mode = kSeekSet;
    int64 newPosition = -1;
    stream->seek(position, mode, &newPosition);
    return newPosition;
}

int64 IStreamProxy::tell() {
    if (!stream) return -1;
    int64 position = -1;
    stream->tell(&position);
    return position;
}

CmObject* IStreamProxy::clone() const {
    return new (std::nothrow) IStreamProxy(*this);
}

void IStreamProxy::reset() {
    seek(0, kSeekSet);
}

} // namespace Korvane

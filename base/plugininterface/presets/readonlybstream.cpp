#include "base/plugininterface/presets/readonlybstream.h"

#include <algorithm>

namespace Korvane::Qev {

ReadOnlyBStream::ReadOnlyBStream(IBStream* source, int64 start, int64 size)
    : source(source), start(start >= 0 ? start : 0), size(start >= 0 && size >= 0 ? size : 0) {
    if (source) source->addRef();
}

ReadOnlyBStream::~ReadOnlyBStream() {
    if (source) source->release();
}

tresult ReadOnlyBStream::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IBStream::iid.toTUID())) {
        addRef();
        *obj = static_cast<IBStream*>(this);
        return kResultOk;
    }
    if (!source) {
        *obj = nullptr;
        return kResultFalse;
    }
    return source->queryInterface(iid, obj);
}

uint32 ReadOnlyBStream::addRef() {
    return static_cast<uint32>(++refCount);
}

uint32 ReadOnlyBStream::release() {
    const int32 count = --refCount;
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

tresult ReadOnlyBStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (!source) return kUnexpected;
    const int64 left = size - position;
    const int32 count = static_cast<int32>(std::clamp<int64>(numBytes, 0, left));
    if (count <= 0) return kResultOk;
    int64 landed = -1;
    const tresult seekResult = source->seek(start + position, 0, &landed);
    if (seekResult != kResultOk) return seekResult;
    if (landed != start + position) return kResultFalse;
    int32 got = 0;
    const tresult result = source->read(buffer, count, &got);
    got = std::clamp(got, 0, count);
    position += got;
    if (numBytesRead) *numBytesRead = got;
    return result;
}

tresult ReadOnlyBStream::write(const void*, int32, int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    return kNotImplemented;
}

tresult ReadOnlyBStream::seek(int64 offset, int32 mode, int64* result) {
    int64 target = position;
    bool overflow = false;
    switch (mode) {
    case 0:
        target = offset;
        break;
    case 1:
        overflow = __builtin_add_overflow(position, offset, &target);
        break;
    case 2:
        overflow = __builtin_add_overflow(size, offset, &target);
        break;
    default:
        break;
    }
    if (overflow) target = offset < 0 ? 0 : size;
    position = std::clamp<int64>(target, 0, size);
    if (result) *result = position;
    return kResultOk;
}

tresult ReadOnlyBStream::tell(int64* result) {
    if (!result) return kInvalidArgument;
    *result = position;
    return kResultOk;
}

} // namespace Korvane::Qev

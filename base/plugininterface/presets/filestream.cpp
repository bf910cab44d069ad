#include "base/plugininterface/presets/filestream.h"

namespace Korvane::Qev {

FileStream* FileStream::open(const char8* path, const char8* mode) {
    if (!path || !mode) return nullptr;
    std::FILE* file = std::fopen(path, mode);
    return file ? new FileStream(file) : nullptr;
}

FileStream::~FileStream() {
    std::fclose(file);
}

tresult FileStream::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IBStream::iid.toTUID())) {
        addRef();
        *obj = static_cast<IBStream*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 FileStream::addRef() {
    return static_cast<uint32>(++refCount);
}

uint32 FileStream::release() {
    const int32 count = --refCount;
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

tresult FileStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    const size_t moved = numBytes > 0 ? std::fread(buffer, 1, static_cast<size_t>(numBytes), file) : 0;
    if (numBytesRead) *numBytesRead = static_cast<int32>(moved);
    return moved == static_cast<size_t>(numBytes) ? kResultOk : kResultFalse;
}

tresult FileStream::write(const void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    const size_t moved = numBytes > 0 ? std::fwrite(buffer, 1, static_cast<size_t>(numBytes), file) : 0;
    if (numBytesWritten) *numBytesWritten = static_cast<int32>(moved);
    return moved == static_cast<size_t>(numBytes) ? kResultOk : kResultFalse;
}

tresult FileStream::seek(int64 position, int32 mode, int64* result) {
    int origin = SEEK_SET;
    switch (mode) {
    case 0:
        origin = SEEK_SET;
        break;
    case 1:
        origin = SEEK_CUR;
        break;
    case 2:
        origin = SEEK_END;
        break;
    default:
        return kInvalidArgument;
    }
    if (std::fseek(file, static_cast<long>(position), origin) != 0) return kResultFalse;
    if (result) *result = std::ftell(file);
    return kResultOk;
}

tresult FileStream::tell(int64* position) {
    if (!position) return kInvalidArgument;
    *position = std::ftell(file);
    return kResultOk;
}

} // namespace Korvane::Qev

#include "base/platform/streams/istreamwrapper.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/ibstream.h"
#include "base/core/streams/isizeablestream.h"

#include <limits>

namespace Korvane {

namespace {

// The stream's size interface with a reference for the caller, or null.
ISizeableStream* sizeInterface(IBStream* stream) {
    void* answer = nullptr;
    if (stream->queryInterface(ISizeableStream::iid.toTUID(), &answer) != kResultOk) return nullptr;
    return static_cast<ISizeableStream*>(answer);
}

// The stream's counts are signed 32-bit: larger requests move at most that many bytes.
int32 clampedCount(uint32 size) {
    return size > uint32(std::numeric_limits<int32>::max()) ? std::numeric_limits<int32>::max()
                                                            : static_cast<int32>(size);
}

} // namespace

IStreamWrapper::IStreamWrapper(IBStream* stream) : stream(stream) {
    if (stream) stream->addRef();
}

IStreamWrapper::~IStreamWrapper() {
    if (stream) stream->release();
}

uint32 IStreamWrapper::AddRef() {
    return ++refCount;
}

uint32 IStreamWrapper::Release() {
    const uint32 count = --refCount;
    if (count == 0) delete this;
    return count;
}

tresult IStreamWrapper::Read(void* buffer, uint32 size, uint32* done) {
    int32 moved = 0;
    if (!stream || stream->read(buffer, clampedCount(size), &moved) != kResultOk) return kFalse;
    if (done) *done = static_cast<uint32>(moved);
    return kOk;
}

tresult IStreamWrapper::Write(const void* buffer, uint32 size, uint32* done) {
    int32 moved = 0;
    if (!stream || stream->write(buffer, clampedCount(size), &moved) != kResultOk) return kFalse;
    if (done) *done = static_cast<uint32>(moved);
    return kOk;
}

tresult IStreamWrapper::Seek(int64 move, uint32 origin, uint64* newPosition) {
    int64 position = 0;
    if (!stream || stream->seek(move, static_cast<int32>(origin), &position) != kResultOk) return kFalse;
    if (newPosition) *newPosition = static_cast<uint64>(position);
    return kOk;
}

tresult IStreamWrapper::SetSize(uint64 size) {
    if (!stream) return kNotImplemented;
    IPtr<ISizeableStream> sizeable(sizeInterface(stream), false);
    if (!sizeable) return kNotImplemented;
    const int64 wanted =
        size > uint64(std::numeric_limits<int64>::max()) ? std::numeric_limits<int64>::max() : static_cast<int64>(size);
    return sizeable->setSize(wanted) == kResultOk ? kOk : kFalse;
}

tresult IStreamWrapper::CopyTo(IStreamWrapper*, uint64, uint64*, uint64*) {
    return kNotImplemented;
}

tresult IStreamWrapper::Commit(uint32) {
    return kOk;
}

tresult IStreamWrapper::Revert() {
    return kOk;
}

tresult IStreamWrapper::LockRegion(uint64, uint64, uint32) {
    return kOk;
}

tresult IStreamWrapper::UnlockRegion(uint64, uint64, uint32) {
    return kOk;
}

tresult IStreamWrapper::Clone(IStreamWrapper**) {
    return kInsufficientMemory;
}

tresult IStreamWrapper::Stat(StreamStatus* status, uint32) {
    if (!status) return kOk;
    *status = StreamStatus{};
    status->type = kStreamStatusType;
    if (!stream) return kOk;
    IPtr<ISizeableStream> sizeable(sizeInterface(stream), false);
    int64 size = 0;
    if (sizeable && sizeable->getSize(&size) == kResultOk) {
        status->size = size > 0 ? static_cast<uint64>(size) : 0;
        return kOk;
    }
    int64 position = 0;
    if (stream->tell(&position) != kResultOk) return kOk;
    int64 end = 0;
    if (stream->seek(0, 2, &end) == kResultOk && end > 0) status->size = static_cast<uint64>(end);
    stream->seek(position, 0, nullptr);
    return kOk;
}

} // namespace Korvane

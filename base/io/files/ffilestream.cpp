#include "base/io/files/ffilestream.h"

#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fpath.h"

#include <cstdint>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FFileStream, FStream)

namespace {

// A count for the platform: the system takes at most 2^32 - 1 bytes per call; counts of 0 or less never
// reach it (a negative count read as unsigned would let the system write past the caller's buffer).
uint32 platformCount(int64 size) {
    return size >= static_cast<int64>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32>(size);
}

} // namespace

//------------------------------------------------------------------------------------------------------
// Construction and lifetime

FFileStream::FFileStream(int32 mode) noexcept : mode(mode) {}

FFileStream::FFileStream(const FFileStream& other) noexcept
    : FStream(other), ISizeableStream(), path(other.path), mode(other.mode), lastError(other.lastError),
      sectorSize(other.sectorSize) {
    if (path) path->addRef();
    if (other.handle != Os::kInvalidFile) {
        int32 error = 0;
        handle = Os::duplicateFile(other.handle, error);
        setError(error);
    }
}

FFileStream::~FFileStream() {
    close();
    if (path) path->release();
}

tresult FFileStream::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, ISizeableStream)
    return FStream::queryInterface(iid, obj);
}

void FFileStream::setPath(FPath* newPath) {
    if (path) path->release();
    path = newPath;
}

void FFileStream::close() {
    if (handle == Os::kInvalidFile) return;
    Os::closeFile(handle);
    handle = Os::kInvalidFile;
    if (mode & (FFileSystem::kOpenWrite | FFileSystem::kShareWrite))
        FNFileSystem::instance().notifyChange(FNFileSystem::kChangeWritten, path, nullptr);
}

//------------------------------------------------------------------------------------------------------
// Raw operations

int64 FFileStream::readRaw(void* buffer, int64 size) {
    if (size <= 0) return 0;
    const int64 n = Os::readFile(handle, buffer, platformCount(size));
    if (n < 0) {
        setError(static_cast<int32>(-n));
        return 0;
    }
    return n;
}

int64 FFileStream::writeRaw(const void* buffer, int64 size) {
    if (size <= 0) return 0;
    const int64 n = Os::writeFile(handle, buffer, platformCount(size));
    if (n < 0) {
        setError(static_cast<int32>(-n));
        return 0;
    }
    return n;
}

int64 FFileStream::seek(int64 offset, int32 seekMode) {
    const int64 position = Os::seekFile(handle, offset, seekMode);
    if (position < 0) {
        setError(static_cast<int32>(-position));
        return -1;
    }
    return position;
}

int64 FFileStream::tell() {
    return seek(0, kSeekCurrent);
}

//------------------------------------------------------------------------------------------------------
// Stream operations

void FFileStream::reset() {
    seek(0, kSeekSet);
}

void FFileStream::flush() {
    if ((mode & (FFileSystem::kOpenWrite | FFileSystem::kShareWrite)) && isOpen()) setError(Os::flushFile(handle));
}

tresult FFileStream::getSize(int64* size) {
    const int64 value = getSize();
    if (size) *size = value;
    return kResultOk;
}

tresult FFileStream::setSize(int64 newSize) {
    const int64 position = tell();
    // A size the file cannot be moved to changes nothing: cutting at the unchanged position would lose
    // the bytes behind it.
    if (seek(newSize, kSeekSet) >= 0) {
        setError(Os::setEndOfFile(handle));
        seek(position, kSeekSet);
    }
    return kResultOk;
}

//------------------------------------------------------------------------------------------------------
// File operations

bool FFileStream::isEndOfFile() {
    const int64 size = Os::fileSize(handle);
    if (size < 0) setError(static_cast<int32>(-size));
    return tell() >= (size < 0 ? 0 : size);
}

int64 FFileStream::getSize() {
    constexpr int32 kUnbufferedWrite = FFileSystem::kOpenWrite | FFileSystem::kUnbuffered;
    if ((mode & kUnbufferedWrite) == kUnbufferedWrite) {
        // Write-through files are measured by their end, which counts every byte written so far.
        const int64 position = tell();
        const int64 end = seek(0, kSeekEnd);
        seek(position, kSeekSet);
        return end < 0 ? 0 : end;
    }
    const int64 size = Os::fileSize(handle);
    if (size < 0) {
        setError(static_cast<int32>(-size));
        return 0;
    }
    return size;
}

int32 FFileStream::setError(int32 code) {
    if (code != 0 && lastError == 0) lastError = code;
    return code;
}

int32 FFileStream::getError(bool platformCode) const {
    return platformCode ? lastError : FNFileSystem::translateError(lastError);
}

void FFileStream::getErrorText(String& text) const {
    FNFileSystem::getErrorText(lastError, text);
}

FFileStream* asFileStream(FObject* object) {
    return object && object->isTypeOf(FFileStream::staticClassName(), true) ? static_cast<FFileStream*>(object)
                                                                            : nullptr;
}

} // namespace Korvane

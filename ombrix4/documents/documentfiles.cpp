#include "ombrix4/documents/documentfiles.h"

#include "base/core/text/fstring.h"
#include "base/core/text/utf8text.h"
#include "base/os/file/osfile.h"
#include "base/os/file/osfilesystem.h"

#include <atomic>
#include <filesystem>

namespace Ombrix {

using namespace Korvane;

std::string pathToUtf8(const std::u16string& path) {
    return toUtf8(String(path.c_str()));
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, int64 limit) {
    int32_t error = 0;
    const Os::FileHandle file =
        Os::openFile(path.c_str(), Os::kFileAccessRead, Os::FileCreation::openExisting, Os::kFileSequentialScan, error);
    if (file == Os::kInvalidFile) return false;
    const int64 size = Os::fileSize(file);
    bool ok = size >= 0 && size <= limit;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        int64 done = 0;
        while (ok && done < size) {
            const int64 got = Os::readFile(file, bytes.data() + done, static_cast<uint32_t>(size - done));
            if (got <= 0) ok = false;
            done += got;
        }
    }
    Os::closeFile(file);
    return ok;
}

// --- FileWriteStream ---

FileWriteStream* FileWriteStream::create(const std::string& path) {
    int32_t error = 0;
    const Os::FileHandle file =
        Os::openFile(path.c_str(), Os::kFileAccessWrite, Os::FileCreation::createAlways, 0, error);
    return file == Os::kInvalidFile ? nullptr : new FileWriteStream(file);
}

FileWriteStream::~FileWriteStream() {
    if (handle != Os::kInvalidFile) Os::closeFile(handle);
}

tresult FileWriteStream::queryInterface(const TUID queryIid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(queryIid, FUnknown::iid.toTUID()) || iidEqual(queryIid, IBStream::iid.toTUID())) {
        addRef();
        *obj = static_cast<IBStream*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 FileWriteStream::addRef() {
    return static_cast<uint32>(atomicAdd(refCount, 1));
}

uint32 FileWriteStream::release() {
    const int32 count = atomicAdd(refCount, -1);
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

tresult FileWriteStream::read(void*, int32, int32* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    return kResultFalse;
}

tresult FileWriteStream::write(const void* buffer, int32 numBytes, int32* numBytesWritten) {
    int64 done = 0;
    while (!failed && done < numBytes) {
        const int64 put =
            Os::writeFile(handle, static_cast<const uint8_t*>(buffer) + done, static_cast<uint32_t>(numBytes - done));
        if (put <= 0)
            failed = true;
        else
            done += put;
    }
    if (numBytesWritten) *numBytesWritten = static_cast<int32>(done);
    return done == numBytes ? kResultOk : kResultFalse;
}

tresult FileWriteStream::seek(int64 position, int32 mode, int64* result) {
    const int64 at = Os::seekFile(handle, position, mode);
    if (result) *result = at;
    return at < 0 ? kResultFalse : kResultOk;
}

tresult FileWriteStream::tell(int64* position) {
    return seek(0, 1, position);
}

bool FileWriteStream::finish() {
    if (handle == Os::kInvalidFile) return false;
    const bool flushed = Os::flushFile(handle) == 0;
    const bool closed = Os::closeFile(handle) == 0;
    handle = Os::kInvalidFile;
    return !failed && flushed && closed;
}

// --- Replacing writes ---

namespace {
std::atomic<WriteStreamFilter> streamFilter{nullptr};
}

void setWriteStreamFilter(WriteStreamFilter filter) {
    streamFilter = filter;
}

bool writeFileReplacing(const std::string& path, const std::function<bool(IBStream*)>& writer) {
    std::string temporary;
    if (Os::createTemporaryBeside(path.c_str(), temporary) != 0) return false;
    FileWriteStream* file = FileWriteStream::create(temporary);
    if (!file) {
        Os::removeFile(temporary.c_str());
        return false;
    }
    bool ok = true;
    {
        IBStream* target = file;
        if (WriteStreamFilter filter = streamFilter.load())
            target = filter(file);
        else
            file->addRef();
        ok = target && writer(target);
        if (target) target->release();
    }
    ok = file->finish() && ok;
    file->release();
    if (ok) {
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        ok = !error;
    }
    if (!ok) Os::removeFile(temporary.c_str());
    return ok;
}

} // namespace Ombrix

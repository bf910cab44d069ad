// A byte stream over a file, for reading and writing preset files by path.
#pragma once

#include <atomic>
#include <cstdio>

#include "base/core/streams/ibstream.h"

namespace Korvane::Qev {

class FileStream : public IBStream {
public:
    // Opens the file (UTF-8 path, C library mode text such as "rb" or "wb"); null when it cannot be
    // opened. The stream comes with one reference.
    static FileStream* open(const char8* path, const char8* mode);
    virtual ~FileStream();

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // FUnknown and IBStream with the stream itself.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // kResultOk when every byte moved, else kResultFalse; the count moved is reported.
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) override;
    tresult write(const void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) override;
    // kResultFalse when the file refuses the position.
    tresult seek(int64 position, int32 mode, int64* result = nullptr) override;
    tresult tell(int64* position) override;

private:
    explicit FileStream(std::FILE* file) : file(file) {}

    std::atomic<int32> refCount{1};
    std::FILE* file;
};

} // namespace Korvane::Qev

// Whole-file reads and replacing writes for documents and presets. A replacing write goes to a temporary
// file beside the target that is renamed over it only once every byte was written, so a failed save
// leaves the old file whole.
#pragma once

#include "base/core/streams/ibstream.h"
#include "ombrix4/documents/objectdoc.h"

#include <functional>
#include <string>
#include <vector>

namespace Ombrix {

// The path as UTF-8 for the system.
std::string pathToUtf8(const std::u16string& path);

// Reads the whole file; false when it cannot be read or holds more than limit bytes.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, int64 limit);

// An IBStream writing to an open file (reads are refused); every write reports what the system took.
class FileWriteStream : public Korvane::IBStream {
public:
    tresult queryInterface(const Korvane::TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult write(const void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult seek(int64 position, int32 mode, int64* result) override;
    tresult tell(int64* position) override;

    static FileWriteStream* create(const std::string& path);
    // Flushes and closes; false when either failed or a write failed before.
    bool finish();

private:
    explicit FileWriteStream(int32 fileHandle) : handle(fileHandle) {}
    virtual ~FileWriteStream();
    Korvane::AtomicCounter refCount{1};
    int32 handle;
    bool failed = false;
};

// A filter the tests put between a replacing write and its file (null: none). It takes the file stream
// and answers the stream to write to, with a reference for the caller.
using WriteStreamFilter = Korvane::IBStream* (*)(Korvane::IBStream* fileStream);
void setWriteStreamFilter(WriteStreamFilter filter);

// Writes the file through a temporary beside it: writer gets the stream and answers success. The target
// is replaced only when the writer succeeded and every byte reached the file.
bool writeFileReplacing(const std::string& path, const std::function<bool(Korvane::IBStream*)>& writer);

} // namespace Ombrix

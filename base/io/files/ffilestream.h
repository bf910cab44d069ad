// The stream on a file of the platform's file system.
#pragma once

#include "base/core/streams/fstream.h"
#include "base/core/streams/isizeablestream.h"
#include "base/os/file/osfile.h"

namespace Korvane {

class FPath;
class String;

// A thin layer over the platform's file calls: one call per raw operation, no buffering of its own, and
// the first platform error code kept for the caller.
//
// Nobody opens one by path: the native file system's createStream and openStream make the stream with
// the caller's open-mode word (the bits of FFileSystem::OpenMode), open the file into it, attach the path
// and hand it out; its closeStream closes and releases it. Callers that read or write in small pieces put
// a buffered stream in front of it; a stream opened for unbuffered reading expects transfers whose
// offsets and sizes are multiples of getSectorSize (others go through the system's cache).
//
// Platform error codes are the system's error numbers (0 = none).
//
// A clone refers to the same open file through a handle of its own (a duplicate sharing the position),
// so that each is closed exactly once. A stream and its clone move the same position; users of one
// stream take turns.
class FFileStream : public FStream, public ISizeableStream {
public:
    KR_DECLARE_CMOBJECT(FFileStream, FStream)

    // Stores the mode; no file, no path, no error, sector size 0.
    explicit FFileStream(int32 mode = 0) noexcept;
    // An FStream copy with the same path (a reference of its own), mode, recorded error and sector size,
    // on a duplicate of the handle. A failed duplication leaves the copy without a file, its error
    // recorded.
    FFileStream(const FFileStream& other) noexcept;
    FFileStream& operator=(const FFileStream&) = delete;
    // Closes an open file (for a writable mode the native file system hears that the file changed), then
    // releases the path.
    ~FFileStream() override;

    // FUnknown: ISizeableStream; IBStream and everything else as FStream.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FStream)

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // ---- Raw operations: one platform call each ----
    // Reads up to size bytes (counts above 2^32 - 1 are cut to it); the count read, 0 on failure or for
    // a size of 0 or less.
    int64 readRaw(void* buffer, int64 size) override;
    // Writes size bytes (as readRaw for the count); the count written, 0 on failure.
    int64 writeRaw(const void* buffer, int64 size) override;
    // Mode 0 from the start, 1 from the current position, 2 from the end; the new position, -1 on failure.
    int64 seek(int64 offset, int32 mode) override;
    // The position, -1 on failure.
    int64 tell() override;

    // ---- FStream ----
    // Back to the first byte.
    void reset() override;
    // For a writable mode with an open file: the system writes its buffers of the file to the medium.
    void flush() override;

    // ---- ISizeableStream ----
    // Stores getSize (); 0.
    tresult getSize(int64* size) override;
    // Cuts or extends the file to newSize bytes; the position stays where it was, even beyond the new end.
    // A failure is recorded; a size the file cannot be moved to changes nothing. Answers 0.
    tresult setSize(int64 newSize) override;

    // ---- File operations ----
    // A file is open.
    bool isOpen() const { return handle != Os::kInvalidFile; }
    // The position is at or beyond the file's size.
    bool isEndOfFile();
    // The file's size in bytes. For kOpenWrite with kUnbuffered it is found by moving to the end and back;
    // otherwise the system's size query is asked. Failures are recorded (the answer is then 0).
    int64 getSize();
    // The path (no new reference); null before the file system attached one.
    FPath* getPath() const { return path; }
    int32 getMode() const { return mode; }
    uint32 getSectorSize() const { return sectorSize; }
    Os::FileHandle getHandle() const { return handle; }

    // Records code when it is not 0 and nothing is recorded yet; answers code.
    int32 setError(int32 code);
    // With platformCode the recorded platform code; otherwise that code in the file system's own error
    // numbers (FNFileSystem::translateError).
    int32 getError(bool platformCode = false) const;
    // Appends the system's message for the recorded code (FNFileSystem::getErrorText).
    void getErrorText(String& text) const;
    bool hasError() const { return lastError != 0; }
    void clearError() { lastError = 0; }

    // ---- Set by the native file system while it opens the file ----
    // Takes over the caller's reference (the previous path is released).
    void setPath(FPath* newPath);
    void setHandle(Os::FileHandle newHandle) { handle = newHandle; }
    void setSectorSize(uint32 size) { sectorSize = size; }
    // Closes the file when one is open and forgets the handle. With a writable mode the native file system
    // hears that the file changed. Used by the destructor and the native file system's closeStream.
    void close();

private:
    FPath* path = nullptr;
    int32 mode = 0;
    int32 lastError = 0;
    uint32 sectorSize = 0;
    Os::FileHandle handle = Os::kInvalidFile;
};

// The object itself when its class test answers "FFileStream" (with bases), else null.
FFileStream* asFileStream(FObject* object);

} // namespace Korvane

// File services of the platform: opening, reading, writing, positioning, sizing and closing files.
// Paths are UTF-8 texts; errors are the system's error numbers (0 = none), which fileErrorKind
// sorts into the few kinds callers tell apart.
#pragma once

#include <cstdint>
#include <string>

namespace Korvane::Os {

// An open file: the system's descriptor; kInvalidFile when none is open.
using FileHandle = int32_t;
constexpr FileHandle kInvalidFile = -1;

// Access wanted from openFile.
enum FileAccess : uint32_t {
    kFileAccessRead = 1,
    kFileAccessWrite = 2,
};

// Options of openFile.
enum FileOpenFlags : uint32_t {
    kFileSequentialScan = 1, // the file will be read from front to back
    kFileWriteThrough = 2,   // each write reaches the medium before it returns
    kFileDirectRead = 4,     // reads bypass the system's cache where the file system and the transfer allow
};

enum class FileCreation {
    openExisting, // the file must exist
    createAlways, // created, or emptied when it exists
};

// Opens a file. Answers the handle, or kInvalidFile with the error number in error.
FileHandle openFile(const char* path, uint32_t access, FileCreation creation, uint32_t flags, int32_t& error);
// A second handle on the same open file: the two share the position. kInvalidFile on failure.
FileHandle duplicateFile(FileHandle file, int32_t& error);
// Closes the handle; 0 or the error number.
int32_t closeFile(FileHandle file);

// Transfers at the file position, which moves by the count transferred. Answer: the count (fewer than
// asked at the end of the file), or minus the error number. A read on a handle opened for direct
// reading whose buffer, count or position the system cannot take unbuffered goes through the cache.
int64_t readFile(FileHandle file, void* buffer, uint32_t count);
int64_t writeFile(FileHandle file, const void* buffer, uint32_t count);
// Transfers at an offset, leaving the file position alone (reads of several threads on one handle).
int64_t readFileAt(FileHandle file, int64_t offset, void* buffer, uint32_t count);
int64_t writeFileAt(FileHandle file, int64_t offset, const void* buffer, uint32_t count);

// Moves the position: origin 0 from the start, 1 from the current position, 2 from the end. Answers the
// new position or minus the error number (EINVAL for any other origin).
int64_t seekFile(FileHandle file, int64_t offset, int32_t origin);
// The file's size in bytes, or minus the error number.
int64_t fileSize(FileHandle file);
// Cuts or extends the file so that it ends at the current position; 0 or the error number.
int32_t setEndOfFile(FileHandle file);
// Writes the system's buffers of the file to the medium; 0 or the error number.
int32_t flushFile(FileHandle file);

// The alignment unbuffered transfers need on the file system that holds the path (the path itself, or
// its nearest existing folder when it does not exist yet): the system's direct-transfer alignment where
// it reports one, else the file system's block size; 0 when nothing could be asked.
uint32_t directIoSectorSize(const char* path);

// What a file error means to callers.
enum class FileErrorKind {
    none,
    notFound,     // the file or a folder of its path is missing
    ioFault,      // the device failed to read or write
    diskFull,     // no space (or quota) left
    invalidName,  // the name is not acceptable (too long, bad characters)
    readOnly,     // the file or its file system is read-only
    accessDenied, // permissions forbid it
    other,
};
FileErrorKind fileErrorKind(int32_t error);
// The system's message for an error number (UTF-8).
std::string fileErrorText(int32_t error);

} // namespace Korvane::Os

// File services on Linux: open(2) and friends.
#include "base/os/file/osfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Korvane::Os {

namespace {

// Linux transfers at most this many bytes per call.
constexpr uint32_t kMaxTransfer = 0x7ffff000;

int64_t failed() {
    return -static_cast<int64_t>(errno);
}

// A read on a handle opened with O_DIRECT that the system refuses for its alignment (EINVAL) is made
// once more with the cache, and the handle is switched back to direct reading afterwards.
template <class Read> int64_t readWithCacheFallback(FileHandle file, Read read) {
    ssize_t n;
    do
        n = read();
    while (n < 0 && errno == EINTR);
    if (n >= 0) return n;
    if (errno != EINVAL) return failed();
    const int flags = fcntl(file, F_GETFL);
    if (flags < 0) {
        errno = EINVAL;
        return failed();
    }
    if (!(flags & O_DIRECT)) {
        // Another reader of the handle may have switched it meanwhile: one more try as it is now.
        do
            n = read();
        while (n < 0 && errno == EINTR);
        return n >= 0 ? n : failed();
    }
    if (fcntl(file, F_SETFL, flags & ~O_DIRECT) < 0) return failed();
    do
        n = read();
    while (n < 0 && errno == EINTR);
    const int64_t result = n >= 0 ? n : failed();
    fcntl(file, F_SETFL, flags);
    return result;
}

// Writes everything unless the system refuses; a refusal after some bytes answers the bytes written.
template <class Write> int64_t writeAll(uint32_t count, Write write) {
    uint64_t done = 0;
    while (done < count) {
        const uint32_t chunk = std::min<uint64_t>(count - done, kMaxTransfer);
        const ssize_t n = write(done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<int64_t>(done) : failed();
        }
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

// The nearest existing entry of a path: the path itself or one of its folders.
std::string nearestExisting(const char* path) {
    std::string probe(path);
    struct stat st;
    while (!probe.empty() && stat(probe.c_str(), &st) != 0) {
        const size_t slash = probe.find_last_of('/');
        if (slash == std::string::npos) return ".";
        probe.erase(slash == 0 ? 1 : slash);
        if (probe == "/") break;
    }
    return probe.empty() ? "." : probe;
}

} // namespace

FileHandle openFile(const char* path, uint32_t access, FileCreation creation, uint32_t flags, int32_t& error) {
    error = 0;
    if (!path || !*path) {
        error = ENOENT;
        return kInvalidFile;
    }
    int oflags = O_CLOEXEC;
    const bool read = access & kFileAccessRead;
    const bool write = access & kFileAccessWrite;
    if (read && write)
        oflags |= O_RDWR;
    else if (write)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY; // no access at all still gives a handle for size and time queries
    if (creation == FileCreation::createAlways) {
        oflags |= O_CREAT | O_TRUNC;
        // Creating needs write access on the system; a file created for reading only is still made.
        if (!write) oflags = (oflags & ~O_ACCMODE) | O_RDWR;
    }
    if (flags & kFileWriteThrough) oflags |= O_DSYNC;
    if (flags & kFileDirectRead) oflags |= O_DIRECT;
    int fd;
    do
        fd = open(path, oflags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (flags & kFileDirectRead) && errno == EINVAL) {
        // The file system takes no unbuffered transfers after all: read through the cache.
        oflags &= ~O_DIRECT;
        do
            fd = open(path, oflags, 0666);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        error = errno;
        return kInvalidFile;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder is not a file to read or write.
        close(fd);
        error = EISDIR;
        return kInvalidFile;
    }
    if (flags & kFileSequentialScan) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

FileHandle duplicateFile(FileHandle file, int32_t& error) {
    const int fd = fcntl(file, F_DUPFD_CLOEXEC, 0);
    error = fd < 0 ? errno : 0;
    return fd < 0 ? kInvalidFile : fd;
}

int32_t closeFile(FileHandle file) {
    // The descriptor is gone after close even when it reports an error; never retry.
    return close(file) == 0 ? 0 : errno;
}

int64_t readFile(FileHandle file, void* buffer, uint32_t count) {
    const uint32_t n = std::min(count, kMaxTransfer);
    return readWithCacheFallback(file, [&] { return read(file, buffer, n); });
}

int64_t writeFile(FileHandle file, const void* buffer, uint32_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    return writeAll(count, [&](uint64_t done, uint32_t chunk) { return write(file, bytes + done, chunk); });
}

int64_t readFileAt(FileHandle file, int64_t offset, void* buffer, uint32_t count) {
    if (offset < 0) return -EINVAL;
    const uint32_t n = std::min(count, kMaxTransfer);
    return readWithCacheFallback(file, [&] { return pread(file, buffer, n, offset); });
}

int64_t writeFileAt(FileHandle file, int64_t offset, const void* buffer, uint32_t count) {
    if (offset < 0) return -EINVAL;
    const auto* bytes = static_cast<const char*>(buffer);
    return writeAll(count, [&](uint64_t done, uint32_t chunk) {
        return pwrite(file, bytes + done, chunk, offset + static_cast<int64_t>(done));
    });
}

int64_t seekFile(FileHandle file, int64_t offset, int32_t origin) {
    if (origin < 0 || origin > 2) return -EINVAL;
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    const off_t position = lseek(file, offset, whence);
    return position < 0 ? failed() : position;
}

int64_t fileSize(FileHandle file) {
    struct stat st;
    return fstat(file, &st) == 0 ? static_cast<int64_t>(st.st_size) : failed();
}

int32_t setEndOfFile(FileHandle file) {
    const off_t position = lseek(file, 0, SEEK_CUR);
    if (position < 0) return errno;
    int result;
    do
        result = ftruncate(file, position);
    while (result < 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int32_t flushFile(FileHandle file) {
    return fsync(file) == 0 ? 0 : errno;
}

uint32_t directIoSectorSize(const char* path) {
    if (!path || !*path) return 0;
    const std::string probe = nearestExisting(path);
    struct statx sx;
    if (statx(AT_FDCWD, probe.c_str(), 0, STATX_DIOALIGN, &sx) == 0 && (sx.stx_mask & STATX_DIOALIGN) &&
        sx.stx_dio_offset_align > 0)
        return sx.stx_dio_offset_align;
    // No alignment reported (a folder, or a file system that does not say): the file system's block size
    // keeps block-wise callers aligned.
    struct statvfs vfs;
    if (statvfs(probe.c_str(), &vfs) == 0 && vfs.f_bsize > 0 && vfs.f_bsize <= UINT32_MAX)
        return static_cast<uint32_t>(vfs.f_bsize);
    return 0;
}

FileErrorKind fileErrorKind(int32_t error) {
    switch (error) {
    case 0:
        return FileErrorKind::none;
    case ENOENT:
    case ENOTDIR:
        return FileErrorKind::notFound;
    case EIO:
    case ENXIO:
    case ENODEV:
        return FileErrorKind::ioFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileErrorKind::diskFull;
    case ENAMETOOLONG:
    case EILSEQ:
        return FileErrorKind::invalidName;
    case EROFS:
    case ETXTBSY:
        return FileErrorKind::readOnly;
    case EACCES:
    case EPERM:
        return FileErrorKind::accessDenied;
    default:
        return FileErrorKind::other;
    }
}

std::string fileErrorText(int32_t error) {
    char buffer[256] = {};
    // The GNU form answers a pointer to the text, which need not be the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

} // namespace Korvane::Os

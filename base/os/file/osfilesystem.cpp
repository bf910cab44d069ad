// File-system services on Linux.
#include "base/os/file/osfilesystem.h"

#include "base/os/system/sysinfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvane::Os {

namespace {

int32_t result(int value) {
    return value == 0 ? 0 : errno;
}

// The folder part of a path, with its separator ("" for a bare name), and the name part.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        folder = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

} // namespace

int32_t renameNoReplace(const char* source, const char* target) {
    if (renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    struct stat st;
    if (lstat(source, &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (link(source, target) != 0) return errno;
        if (unlink(source) != 0) {
            const int32_t error = errno;
            unlink(target);
            return error;
        }
        return 0;
    }
    if (lstat(target, &st) == 0) return EEXIST;
    return result(rename(source, target));
}

namespace {

// Copies all bytes from one open file to another, in the kernel where it can.
int32_t copyContent(int from, int to, int64_t size) {
    int64_t done = 0;
    while (done < size) {
        const ssize_t n = sendfile(to, from, nullptr, static_cast<size_t>(std::min<int64_t>(size - done, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        done += n;
    }
    return 0;
}

// A file moved to another file system: its content goes to a temporary beside the target, which is then
// renamed to the target (so the target never shows half a file) before the source is deleted.
int32_t moveAcross(const char* source, const char* target) {
    struct stat st;
    if (lstat(source, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EXDEV; // folders do not move between file systems
    if (access(target, F_OK) == 0) return EEXIST;
    std::string temporary;
    int32_t error = createTemporaryBeside(target, temporary);
    if (error) return error;
    const int from = open(source, O_RDONLY | O_CLOEXEC);
    const int to = from < 0 ? -1 : open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (from < 0 || to < 0) error = errno;
    if (!error) error = copyContent(from, to, st.st_size);
    if (!error) {
        fchmod(to, st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(to, times);
        if (fsync(to) != 0) error = errno;
    }
    if (to >= 0 && close(to) != 0 && !error) error = errno;
    if (from >= 0) close(from);
    if (!error) error = renameNoReplace(temporary.c_str(), target);
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    return result(unlink(source));
}

} // namespace

bool isHiddenName(const char* name) {
    return name && name[0] == '.' && name[1] != 0 && !(name[1] == '.' && name[2] == 0);
}

int32_t queryFileStatus(const char* path, FileStatus& status) {
    if (!path || !*path) return ENOENT;
    struct stat st;
    if (lstat(path, &st) != 0) return errno;
    status.isLink = S_ISLNK(st.st_mode);
    if (status.isLink && stat(path, &st) != 0) return errno;
    status.isFolder = S_ISDIR(st.st_mode);
    status.readOnly = !(st.st_mode & S_IWUSR);
    const char* slash = std::strrchr(path, '/');
    status.hidden = isHiddenName(slash ? slash + 1 : path);
    status.size = status.isFolder ? 0 : static_cast<int64_t>(st.st_size);
    return 0;
}

int32_t removeFile(const char* path) {
    if (!path || !*path) return ENOENT;
    return result(unlink(path));
}

int32_t moveFile(const char* source, const char* target) {
    if (!source || !*source || !target || !*target) return ENOENT;
    const int32_t error = renameNoReplace(source, target);
    return error == EXDEV ? moveAcross(source, target) : error;
}

int32_t createFolder(const char* path) {
    if (!path || !*path) return ENOENT;
    return result(mkdir(path, 0777));
}

int32_t removeFolder(const char* path) {
    if (!path || !*path) return ENOENT;
    return result(rmdir(path));
}

int32_t setCurrentFolder(const char* path) {
    if (!path || !*path) return ENOENT;
    return result(chdir(path));
}

int32_t setReadOnly(const char* path, bool readOnly) {
    if (!path || !*path) return ENOENT;
    struct stat st;
    if (stat(path, &st) != 0) return errno;
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    return result(chmod(path, mode));
}

int32_t queryFileTimes(const char* path, int64_t& lastWrite, int64_t& creation, bool& hasCreation) {
    hasCreation = false;
    if (!path || !*path) return ENOENT;
    struct statx sx;
    if (statx(AT_FDCWD, path, 0, STATX_MTIME | STATX_BTIME, &sx) != 0) return errno;
    lastWrite = sx.stx_mtime.tv_sec;
    if (sx.stx_mask & STATX_BTIME) {
        creation = sx.stx_btime.tv_sec;
        hasCreation = true;
    }
    return 0;
}

int32_t createTemporaryBeside(const char* target, std::string& temporaryPath) {
    if (!target || !*target) return ENOENT;
    std::string folder, name;
    splitPath(target, folder, name);
    // Room for the dot, the random part and the suffix within the system's 255-byte name limit; a cut
    // inside a multi-byte character is harmless in a name nobody reads.
    if (name.size() > 200) name.resize(200);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8];
        if (!randomBytes(random, sizeof random)) return EIO;
        std::string candidate = folder + "." + name + ".";
        for (unsigned char byte : random)
            candidate += digits[byte % 36];
        candidate += ".tmp";
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            temporaryPath = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

} // namespace Korvane::Os

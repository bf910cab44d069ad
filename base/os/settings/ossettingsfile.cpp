#include "base/os/settings/ossettingsfile.h"

#include "base/os/file/osfilesystem.h"
#include "base/os/file/pathservices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Korvane::Os {

std::string settingsFolder() {
    std::string value;
    if (environmentText("XDG_CONFIG_HOME", value) && !value.empty() && value[0] == '/') return value;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

int32_t readWholeFile(const char* path, std::string& bytes, uint64_t maxSize) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int32_t error = errno ? errno : EISDIR;
        ::close(fd);
        return error;
    }
    if (static_cast<uint64_t>(st.st_size) > maxSize) {
        ::close(fd);
        return EFBIG;
    }
    std::string result;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int32_t error = errno;
            ::close(fd);
            return error;
        }
        if (n == 0) break;
        if (result.size() + static_cast<size_t>(n) > maxSize) {
            ::close(fd);
            return EFBIG;
        }
        result.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    bytes.swap(result);
    return 0;
}

namespace {

int32_t createFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

} // namespace

int32_t replaceWholeFile(const char* path, const std::string& bytes, const char* previousPath) {
    if (!path || path[0] != '/') return EINVAL;
    if (int32_t error = createFolders(path)) return error;
    std::string temporary;
    if (int32_t error = createTemporaryBeside(path, temporary)) return error;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int32_t error = fd < 0 ? errno : 0;
    size_t done = 0;
    while (!error && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    if (!error && ::fsync(fd) != 0) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && !error) error = errno;
    if (!error && previousPath) {
        // Keep the old file: a second name for it, moved over the kept one in one step.
        std::string link = std::string(previousPath) + ".new";
        ::unlink(link.c_str());
        if (::link(path, link.c_str()) == 0) {
            if (::rename(link.c_str(), previousPath) != 0) error = errno;
        } else if (errno != ENOENT) {
            error = errno;
        }
    }
    if (!error && ::rename(temporary.c_str(), path) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    return error;
}

} // namespace Korvane::Os

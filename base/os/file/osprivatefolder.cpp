#include "base/os/file/osprivatefolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvane::Os {

int32_t createPrivateFolder(const char* path) {
    if (!path || !path[0]) return EINVAL;
    if (::mkdir(path, 0700) != 0 && errno != EEXIST) return errno;
    struct stat status {};
    if (::lstat(path, &status) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
    if (status.st_uid != ::geteuid()) return EPERM;
    if ((status.st_mode & 07777) != 0700 && ::chmod(path, 0700) != 0) return errno;
    return 0;
}

} // namespace Korvane::Os

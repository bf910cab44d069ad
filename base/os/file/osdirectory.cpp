// Folder listings on Linux: opendir(3) and readdir(3).
#include "base/os/file/osdirectory.h"

#include "base/os/file/osfilesystem.h"

#include <cerrno>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Korvane::Os {

struct Directory {
    DIR* stream = nullptr;
};

Directory* openDirectory(const char* path, int32_t& error) {
    error = 0;
    if (!path || !*path) {
        error = ENOENT;
        return nullptr;
    }
    DIR* stream = opendir(path);
    if (!stream) {
        error = errno;
        return nullptr;
    }
    auto* directory = new (std::nothrow) Directory;
    if (!directory) {
        closedir(stream);
        error = ENOMEM;
        return nullptr;
    }
    directory->stream = stream;
    return directory;
}

bool nextDirectoryEntry(Directory* directory, DirectoryEntry& entry) {
    if (!directory || !directory->stream) return false;
    for (;;) {
        errno = 0;
        const dirent* found = readdir(directory->stream);
        if (!found) return false;
        const char* name = found->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        entry.name = name;
        entry.hidden = isHiddenName(name);
        entry.isFolder = false;
        entry.size = 0;
        struct stat st;
        if (fstatat(dirfd(directory->stream), name, &st, 0) == 0) {
            entry.isFolder = S_ISDIR(st.st_mode);
            entry.size = entry.isFolder ? 0 : static_cast<int64_t>(st.st_size);
        } else {
            entry.isFolder = found->d_type == DT_DIR;
        }
        return true;
    }
}

void closeDirectory(Directory* directory) {
    if (!directory) return;
    if (directory->stream) closedir(directory->stream);
    delete directory;
}

} // namespace Korvane::Os

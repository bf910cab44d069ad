// File-system services of the platform on paths: status and attributes, deleting, moving, folders, the
// current folder, file times and temporary files beside a target. Paths are UTF-8 texts; answers of the
// int32_t kind are 0 on success or the system's error number (see osfile.h for their kinds).
#pragma once

#include <cstdint>
#include <string>

namespace Korvane::Os {

// What the system knows of a file or folder. A symbolic link is described by what it points to (isLink
// tells that it is one); a link that points nowhere counts as missing.
//
// Attributes: a file or folder is read-only when its owner may not write it (no owner write permission;
// the system lets a privileged process write it all the same), and hidden when its name begins with '.'.
struct FileStatus {
    bool isFolder = false;
    bool isLink = false;
    bool readOnly = false;
    bool hidden = false;
    int64_t size = 0;
};
int32_t queryFileStatus(const char* path, FileStatus& status);

// Whether a name (the last component of a path) is hidden: it begins with '.' and is neither "." nor "..".
bool isHiddenName(const char* name);

// Deletes a file (not a folder).
int32_t removeFile(const char* path);
// Moves or renames a file or folder. Never replaces: EEXIST when the target exists. A file moves to
// another file system by copying (through a temporary beside the target) and deleting the source.
int32_t moveFile(const char* source, const char* target);
// Renames within one file system, never replacing: EEXIST when the target exists, EXDEV across file
// systems. File systems without the no-replace rename get a hard link and an unlink for files, and a check
// before the rename for folders.
int32_t renameNoReplace(const char* source, const char* target);
// Creates one folder (its parent must exist). EEXIST when something of that name exists.
int32_t createFolder(const char* path);
// Removes an empty folder.
int32_t removeFolder(const char* path);
// Makes the folder the process's current folder.
int32_t setCurrentFolder(const char* path);
// Sets or clears the read-only attribute: clearing gives the owner write permission, setting takes write
// permission from everybody.
int32_t setReadOnly(const char* path, bool readOnly);

// The last-write and creation times in seconds since 1 January 1970, universal time. hasCreation is false
// when the file system does not record when a file was made (creation is then untouched).
int32_t queryFileTimes(const char* path, int64_t& lastWrite, int64_t& creation, bool& hasCreation);

// Reserves a new, empty file in the folder of target (for content that will replace the target): a hidden
// name made from the target's name and a random part, created with ordinary permissions and never
// existing before. The reserved path is stored in temporaryPath.
int32_t createTemporaryBeside(const char* target, std::string& temporaryPath);

} // namespace Korvane::Os

// Folder listings of the platform.
#pragma once

#include <cstdint>
#include <string>

namespace Korvane::Os {

// One entry of a folder, with its name as the system spells it (UTF-8) and what it is. A symbolic link is
// described by what it points to; a dangling one is a file of size 0.
struct DirectoryEntry {
    std::string name;
    bool isFolder = false;
    bool hidden = false; // the name begins with '.'
    int64_t size = 0;
};

// An open listing of one folder.
struct Directory;

// Opens a listing; null with the error number in error when the folder cannot be listed.
Directory* openDirectory(const char* path, int32_t& error);
// The next entry in the system's order, skipping "." and ".."; false at the end.
bool nextDirectoryEntry(Directory* directory, DirectoryEntry& entry);
void closeDirectory(Directory* directory);

} // namespace Korvane::Os

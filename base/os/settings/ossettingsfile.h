// Files that hold settings: where they live, and how they are read and replaced so that a failed or
// interrupted save never leaves a damaged file behind. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace Korvane::Os {

// The user's settings folder: $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config; empty
// when neither is known.
std::string settingsFolder();

// Reads the whole file (at most maxSize bytes; EFBIG when it is larger). 0, else the system's error
// number (ENOENT when there is none).
int32_t readWholeFile(const char* path, std::string& bytes, uint64_t maxSize);

// Replaces the file's content: the bytes go to a new file beside it, reach the medium, and the new file
// is renamed over the old one, so that readers see either the old or the new content, never a part.
// With previousPath, the old file (when there is one) is kept there first (replacing what was kept
// before). Missing folders of path are created. 0, else the system's error number.
int32_t replaceWholeFile(const char* path, const std::string& bytes, const char* previousPath);

} // namespace Korvane::Os

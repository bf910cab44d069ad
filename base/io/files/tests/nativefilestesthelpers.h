// Helpers of the native file tests: the shared temporary folder and file utilities, native paths.
#pragma once

#include "base/io/paths/fnpath.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Korvane::NativeFilesTest {

namespace fs = std::filesystem;

using TestSupport::readFile;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

// A native path of a file-system path (UTF-8 text).
inline FNPath nativePath(const fs::path& path, int16 type = FPath::kFile) {
    String text;
    text.assignFromUtf8(path.string().c_str());
    return FNPath(text, type);
}

// The UTF-8 full text of a path object.
inline std::string fullText(const FPath& path) {
    String text;
    path.getFullPath(text);
    text.toMultiByte(65001);
    return text.text8();
}

// Whether the system enforces missing write permission on this process (not for a privileged one).
inline bool permissionsEnforced(const TemporaryFolder& folder) {
    const fs::path probe = folder / "permission-probe";
    writeFile(probe, "x");
    fs::permissions(probe, fs::perms::owner_read, fs::perm_options::replace);
    const bool enforced = !std::ofstream(probe, std::ios::app).is_open();
    fs::permissions(probe, fs::perms::owner_all, fs::perm_options::add);
    fs::remove(probe);
    return enforced;
}

} // namespace Korvane::NativeFilesTest

// Helpers of the native file tests: a temporary folder of the test's own and small file utilities.
#pragma once

#include "base/io/paths/fnpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace Korvane::NativeFilesTest {

namespace fs = std::filesystem;

// A fresh folder below $TMPDIR (or the system's temporary folder), removed with everything in it when the
// test ends. Write permission is given back first so that read-only entries do not stop the removal.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && root.empty(); ++attempt) {
            fs::path candidate = fs::temp_directory_path() / ("kr-native-files-" + std::to_string(random()));
            if (fs::create_directory(candidate)) root = candidate;
        }
    }
    ~TemporaryFolder() {
        std::error_code error;
        for (auto& entry : fs::recursive_directory_iterator(root, error))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(root, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const fs::path& path() const { return root; }
    fs::path operator/(const std::string& relative) const { return root / relative; }

private:
    fs::path root;
};

// A native path of a file-system path (UTF-8 text).
inline FNPath nativePath(const fs::path& path, int16 type = FPath::kFile) {
    String text;
    text.assignFromUtf8(path.string().c_str());
    return FNPath(text, type);
}

inline void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

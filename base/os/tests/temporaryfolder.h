// A temporary folder of a test's own, and whole-file reading and writing, for the tests of every library.
// Only the standard library: any test may include it.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace Korvane::TestSupport {

// A fresh, empty folder below $TMPDIR (when it is an absolute path; else /tmp), removed with everything
// in it when the object goes. The name holds the test program's name, the process id and a count within
// the process, so that test programs running side by side, and several folders of one program, never share
// a folder; a folder left behind by an earlier process of the same id is passed over.
class TemporaryFolder {
public:
    TemporaryFolder() {
        const std::filesystem::path parent = base();
        const std::string prefix = programName() + "-" + processId() + "-";
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::filesystem::path candidate = parent / (prefix + std::to_string(nextCount()));
            if (std::filesystem::create_directory(candidate)) {
                root = std::move(candidate);
                return;
            }
        }
        throw std::runtime_error("no new temporary folder below " + parent.string());
    }
    // Write permission is given back first so that read-only entries do not stop the removal.
    ~TemporaryFolder() {
        std::error_code error;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     error);
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            std::error_code ignored;
            if (!it->is_symlink(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(root, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    // The folder's path as UTF-8 text.
    std::string text() const { return root.string(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return root / relative; }
    // The UTF-8 text of an entry's path inside the folder.
    std::string file(const std::filesystem::path& relative) const { return (root / relative).string(); }

private:
    static std::filesystem::path base() {
        const char* folder = std::getenv("TMPDIR");
        if (folder && folder[0] == '/') return folder;
        return "/tmp";
    }
    static std::string programName() {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        return error || program.filename().empty() ? std::string("test") : program.filename().string();
    }
    static std::string processId() {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self", error);
        return error ? "r" + std::to_string(std::random_device{}()) : self.filename().string();
    }
    static unsigned nextCount() {
        static std::atomic<unsigned> count{0};
        return count++;
    }

    std::filesystem::path root;
};

// Replaces the file's content with the bytes.
inline void writeFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// The file's bytes (empty when it cannot be read).
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace Korvane::TestSupport

// Helpers shared by the audio file tests: temporary folders, whole-file bytes, native paths and a holder
// of one reference.
#pragma once

#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace Korvane::AudioFileTestSupport {

// A folder of its own below the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        folder = std::filesystem::temp_directory_path() /
                 ("kr_audiofiles_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(folder);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string file(const std::string& name) const { return (folder / name).string(); }
    std::filesystem::path folder;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new native path (one reference for the caller).
inline FNPath* nativePath(const std::string& text) {
    String string;
    string.assignFromUtf8(text.c_str());
    return new FNPath(string, FPath::kFile);
}

// Holds one reference to an object and releases it at the end.
template <class T> struct Ref {
    explicit Ref(T* object) : object(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (object) object->release();
    }
    T* operator->() const { return object; }
    T* get() const { return object; }
    T* object;
};

} // namespace Korvane::AudioFileTestSupport

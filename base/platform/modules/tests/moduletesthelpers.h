// Test modules copied into temporary folders, kept loaded for the life of the test program.
#pragma once

#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"
#include "base/os/module/osmodule.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Korvane::ModuleTests {

namespace fs = std::filesystem;

using TestSupport::TemporaryFolder;

// Copies a library to the target and loads the copy once for the rest of the program: the tests then
// read its counters across unloads, and what the library keeps for the process stays reachable.
inline Os::ModuleHandle installLibrary(const char* source, const fs::path& target) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (!error) fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error) {
        ADD_FAILURE() << "cannot copy " << source << " to " << target << ": " << error.message();
        return nullptr;
    }
    static std::vector<Os::ModuleHandle> kept;
    Os::ModuleHandle handle = Os::loadModule(target.string());
    EXPECT_NE(handle, nullptr) << target << ": " << Os::moduleError();
    kept.push_back(handle);
    return handle;
}

using CountProc = int (*)();

inline int callCount(Os::ModuleHandle library, const char* name) {
    auto proc = reinterpret_cast<CountProc>(Os::findModuleSymbol(library, name));
    EXPECT_NE(proc, nullptr) << name;
    return proc ? proc() : -1;
}

// A native file path object for a path on disk (one reference for the caller).
inline FNPath* nativePath(const fs::path& path, int16 type = FPath::kFile) {
    return new FNPath(String(path.string().c_str()), type);
}

} // namespace Korvane::ModuleTests

// Outside programs for the tests that check against them: whether one is installed, and running one.
#pragma once

#include "base/os/shell/osshell.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace Korvane::TestSupport {

// Whether a program of the name lies in one of the folders of $PATH (a test skips what needs a missing one).
inline bool hasProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::error_code ignored;
        if (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / name, ignored)) return true;
    }
    return false;
}

// Runs a program with an argument vector (never through a command interpreter); true when it ran and
// exited with 0.
inline bool run(const std::vector<std::string>& arguments) {
    int32_t exitCode = -1;
    return Os::runProgram(arguments, exitCode) == 0 && exitCode == 0;
}

} // namespace Korvane::TestSupport

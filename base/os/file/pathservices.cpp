#include "base/os/file/pathservices.h"

#include "base/os/crash/oscrash.h"
#include "base/os/module/osmodule.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace Korvane::Os {

namespace {

// Only absolute paths count in the XDG variables; relative ones are to be ignored.
bool isAbsoluteText(const std::string& text) {
    return !text.empty() && text[0] == '/';
}

// Without its trailing separators, except for the root itself.
std::string withoutTrailingSeparator(std::string text) {
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// An address inside this module.
void moduleAnchor() {}

} // namespace

bool environmentText(const char* name, std::string& value) {
    value.clear();
    if (!name) return false;
    const char* text = getenv(name);
    if (!text) return false;
    value = text;
    return true;
}

std::string homeFolder() {
    std::string home;
    if (environmentText("HOME", home) && isAbsoluteText(home)) return withoutTrailingSeparator(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir) {
        home = result->pw_dir;
        if (isAbsoluteText(home)) return withoutTrailingSeparator(home);
    }
    return std::string();
}

std::string userDataFolder() {
    std::string data;
    if (environmentText("XDG_DATA_HOME", data) && isAbsoluteText(data)) return withoutTrailingSeparator(data);
    std::string home = homeFolder();
    if (home.empty()) return std::string();
    return (home == "/" ? std::string() : home) + "/.local/share";
}

std::string temporaryFolder() {
    std::string folder;
    if (environmentText("TMPDIR", folder) && isAbsoluteText(folder)) return withoutTrailingSeparator(folder);
    return "/tmp";
}

std::string systemDataFolder() {
    std::string list;
    if (environmentText("XDG_DATA_DIRS", list)) {
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            std::string entry = list.substr(start, end - start);
            if (isAbsoluteText(entry)) return withoutTrailingSeparator(entry);
            start = end + 1;
        }
    }
    return "/usr/share";
}

std::string modulePath() {
    std::string path = modulePathOfAddress(reinterpret_cast<const void*>(&moduleAnchor));
    if (!path.empty() && path[0] == '/') return path;
    // The program itself (its module path is the text it was started with, which may be relative).
    return executablePath();
}

} // namespace Korvane::Os

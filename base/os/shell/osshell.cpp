#include "base/os/shell/osshell.h"

#include "base/os/file/osfile.h"
#include "base/os/file/osfilesystem.h"
#include "base/os/file/pathservices.h"
#include "base/os/net/osspawn.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Korvane::Os {

namespace {

std::mutex openerLock;
std::string& openerName() {
    static std::string name = "xdg-open";
    return name;
}

int32_t waitFor(pid_t pid, int32_t& exitCode) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return errno;
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return 0;
}

// Creates a folder and the folders above it that are missing, private to the user.
int32_t makeFolders(const std::string& path) {
    if (path.empty()) return ENOENT;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        const int32_t error = makeFolders(path.substr(0, slash));
        if (error != 0) return error;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

// The name of the entry a path names: its last component without trailing separators.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The numbered form of a name: "name 2.ext" for number 2 (the extension from the last '.', which is not
// the first character).
std::string numberedName(const std::string& name, int number) {
    if (number <= 1) return name;
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    return stem + " " + std::to_string(number) + extension;
}

std::string deletionDate() {
    const time_t now = time(nullptr);
    struct tm fields {};
    localtime_r(&now, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
    return text;
}

constexpr int kMaxTrashNames = 10000;

} // namespace

int32_t startProgram(const std::vector<std::string>& arguments) {
    int32_t pid = 0;
    const int32_t error = Net::spawnProcess(arguments, pid);
    if (error != 0) return error;
    // The program is not waited for; a thread of its own collects its end so that it leaves no zombie.
    try {
        std::thread([pid] {
            int32_t ignored = 0;
            waitFor(pid, ignored);
        }).detach();
    } catch (...) {
        // Without a thread the ended program stays a zombie until the process ends; it did start.
    }
    return 0;
}

int32_t runProgram(const std::vector<std::string>& arguments, int32_t& exitCode) {
    int32_t pid = 0;
    const int32_t error = Net::spawnProcess(arguments, pid);
    if (error != 0) return error;
    return waitFor(pid, exitCode);
}

std::string openerProgram() {
    std::lock_guard<std::mutex> guard(openerLock);
    return openerName();
}

void setOpenerProgram(const std::string& program) {
    std::lock_guard<std::mutex> guard(openerLock);
    openerName() = program;
}

std::vector<std::string> openArguments(const std::string& target) {
    return {openerProgram(), target};
}

std::vector<std::string> openWithArguments(const std::string& program, const std::string& target) {
    return {program, target};
}

int32_t openWithDesktop(const std::string& target) {
    if (target.empty()) return EINVAL;
    return startProgram(openArguments(target));
}

std::string trashFolder() {
    const std::string data = userDataFolder();
    return data.empty() ? std::string() : data + "/Trash";
}

int32_t createLink(const std::string& target, const std::string& linkPath) {
    if (target.empty() || linkPath.empty()) return EINVAL;
    return symlink(target.c_str(), linkPath.c_str()) == 0 ? 0 : errno;
}

int32_t readLink(const std::string& linkPath, std::string& target) {
    if (linkPath.empty()) return EINVAL;
    std::string buffer(256, '\0');
    while (true) {
        const ssize_t length = readlink(linkPath.c_str(), buffer.data(), buffer.size());
        if (length < 0) return errno;
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            target = buffer;
            return 0;
        }
        // Possibly cut: try again with more room.
        if (buffer.size() >= (1u << 20)) return ENAMETOOLONG;
        buffer.resize(buffer.size() * 2);
    }
}

std::string percentEncodePath(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[c >> 4]);
            encoded.push_back(digits[c & 15]);
        }
    }
    return encoded;
}

int32_t moveToTrash(const std::string& path, std::string& trashedName) {
    if (path.empty() || path[0] != '/') return EINVAL;
    const std::string name = lastComponent(path);
    if (name.empty() || name == "/" || name == "." || name == "..") return EINVAL;
    struct stat entry;
    if (lstat(path.c_str(), &entry) != 0) return errno;

    const std::string trash = trashFolder();
    if (trash.empty()) return ENOENT;
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    int32_t error = makeFolders(files);
    if (error == 0) error = makeFolders(info);
    if (error != 0) return error;
    struct stat filesStatus;
    if (stat(files.c_str(), &filesStatus) != 0) return errno;
    // An entry on another device would have to be copied; it stays where it is.
    if (filesStatus.st_dev != entry.st_dev) return EXDEV;

    const std::string record =
        "[Trash Info]\nPath=" + percentEncodePath(path) + "\nDeletionDate=" + deletionDate() + "\n";
    for (int number = 1; number <= kMaxTrashNames; ++number) {
        const std::string candidate = numberedName(name, number);
        const std::string infoPath = info + "/" + candidate + ".trashinfo";
        // The info file is made first and exclusively: it reserves the name against other processes.
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        const bool written =
            writeFile(fd, record.data(), static_cast<uint32_t>(record.size())) == static_cast<int64_t>(record.size());
        const bool closed = close(fd) == 0;
        if (!written || !closed) {
            unlink(infoPath.c_str());
            return EIO;
        }
        const std::string target = files + "/" + candidate;
        if ((error = renameNoReplace(path.c_str(), target.c_str())) == 0) {
            trashedName = candidate;
            return 0;
        }
        unlink(infoPath.c_str());
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

} // namespace Korvane::Os

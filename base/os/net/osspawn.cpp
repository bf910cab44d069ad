#include "base/os/net/osspawn.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace Korvane::Os::Net {

int32_t spawnProcess(const std::vector<std::string>& arguments, int32_t& pid) {
    pid = 0;
    if (arguments.empty() || arguments[0].empty()) return EINVAL;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int result = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (result != 0) return result;
    pid = static_cast<int32_t>(child);
    return 0;
}

int32_t stopProcess(int32_t pid) {
    if (pid <= 0) return EINVAL;
    if (kill(pid, SIGTERM) < 0) return errno;
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return 0;
        if (done < 0) return errno == ECHILD ? 0 : errno;
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return errno == ECHILD ? 0 : errno;
    }
    return 0;
}

} // namespace Korvane::Os::Net

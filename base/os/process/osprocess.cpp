#include "base/os/process/osprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

extern char** environ;

namespace Korvane::Os {

namespace {

// What the handle and the output reader share.
struct Output {
    std::mutex lock;
    std::string bytes;
    bool closed = false;
};

} // namespace

struct ChildProcess {
    pid_t pid = -1;
    std::mutex lock; // guards reaped and status
    bool reaped = false;
    int32_t exitCode = 0;
    std::shared_ptr<Output> output;
    std::thread reader;
};

namespace {

int32_t exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Collects the child once it has ended; true when it has. Called with the process's lock held.
bool reap(ChildProcess& process, bool wait) {
    if (process.reaped) return true;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(process.pid, &status, wait ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == process.pid) {
        process.reaped = true;
        process.exitCode = exitCodeOf(status);
        return true;
    }
    if (result < 0 && errno == ECHILD) {
        // Collected elsewhere: it has ended, its status is unknown.
        process.reaped = true;
        process.exitCode = -1;
        return true;
    }
    return false;
}

} // namespace

int32_t startProcess(const std::vector<std::string>& arguments, bool captureOutput, ProcessHandle& process) {
    process = nullptr;
    if (arguments.empty() || arguments[0].empty()) return EINVAL;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput) {
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return errno;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    }
    pid_t pid = -1;
    const bool search = arguments[0].find('/') == std::string::npos;
    const int result = search ? ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                              : ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (captureOutput) ::close(pipeEnds[1]);
    if (result != 0) {
        if (captureOutput) ::close(pipeEnds[0]);
        return result;
    }
    auto* child = new ChildProcess;
    child->pid = pid;
    if (captureOutput) {
        child->output = std::make_shared<Output>();
        child->reader = std::thread([output = child->output, fd = pipeEnds[0]] {
            char buffer[4096];
            for (;;) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                std::lock_guard<std::mutex> guard(output->lock);
                output->bytes.append(buffer, static_cast<size_t>(n));
            }
            ::close(fd);
            std::lock_guard<std::mutex> guard(output->lock);
            output->closed = true;
        });
    }
    process = child;
    return 0;
}

int32_t processId(ProcessHandle process) {
    return process ? process->pid : -1;
}

bool processHasEnded(ProcessHandle process, int32_t* exitCode) {
    if (!process) return true;
    std::lock_guard<std::mutex> guard(process->lock);
    if (!reap(*process, false)) return false;
    if (exitCode) *exitCode = process->exitCode;
    return true;
}

bool waitForProcess(ProcessHandle process, uint32_t milliseconds, int32_t* exitCode) {
    if (!process) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, process->pid, 0));
    for (;;) {
        if (processHasEnded(process, exitCode)) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (pidfd >= 0) ::close(pidfd);
            return false;
        }
        const int slice = static_cast<int>(std::min<int64_t>(left.count(), 50));
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            ::poll(&entry, 1, slice);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(slice > 5 ? 5 : slice));
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    // The output of an ended process is complete once its pipe is closed; give the reader a bounded
    // moment for that (a program it started may still hold the pipe open).
    if (process->output) {
        for (int i = 0; i < 1000; i++) {
            {
                std::lock_guard<std::mutex> guard(process->output->lock);
                if (process->output->closed) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

int32_t terminateProcess(ProcessHandle process) {
    if (!process) return EINVAL;
    std::lock_guard<std::mutex> guard(process->lock);
    if (reap(*process, false)) return 0;
    if (::kill(process->pid, SIGKILL) != 0 && errno != ESRCH) return errno;
    reap(*process, true);
    return 0;
}

std::string readProcessOutput(ProcessHandle process) {
    if (!process || !process->output) return {};
    std::lock_guard<std::mutex> guard(process->output->lock);
    return process->output->bytes;
}

void closeProcess(ProcessHandle process) {
    if (!process) return;
    bool ended;
    {
        std::lock_guard<std::mutex> guard(process->lock);
        ended = reap(*process, false);
    }
    if (!ended) {
        // Collected by a thread of its own when it ends.
        std::thread([pid = process->pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    if (process->reader.joinable()) process->reader.detach();
    delete process;
}

} // namespace Korvane::Os

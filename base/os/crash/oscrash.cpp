// Crash signals and the async-signal-safe services of crash reports.
#include "base/os/crash/oscrash.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace Korvane::Os {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// Room for the handler and the report it writes, well above what the report's buffers need.
constexpr size_t kAlternateStackSize = 128 * 1024;
constexpr size_t kDescriptionSize = 64;

struct HandlerState {
    std::atomic<CrashCallback> callback{nullptr};
    std::atomic<bool> installed{false};
    struct sigaction previous[kSignalCount];
    char descriptions[kSignalCount][kDescriptionSize];
    stack_t previousStack;
    bool stackReplaced = false;
    alignas(16) unsigned char stack[kAlternateStackSize];
};

HandlerState& handlerState() {
    static HandlerState state;
    return state;
}

std::atomic<long> localOffsetSeconds{0};

int signalIndex(int signal) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal) return i;
    return -1;
}

uint64_t instructionAddressOf(void* context) {
#if defined(__x86_64__)
    if (!context) return 0;
    return static_cast<uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (!context) return 0;
    return static_cast<uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
    (void)context;
    return 0;
#endif
}

void crashSignalHandler(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    HandlerState& state = handlerState();
    CrashCallback callback = state.callback.load();
    // Only the first crash is reported; a fault inside the report ends the process at once.
    state.callback.store(nullptr);
    if (callback) {
        CrashSignal crash;
        crash.signal = signal;
        crash.signalCode = info ? info->si_code : 0;
        crash.kind = crashKindOf(signal, crash.signalCode);
        crash.instructionAddress = instructionAddressOf(context);
        if (info && (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE))
            crash.dataAddress = reinterpret_cast<uint64_t>(info->si_addr);
        const int index = signalIndex(signal);
        crash.description = index >= 0 ? state.descriptions[index] : "";
        crash.context = context;
        callback(crash);
    }
    // End by the signal with its default action: raised again, it arrives once the handler returns.
    struct sigaction defaultAction;
    std::memset(&defaultAction, 0, sizeof(defaultAction));
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    errno = savedErrno;
    raise(signal);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void civilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthPart = (5 * dayOfYear + 2) / 153;
    day = static_cast<int32_t>(dayOfYear - (153 * monthPart + 2) / 5 + 1);
    month = static_cast<int32_t>(monthPart < 10 ? monthPart + 3 : monthPart - 9);
    year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Parses a hexadecimal number at p; p moves behind it.
uint64_t parseHex(const char*& p, const char* end) {
    uint64_t value = 0;
    while (p < end) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = (value << 4) | static_cast<uint64_t>(digit);
        ++p;
    }
    return value;
}

// One line of the mappings list: address range and the mapped path (not zero-terminated).
struct MappingLine {
    uint64_t start = 0;
    uint64_t end = 0;
    const char* path = nullptr;
    size_t pathLength = 0;
};

bool parseMappingLine(const char* line, const char* end, MappingLine& mapping) {
    const char* p = line;
    mapping.start = parseHex(p, end);
    if (p >= end || *p != '-') return false;
    ++p;
    mapping.end = parseHex(p, end);
    // Five fields follow the range: permissions, offset, device, inode, then the path (if any).
    for (int field = 0; field < 4; ++field) {
        while (p < end && *p == ' ')
            ++p;
        while (p < end && *p != ' ')
            ++p;
    }
    while (p < end && *p == ' ')
        ++p;
    mapping.path = p;
    mapping.pathLength = static_cast<size_t>(end - p);
    return true;
}

} // namespace

CrashKind crashKindOf(int32_t signal, int32_t code) {
    switch (signal) {
    case SIGSEGV:
        return CrashKind::accessViolation;
    case SIGBUS:
        return code == BUS_ADRALN ? CrashKind::misalignment : CrashKind::pageError;
    case SIGILL:
        return (code == ILL_PRVOPC || code == ILL_PRVREG) ? CrashKind::privilegedInstruction
                                                          : CrashKind::illegalInstruction;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return CrashKind::intDivideByZero;
        case FPE_INTOVF:
            return CrashKind::intOverflow;
        case FPE_FLTDIV:
            return CrashKind::floatDivideByZero;
        case FPE_FLTOVF:
            return CrashKind::floatOverflow;
        case FPE_FLTUND:
            return CrashKind::floatUnderflow;
        case FPE_FLTRES:
            return CrashKind::floatInexact;
        case FPE_FLTSUB:
            return CrashKind::floatSubscript;
        default:
            return CrashKind::floatInvalid;
        }
    case SIGABRT:
        return CrashKind::abort;
    default:
        return CrashKind::other;
    }
}

int32_t signalNumber(CrashKind kind) {
    switch (kind) {
    case CrashKind::accessViolation:
        return SIGSEGV;
    case CrashKind::misalignment:
    case CrashKind::pageError:
        return SIGBUS;
    case CrashKind::illegalInstruction:
    case CrashKind::privilegedInstruction:
        return SIGILL;
    case CrashKind::abort:
        return SIGABRT;
    case CrashKind::other:
        return 0;
    default:
        return SIGFPE;
    }
}

bool installCrashHandler(CrashCallback callback) {
    HandlerState& state = handlerState();
    if (!callback || state.installed.load()) return false;
    for (int i = 0; i < kSignalCount; ++i) {
        const char* text = strsignal(kSignals[i]);
        std::strncpy(state.descriptions[i], text ? text : "", kDescriptionSize - 1);
        state.descriptions[i][kDescriptionSize - 1] = 0;
    }
    prepareLocalTime();

    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = state.stack;
    stack.ss_size = kAlternateStackSize;
    state.stackReplaced = sigaltstack(&stack, &state.previousStack) == 0;

    state.callback.store(callback);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &state.previous[i]) != 0) {
            for (int j = 0; j < i; ++j)
                sigaction(kSignals[j], &state.previous[j], nullptr);
            state.callback.store(nullptr);
            if (state.stackReplaced) sigaltstack(&state.previousStack, nullptr);
            state.stackReplaced = false;
            return false;
        }
    }
    state.installed.store(true);
    return true;
}

void removeCrashHandler() {
    HandlerState& state = handlerState();
    if (!state.installed.load()) return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &state.previous[i], nullptr);
    state.callback.store(nullptr);
    // The thread's previous alternate stack (or none) comes back.
    if (state.stackReplaced) sigaltstack(&state.previousStack, nullptr);
    state.stackReplaced = false;
    state.installed.store(false);
}

std::string executablePath() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

int64_t fileModificationTime(const char* path) {
    struct stat status;
    if (!path || stat(path, &status) != 0) return 0;
    return static_cast<int64_t>(status.st_mtime);
}

std::string timeText(int64_t seconds) {
    const time_t value = static_cast<time_t>(seconds);
    char buffer[64];
    if (!ctime_r(&value, buffer)) return std::string();
    std::string text(buffer);
    if (!text.empty()) text.pop_back(); // the line end
    return text;
}

void prepareLocalTime() {
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) localOffsetSeconds.store(local.tm_gmtoff);
}

bool localTimeNow(CrashTime& out) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) + localOffsetSeconds.load();
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    civilFromDays(days, out.year, out.month, out.day);
    out.hour = static_cast<int32_t>(rest / 3600);
    out.minute = static_cast<int32_t>(rest / 60 % 60);
    out.second = static_cast<int32_t>(rest % 60);
    return true;
}

int32_t openReportFile(const char* path) {
    if (!path || !*path) return -1;
    int file;
    do {
        file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_SYNC | O_CLOEXEC, 0644);
    } while (file < 0 && errno == EINTR);
    return file;
}

bool writeReportBytes(int32_t file, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = write(file, p, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) return false;
        p += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

void closeReportFile(int32_t file) {
    if (file >= 0) close(file);
}

void makeFolder(const char* path) {
    if (path && *path) mkdir(path, 0755);
}

bool pathExists(const char* path) {
    struct stat status;
    return path && *path && stat(path, &status) == 0;
}

bool readMemory(uint64_t address, void* buffer, size_t size) {
    if (address == 0 || !buffer) return false;
    struct iovec local = {buffer, size};
    struct iovec remote = {reinterpret_cast<void*>(address), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool mappedFileOf(uint64_t address, char* path, size_t pathSize, uint32_t& section, uint64_t& offset) {
    if (!path || pathSize == 0) return false;
    path[0] = 0;
    const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    // The list is read in blocks; a line is handled once it is complete. One byte stays free for the
    // line end the last line may lack.
    constexpr size_t kBlockSize = 4096;
    char block[kBlockSize + 1];
    size_t filled = 0;
    // The file of the previous mapping and how many of its mappings came so far.
    char previousPath[1024] = {0};
    uint32_t index = 0;
    bool found = false;
    bool atEnd = false;
    while (!found && !atEnd) {
        const ssize_t done = read(file, block + filled, kBlockSize - filled);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            atEnd = true;
            if (filled == 0) break;
            block[filled++] = '\n';
        } else {
            filled += static_cast<size_t>(done);
        }
        size_t lineStart = 0;
        for (size_t i = 0; i < filled && !found; ++i) {
            if (block[i] != '\n') continue;
            MappingLine mapping;
            if (parseMappingLine(block + lineStart, block + i, mapping) && mapping.pathLength > 0 &&
                mapping.path[0] == '/') {
                const size_t length =
                    mapping.pathLength < sizeof(previousPath) - 1 ? mapping.pathLength : sizeof(previousPath) - 1;
                if (std::strncmp(previousPath, mapping.path, length) == 0 && previousPath[length] == 0) {
                    ++index;
                } else {
                    std::memcpy(previousPath, mapping.path, length);
                    previousPath[length] = 0;
                    index = 1;
                }
                if (address >= mapping.start && address < mapping.end) {
                    const size_t copied = length < pathSize - 1 ? length : pathSize - 1;
                    std::memcpy(path, mapping.path, copied);
                    path[copied] = 0;
                    section = index;
                    offset = address - mapping.start;
                    found = true;
                }
            } else {
                previousPath[0] = 0;
                index = 0;
            }
            lineStart = i + 1;
        }
        if (lineStart == 0 && filled >= kBlockSize) {
            filled = 0; // a line longer than a block is dropped
        } else if (lineStart > 0) {
            std::memmove(block, block + lineStart, filled - lineStart);
            filled -= lineStart;
        }
    }
    close(file);
    return found;
}

bool runInChildProcess(void (*body)(void*), void* argument, ChildOutcome& outcome) {
    outcome = ChildOutcome{};
    if (!body) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        body(argument);
        _exit(0);
    }
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child) return false;
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signaled = true;
        outcome.signal = WTERMSIG(status);
    }
    return true;
}

} // namespace Korvane::Os

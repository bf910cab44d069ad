// Crash signal services: signal kinds, the signal-safe clock, memory and module look-ups, report file
// output, and the handler ending a child process by its signal.
#include "base/os/crash/oscrash.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Korvane::Os {
namespace {

TEST(CrashOsSignals, KindsOfSignalsAndCodes) {
    struct Case {
        int32_t signal;
        int32_t code;
        CrashKind kind;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, CrashKind::accessViolation},
        {SIGSEGV, SEGV_ACCERR, CrashKind::accessViolation},
        {SIGBUS, BUS_ADRALN, CrashKind::misalignment},
        {SIGBUS, BUS_ADRERR, CrashKind::pageError},
        {SIGILL, ILL_ILLOPC, CrashKind::illegalInstruction},
        {SIGILL, ILL_PRVOPC, CrashKind::privilegedInstruction},
        {SIGFPE, FPE_INTDIV, CrashKind::intDivideByZero},
        {SIGFPE, FPE_INTOVF, CrashKind::intOverflow},
        {SIGFPE, FPE_FLTDIV, CrashKind::floatDivideByZero},
        {SIGFPE, FPE_FLTOVF, CrashKind::floatOverflow},
        {SIGFPE, FPE_FLTUND, CrashKind::floatUnderflow},
        {SIGFPE, FPE_FLTRES, CrashKind::floatInexact},
        {SIGFPE, FPE_FLTINV, CrashKind::floatInvalid},
        {SIGFPE, FPE_FLTSUB, CrashKind::floatSubscript},
        {SIGABRT, SI_TKILL, CrashKind::abort},
        {SIGTERM, 0, CrashKind::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crashKindOf(c.signal, c.code), c.kind) << c.signal << "/" << c.code;
        if (c.kind != CrashKind::other) {
            EXPECT_EQ(signalNumber(c.kind), c.signal);
        }
    }
}

// The C library's local time of the system clock.
std::tm libraryLocalTime() {
    const time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

TEST(CrashOsServices, LocalTimeMatchesTheLibrary) {
    prepareLocalTime();
    // Read on either side of the library's readings; again when the minute turned in between, so that an
    // hour, day or year that changed too does not show as a difference.
    bool compared = false;
    for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
        const std::tm before = libraryLocalTime();
        CrashTime now;
        ASSERT_TRUE(localTimeNow(now));
        const std::tm after = libraryLocalTime();
        if (before.tm_min != after.tm_min) continue;
        EXPECT_EQ(now.year, before.tm_year + 1900);
        EXPECT_EQ(now.month, before.tm_mon + 1);
        EXPECT_EQ(now.day, before.tm_mday);
        EXPECT_EQ(now.hour, before.tm_hour);
        EXPECT_EQ(now.minute, before.tm_min);
        compared = true;
    }
    EXPECT_TRUE(compared) << "the minute turned during every reading";

    // ctime's text of the epoch in the process's zone: 31 December 1969 in a zone behind universal time.
    const time_t epoch = 0;
    std::tm local{};
    ASSERT_NE(localtime_r(&epoch, &local), nullptr);
    char expected[64] = {};
    ASSERT_GT(std::strftime(expected, sizeof expected, "%a %b %e %H:%M:%S %Y", &local), 0u);
    EXPECT_EQ(timeText(0), expected);
    EXPECT_EQ(timeText(0).size(), 24u);
}

int markerFunction() {
    return 42;
}

TEST(CrashOsServices, MemoryAndMappedFiles) {
    const char text[] = "readable bytes";
    char copy[sizeof(text)] = {};
    EXPECT_TRUE(readMemory(reinterpret_cast<uint64_t>(text), copy, sizeof(text)));
    EXPECT_STREQ(copy, text);
    EXPECT_FALSE(readMemory(0, copy, 4));
    EXPECT_FALSE(readMemory(16, copy, 4));

    char path[4096];
    uint32_t section = 0;
    uint64_t offset = 0;
    const auto code = reinterpret_cast<uint64_t>(&markerFunction);
    ASSERT_TRUE(mappedFileOf(code, path, sizeof(path), section, offset));
    EXPECT_EQ(std::string(path), executablePath());
    EXPECT_GE(section, 1u);
    EXPECT_LT(offset, code);
    // Heap memory is no file; a short buffer cuts the path.
    auto* heap = new int(5);
    EXPECT_FALSE(mappedFileOf(reinterpret_cast<uint64_t>(heap), path, sizeof(path), section, offset));
    delete heap;
    char shortPath[8];
    ASSERT_TRUE(mappedFileOf(code, shortPath, sizeof(shortPath), section, offset));
    EXPECT_EQ(std::strlen(shortPath), 7u);
    EXPECT_EQ(std::string(shortPath), executablePath().substr(0, 7));
}

TEST(CrashOsServices, ReportFilesAppend) {
    namespace fs = std::filesystem;
    TestSupport::TemporaryFolder temporary;
    const fs::path folder = temporary / "reports";
    const fs::path sub = folder / "CrashDumps";
    EXPECT_FALSE(pathExists(folder.c_str()));
    makeFolder(folder.c_str());
    makeFolder(sub.c_str());
    makeFolder(sub.c_str()); // an existing folder is fine
    EXPECT_TRUE(pathExists(sub.c_str()));
    const fs::path file = sub / "report.LOG";
    for (const char* part : {"first\r\n", "second\r\n"}) {
        const int32_t handle = openReportFile(file.c_str());
        ASSERT_GE(handle, 0);
        EXPECT_TRUE(writeReportBytes(handle, part, std::strlen(part)));
        closeReportFile(handle);
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "first\r\nsecond\r\n");
    EXPECT_EQ(openReportFile((folder / "missing" / "x.LOG").c_str()), -1);
    EXPECT_EQ(openReportFile(""), -1);
    EXPECT_GT(fileModificationTime(file.c_str()), 0);
    EXPECT_EQ(fileModificationTime((folder / "none").c_str()), 0);
}

// Ends the child with an exit code of its own unless the handler saw an abort.
void recordCrash(const CrashSignal& crash) {
    if (crash.signal != SIGABRT || crash.kind != CrashKind::abort || crash.description[0] == 0) std::_Exit(9);
}

void abortAfterInstall(void*) {
    if (!installCrashHandler(&recordCrash)) std::_Exit(3);
    if (installCrashHandler(&recordCrash)) std::_Exit(4); // once only
    std::abort();
}

void exitAfterRemoval(void*) {
    if (!installCrashHandler(&recordCrash)) std::_Exit(3);
    removeCrashHandler();
    if (!installCrashHandler(&recordCrash)) std::_Exit(5); // again after removal
    removeCrashHandler();
    std::_Exit(7);
}

TEST(CrashOsHandler, EndsTheChildByItsSignal) {
    ChildOutcome outcome;
    ASSERT_TRUE(runInChildProcess(&abortAfterInstall, nullptr, outcome));
    EXPECT_TRUE(outcome.signaled);
    EXPECT_EQ(outcome.signal, SIGABRT);

    ASSERT_TRUE(runInChildProcess(&exitAfterRemoval, nullptr, outcome));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 7);
    EXPECT_FALSE(installCrashHandler(nullptr));
}

} // namespace
} // namespace Korvane::Os

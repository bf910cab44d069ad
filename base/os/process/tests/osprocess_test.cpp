#include "base/os/process/osprocess.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace Korvane::Os {
namespace {

// Runs a program to its end and answers its output.
std::string outputOf(const std::vector<std::string>& arguments, int32_t& exitCode) {
    ProcessHandle process = nullptr;
    EXPECT_EQ(startProcess(arguments, true, process), 0);
    if (!process) return {};
    EXPECT_TRUE(waitForProcess(process, 10000, &exitCode));
    std::string output = readProcessOutput(process);
    closeProcess(process);
    return output;
}

TEST(OsProcess, ArgumentsArriveExactlyAsGiven) {
    const std::vector<std::string> given = {"plain", "with spaces", "with \"quotes\"", "K\xC3\xB6rvane \xE2\x82\xAC",
                                            "",      "$HOME",       "a;b|c",           "'single'"};
    std::vector<std::string> arguments = {"/usr/bin/printf", "[%s]\\n"};
    arguments.insert(arguments.end(), given.begin(), given.end());
    int32_t exitCode = -1;
    std::string expected;
    for (const std::string& argument : given)
        expected += "[" + argument + "]\n";
    EXPECT_EQ(outputOf(arguments, exitCode), expected);
    EXPECT_EQ(exitCode, 0);
}

TEST(OsProcess, ExitCodesAndMissingPrograms) {
    int32_t exitCode = -1;
    outputOf({"sh", "-c", "exit 7"}, exitCode);
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(outputOf({"sh", "-c", "echo out; echo err >&2"}, exitCode), "out\nerr\n");
    ProcessHandle process = nullptr;
    EXPECT_EQ(startProcess({"/no/such/program"}, false, process), ENOENT);
    EXPECT_EQ(process, nullptr);
    EXPECT_EQ(startProcess({}, false, process), EINVAL);
}

TEST(OsProcess, WaitingAndEnding) {
    ProcessHandle process = nullptr;
    ASSERT_EQ(startProcess({"sleep", "30"}, false, process), 0);
    EXPECT_GT(processId(process), 0);
    EXPECT_FALSE(processHasEnded(process));
    EXPECT_FALSE(waitForProcess(process, 50));
    EXPECT_EQ(terminateProcess(process), 0);
    int32_t exitCode = 0;
    EXPECT_TRUE(processHasEnded(process, &exitCode));
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    EXPECT_EQ(terminateProcess(process), 0) << "ended already";
    closeProcess(process);
}

TEST(OsProcess, AProcessLeftRunningGoesOn) {
    ProcessHandle process = nullptr;
    ASSERT_EQ(startProcess({"sleep", "30"}, false, process), 0);
    const int32_t pid = processId(process);
    closeProcess(process);
    EXPECT_EQ(::kill(pid, 0), 0) << "still running after its handle was given up";
    ::kill(pid, SIGKILL);
}

} // namespace
} // namespace Korvane::Os

#include "base/platform/processes/fsystemprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Korvane {
namespace {

FNPath program(const char* path) {
    return FNPath(String(path), FPath::kFile);
}

std::vector<String> texts(std::initializer_list<const char*> items) {
    std::vector<String> result;
    for (const char* item : items) {
        String text;
        text.assignFromUtf8(item);
        result.push_back(text);
    }
    return result;
}

// Whether a process runs (exists and has not ended), read from the system's process table.
bool isAlive(int32 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Waits (bounded, about ten seconds) until the condition holds.
template <class F> bool eventually(F condition) {
    for (int i = 0; i < 1000; i++) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class Listener : public ISystemProcessListener {
public:
    void processEnded(FSystemProcess* process) override {
        last = process;
        calls++;
    }
    std::atomic<int> calls{0};
    std::atomic<FSystemProcess*> last{nullptr};
};

TEST(PlatformSystemProcess, ArgumentsArriveExactlyAndOutputAndExitCodeComeBack) {
    FSystemProcess process(program("/usr/bin/printf"), nullptr, FSystemProcess::kCaptureOutput);
    std::vector<String> arguments =
        texts({"[%s]\\n", "with spaces", "with \"quote", "K\xC3\xB6rvane \xE2\x82\xAC", "", "$HOME;ls|cat"});
    ASSERT_TRUE(process.start(&arguments));
    EXPECT_TRUE(process.isRunning());
    int32 exitCode = -1;
    ASSERT_TRUE(process.waitForEnd(10000, &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(process.getOutput(),
              "[with spaces]\n[with \"quote]\n[K\xC3\xB6rvane \xE2\x82\xAC]\n[]\n[$HOME;ls|cat]\n");

    FSystemProcess failing(program("/bin/sh"), nullptr, 0);
    std::vector<String> script = texts({"-c", "exit 3"});
    ASSERT_TRUE(failing.start(&script));
    ASSERT_TRUE(failing.waitForEnd(10000, &exitCode));
    EXPECT_EQ(exitCode, 3);
}

TEST(PlatformSystemProcess, StopEndsTheProcessUnlessLeftRunning) {
    std::vector<String> arguments = texts({"30"});
    FSystemProcess ended(program("/bin/sleep"), nullptr, 0);
    ASSERT_TRUE(ended.start(&arguments));
    const int32 endedPid = ended.getProcessId();
    EXPECT_TRUE(isAlive(endedPid));
    ended.stop();
    EXPECT_FALSE(ended.isRunning());
    EXPECT_TRUE(ended.hasEnded());
    ended.stop(); // nothing happens the second time

    int32 keptPid = -1;
    {
        FSystemProcess kept(program("/bin/sleep"), nullptr, FSystemProcess::kLeaveRunning);
        ASSERT_TRUE(kept.start(&arguments));
        keptPid = kept.getProcessId();
        kept.stop();
        EXPECT_TRUE(isAlive(keptPid)) << "left running by stop";
    }
    EXPECT_TRUE(isAlive(keptPid)) << "left running by the destructor";
    // Clean up with a program of our own.
    FSystemProcess killer(program("/bin/kill"), nullptr, 0);
    std::vector<String> kill = texts({"-9", std::to_string(keptPid).c_str()});
    ASSERT_TRUE(killer.start(&kill));
    EXPECT_TRUE(killer.waitForEnd(10000));
    EXPECT_TRUE(eventually([&] { return !isAlive(keptPid); })) << "collected after it ended";

    int32 destroyedPid = -1;
    {
        FSystemProcess destroyed(program("/bin/sleep"), nullptr, 0);
        ASSERT_TRUE(destroyed.start(&arguments));
        destroyedPid = destroyed.getProcessId();
    }
    EXPECT_FALSE(isAlive(destroyedPid)) << "ended by the destructor";
}

TEST(PlatformSystemProcess, AWatchedProcessIsReportedOnceAndTheMonitorEnds) {
    Listener listener;
    FSystemProcess process(program("/bin/sh"), &listener, 0);
    std::vector<String> arguments = texts({"-c", "exit 0"});
    ASSERT_TRUE(process.start(&arguments));
    EXPECT_TRUE(eventually([&] { return listener.calls.load() == 1; }));
    EXPECT_EQ(listener.last.load(), &process);
    EXPECT_TRUE(eventually([] { return FSystemProcess::countWatched() == 0; }));
    EXPECT_TRUE(eventually([] { return !FSystemProcess::isMonitorRunning(); }));
    process.stop();
    EXPECT_EQ(listener.calls.load(), 1) << "reported once, not again by stop";

    // An ended process that the monitor has not seen yet is reported by stop, once.
    Listener early;
    FSystemProcess quick(program("/bin/sh"), &early, 0);
    ASSERT_TRUE(quick.start(&arguments));
    ASSERT_TRUE(quick.waitForEnd(10000));
    quick.stop();
    EXPECT_TRUE(eventually([] { return FSystemProcess::countWatched() == 0; }));
    EXPECT_EQ(early.calls.load(), 1);

    // A new watched process makes a new monitor.
    Listener second;
    FSystemProcess again(program("/bin/sleep"), &second, 0);
    std::vector<String> wait = texts({"30"});
    ASSERT_TRUE(again.start(&wait));
    EXPECT_TRUE(FSystemProcess::isMonitorRunning());
    EXPECT_EQ(FSystemProcess::countWatched(), 1);
    again.stop();
    EXPECT_EQ(FSystemProcess::countWatched(), 0);
    EXPECT_EQ(second.calls.load(), 0) << "stopped while running: not reported";
}

TEST(PlatformSystemProcess, NoWindowSoActivateStartsAndFailuresLeaveNothing) {
    std::vector<String> arguments = texts({"30"});
    FSystemProcess process(program("/bin/sleep"), nullptr, 0);
    EXPECT_FALSE(process.bringToFront());
    ASSERT_TRUE(process.activateOrStart(&arguments));
    EXPECT_TRUE(process.isRunning());
    process.stop();

    Listener listener;
    FSystemProcess missing(program("/no/such/program"), &listener, 0);
    EXPECT_FALSE(missing.start(nullptr));
    EXPECT_FALSE(missing.isRunning());
    EXPECT_EQ(FSystemProcess::countWatched(), 0);
    FSystemProcess empty;
    EXPECT_FALSE(empty.start(nullptr));
    EXPECT_TRUE(empty.isTypeOf("FSystemProcess") && empty.isTypeOf("CmObject"));
}

} // namespace
} // namespace Korvane

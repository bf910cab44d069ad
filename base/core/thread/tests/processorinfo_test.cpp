// Processor counts and the per-processor affinity test.
#include "base/core/thread/processorinfo.h"

#include "base/os/system/osthread.h"
#include "base/os/system/sysinfo.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

TEST(ThreadProcessorInfo, CountsMachineAndAllowedProcessors) {
    const ProcessorInfo info;
    EXPECT_EQ(info.numberOfProcessors, Os::machineProcessorCount());
    EXPECT_GE(info.numberOfAllowedProcessors, 1);
    int32 allowed = 0;
    for (int32 index = 0; index < info.numberOfProcessors; ++index)
        if (info.isAllowed(index)) ++allowed;
    EXPECT_EQ(allowed, info.numberOfAllowedProcessors);
    EXPECT_FALSE(info.isAllowed(info.numberOfProcessors));
    EXPECT_FALSE(info.isAllowed(-1));
}

// Restricts the process (its main thread, which runs the tests) to processors 0 and 2 for the scope.
class RestrictedAffinity {
public:
    RestrictedAffinity() : thread(Os::openThread(Os::currentThreadId())) {
        usable = thread && Os::getProcessAffinityMask(&saved) && (saved & 0b101) == 0b101 &&
                 Os::setThreadAffinityMask(thread, 0b101);
    }
    ~RestrictedAffinity() {
        if (usable) Os::setThreadAffinityMask(thread, saved);
        Os::closeThread(thread);
    }
    bool usable = false;
    uint64_t saved = 0;

private:
    Os::ThreadHandle thread;
};

TEST(ThreadProcessorInfo, FollowsTheAffinityMask) {
    if (Os::machineProcessorCount() < 4) GTEST_SKIP() << "needs four processors";
    ProcessorInfo info;
    {
        RestrictedAffinity restriction;
        if (!restriction.usable) GTEST_SKIP() << "processors 0 and 2 not available to this process";
        info = ProcessorInfo();
        EXPECT_EQ(info.numberOfProcessors, Os::machineProcessorCount());
        EXPECT_EQ(info.numberOfAllowedProcessors, 2);
        EXPECT_TRUE(info.isAllowed(0));
        EXPECT_FALSE(info.isAllowed(1));
        EXPECT_TRUE(info.isAllowed(2));
        EXPECT_FALSE(info.isAllowed(3));
        if ((restriction.saved & 0b10) == 0) return;
    }
    // The mask is asked anew on every call, while the count keeps the value of construction.
    EXPECT_TRUE(info.isAllowed(1));
    EXPECT_EQ(info.numberOfAllowedProcessors, 2);
}

} // namespace
} // namespace Korvane

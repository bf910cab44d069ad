// Random bytes, debug output and the processor counts.
#include "base/os/system/sysinfo.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>
#include <vector>

#include <sched.h>

namespace Korvane::Os {
namespace {

size_t distinctValues(const std::vector<unsigned char>& bytes) {
    return std::set<unsigned char>(bytes.begin(), bytes.end()).size();
}

TEST(OsSysInfo, RandomBytesFillBuffersOfAnySize) {
    using Source = bool (*)(void*, size_t);
    for (Source source : {Source(&randomBytes), Source(&Detail::randomBytesFromDevice)}) {
        // 4096 random bytes miss one of the 256 values with a probability of about 2e-5 each.
        std::vector<unsigned char> a(4096), b(4096);
        ASSERT_TRUE(source(a.data(), a.size()));
        ASSERT_TRUE(source(b.data(), b.size()));
        EXPECT_NE(a, b);
        EXPECT_GE(distinctValues(a), 250u);

        // A large request, which the system may hand out in parts; its tail must be filled too.
        std::vector<unsigned char> large(1 << 20, 0);
        ASSERT_TRUE(source(large.data(), large.size()));
        EXPECT_GE(distinctValues(std::vector<unsigned char>(large.end() - 4096, large.end())), 250u);

        // An odd size touches no byte past the end.
        std::array<unsigned char, 8> guard{};
        ASSERT_TRUE(source(guard.data(), 7));
        EXPECT_EQ(guard[7], 0);

        EXPECT_TRUE(source(nullptr, 0));
        EXPECT_FALSE(source(nullptr, 16));
    }
}

TEST(OsSysInfo, DebugOutputWritesTheTextUnchangedToStandardError) {
    testing::internal::CaptureStderr();
    debugOutput("first line\n");
    debugOutput(nullptr);
    debugOutput("caf\xC3\xA9 % d %s\tend");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first line\ncaf\xC3\xA9 % d %s\tend");
}

class AffinityRestorer {
public:
    AffinityRestorer() {
        CPU_ZERO(&saved);
        ok = sched_getaffinity(0, sizeof(saved), &saved) == 0;
    }
    ~AffinityRestorer() {
        if (ok) sched_setaffinity(0, sizeof(saved), &saved);
    }
    cpu_set_t saved;
    bool ok;
};

TEST(OsSysInfo, ProcessorCountFollowsTheAffinityMask) {
    // The tests run on the process's main thread, whose mask is the process's.
    AffinityRestorer restorer;
    ASSERT_TRUE(restorer.ok);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &restorer.saved)) allowed.push_back(cpu);
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(processorCount(), static_cast<int32_t>(allowed.size()));
    EXPECT_LE(processorCount(), machineProcessorCount());
    if (allowed.size() < 3) GTEST_SKIP() << "needs three processors to leave a gap in the mask";

    // Allow the first and the third processor only: two allowed, the one between them not.
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(allowed[0], &mask);
    CPU_SET(allowed[2], &mask);
    ASSERT_EQ(sched_setaffinity(0, sizeof(mask), &mask), 0);
    EXPECT_EQ(processorCount(), 2);
    EXPECT_TRUE(isProcessorAllowed(allowed[0]));
    EXPECT_FALSE(isProcessorAllowed(allowed[1]));
    EXPECT_TRUE(isProcessorAllowed(allowed[2]));
}

TEST(OsSysInfo, MachineProcessorCountIsTheNumberOfOnlineProcessors) {
    EXPECT_EQ(machineProcessorCount(), static_cast<int32_t>(std::thread::hardware_concurrency()));
    EXPECT_FALSE(isProcessorAllowed(-1));
    EXPECT_FALSE(isProcessorAllowed(1 << 30));
}

} // namespace
} // namespace Korvane::Os

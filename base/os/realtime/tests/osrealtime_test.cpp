#include "base/os/realtime/osrealtime.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace Korvane::Os {
namespace {

// Takes the right to raise scheduling priorities from the calling thread only (capabilities are per
// thread on Linux), so that real-time requests from it are refused as for an unprivileged user.
bool dropNiceCapabilityOfThisThread() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[0].effective &= ~(1u << CAP_SYS_NICE);
    data[0].permitted &= ~(1u << CAP_SYS_NICE);
    data[0].inheritable &= ~(1u << CAP_SYS_NICE);
    return syscall(SYS_capset, &header, data) == 0;
}

TEST(RtPrioOsTest, ClockAdvancesInNanoseconds) {
    const int64_t a = nanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int64_t b = nanoseconds();
    EXPECT_GT(a, 0);
    EXPECT_GE(b - a, 2000000);
}

TEST(RtPrioOsTest, SchedulerServiceHasAllEntries) {
    AudioSchedulerEntries entries;
    ASSERT_TRUE(openAudioScheduler(entries));
    EXPECT_NE(entries.registerThread, nullptr);
    EXPECT_NE(entries.setLevel, nullptr);
    EXPECT_NE(entries.revertThread, nullptr);
    EXPECT_FALSE(entries.setLevel(nullptr, kAudioLevelHigh));
    EXPECT_FALSE(entries.revertThread(nullptr));
    closeAudioScheduler();
}

TEST(RtPrioOsTest, RegistrationRaisesLevelsAndRevertRestores) {
    AudioSchedulerEntries entries;
    ASSERT_TRUE(openAudioScheduler(entries));
    std::thread([&] {
        ASSERT_FALSE(isCurrentThreadRealtime());
        uint32_t task = 0;
        AudioRegistration registration = entries.registerThread("Pro Audio", &task);
        if (!registration) {
            // Not permitted here: the thread must be left as it was.
            EXPECT_FALSE(isCurrentThreadRealtime());
            return;
        }
        EXPECT_NE(task, 0u);
        int32_t normal = 0, high = 0, critical = 0;
        EXPECT_TRUE(isCurrentThreadRealtime(&normal));
        ASSERT_TRUE(entries.setLevel(registration, kAudioLevelHigh));
        EXPECT_TRUE(isCurrentThreadRealtime(&high));
        ASSERT_TRUE(entries.setLevel(registration, kAudioLevelCritical));
        EXPECT_TRUE(isCurrentThreadRealtime(&critical));
        EXPECT_LT(normal, high);
        EXPECT_LT(high, critical);
        EXPECT_TRUE(entries.revertThread(registration));
        EXPECT_FALSE(isCurrentThreadRealtime());
    }).join();
    closeAudioScheduler();
}

TEST(RtPrioOsTest, RefusedRegistrationIsQuietAndLeavesThreadAlone) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_RTPRIO, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_RTPRIO, &none), 0);
    AudioSchedulerEntries entries;
    ASSERT_TRUE(openAudioScheduler(entries));
    std::thread([&] {
        ASSERT_TRUE(dropNiceCapabilityOfThisThread());
        EXPECT_EQ(entries.registerThread("Pro Audio", nullptr), nullptr);
        EXPECT_FALSE(isCurrentThreadRealtime());
    }).join();
    closeAudioScheduler();
    setrlimit(RLIMIT_RTPRIO, &saved);
}

} // namespace
} // namespace Korvane::Os

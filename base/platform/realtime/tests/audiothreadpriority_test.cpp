#include "base/platform/realtime/audiothreadpriority.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

// A scripted scheduling service that records what is asked of it.
struct FakeService {
    int opens = 0;
    int closes = 0;
    bool openSucceeds = true;
    bool refuse = false;
    bool withRevert = true;
    std::vector<std::string> calls;
    Os::AudioRegistrationRecord* tokens[8]{};
    int next = 0;
};
FakeService fake;

Os::AudioRegistration fakeRegister(const char* task, uint32_t* index) {
    fake.calls.push_back(std::string("register ") + task);
    if (fake.refuse) return nullptr;
    if (index) *index = 1;
    // Distinct non-null tokens; never dereferenced.
    return reinterpret_cast<Os::AudioRegistration>(&fake.tokens[fake.next++ % 8]);
}
bool fakeSetLevel(Os::AudioRegistration, int32_t level) {
    fake.calls.push_back("level " + std::to_string(level));
    return true;
}
bool fakeRevert(Os::AudioRegistration handle) {
    const auto slot = reinterpret_cast<Os::AudioRegistrationRecord**>(handle) - fake.tokens;
    fake.calls.push_back("revert " + std::to_string(slot));
    return true;
}
bool fakeOpen(Os::AudioSchedulerEntries& entries) {
    ++fake.opens;
    if (!fake.openSucceeds) return false;
    entries.registerThread = &fakeRegister;
    entries.setLevel = &fakeSetLevel;
    entries.revertThread = fake.withRevert ? &fakeRevert : nullptr;
    return true;
}
void fakeClose() {
    ++fake.closes;
}

class RtPrioTest : public ::testing::Test {
protected:
    void SetUp() override { fake = FakeService(); }
    AudioThreadPriority::ServiceLoader loader{&fakeOpen, &fakeClose};
};

TEST_F(RtPrioTest, WithoutServiceEverythingIsQuietAndNotRetried) {
    fake.openSucceeds = false;
    AudioThreadPriority priority(loader);
    EXPECT_FALSE(priority.isAvailable());
    EXPECT_TRUE(priority.hasLoadFailed());
    EXPECT_EQ(priority.setThreadAudioPriority(true, true, nullptr), nullptr);
    priority.acquire(); // a second holder does not try again
    EXPECT_EQ(fake.opens, 1);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(RtPrioTest, HoldersShareOneOpenService) {
    {
        AudioThreadPriority priority(loader);
        EXPECT_TRUE(priority.isAvailable());
        priority.acquire();
        EXPECT_EQ(priority.getHolderCount(), 2);
        priority.release();
        EXPECT_EQ(fake.closes, 0);
        EXPECT_TRUE(priority.isAvailable());
    }
    EXPECT_EQ(fake.opens, 1);
    EXPECT_EQ(fake.closes, 1);
}

TEST_F(RtPrioTest, LevelsRegisterRevertAndRegisterAnew) {
    AudioThreadPriority priority(loader);
    AudioThreadPriority::Handle held = nullptr;
    held = priority.applyRealtimeLevel(25, held);
    EXPECT_NE(held, nullptr);
    held = priority.applyRealtimeLevel(26, held);
    EXPECT_NE(held, nullptr);
    held = priority.applyRealtimeLevel(10, held);
    EXPECT_EQ(held, nullptr);
    held = priority.applyRealtimeLevel(24, held); // nothing held, nothing to do
    EXPECT_EQ(held, nullptr);
    const std::vector<std::string> expected{"register Pro Audio", "level 1", "revert 0",
                                            "register Pro Audio", "level 2", "revert 1"};
    EXPECT_EQ(fake.calls, expected);
}

TEST_F(RtPrioTest, RefusedRegistrationSetsNoPriority) {
    fake.refuse = true;
    AudioThreadPriority priority(loader);
    EXPECT_EQ(priority.setThreadAudioPriority(true, false, nullptr), nullptr);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"register Pro Audio"});
}

TEST_F(RtPrioTest, MissingRevertEntryMakesServiceUnavailable) {
    fake.withRevert = false;
    AudioThreadPriority priority(loader);
    EXPECT_FALSE(priority.isAvailable());
    auto handle = priority.setThreadAudioPriority(true, true, nullptr);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(priority.setThreadAudioPriority(false, false, handle), nullptr);
    const std::vector<std::string> expected{"register Pro Audio", "level 2"};
    EXPECT_EQ(fake.calls, expected);
}

TEST(RtPrioSystemTest, InstanceIsOneObjectAndRaiseIsQuietWhereRefused) {
    AudioThreadPriority& priority = AudioThreadPriority::instance();
    EXPECT_EQ(&priority, &AudioThreadPriority::instance());
    EXPECT_EQ(priority.getHolderCount(), 1);
    std::thread([&] {
        auto handle = priority.setThreadAudioPriority(true, true, nullptr);
        // Permitted: the thread now runs real-time; refused: it is left as it was.
        EXPECT_EQ(Os::isCurrentThreadRealtime(), handle != nullptr);
        EXPECT_EQ(priority.setThreadAudioPriority(false, false, handle), nullptr);
        EXPECT_FALSE(Os::isCurrentThreadRealtime());
    }).join();
}

} // namespace
} // namespace Korvane

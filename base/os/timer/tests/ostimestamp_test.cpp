#include "base/os/timer/ostimestamp.h"

#include <gtest/gtest.h>

namespace Korvane::Os {
namespace {

// A 10 MHz performance counter that advances 1000 counts per read (with one jump of a second when
// asked) and a 3 GHz time-stamp counter that follows it.
struct FakeClock {
    static inline int64_t counts = 0;
    static inline int reads = 0;
    static inline int jumpAtRead = -1;
    static inline bool failing = false;
    static bool read(int64_t& value) {
        if (failing) return false;
        reads++;
        counts += reads == jumpAtRead ? 10000000 : 1000;
        value = counts;
        return true;
    }
    static bool frequency(int64_t& value) {
        reads++;
        value = 10000000;
        return true;
    }
    static uint64_t tsc() {
        reads++;
        return static_cast<uint64_t>(counts) * 300;
    }
    static TimeStampSources sources() { return {&read, &frequency, &tsc}; }
    static void reset() {
        counts = 0;
        reads = 0;
        jumpAtRead = -1;
        failing = false;
        resetTimeStampCalibration();
    }
};

TEST(OsTimeStamp, FactorFromAThreeGigahertzCounter) {
    FakeClock::reset();
    ASSERT_TRUE(calibrateTimeStampCounter(FakeClock::sources()));
    EXPECT_NEAR(nanosecondsPerTick(), 1.0 / 3.0, 1e-9);
    // The wait was 50,000 counts: 50 reads of 1000 after the start.
    EXPECT_EQ(FakeClock::counts, 1000 + 1000 + 50000);
    const int readsBefore = FakeClock::reads;
    EXPECT_TRUE(calibrateTimeStampCounter(FakeClock::sources()));
    EXPECT_EQ(FakeClock::reads, readsBefore) << "a second call reads no counter";
    FakeClock::reset();
}

TEST(OsTimeStamp, AnIntervalHeldUpIsMeasuredAgain) {
    FakeClock::reset();
    FakeClock::jumpAtRead = 6; // inside the first wait: that interval lasts over a second
    ASSERT_TRUE(calibrateTimeStampCounter(FakeClock::sources()));
    EXPECT_NEAR(nanosecondsPerTick(), 1.0 / 3.0, 1e-9) << "from the second, undisturbed interval";
    FakeClock::reset();
}

TEST(OsTimeStamp, UnreadableCounterLeavesTheFactorUnknown) {
    FakeClock::reset();
    FakeClock::failing = true;
    EXPECT_FALSE(calibrateTimeStampCounter(FakeClock::sources()));
    EXPECT_EQ(nanosecondsPerTick(), 0.0);
    FakeClock::reset();
}

TEST(OsTimeStamp, TheSystemsCountersCalibrate) {
    resetTimeStampCalibration();
    ASSERT_TRUE(calibrateTimeStampCounter());
    EXPECT_GT(nanosecondsPerTick(), 0.0);
    EXPECT_LT(nanosecondsPerTick(), 100.0);
}

} // namespace
} // namespace Korvane::Os

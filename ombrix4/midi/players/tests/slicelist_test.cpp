// The slice player's list: its defaults, appending, and the loop length in whole quarter notes.
#include "ombrix4/midi/players/slicelist.h"

#include <gtest/gtest.h>

#include <limits>

namespace Ombrix {
namespace {

TEST(SliceList, DefaultsAppendAndReset) {
    SliceList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_FLOAT_EQ(list.tempo, 120);
    EXPECT_EQ(list.ticksPerQuarter, 480);
    list.tempo = 98;
    list.ticksPerQuarter = 960;
    list.append(u"Kick", 0, 100, 0, 44100);
    list.append(nullptr, 100, 200, 480, 48000);
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.at(0).name.equalsWide(u"Kick"));
    EXPECT_TRUE(list.at(1).name.isEmpty());
    EXPECT_EQ(list.at(1).start, 100);
    EXPECT_EQ(list.at(1).length, 200);
    EXPECT_EQ(list.at(1).position, 480);
    EXPECT_FLOAT_EQ(list.at(1).sampleRate, 48000);
    SliceList copy = list;
    list.reset();
    EXPECT_EQ(list.count(), 0);
    EXPECT_FLOAT_EQ(list.tempo, 120);
    EXPECT_EQ(list.ticksPerQuarter, 480);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_FLOAT_EQ(copy.tempo, 98);
}

TEST(SliceList, LoopLengthRoundsToQuarterNotes) {
    struct Case {
        const char* name;
        int32 position, length;
        float tempo;
        int32 ticksPerQuarter;
        int32 expected;
    } const cases[] = {
        // 22050 frames at 120 BPM are one quarter note.
        {"one quarter", 0, 22050, 120, 480, 480},
        {"just over half a quarter rounds up", 0, 11072, 120, 480, 480},
        // Exactly half a quarter (240 ticks) rounds down.
        {"half a quarter rounds down", 0, 11025, 120, 480, 0},
        {"from the last position", 1440, 22050, 120, 480, 1920},
        {"other rate of ticks", 0, 44100, 60, 960, 960},
        {"no time base", 0, 22050, 120, 0, 0},
        {"negative time base", 0, 22050, 120, -480, 0},
        {"far beyond the range", std::numeric_limits<int32>::max(), std::numeric_limits<int32>::max(), 300, 480,
         std::numeric_limits<int32>::max() - std::numeric_limits<int32>::max() % 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliceList list;
        list.tempo = c.tempo;
        list.ticksPerQuarter = c.ticksPerQuarter;
        list.append(nullptr, 0, 10, 0, 44100);
        list.append(nullptr, 10, c.length, c.position, 48000);
        EXPECT_EQ(list.loopLengthInTicks(), c.expected);
    }
    EXPECT_EQ(SliceList().loopLengthInTicks(), 0);
}

} // namespace
} // namespace Ombrix

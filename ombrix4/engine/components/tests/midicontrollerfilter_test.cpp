#include "ombrix4/engine/components/midicontrollerfilter.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

TEST(MidiControllerFilter, NeutralValuesPerFilter) {
    struct Case {
        int32 filter;
        int32 controller;
        float neutral;
    };
    const Case cases[] = {{1, 129, 0.0f}, {2, 1, 0.0f},  {3, 128, 0.0f}, {4, 65, 0.0f}, {4, 69, 0.0f},
                          {5, 7, 1.0f},   {6, 11, 1.0f}, {7, 10, 0.5f},  {8, 4, 0.0f},  {9, 64, 0.0f}};
    for (const Case& c : cases) {
        MidiControllerFilter filter;
        EXPECT_EQ(filter.filterControllerValue(c.controller, 0.3f), 0.3f) << c.filter;
        filter.setParameter(c.filter, 1.0);
        EXPECT_EQ(filter.filterControllerValue(c.controller, 0.3f), c.neutral) << c.filter;
        EXPECT_EQ(filter.filterControllerValue(2, 0.3f), 0.3f) << c.filter; // an unfiltered controller
    }
    MidiControllerFilter filter;
    filter.setParameter(11, 1.0); // outside 1..10: ignored
    filter.setParameter(0, 1.0);
    EXPECT_EQ(filter.getFlags(), 0);
    filter.setParameter(10, 1.0); // program change keeps only its bit
    EXPECT_EQ(filter.getFlags(), 1 << 10);
    EXPECT_STREQ(MidiControllerFilter::parameterName(9), "SusPedal");
}

TEST(MidiControllerFilter, HandsOutAFilteredCopyAndFollowsChanges) {
    MIDIMonitor incoming;
    for (int32 ch = 0; ch < 16; ++ch) {
        incoming.setControllerValue(ch, 7, 0.25f, 0);
        incoming.setControllerValue(ch, 64, 1.0f, 0);
        incoming.setControllerValue(ch, 66, 1.0f, 0);
    }
    MidiControllerFilter filter;
    MIDIMonitor* ref = &incoming;
    EXPECT_FALSE(filter.apply(ref, -1)); // nothing on
    EXPECT_EQ(ref, &incoming);

    filter.setParameter(MidiControllerFilter::kFootSwitches, 1.0);
    EXPECT_FALSE(filter.apply(ref, -1)); // no own state yet: nothing handed out
    EXPECT_EQ(ref, &incoming);
    filter.ensureMonitor();
    ASSERT_NE(filter.getOwnMonitor(), nullptr);
    EXPECT_TRUE(filter.apply(ref, -1));
    ASSERT_EQ(ref, filter.getOwnMonitor());
    for (int32 ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(ref->controllerValue(ch, 66), 0.0f);
        EXPECT_EQ(ref->controllerValue(ch, 64), 1.0f); // the sustain pedal keeps its value
        EXPECT_EQ(ref->controllerValue(ch, 7), 0.25f);
    }
    // Switching the volume filter on changes every channel at once.
    filter.setParameter(MidiControllerFilter::kVolume, 1.0);
    for (int32 ch = 0; ch < 16; ++ch)
        EXPECT_EQ(filter.getOwnMonitor()->controllerValue(ch, 7), 1.0f);
    // A change in the incoming state reaches the copy in the next block.
    incoming.clearControllerChanges(-1);
    incoming.setControllerValue(3, 1, 0.6f, 0);
    ref = &incoming;
    EXPECT_FALSE(filter.apply(ref, -1)); // same state handed out
    EXPECT_EQ(ref->controllerValue(3, 1), 0.6f);
    // Everything off: true once, then false; the reference stays the incoming one.
    filter.setParameter(MidiControllerFilter::kFootSwitches, 0.0);
    filter.setParameter(MidiControllerFilter::kVolume, 0.0);
    ref = &incoming;
    EXPECT_TRUE(filter.apply(ref, -1));
    EXPECT_EQ(ref, &incoming);
    EXPECT_FALSE(filter.apply(ref, -1));
}

TEST(MidiControllerFilter, ANewIncomingStateRefreshesTheSelectedChannelOnly) {
    MIDIMonitor first, second;
    for (int32 ch = 0; ch < 16; ++ch)
        second.setControllerValue(ch, 20, 0.5f, 0);
    MidiControllerFilter filter;
    filter.setParameter(MidiControllerFilter::kPan, 1.0);
    filter.ensureMonitor();
    MIDIMonitor* ref = &first;
    filter.apply(ref, 5);
    ref = &second;
    filter.apply(ref, 5);
    EXPECT_EQ(ref->controllerValue(5, 20), 0.5f);
    EXPECT_EQ(ref->controllerValue(4, 20), 0.0f);
    EXPECT_EQ(ref->controllerValue(5, 10), 0.5f); // pan centred
    EXPECT_EQ(ref->source, &second);
}

} // namespace
} // namespace Ombrix

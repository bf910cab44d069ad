#include "base/time/tempo/tempotrack.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"

#include <gtest/gtest.h>

#include <limits>

namespace Korvane {
namespace {

TEST(TempoTrack, ConvertsSecondsAndTicksAtTheTempo) {
    TempoTrack track;
    EXPECT_EQ(track.getTempo(), 120.0f);
    EXPECT_EQ(track.secondsToTicks(1.0), 960.0);
    EXPECT_EQ(track.ticksToSeconds(960.0), 1.0);
    track.setTempo(60.0f);
    EXPECT_EQ(track.secondsToTicks(1.0), 480.0);
    EXPECT_EQ(track.getTempoAt(0.0), 60.0);
    EXPECT_EQ(track.getTempoAt(int64(5)), 60.0);
    // Round trips at several tempi.
    for (float tempo : {60.0f, 93.5f, 120.0f, 174.0f}) {
        track.setTempo(tempo);
        for (double seconds : {0.25, 1.0, 7.5, 3600.0})
            EXPECT_NEAR(track.ticksToSeconds(track.secondsToTicks(seconds)), seconds, 1e-9 * seconds) << tempo;
    }
}

TEST(TempoTrack, DivisorIsFormedInSinglePrecision) {
    TempoTrack track;
    track.setTempo(93.7f);
    float divisor = 480.0f * 93.7f;
    EXPECT_EQ(track.ticksToSeconds(1000.0), 1000.0 * 60.0 / static_cast<double>(divisor));
}

TEST(TempoTrack, BarPositionsInFourFour) {
    TempoTrack track;
    struct Case {
        double ticks;
        int64 barStart, nextBarStart, bar;
        int32 beat;
        double ticksInBeat;
    } cases[] = {
        {5000.0, 3840, 5760, 2, 2, 200.0},
        {0.0, 0, 1920, 0, 0, 0.0},
        {1919.5, 0, 1920, 0, 3, 479.0},
        {1920.0, 1920, 3840, 1, 0, 0.0},
    };
    for (const Case& c : cases) {
        BarPosition p;
        EXPECT_TRUE(track.ticksToBarPosition(c.ticks, p));
        EXPECT_EQ(p.barStart, c.barStart) << c.ticks;
        EXPECT_EQ(p.nextBarStart, c.nextBarStart) << c.ticks;
        EXPECT_EQ(p.bar, c.bar) << c.ticks;
        EXPECT_EQ(p.beat, c.beat) << c.ticks;
        EXPECT_EQ(p.ticksInBeat, c.ticksInBeat) << c.ticks;
        EXPECT_EQ(p.validFrom, 0);
        EXPECT_EQ(p.validUntil, std::numeric_limits<int64>::max());
        EXPECT_EQ(p.numerator, 4);
        EXPECT_EQ(p.denominator, 4);
    }
    EXPECT_EQ(track.barPositionToTicks(2, 2, 200.0), 5000.0);
    EXPECT_EQ(track.barPositionToTicks(-1, 0, 0.0), -1920.0);
}

TEST(TempoTrack, NegativeBeatMovesToThePreviousBar) {
    TempoTrack track;
    BarPosition p;
    track.ticksToBarPosition(-600.0, p);
    // offset -600, beat -1: corrected to beat 3 of the bar before.
    EXPECT_EQ(p.bar, -1);
    EXPECT_EQ(p.beat, 3);
    // Absurd positions do not make the conversion undefined.
    EXPECT_TRUE(track.ticksToBarPosition(1e300, p));
    EXPECT_TRUE(track.ticksToBarPosition(std::numeric_limits<double>::quiet_NaN(), p));
}

TEST(TempoTrack, AnswersBothInterfacesAndClones) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    void* tempo = nullptr;
    void* signature = nullptr;
    ASSERT_EQ(track->queryInterface(ITempoTrack::iid.toTUID(), &tempo), kResultOk);
    ASSERT_EQ(track->queryInterface(ISignatureTrack::iid.toTUID(), &signature), kResultOk);
    EXPECT_EQ(static_cast<ITempoTrack*>(tempo), static_cast<ITempoTrack*>(track.get()));
    static_cast<ITempoTrack*>(tempo)->release();
    static_cast<ISignatureTrack*>(signature)->release();

    track->setTempo(90.0f);
    track->setTrackOption(true);
    IPtr<CmObject> copy(track->clone(), false);
    auto* cloned = static_cast<TempoTrack*>(copy.get());
    EXPECT_EQ(cloned->getTempo(), 90.0f);
    EXPECT_TRUE(cloned->getTrackOption());
}

TEST(TempoTrack, SharedTrackIsOneObject) {
    ITempoTrack* tempo = sharedTempoTrackInterface();
    ISignatureTrack* signature = sharedSignatureTrackInterface();
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(tempo, sharedTempoTrackInterface());
    EXPECT_EQ(static_cast<TempoTrack*>(tempo), static_cast<TempoTrack*>(signature));
}

} // namespace
} // namespace Korvane

#include "base/core/object/iptr.h"
#include "base/time/components/ttimecomponents.h"
#include "base/time/tempo/tempotrack.h"
#include "base/time/values/tdifftimevalue.h"
#include "base/time/values/tests/timevaluetesthelpers.h"

namespace Korvane::TimeValueTest {
namespace {

using CountingDiff = Counting<TDiffTimeValue>;
using TimeValueDiff = Fixture;

TimeDomain musicalOn(TempoTrack* track) {
    return TimeDomain(static_cast<ITempoTrack*>(track), static_cast<ISignatureTrack*>(track), kTimeTicks);
}

// Ticks of a 1-based bar and beat in 4/4.
double at(int bar, int beat) {
    return (bar - 1) * 1920.0 + (beat - 1) * 480.0;
}

TEST_F(TimeValueDiff, SecondsLengthStepsByAMillisecond) {
    IPtr<CountingDiff> value(new CountingDiff(TimeDomain(kTimeSeconds, 1.0), 10.0, 12.5), false);
    IPtr<Watcher> owner(new Watcher, false);
    value->setOwner(owner.get(), 3);
    EXPECT_EQ(value->getFlags(), 0x202u);
    EXPECT_EQ(value->getSeconds(), 2.5);
    EXPECT_EQ(text(*value), u"0:00:02.500");
    value->stepUp();
    EXPECT_DOUBLE_EQ(value->getEnd().value, 12.501);
    value->stepDown();
    value->stepDown();
    EXPECT_DOUBLE_EQ(value->getEnd().value, 12.499);
    EXPECT_EQ(owner->count(1), 3);
    EXPECT_EQ(value->changes, 3);

    value->setValueText(u"0:01:00.000");
    EXPECT_EQ(value->getEnd().value, 70.0);
    EXPECT_EQ(value->getStart().value, 10.0);
    EXPECT_EQ(owner->count(1), 4);

    ITimeValue* face = value.get();
    face->setSeconds(1.0, true);
    EXPECT_EQ(value->getEnd().value, 11.0);
    EXPECT_EQ(owner->count(1), 5);
    int before = value->changes;
    face->setSeconds(1.0, true); // the same end: nothing
    EXPECT_EQ(value->changes, before);
    EXPECT_EQ(owner->count(1), 5);
    value->setOwner(nullptr, 0);
}

TEST_F(TimeValueDiff, OtherUnitsStepByOne) {
    TDiffTimeValue samples(TimeDomain(kTimeSamples, 48000.0), 100.0, 200.0);
    samples.stepUp();
    EXPECT_EQ(samples.getEnd().value, 201.0);
    EXPECT_EQ(text(samples), u"0101");
    EXPECT_DOUBLE_EQ(samples.getSeconds(), 101.0 / 48000.0);
}

TEST_F(TimeValueDiff, TimesDomainAndClone) {
    IPtr<CountingDiff> value(new CountingDiff, false);
    EXPECT_EQ(value->getDomain().getKind(), kTimeSeconds);
    value->setTimes(TTime(kTimeSamples, 48000.0, 48000.0), TTime(kTimeSamples, 48000.0, 96000.0));
    EXPECT_EQ(value->getStart().value, 1.0); // taken into the held domain
    EXPECT_EQ(value->getEnd().value, 2.0);
    EXPECT_EQ(value->changes, 1);
    value->setTimes(TTime(kTimeSeconds, 1.0, 1.0), TTime(kTimeSeconds, 1.0, 2.0));
    EXPECT_EQ(value->changes, 1);
    value->setValues(1.0, 2.0);
    EXPECT_EQ(value->changes, 1);

    TTime start(kTime25fps, 1.0, 0.0);
    TTime end(kTimeSamples, 48000.0, 0.0);
    value->getTimes(start, end);
    EXPECT_EQ(start.value, 25.0);
    EXPECT_EQ(end.value, 96000.0);

    value->setDomain(TimeDomain(kTime25fps, 1.0));
    EXPECT_EQ(value->getEnd().value, 50.0);
    EXPECT_EQ(value->changes, 2);
    value->setDomain(TimeDomain(kTime25fps, 1.0));
    EXPECT_EQ(value->changes, 2);

    IPtr<TTimeDomainValue> samples(new TTimeDomainValue(kTimeSamples, 48000.0), false);
    ITimeValue* face = value.get();
    EXPECT_TRUE(face->adoptDomainOf(static_cast<ITimeFormat*>(samples.get())));
    EXPECT_EQ(value->getStart().value, 48000.0);
    EXPECT_FALSE(face->adoptDomainOf(static_cast<ITimeValue*>(value.get())));

    IPtr<CmObject> copy(value->clone(), false);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->className(), "TDiffTimeValue");
    EXPECT_EQ(static_cast<TDiffTimeValue*>(copy.get())->getEnd().value, 96000.0);
    EXPECT_TRUE(copy->isTypeOf("TTimeValueBase", true));
}

TEST_F(TimeValueDiff, MusicalLengthBorrowsAcrossTheSignature) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    TDiffTimeValue value(musicalOn(track.get()), at(2, 3), at(3, 1));
    TTimeComponents components;
    value.toComponents(components);
    EXPECT_EQ(components.getKind(), kTimeTicks);
    EXPECT_EQ(components.component(0), 0); // 0 bars
    EXPECT_EQ(components.component(1), 2); // 2 beats
    EXPECT_EQ(components.component(2), 0);
    EXPECT_EQ(components.component(3), 0);
    EXPECT_FALSE(components.isNegative());
    EXPECT_TRUE(components.isRelative());

    // Tick and sixteenth borrows; a reversed range is negative.
    TDiffTimeValue reversed(musicalOn(track.get()), at(1, 2) + 10.0, at(1, 1) + 150.0);
    reversed.toComponents(components);
    EXPECT_EQ(components.component(0), 0);
    EXPECT_EQ(components.component(1), 0);
    EXPECT_EQ(components.component(2), 2);
    EXPECT_EQ(components.component(3), 100);
    EXPECT_TRUE(components.isNegative());

    // Equal ends: no sign.
    TDiffTimeValue empty(musicalOn(track.get()), at(5, 1), at(5, 1));
    empty.toComponents(components);
    EXPECT_FALSE(components.isNegative());
}

TEST_F(TimeValueDiff, MusicalLengthFromComponents) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    IPtr<TDiffTimeValue> value(new TDiffTimeValue(musicalOn(track.get()), at(2, 3), at(2, 3)), false);
    IPtr<Watcher> owner(new Watcher, false);
    value->setOwner(owner.get(), 1);
    TTimeComponents components(kTimeTicks);
    components.setRelative(true);
    components.setComponent(0, 1);
    components.setComponent(1, 2); // beat 3 + 2: over the bar's end
    components.setComponent(2, 1);
    components.setComponent(3, 10);
    value->fromComponents(components, true);
    EXPECT_EQ(value->getEnd().value, at(4, 1) + 130.0);
    EXPECT_EQ(owner->count(1), 1);
    value->setOwner(nullptr, 0);

    // The same through typed text: as a length, fields count from 0.
    value->setLength(true);
    value->setValueText(u"0.1.0.0");
    EXPECT_EQ(value->getEnd().value, at(2, 4));
}

TEST_F(TimeValueDiff, MusicalLengthNeedsASignature) {
    // Bars kind: no length can be taken from components; nothing is announced.
    IPtr<TempoTrack> track(new TempoTrack, false);
    TimeDomain bars(static_cast<ITempoTrack*>(track.get()), static_cast<ISignatureTrack*>(track.get()), kTimeBars);
    IPtr<CountingDiff> value(new CountingDiff(bars, 1.0, 2.0), false);
    TTimeComponents components(kTimeBars);
    components.setComponent(0, 5);
    value->fromComponents(components, true);
    EXPECT_EQ(value->getEnd().value, 2.0);
    EXPECT_EQ(value->changes, 0);
}

} // namespace
} // namespace Korvane::TimeValueTest

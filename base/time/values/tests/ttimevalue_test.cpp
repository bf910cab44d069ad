#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"
#include "base/time/components/ttimecomponents.h"
#include "base/time/tempo/tempotrack.h"
#include "base/time/values/tests/timevaluetesthelpers.h"
#include "base/time/values/tprerollvalue.h"
#include "base/time/values/ttimeproxyvalue.h"
#include "base/time/values/ttimevalue.h"

namespace Korvane::TimeValueTest {
namespace {

using CountingTime = Counting<TTimeValue>;

TimeDomain frames25() {
    return TimeDomain(kTime25fps, 1.0);
}

TimeDomain samples48k() {
    return TimeDomain(kTimeSamples, 48000.0);
}

using TimeValue = Fixture;

TEST_F(TimeValue, RangeIsAYearInTheDomainsUnits) {
    TTimeValue frames(frames25(), false);
    EXPECT_EQ(frames.getMaximum(), 788400000.0);
    EXPECT_EQ(frames.getMinimum(), 0.0);
    EXPECT_EQ(frames.getMax(), 788400000);
    EXPECT_EQ(frames.getFlags(), 0x202u);

    TTimeValue signedFrames(frames25(), true);
    EXPECT_EQ(signedFrames.getMin(), -788400000);
    EXPECT_EQ(signedFrames.getTimeFlags() & TTimeValueBase::kSignedRange, TTimeValueBase::kSignedRange);

    // A year of samples lies outside the integer face: it saturates.
    TTimeValue samples(samples48k(), true);
    EXPECT_EQ(samples.getMaximum(), 31536000.0 * 48000.0);
    EXPECT_EQ(samples.getMax(), 2147483647);
    EXPECT_EQ(samples.getMin(), -2147483647 - 1);
    samples.setValueClamped(1e12);
    EXPECT_EQ(samples.getValue(), 2147483647);

    // The range follows the time it is built from.
    TTimeValue fromTime(TTime(kTimeSeconds, 1.0, 12.0), false);
    EXPECT_EQ(fromTime.getTime().value, 12.0);
    EXPECT_EQ(fromTime.getMaximum(), 31536000.0);
}

TEST_F(TimeValue, SetValueClampsAndAnnouncesOnlyChanges) {
    IPtr<CountingTime> value(new CountingTime(frames25(), false), false);
    value->setValue(-5);
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_EQ(value->changes, 0); // it was 0 already
    value->setValue(100);
    EXPECT_EQ(value->getValue(), 100);
    EXPECT_EQ(value->changes, 1);
    value->setValue(-5);
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_EQ(value->changes, 2);
    value->setFloatValue(12.5f, false);
    EXPECT_EQ(value->getFloatValue(), 12.5f);
    EXPECT_EQ(value->getValue(), 12);
}

TEST_F(TimeValue, LimitsMoveTheValue) {
    IPtr<CountingTime> value(new CountingTime(TimeDomain(kTimeSeconds, 1.0), false), false);
    value->setValue(50);
    value->setMin(60); // above the value: the value moves up
    EXPECT_EQ(value->getValue(), 60);
    EXPECT_EQ(value->getMin(), 60);
    value->setMax(55); // below the value and the minimum: the value follows the maximum, the minimum stays
    EXPECT_EQ(value->getValue(), 55);
    EXPECT_EQ(value->getMax(), 55);
    EXPECT_EQ(value->getMin(), 60);
    value->setMin(70); // above the maximum: the maximum is raised too
    EXPECT_EQ(value->getMax(), 70);
    EXPECT_EQ(value->getValue(), 70);
    int before = value->changes;
    value->setMin(70); // unchanged: nothing
    EXPECT_EQ(value->changes, before);
    value->setMax(1000); // the value inside: announced all the same
    EXPECT_EQ(value->changes, before + 1);
    EXPECT_EQ(value->getValue(), 70);
}

TEST_F(TimeValue, StepsAreAQuarterNoteOrOneUnitAndReportEdits) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    TimeDomain musical(static_cast<ITempoTrack*>(track.get()), static_cast<ISignatureTrack*>(track.get()), kTimeTicks);
    struct Case {
        TimeDomain domain;
        double step;
    } cases[] = {{musical, 480.0}, {TimeDomain(kTimeSeconds, 1.0), 1.0}, {samples48k(), 1.0}, {frames25(), 1.0}};
    for (const Case& c : cases) {
        IPtr<TTimeValue> value(new TTimeValue(c.domain, false), false);
        IPtr<Watcher> owner(new Watcher, false);
        value->setOwner(owner.get(), 7);
        value->setValueClamped(1000.0);
        value->stepUp();
        EXPECT_EQ(value->getTime().value, 1000.0 + c.step);
        value->stepDown();
        value->stepDown();
        EXPECT_EQ(value->getTime().value, 1000.0 - c.step);
        EXPECT_EQ(owner->count(1), 3); // each step is an edit
        value->setValueClamped(0.0);
        value->stepDown(); // held at the minimum
        EXPECT_EQ(value->getTime().value, 0.0);
        value->setOwner(nullptr, 0);
    }
}

TEST_F(TimeValue, TextInEveryFormat) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    TimeDomain musical(static_cast<ITempoTrack*>(track.get()), static_cast<ISignatureTrack*>(track.get()), kTimeTicks);
    struct Case {
        TimeDomain domain;
        double value;
        std::u16string shown;
        std::u16string typed; // typed text and the value it gives
        double typedValue;
    } cases[] = {
        {TimeDomain(kTimeSeconds, 1.0), 3723.25, u"1:02:03.250", u"0:01:30.500", 90.5},
        {samples48k(), 48000.0, u"48000", u"1234", 1234.0},
        {frames25(), 90053.0, u"1:00:02:03", u"0:00:10:05", 255.0},
        {TimeDomain(kTimeFeet35mm, 1.0), 64.0 * 3 + 4 * 2, u"3'02", u"2'01", 132.0},
        {musical, 480.0 * 4 + 480.0 + 120.0 + 7.0, u"2.02.02.007", u"3.1.1.0", 3840.0},
    };
    for (const Case& c : cases) {
        IPtr<TTimeValue> value(new TTimeValue(c.domain, false), false);
        value->setValueClamped(c.value);
        EXPECT_EQ(text(*value), c.shown) << c.domain.getKind();
        String appended(u"at ");
        value->appendValueText(appended);
        EXPECT_EQ(std::u16string(appended.text16()), u"at " + c.shown);
        EXPECT_TRUE(value->setValueText(c.typed.c_str()));
        EXPECT_EQ(value->getTime().value, c.typedValue) << c.domain.getKind();
        // An empty text changes nothing.
        EXPECT_TRUE(value->setValueText(u""));
        EXPECT_EQ(value->getTime().value, c.typedValue);
    }
}

TEST_F(TimeValue, TypedTextIsClampedAndReportedAsAnEdit) {
    IPtr<TTimeValue> value(new TTimeValue(TimeDomain(kTimeSeconds, 1.0), false), false);
    IPtr<Watcher> owner(new Watcher, false);
    value->setOwner(owner.get(), 1);
    value->setMax(100);
    value->setValueText(u"0:05:00.000");
    EXPECT_EQ(value->getTime().value, 100.0);
    EXPECT_EQ(owner->count(1), 1);
    value->setLength(true); // a length may be typed with a sign
    value->setValueText(u"-0:00:10.000");
    EXPECT_EQ(value->getTime().value, 0.0);
    EXPECT_EQ(owner->count(1), 2);
    value->setOwner(nullptr, 0);
}

TEST_F(TimeValue, SubframesFollowTheDisplayOption) {
    IPtr<TTimeValue> value(new TTimeValue(frames25(), false), false);
    value->setValueClamped(90053.5); // half a frame: 40 subframes
    EXPECT_EQ(text(*value), u"1:00:02:03");
    TTimeComponents components;
    value->toComponents(components);
    EXPECT_EQ(components.component(components.lastComponentIndex()), 0);
    value->setValueClamped(27.5);
    value->setValueText(u"0:00:01:02"); // the subframes are not read: they stay 0
    EXPECT_EQ(value->getTime().value, 27.0);

    setTimeDisplayOptions(3);
    value->setValueClamped(90053.5);
    EXPECT_EQ(text(*value), u"1:00:02:03.40");
    value->setValueText(u"0:00:01:02.40");
    EXPECT_EQ(value->getTime().value, 27.5);
    value->setHideLastField(true);
    EXPECT_EQ(text(*value), u"0:00:01:02");
}

TEST_F(TimeValue, CompactAndLengthFlags) {
    IPtr<CountingTime> value(new CountingTime(TimeDomain(kTimeSeconds, 1.0), false), false);
    value->setValueClamped(2.5);
    EXPECT_EQ(text(*value), u"0:00:02.500");
    String compact;
    value->appendCompactText(compact);
    EXPECT_EQ(std::u16string(compact.text16()), u"2.500");
    EXPECT_FALSE(value->isCompact()); // only for the call
    int before = value->changes;
    value->setCompact(true);
    value->setCompact(true); // announced even when the flag stays
    value->setAbsolute(true);
    value->setLength(true);
    EXPECT_EQ(value->changes, before + 4);
    EXPECT_EQ(text(*value), u"2.500");
    EXPECT_TRUE(value->isAbsolute());
    EXPECT_TRUE(value->isLength());
    ITimeValue* face = value.get();
    EXPECT_TRUE(face->isCompact());
    face->setCompact(false);
    EXPECT_FALSE(value->isCompact());
}

TEST_F(TimeValue, SecondsFaceAndDomainChange) {
    IPtr<TTimeValue> value(new TTimeValue(frames25(), false), false);
    IPtr<Watcher> owner(new Watcher, false);
    value->setOwner(owner.get(), 1);
    ITimeValue* face = value.get();
    face->setSeconds(2.0, false);
    EXPECT_EQ(value->getTime().value, 50.0);
    EXPECT_EQ(owner->count(1), 0);
    face->setSeconds(-3.0, true); // clamped at 0, still an edit
    EXPECT_EQ(face->getSeconds(), 0.0);
    EXPECT_EQ(owner->count(1), 1);
    face->setSeconds(4.0, true);
    EXPECT_EQ(face->getSeconds(), 4.0);

    value->setDomainKeepingLimits(samples48k());
    EXPECT_EQ(value->getTime().domain.getKind(), kTimeSamples);
    EXPECT_EQ(value->getTime().value, 192000.0);
    EXPECT_EQ(value->getMaximum(), 31536000.0 * 48000.0);
    value->setOwner(nullptr, 0);
}

TEST_F(TimeValue, AdoptsOnlyTheDomainOfADomainValue) {
    IPtr<TTimeValue> value(new TTimeValue(TimeDomain(kTimeSeconds, 1.0), false), false);
    value->setValueClamped(2.0);
    IPtr<TTimeDomainValue> domainValue(new TTimeDomainValue(kTimeSamples, 48000.0), false);
    IPtr<TTimeValue> other(new TTimeValue, false);
    ITimeValue* face = value.get();
    EXPECT_FALSE(face->adoptDomainOf(static_cast<ITimeValue*>(other.get())));
    EXPECT_FALSE(face->adoptDomainOf(nullptr));
    EXPECT_EQ(value->getTime().domain.getKind(), kTimeSeconds);
    EXPECT_TRUE(face->adoptDomainOf(static_cast<ITimeFormat*>(domainValue.get())));
    EXPECT_EQ(value->getTime().domain.getKind(), kTimeSamples);
    EXPECT_EQ(value->getTime().value, 96000.0);
    EXPECT_EQ(value->getMaximum(), 31536000.0 * 48000.0);
}

TEST_F(TimeValue, FollowsTheProjectFormatValue) {
    static TTimeFormatValue* format = nullptr;
    IPtr<TTimeFormatValue> formatValue(new TTimeFormatValue(kTimeSeconds, 1.0), false);
    format = formatValue.get();
    setProjectTimeFormatFinder([]() -> UValue* { return format; });

    IPtr<CountingTime> value(new CountingTime(samples48k(), false), false);
    value->setValueClamped(96000.0);
    ITimeValue* face = value.get();
    face->setFollowsProjectFormat(true);
    EXPECT_TRUE(face->followsProjectFormat());
    // Shown and typed in the project domain (seconds), kept in samples.
    EXPECT_EQ(text(*value), u"0:00:02.000");
    EXPECT_EQ(value->getDomain().getKind(), kTimeSeconds);
    value->setValueText(u"0:00:01.500");
    EXPECT_EQ(value->getTime().value, 72000.0);
    EXPECT_EQ(value->getTime().domain.getKind(), kTimeSamples);
    // No domain change while following.
    value->setDomainKeepingLimits(frames25());
    EXPECT_EQ(value->getTime().domain.getKind(), kTimeSamples);

    deliver();
    int before = value->changes;
    formatValue->setValue(1);
    deliver();
    EXPECT_EQ(value->changes, before + 1); // the format's change is passed on

    // The format value goes away: the value stops following.
    format = nullptr;
    formatValue = nullptr;
    EXPECT_FALSE(face->followsProjectFormat());
    face->setFollowsProjectFormat(false);
    EXPECT_EQ(value->getDomain().getKind(), kTimeSamples);
}

TEST_F(TimeValue, ReadingADifferentDomainConvertsTheLimits) {
    TTimeValue frames(frames25(), false);
    frames.setValueClamped(250.0);
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        ASSERT_TRUE(frames.write(archive));
    }
    stream.seek(0, 0, nullptr);
    IPtr<CountingTime> value(new CountingTime(TimeDomain(kTimeSeconds, 1.0), false), false);
    value->setMax(100);
    {
        BinaryObjectArchive archive(&stream, false);
        EXPECT_TRUE(value->read(archive));
    }
    EXPECT_EQ(value->getTime().domain.getKind(), kTime25fps);
    EXPECT_EQ(value->getTime().value, 250.0);
    EXPECT_EQ(value->getMaximum(), 2500.0);
    EXPECT_EQ(value->changes, 2);

    // A record cut short fails and keeps the time.
    FMemoryStream empty;
    BinaryObjectArchive archive(&empty, false);
    EXPECT_FALSE(value->read(archive));
    EXPECT_EQ(value->getTime().value, 250.0);
}

TEST_F(TimeValue, AttributeFormKeepsTheValueOnFailure) {
    TTimeValue frames(frames25(), false);
    frames.setValueClamped(75.0);
    FAttributes attributes;
    ASSERT_TRUE(frames.storeAttributes(attributes));
    IPtr<TTimeValue> value(new TTimeValue(TimeDomain(kTimeSeconds, 1.0), false), false);
    value->setMax(10);
    ASSERT_TRUE(value->restoreAttributes(attributes));
    EXPECT_EQ(value->getTime().domain.getKind(), kTime25fps);
    EXPECT_EQ(value->getTime().value, 75.0);
    EXPECT_EQ(value->getMaximum(), 250.0);

    FAttributes broken;
    broken.setFloat("Time", 9.0);
    EXPECT_FALSE(value->restoreAttributes(broken));
    EXPECT_EQ(value->getTime().value, 75.0);
    EXPECT_EQ(value->getTime().domain.getKind(), kTime25fps);
}

TEST_F(TimeValue, CloneKeepsStateAndFlags) {
    TTimeValue value(frames25(), true);
    value.setValueClamped(-40.0);
    value.setCompact(true);
    IPtr<CmObject> copy(value.clone(), false);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->isTypeOf("TTimeValueBase", true));
    auto* clone = static_cast<TTimeValue*>(copy.get());
    EXPECT_EQ(clone->getTime().value, -40.0);
    EXPECT_EQ(clone->getMinimum(), -788400000.0);
    EXPECT_EQ(clone->getTimeFlags(), value.getTimeFlags());
}

TEST_F(TimeValue, PrerollIsThirtySecondsCompact) {
    IPtr<TPrerollValue> preroll(new TPrerollValue, false);
    EXPECT_EQ(preroll->getMax(), 30);
    EXPECT_TRUE(preroll->isCompact());
    EXPECT_TRUE(preroll->isAbsolute());
    EXPECT_TRUE(preroll->isLength());
    EXPECT_TRUE(preroll->hidesLastField());
    EXPECT_TRUE(preroll->isStepwise());
    EXPECT_EQ(text(*preroll), u"0.000");
    preroll->setSeconds(2.5, false);
    EXPECT_EQ(text(*preroll), u"2.500");
    preroll->setSeconds(45.0, false);
    EXPECT_EQ(preroll->getSeconds(), 30.0);
    preroll->setValueText(u"1:00.000");
    EXPECT_EQ(preroll->getSeconds(), 30.0);
    preroll->setValueText(u"12.250");
    EXPECT_EQ(preroll->getSeconds(), 12.25);
}

TEST_F(TimeValue, ProxyFollowsItsSourceInItsOwnDomain) {
    IPtr<TTimeValue> source(new TTimeValue(samples48k(), false), false);
    source->setValueClamped(24000.0);
    IPtr<TTimeProxyValue> proxy(new TTimeProxyValue(source.get()), false);
    EXPECT_EQ(proxy->getTime().domain.getKind(), kTimeSeconds);
    EXPECT_EQ(proxy->getTime().value, 0.5);
    EXPECT_EQ(proxy->getMaximum(), 31536000.0);
    EXPECT_STREQ(proxy->className(), "TTimeProxyValue");
    EXPECT_EQ(proxy->getMetaClass(), &TTimeValue::metaClassRecord);
    EXPECT_EQ(proxy->getFlags() & UValue::kImmediateChanges, UValue::kImmediateChanges);

    source->setValueClamped(48000.0);
    deliver();
    EXPECT_EQ(proxy->getTime().value, 1.0);

    // Edits of the proxy go back to the source, which reports them as edits.
    IPtr<Watcher> owner(new Watcher, false);
    source->setOwner(owner.get(), 1);
    proxy->setSeconds(2.0, false);
    EXPECT_EQ(source->getTime().value, 96000.0);
    EXPECT_EQ(owner->count(1), 1);
    deliver();
    EXPECT_EQ(proxy->getTime().value, 2.0);
    source->setOwner(nullptr, 0);
}

TEST_F(TimeValue, ProxyWritesBackFromTheTolerance) {
    // A proxy in samples: differences below half a sample stay.
    IPtr<TTimeValue> seconds(new TTimeValue(TimeDomain(kTimeSeconds, 1.0), false), false);
    seconds->setValueClamped(1.0);
    IPtr<TTimeProxyValue> inSamples(new TTimeProxyValue(seconds.get()), false);
    inSamples->setDomainKeepingLimits(samples48k());
    EXPECT_EQ(inSamples->getTime().value, 48000.0);
    inSamples->setValueClamped(48000.4);
    EXPECT_EQ(seconds->getTime().value, 1.0);
    inSamples->setValueClamped(48000.6); // 0.6 of a sample away from the source
    EXPECT_DOUBLE_EQ(seconds->getTime().value, 48000.6 / 48000.0);

    // A proxy in seconds: 0.0001 seconds is written back, less is not.
    IPtr<TTimeValue> source(new TTimeValue(TimeDomain(kTimeSeconds, 1.0), false), false);
    source->setValueClamped(5.0);
    IPtr<TTimeProxyValue> proxy(new TTimeProxyValue(source.get()), false);
    proxy->setValueClamped(5.00005);
    EXPECT_EQ(source->getTime().value, 5.0);
    proxy->setValueClamped(5.0002);
    EXPECT_EQ(source->getTime().value, 5.0002);

    // Written back within the source's range.
    source->setMax(6);
    proxy->setMax(100);
    proxy->setValueClamped(50.0);
    EXPECT_EQ(source->getTime().value, 6.0);
}

TEST_F(TimeValue, ProxyLetsGoOfItsSource) {
    IPtr<TTimeValue> source(new TTimeValue(TimeDomain(kTimeSeconds, 1.0), false), false);
    IPtr<TTimeProxyValue> proxy(new TTimeProxyValue(source.get()), false);
    EXPECT_EQ(proxy->getSource(), source.get());
    proxy->setSource(nullptr);
    EXPECT_EQ(proxy->getSource(), nullptr);
    proxy->setValueClamped(3.0);
    EXPECT_EQ(source->getTime().value, 0.0);

    // A source that goes away is forgotten.
    {
        TTimeValue local(TimeDomain(kTimeSeconds, 1.0), false);
        proxy->setSource(&local);
        proxy->update(static_cast<CmObject*>(&local), 2);
        EXPECT_EQ(proxy->getSource(), nullptr);
    }
    proxy->setValueClamped(4.0);

    // The project's format value going away ends the following, not the source.
    static TTimeFormatValue* format = nullptr;
    IPtr<TTimeFormatValue> formatValue(new TTimeFormatValue(kTimeSeconds, 1.0), false);
    format = formatValue.get();
    setProjectTimeFormatFinder([]() -> UValue* { return format; });
    proxy->setSource(source.get());
    proxy->setFollowsProjectFormat(true);
    format = nullptr;
    formatValue = nullptr;
    EXPECT_FALSE(proxy->followsProjectFormat());
    EXPECT_EQ(proxy->getSource(), source.get());
}

} // namespace
} // namespace Korvane::TimeValueTest

#include "base/time/components/ttimecomponents.h"

#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/time/components/timedisplayoptions.h"
#include "base/time/position/ttime.h"
#include "base/time/tempo/tempotrack.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

std::u16string toText(const String& text) {
    return std::u16string(text.text16() ? text.text16() : u"");
}

// The text of a time in its domain.
std::u16string show(const TTime& time, uint16 flags = 0, bool compact = false) {
    TTimeComponents components(time.domain.getKind());
    components.setFlags(flags);
    decomposeTime(components, time);
    String text;
    formatTimeText(components, text, compact);
    return toText(text);
}

// Reads typed text into a fresh record of the time's kind and builds the time from it.
double type(const char16* text, const TimeDomain& domain, bool relative = false) {
    TTimeComponents components(domain.getKind());
    components.setRelative(relative);
    parseTimeText(components, ConstString(text));
    TTime time(domain, 0.0);
    composeTime(components, time);
    return time.value;
}

TimeDomain musicalDomain(TempoTrack* track) {
    return TimeDomain(static_cast<ITempoTrack*>(track), static_cast<ISignatureTrack*>(track), kTimeTicks);
}

class TimeText : public ::testing::Test {
protected:
    void SetUp() override { setTimeDisplayOptions(2); }
    void TearDown() override { setTimeDisplayOptions(2); }
};

TEST_F(TimeText, LayoutTable) {
    TTimeComponents c(kTime2997dfps);
    EXPECT_EQ(c.componentCount(), 6);
    EXPECT_EQ(c.separatorAfter(3), u';');
    EXPECT_EQ(c.separatorAfter(0), u' ');
    TTimeComponents user(kTimeUserFps);
    EXPECT_EQ(user.separatorAfter(1), u'.');
    TTimeComponents film(kTimeFeet35mm);
    EXPECT_EQ(film.componentCount(), 3);
    EXPECT_EQ(film.componentWidth(0), 6);
    EXPECT_EQ(film.separatorAfter(0), u'\'');
    EXPECT_EQ(film.separatorAfter(1), u':');
    EXPECT_FALSE(TTimeComponents(kTimeTicks).isZeroPadded(3));
    EXPECT_FALSE(TTimeComponents(kTime25fps).isZeroPadded(1));
    EXPECT_TRUE(TTimeComponents(kTime25fps).isZeroPadded(2));
    EXPECT_TRUE(TTimeComponents(kTimeFeet16mm).isZeroPadded(1));
    EXPECT_EQ(TTimeComponents(kTimeBars).componentCount(), 1);
    EXPECT_EQ(timeComponentLayouts[kTime2398fps].limits[4], 24);
}

TEST_F(TimeText, UnitsPerDayAndSmallestUnits) {
    const double days[] = {86400, 2073600, 2160000, 2592000, 2592000, 2589408, 2589408};
    for (int32 kind = 1; kind <= 7; ++kind)
        EXPECT_EQ(unitsPerDay(TimeDomain(kind, 1)), days[kind - 1]) << kind;
    EXPECT_EQ(unitsPerDay(TimeDomain(kTimeUserFps, 1)), 5184000.0);
    EXPECT_EQ(unitsPerDay(TimeDomain(kTime5994fps, 1)), 5184000.0);
    EXPECT_EQ(unitsPerDay(TimeDomain(kTimeSamples, 48000)), 86400.0 * 48000);
    EXPECT_EQ(toSmallestUnits(kTimeSeconds, 1.2345), 1234);
    EXPECT_EQ(toSmallestUnits(kTime25fps, 2.5), 200);
    EXPECT_EQ(toSmallestUnits(kTimeFeet16mm, 41.9998), 41);
    // Drop-frame display numbers skip two numbers per minute except every tenth.
    struct Case {
        double frames;
        int64 display;
    } drops[] = {{1799, 1799}, {1800, 1802}, {17982, 18000}, {107892, 108000}, {107892 + 1800, 109802}};
    for (const Case& c : drops) {
        EXPECT_EQ(toSmallestUnits(kTime2997dfps, c.frames), c.display * 80) << c.frames;
        EXPECT_EQ(fromSmallestUnits(kTime2997dfps, c.display * 80), c.frames) << c.frames;
    }
    EXPECT_EQ(fromSmallestUnits(kTime2997dfps, 1801 * 80), 1799.0);
    EXPECT_EQ(fromSmallestUnits(kTime2997dfps, 1800 * 80 + 40), 1800.5);
}

TEST_F(TimeText, TimecodeTexts) {
    EXPECT_EQ(show(TTime(kTime25fps, 0, 0)), u"0:00:00:00");
    EXPECT_EQ(show(TTime(kTime25fps, 0, 25 * 3723 + 7)), u"1:02:03:07");
    EXPECT_EQ(show(TTime(kTime2997dfps, 0, 107892)), u"1:00:00;00");
    EXPECT_EQ(show(TTime(kTime2997dfps, 0, 1800)), u"0:01:00;02");
    EXPECT_EQ(show(TTime(kTime2997dfps, 0, 1799)), u"0:00:59;29");
    EXPECT_EQ(show(TTime(kTime60fps, 0, 61)), u"0.00.01.01");
    EXPECT_EQ(show(TTime(kTime25fps, 0, 2160000 + 25)), u"1 00:00:01:00");
    setTimeDisplayOptions(3);
    EXPECT_EQ(show(TTime(kTime25fps, 0, 10.5)), u"0:00:00:10.40");
    EXPECT_EQ(show(TTime(kTime25fps, 0, 10.5), TTimeComponents::kHideLastField), u"0:00:00:10");
}

TEST_F(TimeText, SecondsPositionsAndLengths) {
    EXPECT_EQ(show(TTime(secondsTimeDomain(), -1.0)), u"-1 23:59:59.000");
    EXPECT_EQ(show(TTime(secondsTimeDomain(), -1.0), TTimeComponents::kRelative), u"-0:00:01.000");
    EXPECT_EQ(show(TTime(secondsTimeDomain(), 3661.25)), u"1:01:01.250");
    EXPECT_EQ(show(TTime(secondsTimeDomain(), -86400.0)), u"-1 00:00:00.000");
    EXPECT_EQ(show(TTime(secondsTimeDomain(), 0.5), TTimeComponents::kSkipLeadingZeros), u"0.500");
}

TEST_F(TimeText, FilmAndSamplesAndBars) {
    EXPECT_EQ(show(TTime(kTimeFeet16mm, 0, 100)), u"2'20");
    EXPECT_EQ(show(TTime(kTimeFeet16mm, 0, -100)), u"-2'20");
    EXPECT_EQ(show(TTime(kTimeFeet35mm, 0, 4 * 25 + 3)), u"1'09");
    setTimeDisplayOptions(3);
    EXPECT_EQ(show(TTime(kTimeFeet35mm, 0, 4 * 25 + 3)), u"1'09:3");
    EXPECT_EQ(show(TTime(kTimeSamples, 48000, 5)), u"0005");
    EXPECT_EQ(show(TTime(kTimeSamples, 48000, -5)), u"-0005");
    EXPECT_EQ(show(TTime(kTimeSamples, 48000, 48000)), u"48000");
    IPtr<TempoTrack> track(new TempoTrack, false);
    TimeDomain bars(static_cast<ITempoTrack*>(track.get()), static_cast<ISignatureTrack*>(track.get()), kTimeBars);
    EXPECT_EQ(show(TTime(bars, 12)), u"12");
}

TEST_F(TimeText, MusicalTexts) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    TimeDomain ticks = musicalDomain(track.get());
    EXPECT_EQ(show(TTime(ticks, 0)), u"1.01.01.000");
    EXPECT_EQ(show(TTime(ticks, 0), 0, true), u"1.1.1.0");
    EXPECT_EQ(show(TTime(ticks, 5000)), u"3.03.02.080");
    EXPECT_EQ(show(TTime(ticks, 5000), TTimeComponents::kRelative), u"2.02.01.080");
    // From bar 99999 on the ticks are not shown.
    EXPECT_EQ(show(TTime(ticks, 99999.0 * 1920)), u"100000.01.01");
    // A field longer than its width shows its last digits.
    TTimeComponents c(kTimeTicks);
    c.setComponent(1, 123);
    String text;
    formatTimeText(c, text);
    EXPECT_EQ(toText(text), u"1.24.01.000");
}

TEST_F(TimeText, ParsesTypedText) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    TimeDomain ticks = musicalDomain(track.get());
    EXPECT_EQ(type(u"5", ticks), 4 * 1920.0);
    EXPECT_EQ(type(u"5.0.0", ticks), 4 * 1920.0);
    EXPECT_EQ(type(u"3.03.02.080", ticks), 5000.0);
    EXPECT_EQ(type(u"1,234", TimeDomain(kTimeSamples, 48000)), 1234.0);
    EXPECT_EQ(type(u"-0005", TimeDomain(kTimeSamples, 48000)), -5.0);
    EXPECT_EQ(type(u"1:00:00;00", TimeDomain(kTime2997dfps, 0)), 107892.0);
    EXPECT_EQ(type(u"0:01:00;00", TimeDomain(kTime2997dfps, 0)), 1800.0);
    EXPECT_EQ(type(u"0:01:00;02", TimeDomain(kTime2997dfps, 0)), 1800.0);
    EXPECT_EQ(type(u"0:01:00;01", TimeDomain(kTime2997dfps, 0)), 1799.0);
    EXPECT_EQ(type(u"1:02:03:07", TimeDomain(kTime25fps, 0)), 25 * 3723 + 7.0);
    EXPECT_EQ(type(u"2'20", TimeDomain(kTimeFeet16mm, 0)), 100.0);
    EXPECT_EQ(type(u"1'09", TimeDomain(kTimeFeet35mm, 0)), 100.0);
    EXPECT_EQ(type(u"1:01:01.250", secondsTimeDomain()), 3661.25);
    EXPECT_EQ(type(u"-0:00:01.000", secondsTimeDomain(), true), -1.0);
    EXPECT_EQ(type(u"", secondsTimeDomain()), 0.0);
}

TEST_F(TimeText, DecomposeAndComposeRoundTrip) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    std::vector<TTime> times = {
        TTime(secondsTimeDomain(), 12345.678),
        TTime(secondsTimeDomain(), -7200.5),
        TTime(kTime24fps, 0, 1000.25),
        TTime(kTime2997dfps, 0, 54321),
        TTime(kTime30dfps, 0, 2589407),
        TTime(kTime5994fps, 0, 99999),
        TTime(kTimeFeet35mm, 0, 12345),
        TTime(kTimeSamples, 44100, -123456),
        TTime(musicalDomain(track.get()), 5000),
        TTime(secondsTimeDomain(), 200000.0),
        TTime(kTime25fps, 0, -30),
    };
    for (bool relative : {false, true}) {
        for (const TTime& time : times) {
            TTimeComponents c(time.domain.getKind());
            c.setRelative(relative);
            decomposeTime(c, time);
            TTime back(time.domain, 0.0);
            composeTime(c, back);
            EXPECT_NEAR(back.value, time.value, 1e-6) << time.domain.getKind() << " " << time.value << " " << relative;
        }
    }
    // A record of another kind leaves the time alone.
    TTime other(kTime25fps, 0, 3);
    composeTime(TTimeComponents(kTime24fps), other);
    EXPECT_EQ(other.value, 3.0);
}

TEST_F(TimeText, OffsetComponentDoesNotCarry) {
    TTimeComponents c(kTimeSeconds);
    c.setComponent(2, 59);
    c.offsetComponent(2, 1);
    EXPECT_EQ(c.component(2), 60);
    TTime time(secondsTimeDomain(), 0.0);
    composeTime(c, time);
    EXPECT_EQ(time.value, 3600.0);

    TTimeComponents samples(kTimeSamples);
    samples.setComponent(0, 3);
    samples.offsetComponent(0, -5);
    EXPECT_TRUE(samples.isNegative());
    EXPECT_EQ(samples.component(0), 2);
    samples.offsetComponent(0, 2);
    EXPECT_FALSE(samples.isNegative());

    TTimeComponents bars(kTimeTicks);
    bars.offsetComponent(1, 1); // beat shown 1 -> 2
    EXPECT_EQ(bars.component(1), 1);
    EXPECT_EQ(bars.displayComponent(1), 2);
    TTimeComponents down(kTimeSeconds);
    down.setComponent(0, 1);
    down.offsetComponent(0, -3);
    EXPECT_TRUE(down.isNegative());
    EXPECT_EQ(down.component(0), 2);
}

TEST_F(TimeText, ShowsMinusAndVisibleRange) {
    TTimeComponents c(kTime25fps);
    c.setNegative(true);
    EXPECT_FALSE(c.showsMinus());
    c.setComponent(4, 1);
    EXPECT_TRUE(c.showsMinus());
    int32 first = 0;
    int32 last = 0;
    c.visibleRange(false, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    c.visibleRange(true, first, last);
    EXPECT_EQ(first, 0);
    c.setFlags(c.getFlags() | TTimeComponents::kSkipLeadingZeros);
    c.visibleRange(false, first, last);
    EXPECT_EQ(first, 3);
    c.setKind(kTimeSamples);
    EXPECT_EQ(c.component(4), 0);
}

} // namespace
} // namespace Korvane

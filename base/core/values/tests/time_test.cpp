#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmtime.h"
#include "base/core/values/formattedvalue.h"
#include "base/core/values/tests/datecases.h"
#include "base/core/values/tests/timezonescope.h"
#include "base/core/values/tests/valuestesthelpers.h"
#include "base/os/system/osclock.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

using namespace ValuesTest;

const char* const kUsZone = "EST5EDT,M4.1.0,M10.5.0";

uint32 clockSeconds(int32 hour, int32 minute, int32 second) {
    return static_cast<uint32>(hour * 3600 + minute * 60 + second);
}

// Seconds of a moment counted by hand: days since 1901 and the universal clock time.
uint32 universal(int32 day, int32 month, int32 year, int32 hour, int32 minute, int32 second) {
    return (CmDate::julianDay(day, month, year) - CmDate::kFirstDay1901) * 86400u + clockSeconds(hour, minute, second);
}

::testing::AssertionResult readsBack(const CmTime& time, int32 day, int32 month, int32 year, int32 hour, int32 minute,
                                     int32 second) {
    CmDate date = time.date();
    if (date.day() == day && date.month() == month && date.year() == year && time.hour() == hour &&
        time.minute() == minute && time.second() == second)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "reads " << date.day() << "." << date.month() << "." << date.year() << " "
                                         << time.hour() << ":" << time.minute() << ":" << time.second();
}

std::string internetDate(const CmDate& date, const CmTime& time) {
    String text("old content");
    CmTime::formatInternetDate(date, time, text);
    return text.text8();
}

TEST(ValuesTime, InternetDateExamples) {
    EXPECT_EQ(internetDate(CmDate(6, 4, 2021), CmTime(clockSeconds(15, 4, 5))), "Tue, 06 Apr 2021 15:04:05 GMT");
    // Only the time of day of the time counts.
    EXPECT_EQ(internetDate(CmDate(6, 4, 2021), CmTime(3 * 86400u + clockSeconds(15, 4, 5))),
              "Tue, 06 Apr 2021 15:04:05 GMT");
}

TEST(ValuesTime, InternetDateAgreesWithEmailUtils) {
    auto cases = dateCases("inet", 6);
    ASSERT_GE(cases.size(), 80u);
    bool monthSeen[12] = {};
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.line);
        CmDate date(static_cast<int32>(c.numbers[0]), static_cast<int32>(c.numbers[1]),
                    static_cast<int32>(c.numbers[2]));
        CmTime time(clockSeconds(static_cast<int32>(c.numbers[3]), static_cast<int32>(c.numbers[4]),
                                 static_cast<int32>(c.numbers[5])));
        EXPECT_EQ(internetDate(date, time), c.text);
        monthSeen[c.numbers[1] - 1] = true;
    }
    for (bool seen : monthSeen)
        EXPECT_TRUE(seen);
}

// Local clock times in zones with and without daylight-saving time against the C library's zone rules:
// the seconds, the clock read back, the internet date of the universal moment, and the text forms.
TEST(ValuesTime, LocalMomentsAgreeWithPythonAndTheZoneRules) {
    auto cases = dateCases("moment", 7);
    ASSERT_GE(cases.size(), 300u);
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.line);
        TimeZoneScope zone(c.zone.c_str());
        auto day = static_cast<int32>(c.numbers[0]);
        auto month = static_cast<int32>(c.numbers[1]);
        auto year = static_cast<int32>(c.numbers[2]);
        auto hour = static_cast<int32>(c.numbers[3]);
        auto minute = static_cast<int32>(c.numbers[4]);
        auto second = static_cast<int32>(c.numbers[5]);
        CmTime moment(CmDate(day, month, year), hour, minute, second);
        ASSERT_EQ(moment.getSeconds(), static_cast<uint32>(c.numbers[6]));
        EXPECT_TRUE(readsBack(moment, day, month, year, hour, minute, second));
        CmDate universalDate(CmDate::kFirstDay1901 + moment.getSeconds() / 86400);
        EXPECT_EQ(internetDate(universalDate, moment), c.text);

        // Built from a date and a time of day, and through the texts.
        CmTime fromTime(CmDate(day, month, year), CmTime(hour, minute, second));
        EXPECT_EQ(fromTime.getSeconds(), moment.getSeconds());
        String text;
        formatDateTime(text, moment.getSeconds());
        int64 parsed = -1;
        ASSERT_TRUE(parseDateTime(text, parsed)) << text.text8();
        EXPECT_EQ(parsed, int64(moment.getSeconds())) << text.text8();
    }
}

TEST(ValuesTime, DaylightSavingWindow) {
    TimeZoneScope zone(kUsZone);
    ASSERT_EQ(CmTime::zoneOffset(), 5 * 3600);
    ASSERT_TRUE(CmTime::zoneHasDaylightSaving());
    const int32 offset = 5 * 3600;
    auto bound = [&](int32 day, int32 month, int32 year, int32 hour) {
        return universal(day, month, year, hour, 0, 0) + static_cast<uint32>(offset);
    };
    struct Case {
        int32 year;
        int32 startDay, startMonth;
        int32 endDay;
    };
    const Case cases[] = {
        {1995, 2, 4, 29},  // first Sunday of April to last Sunday of October
        {1987, 5, 4, 25},  // the first year of the later rule
        {1986, 27, 4, 26}, // before: the last Sunday of April
        {1974, 6, 1, 27},  // exceptions
        {1975, 23, 2, 26},
        // The Sundays are found strictly before a month's last day: a 31 March or 31 October that is a
        // Sunday does not count.
        {2002, 31, 3, 27},
        {2021, 4, 4, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        uint32 start = bound(c.startDay, c.startMonth, c.year, 2);
        uint32 end = bound(c.endDay, 10, c.year, 1);
        EXPECT_EQ(CmTime::daylightSavingStart(c.year).getSeconds(), start);
        EXPECT_EQ(CmTime::daylightSavingEnd(c.year).getSeconds(), end);
        EXPECT_FALSE(CmTime::isDaylightSaving(start - 1));
        EXPECT_TRUE(CmTime::isDaylightSaving(start));
        EXPECT_TRUE(CmTime(end - 1).isDaylightSaving());
        EXPECT_FALSE(CmTime(end).isDaylightSaving());
    }
    // A moment built for 1 July 12:00 reads back 12 o'clock.
    CmTime summer(CmDate(1, 7, 2021), 12, 0, 0);
    EXPECT_TRUE(summer.isDaylightSaving());
    EXPECT_EQ(summer.getSeconds(), universal(1, 7, 2021, 16, 0, 0));
    EXPECT_TRUE(readsBack(summer, 1, 7, 2021, 12, 0, 0));

    // The clock moves on by the hour exactly where the window starts and ends.
    CmTime beforeStart(CmTime::daylightSavingStart(1995).getSeconds() - 1);
    CmTime atStart(CmTime::daylightSavingStart(1995).getSeconds());
    EXPECT_TRUE(readsBack(beforeStart, 2, 4, 1995, 1, 59, 59));
    EXPECT_TRUE(readsBack(atStart, 2, 4, 1995, 3, 0, 0));
    CmTime beforeEnd(CmTime::daylightSavingEnd(1995).getSeconds() - 1);
    CmTime atEnd(CmTime::daylightSavingEnd(1995).getSeconds());
    EXPECT_TRUE(readsBack(beforeEnd, 29, 10, 1995, 1, 59, 59));
    EXPECT_TRUE(readsBack(atEnd, 29, 10, 1995, 1, 0, 0));
}

TEST(ValuesTime, ZonesWithoutDaylightSavingTime) {
    TimeZoneScope zone("JST-9");
    EXPECT_EQ(CmTime::zoneOffset(), -9 * 3600);
    EXPECT_FALSE(CmTime::zoneHasDaylightSaving());
    CmTime summer(CmDate(1, 7, 2021), 12, 0, 0);
    EXPECT_FALSE(summer.isDaylightSaving());
    EXPECT_EQ(summer.getSeconds(), universal(1, 7, 2021, 3, 0, 0));
    EXPECT_TRUE(readsBack(summer, 1, 7, 2021, 12, 0, 0));
    // A time of day east of Greenwich lies before 1901 in universal time: the count wraps, the clock
    // reads back all the same.
    CmTime morning(3, 4, 5);
    EXPECT_EQ(morning.getSeconds(), clockSeconds(3, 4, 5) - 9u * 3600u);
    EXPECT_EQ(morning.hour(), 3);
    EXPECT_EQ(morning.minute(), 4);
    EXPECT_EQ(morning.second(), 5);
}

TEST(ValuesTime, TimeOfDay) {
    TimeZoneScope zone(kUsZone);
    CmTime time(15, 4, 5);
    EXPECT_EQ(time.getSeconds(), clockSeconds(15, 4, 5) + 5u * 3600u);
    EXPECT_TRUE(readsBack(time, 1, 1, 1901, 15, 4, 5));
    // Day 0 is no daylight-saving day: no correction either way.
    EXPECT_FALSE(time.isDaylightSaving());
    // From 19:00 on the zone's hours carry the value past the end of day 0; the clock reads back the same.
    CmTime evening(21, 30, 0);
    EXPECT_EQ(evening.getSeconds(), clockSeconds(21, 30, 0) + 5u * 3600u);
    EXPECT_GT(evening.getSeconds(), CmTime::kSecondsPerDay);
    EXPECT_TRUE(readsBack(evening, 1, 1, 1901, 21, 30, 0));
}

TEST(ValuesTime, SetNowReadsTheClock) {
    TimeZoneScope zone(kUsZone);
    for (int attempt = 0; attempt < 5; ++attempt) {
        Os::CalendarTime before;
        Os::CalendarTime after;
        CmTime now(123u);
        ASSERT_TRUE(Os::localTime(Os::currentTime(), before));
        now.setNow();
        ASSERT_TRUE(Os::localTime(Os::currentTime(), after));
        if (before.second != after.second) continue; // the clock moved on in between: read again
        EXPECT_EQ(now.hour(), before.hour);
        EXPECT_EQ(now.minute(), before.minute);
        EXPECT_EQ(now.second(), before.second);
        // A time of day: the local clock plus the zone's five hours, without daylight-saving correction, so
        // from 19:00 local on the value passes the end of day 0.
        EXPECT_EQ(now.getSeconds(), clockSeconds(before.hour, before.minute, before.second) + 5u * 3600u);
        return;
    }
    FAIL() << "the clock never stood still for a reading";
}

TEST(ValuesTime, ParseTimesAndMoments) {
    TimeZoneScope zone(kUsZone);
    CmTime time;
    ASSERT_TRUE(time.parse("3:04:05 PM"));
    EXPECT_EQ(time.getSeconds(), CmTime(15, 4, 5).getSeconds());
    ASSERT_TRUE(time.parse("15:04"));
    EXPECT_EQ(time.getSeconds(), CmTime(15, 4, 0).getSeconds());
    ASSERT_TRUE(time.parse("12:00 AM"));
    EXPECT_EQ(time.getSeconds(), CmTime(0, 0, 0).getSeconds());
    ASSERT_TRUE(time.parse("12:30 pm"));
    EXPECT_EQ(time.getSeconds(), CmTime(12, 30, 0).getSeconds());
    ASSERT_TRUE(time.parse("7 PM"));
    EXPECT_EQ(time.getSeconds(), CmTime(19, 0, 0).getSeconds());
    ASSERT_TRUE(time.parse(ConstString(u"4/6/2021 3:04:05 PM")));
    EXPECT_EQ(time.getSeconds(), CmTime(CmDate(6, 4, 2021), 15, 4, 5).getSeconds());
    ASSERT_TRUE(time.parse("July 1, 2021"));
    EXPECT_EQ(time.getSeconds(), CmTime(CmDate(1, 7, 2021), 0, 0, 0).getSeconds());

    for (const char8* bad : {"", "soon", "25:00", "3:60", "13:00 PM", "4/31/2021 3:00", "3:04:05:06"}) {
        SCOPED_TRACE(bad);
        CmTime kept(42u);
        EXPECT_FALSE(kept.parse(bad));
        EXPECT_EQ(kept.getSeconds(), 42u);
    }
}

// The value spans 2^32 seconds from 1 January 1901 universal time: a moment outside that span would wrap
// to another date, so reading it fails and keeps the value.
TEST(ValuesTime, ParseRefusesMomentsOutsideTheValuesSpan) {
    struct Case {
        const char* zone;
        const char8* text;
        bool taken;
    };
    const Case cases[] = {
        {"UTC0", "1/1/1901 0:00:00", true},     {"UTC0", "2/6/2037 6:28:15", true}, {"UTC0", "2/6/2037 6:28:16", false},
        {"UTC0", "12/31/1900 23:59:59", false}, {"UTC0", "1/1/2100 3:00", false},   {"UTC0", "6/1/1850 3:00", false},
        {"JST-9", "1/1/1901 0:30", true},       {kUsZone, "7/4/2040 12:00", false}, {kUsZone, "7/4/2036 12:00", true},
        {"UTC0", "3/1/9999 1:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        TimeZoneScope zone(c.zone);
        CmTime time(42u);
        EXPECT_EQ(time.parse(c.text), c.taken);
        if (!c.taken) {
            EXPECT_EQ(time.getSeconds(), 42u);
            continue;
        }
        // What was taken shows its date and clock again.
        String text;
        formatDateTime(text, time.getSeconds());
        EXPECT_EQ(std::string(text.text8()).substr(0, std::string(c.text).find(' ')),
                  std::string(c.text).substr(0, std::string(c.text).find(' ')));
    }
}

TEST(ValuesTime, TextForm) {
    TimeZoneScope zone("UTC0");
    auto text = [](const CmTime& time, bool withSeconds) {
        String string("at ");
        EXPECT_TRUE(time.formatText(string, withSeconds));
        return std::string(string.text8());
    };
    EXPECT_EQ(text(CmTime(15, 4, 5), true), "at 3:04:05 PM");
    EXPECT_EQ(text(CmTime(15, 4, 5), false), "at 3:04 PM");
    EXPECT_EQ(text(CmTime(0, 0, 0), true), "at 12:00:00 AM");
    EXPECT_EQ(text(CmTime(12, 0, 9), true), "at 12:00:09 PM");
    EXPECT_EQ(text(CmTime(CmDate(6, 4, 2021), 9, 30, 0), false), "at 9:30 AM");
}

TEST(ValuesTime, Durations) {
    String text("old");
    CmTime(61u).durationText(text, false);
    EXPECT_STREQ(text.text8(), "1 minute 1 second");
    String appended("took ");
    CmTime(90061u).appendDurationText(appended, true);
    EXPECT_STREQ(appended.text8(), "took 1 day 1 hour");
    CmTime(5u).appendDurationText(appended, true);
    EXPECT_STREQ(appended.text8(), "took 1 day 1 hour5 seconds");
}

TEST(ValuesTime, ObjectBehaviour) {
    IPtr<FObject> made(ClassFactory::instance()->createInstanceByName("CmTime"), false);
    ASSERT_NE(made.get(), nullptr);
    ASSERT_TRUE(made->isA("CmTime"));
    EXPECT_TRUE(made->isTypeOf("CmObject", true));
    EXPECT_TRUE(made->isTypeOf("FObject", true));
    EXPECT_EQ(static_cast<CmTime*>(made.get())->getSeconds(), 0u);
    EXPECT_EQ(static_cast<CmTime*>(made.get())->getMetaClass(), &CmTime::metaClassRecord);

    IPtr<FObject> byId(ClassFactory::instance()->createInstance(ITime::iid.toTUID()), false);
    ASSERT_NE(byId.get(), nullptr);
    ASSERT_TRUE(byId->isA("CmTime"));
    void* part = nullptr;
    ASSERT_EQ(byId->queryInterface(ITime::iid.toTUID(), &part), kResultOk);
    EXPECT_EQ(part, static_cast<CmTime*>(byId.get())->getTimeInterface());
    static_cast<ITime*>(part)->release();

    CmTime a(1000u);
    CmTime b(1000u);
    CmTime high(0x90000000u);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&high));
    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_EQ(a.compare(&high), -1);
    EXPECT_EQ(high.compare(&a), 1);
    EXPECT_TRUE(high >= a);
    EXPECT_TRUE(a >= b);
    EXPECT_TRUE(a < high);
    EXPECT_FALSE(a < b);
    EXPECT_EQ(high.hash(7), 0x90000000u % 7);
    EXPECT_EQ(a.hash(0), 0u);
    CmDate date(1000u);
    EXPECT_FALSE(a.equals(&date));
    EXPECT_EQ(a.compare(&date), &a < static_cast<CmObject*>(&date) ? -1 : 1);

    IPtr<CmObject> copy(high.clone(), false);
    ASSERT_TRUE(copy->isA("CmTime"));
    EXPECT_TRUE(copy->equals(&high));
}

TEST(ValuesTime, StoredFormIsByteExact) {
    // 3795174245 (6 April 2021 15:04:05 universal time) as 4 little-endian bytes.
    const Bytes fixture{0x65, 0xC3, 0x35, 0xE2};
    ASSERT_EQ(universal(6, 4, 2021, 15, 4, 5), 3795174245u);
    {
        FMemoryStream stream;
        StreamOnlyArchive archive(&stream, true);
        CmTime time(3795174245u);
        ASSERT_TRUE(time.write(archive));
        EXPECT_EQ(contentOf(stream), fixture);
    }
    {
        ByteSource source(fixture);
        CmTime time(7u);
        ASSERT_TRUE(time.read(source.archive));
        EXPECT_EQ(time.getSeconds(), 3795174245u);
    }
    ByteSource shortSource(Bytes{0x65, 0xC3});
    CmTime time(7u);
    EXPECT_FALSE(time.read(shortSource.archive));
    EXPECT_EQ(time.getSeconds(), 7u);
}

TEST(ValuesTime, AttributeForm) {
    FAttributes attributes;
    CmTime time(3795174245u);
    ASSERT_TRUE(time.storeAttributes(attributes));
    int64 stored = 0;
    ASSERT_TRUE(attributes.getInt64("Seconds", stored));
    EXPECT_EQ(stored, int64(3795174245u)); // zero-extended
    CmTime restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getSeconds(), 3795174245u);
    FAttributes empty;
    EXPECT_FALSE(restored.restoreAttributes(empty));
    EXPECT_EQ(restored.getSeconds(), 3795174245u);
}

TEST(ValuesTime, TimeInterface) {
    TimeZoneScope zone("UTC0");
    CmTime time(CmDate(6, 4, 2021), 15, 4, 5);
    ITime* part = time.getTimeInterface();
    int32 value = 0;
    ASSERT_EQ(part->getHour(&value), kResultOk);
    EXPECT_EQ(value, 15);
    ASSERT_EQ(part->getMinute(&value), kResultOk);
    EXPECT_EQ(value, 4);
    ASSERT_EQ(part->getSecond(&value), kResultOk);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(part->getSecond(nullptr), kInvalidArgument);

    // A date object, reached as the object or through its date part, is set to the local date.
    CmDate date;
    ASSERT_EQ(part->getDate(&date), kResultOk);
    EXPECT_EQ(date.getDayNumber(), CmDate(6, 4, 2021).getDayNumber());
    CmDate other;
    ASSERT_EQ(part->getDate(other.getDateInterface()), kResultOk);
    EXPECT_EQ(other.getDayNumber(), CmDate(6, 4, 2021).getDayNumber());
    EXPECT_EQ(refCountOf(&other), 1u);
    // Anything else is refused.
    CmTime notADate(5u);
    EXPECT_EQ(part->getDate(&notADate), kInvalidArgument);
    EXPECT_EQ(part->getDate(nullptr), kInvalidArgument);
    EXPECT_EQ(refCountOf(&notADate), 1u);

    ASSERT_EQ(part->setNow(), kResultOk);
    EXPECT_EQ(time.getSeconds() / 86400, 0u);
}

} // namespace
} // namespace Korvane

#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/tests/datecases.h"
#include "base/core/values/tests/valuestesthelpers.h"
#include "base/os/system/osclock.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

using namespace ValuesTest;

std::string text8(const String& string) {
    return string.text8();
}

std::string dateText(const CmDate& date, int32 kind) {
    String text;
    EXPECT_TRUE(date.formatText(text, kind));
    return text8(text);
}

::testing::AssertionResult isDate(const CmDate& date, int32 day, int32 month, int32 year) {
    int32 d, m, y;
    date.getDayMonthYear(m, d, y);
    if (date.getDayNumber() != 0 && d == day && m == month && y == year) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "day number " << date.getDayNumber() << " is " << d << "." << m << "." << y;
}

TEST(ValuesDate, JulianDayExamples) {
    EXPECT_EQ(CmDate::julianDay(1, 1, 2000), 2451545u);
    EXPECT_EQ(CmDate(1, 1, 2000).dayOfWeek(), 6);
    EXPECT_STREQ(CmDate(1, 1, 2000).dayName(), "Saturday");
    EXPECT_EQ(CmDate::julianDay(1, 1, 1901), CmDate::kFirstDay1901);
    EXPECT_EQ(CmDate::julianDay(29, 2, 1900), 0u);
    EXPECT_NE(CmDate::julianDay(29, 2, 2000), 0u);
    // Two-digit years are the 1900s.
    EXPECT_TRUE(isDate(CmDate(5, 3, 99), 5, 3, 1999));
    EXPECT_EQ(CmDate(5, 3, 99).getDayNumber(), CmDate(5, 3, 1999).getDayNumber());
    EXPECT_EQ(CmDate(29, 2, 0).getDayNumber(), 0u);
    EXPECT_EQ(CmDate().getDayNumber(), 0u);
}

// Every calendar fact of the table: day numbers, components, weekday, day of the year, month lengths.
TEST(ValuesDate, CalendarAgreesWithPythonsDatetime) {
    auto cases = dateCases("date", 8);
    ASSERT_GE(cases.size(), 600u);
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.line);
        auto day = static_cast<int32>(c.numbers[0]);
        auto month = static_cast<int32>(c.numbers[1]);
        auto year = static_cast<int32>(c.numbers[2]);
        auto julian = static_cast<uint32>(c.numbers[3]);
        ASSERT_EQ(CmDate::julianDay(day, month, year), julian);
        CmDate date(julian);
        EXPECT_TRUE(isDate(date, day, month, year));
        EXPECT_EQ(date.day(), day);
        EXPECT_EQ(date.month(), month);
        EXPECT_EQ(date.year(), year);
        EXPECT_EQ(date.dayOfWeek(), c.numbers[4]);
        EXPECT_EQ(CmDate::daysInMonth(month, year), c.numbers[6]);
        EXPECT_EQ(date.isLeapYear(), c.numbers[7] != 0);
        EXPECT_TRUE(CmDate::isValid(day, month, year));
        EXPECT_STREQ(date.monthName(), CmDate::monthNameOf(month));
        // The day of the year counts from the end of the previous year, which below 100 is read as 19xx.
        if (year > 100) {
            EXPECT_EQ(date.dayOfYear(), c.numbers[5]);
            EXPECT_EQ(date.firstDayOfMonth() + day - 1, date.dayOfYear());
            EXPECT_EQ(CmDate(date.dayOfYear(), year).getDayNumber(), julian);
        }
    }
}

TEST(ValuesDate, ArithmeticAgreesWithPythonsDatetime) {
    auto cases = dateCases("add", 7);
    ASSERT_GE(cases.size(), 200u);
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.line);
        CmDate from(static_cast<int32>(c.numbers[0]), static_cast<int32>(c.numbers[1]),
                    static_cast<int32>(c.numbers[2]));
        auto n = static_cast<int32>(c.numbers[3]);
        CmDate to = from.addDays(n);
        EXPECT_TRUE(isDate(to, static_cast<int32>(c.numbers[4]), static_cast<int32>(c.numbers[5]),
                           static_cast<int32>(c.numbers[6])));
        EXPECT_EQ(to.subtract(from).getDayNumber(), static_cast<uint32>(n));
        EXPECT_EQ(to.addDays(-n).getDayNumber(), from.getDayNumber());
    }
}

TEST(ValuesDate, DatesThatDoNotExistGiveTheEmptyDate) {
    auto cases = dateCases("invalid", 3);
    ASSERT_GE(cases.size(), 10u);
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.line);
        auto day = static_cast<int32>(c.numbers[0]);
        auto month = static_cast<int32>(c.numbers[1]);
        auto year = static_cast<int32>(c.numbers[2]);
        EXPECT_EQ(CmDate::julianDay(day, month, year), 0u);
        EXPECT_EQ(CmDate(day, month, year).getDayNumber(), 0u);
        EXPECT_FALSE(CmDate::isValid(day, month, year));
    }
    EXPECT_EQ(CmDate::daysInMonth(0, 2000), 0);
    EXPECT_EQ(CmDate::daysInMonth(13, 2000), 0);
    EXPECT_EQ(CmDate::daysInMonth(2, 2000), 29);
    // The leap-year test takes the year as it is.
    EXPECT_FALSE(CmDate::isLeapYear(1900));
    EXPECT_TRUE(CmDate::isLeapYear(0));
    EXPECT_EQ(CmDate(15, 3, 2020).firstDayOfMonth(0), 0);
    EXPECT_EQ(CmDate(15, 3, 2020).firstDayOfMonth(13), 0);
    EXPECT_EQ(CmDate(15, 3, 2020).firstDayOfMonth(), 61);
    EXPECT_EQ(CmDate(15, 3, 2021).firstDayOfMonth(), 60);
}

TEST(ValuesDate, SettersKeepTheOtherComponents) {
    CmDate date(31, 1, 2021);
    EXPECT_TRUE(date.setMonth(2)); // 31 February: the empty date, still a success
    EXPECT_EQ(date.getDayNumber(), 0u);

    CmDate leap(29, 2, 2000);
    EXPECT_FALSE(leap.setYear(2001));
    EXPECT_TRUE(isDate(leap, 29, 2, 2000));
    EXPECT_TRUE(leap.setYear(2004));
    EXPECT_TRUE(isDate(leap, 29, 2, 2004));
    EXPECT_TRUE(leap.setYear(96));
    EXPECT_TRUE(isDate(leap, 29, 2, 1996));

    CmDate april(15, 4, 2021);
    EXPECT_FALSE(april.setDay(0));
    EXPECT_FALSE(april.setDay(31));
    EXPECT_TRUE(isDate(april, 15, 4, 2021));
    EXPECT_TRUE(april.setDay(30));
    EXPECT_TRUE(isDate(april, 30, 4, 2021));
    EXPECT_FALSE(april.setMonth(0));
    EXPECT_FALSE(april.setMonth(13));
    EXPECT_TRUE(isDate(april, 30, 4, 2021));
    EXPECT_TRUE(april.setMonth(12));
    EXPECT_TRUE(isDate(april, 30, 12, 2021));
}

TEST(ValuesDate, DayOfYearConstructor) {
    EXPECT_TRUE(isDate(CmDate(1, 2000), 1, 1, 2000));
    EXPECT_TRUE(isDate(CmDate(60, 2000), 29, 2, 2000));
    EXPECT_TRUE(isDate(CmDate(366, 2000), 31, 12, 2000));
    EXPECT_TRUE(isDate(CmDate(60, 2001), 1, 3, 2001));
    // Year 0 counts from 1 January 1901.
    EXPECT_EQ(CmDate(0, 0).getDayNumber(), CmDate::kFirstDay1901);
    EXPECT_TRUE(isDate(CmDate(59, 0), 1, 3, 1901));
    // A previous year below 100 stands for the 1900s.
    EXPECT_TRUE(isDate(CmDate(1, 100), 1, 1, 2000));
}

TEST(ValuesDate, NamesAndLookups) {
    EXPECT_EQ(CmDate::monthFromName("april"), 4);
    EXPECT_EQ(CmDate::monthFromName("DECEMBER"), 12);
    EXPECT_EQ(CmDate::monthFromName(ConstString(u"January")), 1);
    EXPECT_EQ(CmDate::monthFromName("Apr"), 0);
    EXPECT_EQ(CmDate::monthFromName(""), 0);
    EXPECT_EQ(CmDate::weekdayFromName("sunday"), 7);
    EXPECT_EQ(CmDate::weekdayFromName(ConstString(u"Monday")), 1);
    EXPECT_EQ(CmDate::weekdayFromName("Mon"), 0);
    EXPECT_EQ(CmDate::dayNameOf(0), nullptr);
    EXPECT_EQ(CmDate::dayNameOf(8), nullptr);
    EXPECT_STREQ(CmDate::dayNameOf(3), "Wednesday");
    EXPECT_EQ(CmDate::monthNameOf(0), nullptr);
    EXPECT_EQ(CmDate::monthNameOf(13), nullptr);
    EXPECT_STREQ(CmDate::monthNameOf(9), "September");
    EXPECT_TRUE(isDate(CmDate(6, "APRIL", 2021), 6, 4, 2021));
    EXPECT_EQ(CmDate(6, "Apri", 2021).getDayNumber(), 0u);
    EXPECT_STREQ(CmDate(6, 4, 2021).dayName(), "Tuesday");
    EXPECT_STREQ(CmDate(6, 4, 2021).monthName(), "April");
}

TEST(ValuesDate, PreviousWeekday) {
    CmDate sunday(11, 4, 2021);
    ASSERT_EQ(sunday.dayOfWeek(), 7);
    EXPECT_TRUE(isDate(sunday.previous(7), 4, 4, 2021));
    EXPECT_TRUE(isDate(sunday.previous(6), 10, 4, 2021));
    EXPECT_TRUE(isDate(sunday.previous(1), 5, 4, 2021));
    EXPECT_TRUE(isDate(sunday.previous("friday"), 9, 4, 2021));
    EXPECT_EQ(sunday.previous(0).getDayNumber(), 0u);
    EXPECT_EQ(sunday.previous(8).getDayNumber(), 0u);
    EXPECT_EQ(sunday.previous("Funday").getDayNumber(), 0u);
    // Across a year's end.
    EXPECT_TRUE(isDate(CmDate(1, 1, 2021).previous(4), 31, 12, 2020));
}

TEST(ValuesDate, ObjectBehaviour) {
    IPtr<FObject> made(ClassFactory::instance()->createInstanceByName("CmDate"), false);
    ASSERT_NE(made.get(), nullptr);
    ASSERT_TRUE(made->isA("CmDate"));
    EXPECT_EQ(static_cast<CmDate*>(made.get())->getDayNumber(), 0u);

    // By the identifier of either interface: an empty date that answers both with one part.
    for (const FUID* id : {&IDate::iid, &IDateModifier::iid}) {
        IPtr<FObject> byId(ClassFactory::instance()->createInstance(id->toTUID()), false);
        ASSERT_NE(byId.get(), nullptr);
        void* date = nullptr;
        void* modifier = nullptr;
        ASSERT_EQ(byId->queryInterface(IDate::iid.toTUID(), &date), kResultOk);
        ASSERT_EQ(byId->queryInterface(IDateModifier::iid.toTUID(), &modifier), kResultOk);
        EXPECT_EQ(date, modifier);
        EXPECT_EQ(refCountOf(byId.get()), 3u);
        static_cast<IDate*>(date)->release();
        static_cast<IDate*>(modifier)->release();
    }

    CmDate a(6, 4, 2021);
    CmDate b(6, 4, 2021);
    CmDate later(7, 4, 2021);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&later));
    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_EQ(a.compare(&later), -1);
    EXPECT_EQ(later.compare(&a), 1);
    // Unsigned order: a day number above 2^31 is the greater one.
    CmDate high(0x80000000u);
    EXPECT_EQ(high.compare(&a), 1);
    EXPECT_EQ(a.hash(1000), a.getDayNumber() % 1000);
    EXPECT_EQ(a.hash(0), 0u);
    // Another class: identity and address order.
    CmObject other;
    EXPECT_FALSE(a.equals(&other));
    EXPECT_EQ(a.compare(&other), &a < &other ? -1 : 1);

    IPtr<CmObject> copy(a.clone(), false);
    ASSERT_TRUE(copy->isA("CmDate"));
    EXPECT_TRUE(copy->equals(&a));
    EXPECT_EQ(refCountOf(copy.get()), 1u);
    CmDate assigned;
    assigned = later;
    EXPECT_EQ(assigned.getDayNumber(), later.getDayNumber());
}

// Stored form: the day number as 4 little-endian bytes.
TEST(ValuesDate, StoredFormIsByteExact) {
    const Bytes fixture{0x59, 0x68, 0x25, 0x00}; // 2451545, 1 January 2000
    {
        FMemoryStream stream;
        StreamOnlyArchive archive(&stream, true);
        CmDate date(1, 1, 2000);
        ASSERT_TRUE(date.write(archive));
        EXPECT_EQ(contentOf(stream), fixture);
    }
    {
        ByteSource source(fixture);
        CmDate date(7, 7, 2007);
        ASSERT_TRUE(date.read(source.archive));
        EXPECT_EQ(date.getDayNumber(), 2451545u);
    }
    {
        const Bytes high{0xFE, 0xFF, 0xFF, 0xFF};
        ByteSource source(high);
        CmDate date;
        ASSERT_TRUE(date.read(source.archive));
        EXPECT_EQ(date.getDayNumber(), 0xFFFFFFFEu);
    }
    // A short record fails and leaves the date as it was.
    ByteSource shortSource(Bytes{0x59, 0x68, 0x25});
    CmDate date(6, 4, 2021);
    EXPECT_FALSE(date.read(shortSource.archive));
    EXPECT_TRUE(isDate(date, 6, 4, 2021));
}

TEST(ValuesDate, AttributeForm) {
    FAttributes attributes;
    CmDate date(6, 4, 2021);
    ASSERT_TRUE(date.storeAttributes(attributes));
    int64 stored = 0;
    ASSERT_TRUE(attributes.getInt64("Julian", stored));
    EXPECT_EQ(stored, int64(date.getDayNumber()));

    CmDate restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_TRUE(restored.equals(&date));

    // Day numbers above 2^31 are stored zero-extended and come back whole.
    CmDate high(0xFFFFFFF0u);
    FAttributes highAttributes;
    ASSERT_TRUE(high.storeAttributes(highAttributes));
    ASSERT_TRUE(highAttributes.getInt64("Julian", stored));
    EXPECT_EQ(stored, int64(0xFFFFFFF0u));
    ASSERT_TRUE(restored.restoreAttributes(highAttributes));
    EXPECT_EQ(restored.getDayNumber(), 0xFFFFFFF0u);

    FAttributes empty;
    EXPECT_FALSE(restored.restoreAttributes(empty));
    EXPECT_EQ(restored.getDayNumber(), 0xFFFFFFF0u);
}

TEST(ValuesDate, DateInterface) {
    CmDate date(6, 4, 2021);
    IDateModifier* part = date.getDateInterface();
    int32 value = 0;
    ASSERT_EQ(part->getDay(&value), kResultOk);
    EXPECT_EQ(value, 6);
    ASSERT_EQ(part->getMonth(&value), kResultOk);
    EXPECT_EQ(value, 4);
    ASSERT_EQ(part->getYear(&value), kResultOk);
    EXPECT_EQ(value, 2021);
    EXPECT_EQ(part->getDay(nullptr), kInvalidArgument);

    char16 buffer[IDate::kTextSize];
    ASSERT_EQ(part->getText(1, buffer), kResultOk);
    EXPECT_TRUE(String(buffer).equals8("Tuesday, April 6, 2021"));
    ASSERT_EQ(part->getText(0, buffer), kResultOk);
    EXPECT_TRUE(String(buffer).equals8("4/6/2021"));

    EXPECT_EQ(part->setDay(31), kResultFalse);
    EXPECT_EQ(part->setDay(30), kResultOk);
    EXPECT_EQ(part->setYear(2022), kResultOk);
    EXPECT_EQ(part->setMonth(13), kResultFalse);
    EXPECT_TRUE(isDate(date, 30, 4, 2022));
    EXPECT_EQ(part->setMonth(2), kResultOk); // no 30 February: the empty date
    EXPECT_EQ(date.getDayNumber(), 0u);
    EXPECT_EQ(part->getText(0, buffer), kResultFalse);

    // The part answers the date's interfaces and counts the date's references.
    void* object = nullptr;
    ASSERT_EQ(part->queryInterface(FObject::iid.toTUID(), &object), kResultOk);
    EXPECT_EQ(object, static_cast<FObject*>(&date));
    EXPECT_EQ(refCountOf(&date), 2u);
    part->release();

    // Today by the local clock, read on either side; again when the date turned in between.
    bool compared = false;
    for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
        Os::CalendarTime before;
        Os::CalendarTime after;
        ASSERT_TRUE(Os::localTime(Os::currentTime(), before));
        ASSERT_EQ(part->setToday(), kResultOk);
        ASSERT_TRUE(Os::localTime(Os::currentTime(), after));
        if (before.day != after.day) continue;
        EXPECT_TRUE(isDate(date, before.day, before.month, before.year));
        compared = true;
    }
    EXPECT_TRUE(compared) << "the date turned during every reading";
}

TEST(ValuesDate, TextFormsAreAppended) {
    CmDate date(6, 4, 2021);
    EXPECT_EQ(dateText(date, 0), "4/6/2021");
    EXPECT_EQ(dateText(date, 1), "Tuesday, April 6, 2021");
    EXPECT_EQ(dateText(date, 2), "Tuesday, April 6, 2021");
    EXPECT_EQ(dateText(CmDate(25, 12, 1901), 0), "12/25/1901");
    String text("Due: ");
    ASSERT_TRUE(date.formatText(text, 0));
    EXPECT_EQ(text8(text), "Due: 4/6/2021");
    // The empty date has no text.
    String unchanged("x");
    EXPECT_FALSE(CmDate().formatText(unchanged, 0));
    EXPECT_EQ(text8(unchanged), "x");
}

TEST(ValuesDate, ParseReadsTheLocaleForms) {
    struct Case {
        const char8* text;
        int32 day, month, year;
    };
    const Case cases[] = {
        {"4/6/2021", 6, 4, 2021},       {"04/06/2021", 6, 4, 2021},   {"4-6-2021", 6, 4, 2021},
        {"4.6.2021", 6, 4, 2021},       {"2021-04-06", 6, 4, 2021},   {"2021/4/6", 6, 4, 2021},
        {"April 6, 2021", 6, 4, 2021},  {"april 6 2021", 6, 4, 2021}, {"6 April 2021", 6, 4, 2021},
        {"6-Apr-2021", 6, 4, 2021},     {"APR 6 2021", 6, 4, 2021},   {"Tuesday, April 6, 2021", 6, 4, 2021},
        {"2021 April 6", 6, 4, 2021},   {"  4/6/2021  ", 6, 4, 2021}, {"4/6/2021 3:04:05 PM", 6, 4, 2021},
        {"15:04 4/6/2021", 6, 4, 2021}, {"4/6/21", 6, 4, 2021},       {"4/6/29", 6, 4, 2029},
        {"4/6/30", 6, 4, 1930},         {"4/6/99", 6, 4, 1999},       {"4/2021", 1, 4, 2021},
        {"April 2021", 1, 4, 2021},     {"2/29/2000", 29, 2, 2000},   {"12/31/9999", 31, 12, 9999},
        {"1/1/100", 1, 1, 100}, // three digits: the year as written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CmDate date;
        ASSERT_TRUE(date.parse(c.text));
        EXPECT_TRUE(isDate(date, c.day, c.month, c.year));
    }
    // Wide texts too.
    CmDate wide;
    ASSERT_TRUE(wide.parse(ConstString(u"April 6, 2021")));
    EXPECT_TRUE(isDate(wide, 6, 4, 2021));

    // Without a year: the current year (read on either side; again when the year turned in between). A
    // time alone: the day the clock of a time of day counts from.
    bool compared = false;
    for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
        Os::CalendarTime before;
        Os::CalendarTime after;
        ASSERT_TRUE(Os::localTime(Os::currentTime(), before));
        CmDate noYear;
        ASSERT_TRUE(noYear.parse("4/6"));
        CmDate named;
        ASSERT_TRUE(named.parse("June 9"));
        ASSERT_TRUE(Os::localTime(Os::currentTime(), after));
        if (before.year != after.year) continue;
        EXPECT_TRUE(isDate(noYear, 6, 4, before.year));
        EXPECT_TRUE(isDate(named, 9, 6, before.year));
        compared = true;
    }
    EXPECT_TRUE(compared) << "the year turned during every reading";
    CmDate timeOnly;
    ASSERT_TRUE(timeOnly.parse("3:04 PM"));
    EXPECT_TRUE(isDate(timeOnly, 30, 12, 1899));
}

TEST(ValuesDate, ParseRefusesBadTexts) {
    const char8* bad[] = {"",
                          "   ",
                          "hello",
                          "13/1/2021",
                          "0/5/2021",
                          "2/30/2021",
                          "2/29/2021",
                          "2/29/1900",
                          "4/31/2021",
                          "4/0/2021",
                          "1/2/3/4",
                          "4/6/2021 25:00",
                          "4/6/2021 10:60",
                          "4/6/2021 10:30:60",
                          "4/6/2021 13:00 PM",
                          "4/6/2021 3:",
                          "April",
                          "April May 2021",
                          "Foo 6, 2021",
                          "April 6 7 2021",
                          "4//6/2021",
                          "/4/6/2021",
                          "4/6/2021/",
                          "5",
                          "4/6/99999",
                          "4/6/0050",
                          "4/6/1234567890",
                          "2021-04-06T10:00",
                          "4/6/2021 \xe9",
                          "PM",
                          "4/6/2021 3:04 PM 5:00",
                          "123/6/2021"};
    for (const char8* text : bad) {
        SCOPED_TRACE(text);
        CmDate date(6, 4, 2021);
        EXPECT_FALSE(date.parse(text));
        EXPECT_TRUE(isDate(date, 6, 4, 2021));
    }
}

TEST(ValuesDate, TextFormsReadBack) {
    for (uint32 day = CmDate::julianDay(1, 1, 1901); day < CmDate::julianDay(1, 1, 2100); day += 997) {
        CmDate date(day);
        for (int32 kind : {0, 1}) {
            CmDate back;
            String text;
            ASSERT_TRUE(date.formatText(text, kind));
            ASSERT_TRUE(back.parse(text)) << text8(text);
            EXPECT_EQ(back.getDayNumber(), day) << text8(text);
        }
    }
}

} // namespace
} // namespace Korvane

#include "base/os/system/osclock.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane::Os {
namespace {

// Sets the zone for a scope and puts the one before back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* before = timeZoneSetting();
        hadZone = before != nullptr;
        if (before) previous = before;
        EXPECT_TRUE(setTimeZone(zone));
    }
    ~ZoneScope() { setTimeZone(hadZone ? previous.c_str() : nullptr); }

private:
    std::string previous;
    bool hadZone = false;
};

std::u16string dateText(int32_t year, int32_t month, int32_t day, DateTextForm form) {
    char16_t buffer[100];
    int32_t n = formatDateText(kLanguageEnglish, year, month, day, form, buffer, 100);
    return std::u16string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::u16string timeText(int32_t hour, int32_t minute, int32_t second, bool withSeconds) {
    char16_t buffer[100];
    int32_t n = formatTimeText(kLanguageEnglish, hour, minute, second, withSeconds, buffer, 100);
    return std::u16string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

TEST(ValuesTimeOsClock, ZoneSettingsFollowTheZone) {
    {
        ZoneScope zone("EST5EDT,M4.1.0,M10.5.0");
        ZoneSettings settings = zoneSettings();
        EXPECT_EQ(settings.offset, 18000);
        EXPECT_TRUE(settings.hasDaylightSaving);
        EXPECT_STREQ(timeZoneSetting(), "EST5EDT,M4.1.0,M10.5.0");
    }
    {
        ZoneScope zone("IST-5:30");
        ZoneSettings settings = zoneSettings();
        EXPECT_EQ(settings.offset, -19800);
        EXPECT_FALSE(settings.hasDaylightSaving);
    }
}

TEST(ValuesTimeOsClock, LocalTimeInAZone) {
    ZoneScope zone("EST5EDT,M4.1.0,M10.5.0");
    CalendarTime fields;
    // 1 July 2021 16:00:00 universal time.
    ASSERT_TRUE(localTime(1625155200, fields));
    EXPECT_EQ(fields.year, 2021);
    EXPECT_EQ(fields.month, 7);
    EXPECT_EQ(fields.day, 1);
    EXPECT_EQ(fields.hour, 12);
    EXPECT_EQ(fields.minute, 0);
    EXPECT_EQ(fields.weekday, 4);
    EXPECT_TRUE(fields.daylightSaving);
    // 1 January 1970 00:00:00 universal time was a Thursday evening in New York.
    ASSERT_TRUE(localTime(0, fields));
    EXPECT_EQ(fields.year, 1969);
    EXPECT_EQ(fields.day, 31);
    EXPECT_EQ(fields.hour, 19);
    EXPECT_EQ(fields.weekday, 3);
    EXPECT_FALSE(fields.daylightSaving);
    EXPECT_GT(currentTime(), 1600000000);
}

TEST(ValuesTimeOsClock, DateTexts) {
    struct Case {
        int32_t year, month, day;
        DateTextForm form;
        const char16_t* text;
    };
    const Case cases[] = {
        {2021, 4, 6, kShortDate, u"4/6/2021"},
        {2021, 4, 6, kLongDate, u"Tuesday, April 6, 2021"},
        {2000, 1, 1, kLongDate, u"Saturday, January 1, 2000"},
        {1901, 12, 31, kLongDate, u"Tuesday, December 31, 1901"},
        {2024, 2, 29, kLongDate, u"Thursday, February 29, 2024"},
        {1600, 3, 1, kLongDate, u"Wednesday, March 1, 1600"},
        {800, 7, 4, kShortDate, u"7/4/0800"},
        // No such date, or outside the years 1 to 9999: no text.
        {2021, 2, 29, kShortDate, u""},
        {2021, 13, 1, kShortDate, u""},
        {0, 1, 1, kShortDate, u""},
        {10000, 1, 1, kShortDate, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " form " << c.form);
        EXPECT_EQ(dateText(c.year, c.month, c.day, c.form), c.text);
    }
    // A buffer too small for the text and its zero.
    char16_t small[9];
    EXPECT_EQ(formatDateText(kLanguageEnglish, 2021, 4, 6, kShortDate, small, 8), 0);
    EXPECT_EQ(formatDateText(kLanguageEnglish, 2021, 4, 6, kShortDate, small, 9), 8);
    EXPECT_EQ(formatDateText(kLanguageEnglish, 2021, 4, 6, kShortDate, nullptr, 100), 0);
}

TEST(ValuesTimeOsClock, TimeTexts) {
    struct Case {
        int32_t hour, minute, second;
        bool withSeconds;
        const char16_t* text;
    };
    const Case cases[] = {
        {15, 4, 5, true, u"3:04:05 PM"},
        {15, 4, 5, false, u"3:04 PM"},
        {0, 0, 0, true, u"12:00:00 AM"},
        {12, 30, 0, false, u"12:30 PM"},
        {23, 59, 59, true, u"11:59:59 PM"},
        // Outside a day's clock: no text.
        {24, 0, 0, true, u""},
        {-1, 0, 0, true, u""},
        {1, 60, 0, true, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second << " seconds "
                                        << c.withSeconds);
        EXPECT_EQ(timeText(c.hour, c.minute, c.second, c.withSeconds), c.text);
    }
}

TEST(ValuesTimeOsClock, ParseFieldsAndDateOnly) {
    ParsedDateTime fields;
    ASSERT_TRUE(parseDateTimeText(kLanguageEnglish, u"4/6/2021 3:04:05 PM", false, fields));
    EXPECT_TRUE(fields.hasDate);
    EXPECT_EQ(fields.year, 2021);
    EXPECT_EQ(fields.month, 4);
    EXPECT_EQ(fields.day, 6);
    EXPECT_EQ(fields.hour, 15);
    EXPECT_EQ(fields.minute, 4);
    EXPECT_EQ(fields.second, 5);
    ASSERT_TRUE(parseDateTimeText(kLanguageEnglish, u"4/6/2021 3:04:05 PM", true, fields));
    EXPECT_EQ(fields.hour, 0);
    EXPECT_EQ(fields.minute, 0);
    EXPECT_EQ(fields.second, 0);
    // A time alone lies on 30 December 1899.
    ASSERT_TRUE(parseDateTimeText(kLanguageEnglish, u"23:59:59", false, fields));
    EXPECT_FALSE(fields.hasDate);
    EXPECT_EQ(fields.year, 1899);
    EXPECT_EQ(fields.month, 12);
    EXPECT_EQ(fields.day, 30);
    EXPECT_EQ(fields.hour, 23);
    // A refused text leaves the fields alone; so does a time that is out of range in a date-only read.
    EXPECT_FALSE(parseDateTimeText(kLanguageEnglish, u"4/6/2021 24:00", true, fields));
    EXPECT_FALSE(parseDateTimeText(kLanguageEnglish, nullptr, false, fields));
    EXPECT_EQ(fields.hour, 23);
    // More pieces than the reader keeps.
    std::u16string longText;
    for (int i = 0; i < 40; ++i)
        longText += u"1/";
    EXPECT_FALSE(parseDateTimeText(kLanguageEnglish, longText.c_str(), false, fields));
}

} // namespace
} // namespace Korvane::Os

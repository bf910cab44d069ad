// Clock and calendar services of the platform: the current time, the process's time zone, local
// calendar fields, and the locale's date and time texts (formatting and reading them back).
#pragma once

#include <cstdint>

namespace Korvane::Os {

// Calendar fields of a moment: month 1 to 12, day 1 to 31, weekday 1 (Monday) to 7 (Sunday).
struct CalendarTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t weekday = 0;
    bool daylightSaving = false;
};

// The current time in seconds since 1 January 1970 00:00 universal time.
int64_t currentTime();

// The local calendar fields of a time (seconds since 1970, universal) in the process's time zone;
// false when the system cannot convert it.
bool localTime(int64_t time, CalendarTime& fields);

// The process's time-zone settings: the seconds to add to local standard time to get universal time
// (positive west of Greenwich), and whether the zone has daylight-saving time at all.
struct ZoneSettings {
    int32_t offset = 0;
    bool hasDaylightSaving = false;
};

// Reads the settings anew from the time-zone environment (or the system's zone when none is set).
ZoneSettings zoneSettings();

// Sets the process's time zone from a POSIX zone text ("UTC0", "EST5EDT,M4.1.0,M10.5.0",
// "CET-1CEST,M4.1.0,M10.5.0") or a zone name; null goes back to the system's zone. Not thread-safe:
// meant for start-up and tests. False when the setting could not be changed.
bool setTimeZone(const char* zone);
// The zone text set now, or null when the system's zone is used. Valid until the next setTimeZone.
const char* timeZoneSetting();

// Locale texts. A language identifier is a primary language with a sub-language
// (0x0409: English, default sub-language). Every language has the English forms for now.
constexpr uint16_t kLanguageEnglish = 0x0409;

enum DateTextForm : int32_t {
    kShortDate = 0, // 4/6/2021
    kLongDate = 1,  // Tuesday, April 6, 2021
};

// Writes the date text (with its terminating zero) into buffer and returns its length; 0 when the
// date is not a valid calendar date of the years 1 to 9999 or the buffer (size in units) is too small.
int32_t formatDateText(uint16_t language, int32_t year, int32_t month, int32_t day, DateTextForm form, char16_t* buffer,
                       int32_t size);

// Writes the time-of-day text ("3:04:05 PM", without seconds "3:04 PM") like formatDateText; 0 for
// fields outside a day's clock or a buffer that is too small.
int32_t formatTimeText(uint16_t language, int32_t hour, int32_t minute, int32_t second, bool withSeconds,
                       char16_t* buffer, int32_t size);

// Fields read from a date and time text. A text without a date gives 30 December 1899 (the day the
// clock of a plain time of day counts from); a text without a time gives 0:00:00.
struct ParsedDateTime {
    int32_t year = 1899;
    int32_t month = 12;
    int32_t day = 30;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    bool hasDate = false;
};

// Reads a date, a time, or a date and a time, in either order, from a zero-terminated text:
// - dates in the locale's numeric order (English: month/day/year, also with '-' or '.'), year first
//   when it has three or four digits (2021-04-06), with a month name or its three-letter abbreviation
//   in any letter case ("April 6, 2021", "6 Apr 2021", "Tuesday, April 6, 2021"; a weekday name is
//   skipped); month/year gives the month's first day, month/day and a month name with one day number
//   the current year; a two-digit year means 1930 to 2029;
// - times h, h:mm or h:mm:ss in 24-hour form, or with AM/PM (hours 0 to 12).
// With dateOnly the time is checked but not returned. False for anything else, for a date that does not
// exist, a year outside 100 to 9999, or a clock field out of range; the fields are then unchanged.
bool parseDateTimeText(uint16_t language, const char16_t* text, bool dateOnly, ParsedDateTime& fields);

} // namespace Korvane::Os

// CmDate: the calendar date of the object model, held as a Julian day number.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/values/idate.h"
#include "base/core/values/interfacepart.h"

namespace Korvane {

class ConstString;
class String;

// The language of the locale date and time texts: the program's user-interface language with the
// default sub-language. English until the application provides a current language.
uint16 dateTextLanguage();

// A date as a Julian day number (2415386 is 1 January 1901, 2451545 is 1 January 2000); 0 means no date
// and is what every invalid input gives. Years below 100 stand for 1900 plus the number wherever an
// operation says so. Day-number arithmetic is unsigned 32-bit.
//
// Other components reach a date through its IDate / IDateModifier part (both identifiers answer the
// same part). Made by the class factory by name ("CmDate") and by the identifiers of both interfaces;
// new dates from there are empty (day 0).
class CmDate : public CmObject {
public:
    KR_DECLARE_CMOBJECT(CmDate, CmObject)

    static constexpr uint32 kFirstDay1901 = 2415386; // 1 January 1901

    CmDate() noexcept : CmDate(0u) {}
    explicit CmDate(uint32 dayNumber) noexcept : dayNumber(dayNumber), datePart(*this) {}
    // julianDay of the three; 0 when they are no date.
    CmDate(int32 day, int32 month, int32 year) noexcept : CmDate(julianDay(day, month, year)) {}
    // The month by its full English name, in any letter case.
    CmDate(int32 day, const ConstString& monthName, int32 year);
    // Year not 0: the dayOfYear-th day of the year (31 December of year - 1, years below 100 after the
    // subtraction counting as 1900 plus the number, plus dayOfYear). Year 0: days from 1 January 1901
    // (dayOfYear 0 is that day).
    CmDate(int32 dayOfYear, int32 year) noexcept;
    CmDate(const CmDate& other) noexcept : CmObject(other), dayNumber(other.dayNumber), datePart(*this) {}
    // Copies the day only.
    CmDate& operator=(const CmDate& other) noexcept {
        dayNumber = other.dayNumber;
        return *this;
    }
    ~CmDate() override;

    // IDate and IDateModifier answer the date interface part; everything else goes to FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;

    uint32 getDayNumber() const { return dayNumber; }
    void setDayNumber(uint32 value) { dayNumber = value; }
    IDateModifier* getDateInterface() { return &datePart; }

    // The day number of a date; 0 when the day does not exist in that month (years below 100: 1900 on).
    static uint32 julianDay(int32 day, int32 month, int32 year);
    // Today's local date (that of time value 1 when the system cannot convert the clock).
    void setToday();

    int32 day() const;
    int32 month() const;
    int32 year() const;
    // All three at once; returns the month.
    int32 getDayMonthYear(int32& month, int32& day, int32& year) const;
    // 1 Monday ... 7 Sunday.
    int32 dayOfWeek() const { return static_cast<int32>(dayNumber % 7) + 1; }
    // 1-based day of the year.
    int32 dayOfYear() const;
    bool isLeapYear() const { return isLeapYear(year()); }
    // Gregorian leap-year test of the year as given (no below-100 rule).
    static bool isLeapYear(int32 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
    // Day of the year on which the date's month, or the given month of the date's year, begins; 0 for
    // a month outside 1 to 12.
    int32 firstDayOfMonth() const { return firstDayOfMonth(month()); }
    int32 firstDayOfMonth(int32 month) const;
    // Month length of the year as given, February 29 days in a leap year; 0 for a month outside 1 to 12.
    static int32 daysInMonth(int32 month, int32 year);
    // Day from 1 to the month's length (the year as given).
    static bool isValid(int32 day, int32 month, int32 year) { return day >= 1 && day <= daysInMonth(month, year); }

    // Keep the other two components. setDay refuses day 0 or a day past the month's end (date
    // unchanged). setMonth refuses a month outside 1 to 12 and otherwise succeeds, leaving the empty date
    // when the day does not exist in the new month. setYear (below 100: 1900 on) refuses, with the date
    // unchanged, when the day does not exist in that year.
    bool setDay(int32 day);
    bool setMonth(int32 month);
    bool setYear(int32 year);

    // English names of the date's weekday and month, or of a weekday (1 to 7) or month (1 to 12): null
    // outside the range.
    const char8* dayName() const { return dayNameOf(dayOfWeek()); }
    const char8* monthName() const { return monthNameOf(month()); }
    static const char8* dayNameOf(int32 weekday);
    static const char8* monthNameOf(int32 month);
    // The number of a full English month (1 to 12) or weekday (1 to 7) name in any letter case; 0 when
    // none matches (abbreviations do not).
    static int32 monthFromName(const ConstString& name);
    static int32 weekdayFromName(const ConstString& name);

    // The latest date strictly before this one on the weekday (1 Monday ... 7 Sunday, or its name);
    // the empty date for a weekday out of range or a name that matches none.
    CmDate previous(int32 weekday) const;
    CmDate previous(const ConstString& dayName) const;
    // The date n days later (earlier for negative n).
    CmDate addDays(int32 n) const { return CmDate(dayNumber + static_cast<uint32>(n)); }
    // The difference of the two day numbers: a day count held in a CmDate, not a calendar date.
    CmDate subtract(const CmDate& other) const { return CmDate(dayNumber - other.dayNumber); }

    // Appends the locale date text of a kind (0 short, 1 and 2 long; other kinds short); false when the
    // date cannot be formatted (the string is then unchanged).
    bool formatText(String& string, int32 kind) const;
    // Sets the date from a locale date text (a time in it is checked and ignored); false, with the date
    // unchanged, when the text is no date.
    bool parse(const ConstString& text);

    // With another CmDate: the day numbers (compare as unsigned numbers); else CmObject's identity and
    // address order.
    bool equals(const CmObject* other) const override;
    int32 compare(const CmObject* other) const override;
    // The day number modulo size (0 for size 0).
    uint32 hash(uint32 size) const override;
    // The day number as an unsigned 32-bit integer through the archive's streamer. A failed read leaves
    // the date unchanged.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // The day number as the integer attribute "Julian".
    bool storeAttributes(FAttributes& attributes) override;
    // True when "Julian" was read.
    bool restoreAttributes(FAttributes& attributes) override;

    // The records that make an empty date by the identifiers of IDate and IDateModifier (no name, no
    // parent); the caller asks the new object for the interface.
    static MetaClass dateClassIdRecord;
    static MetaClass dateModifierClassIdRecord;

private:
    // The IDate / IDateModifier face, forwarding to the date.
    class DatePart : public InterfacePart<IDateModifier, CmDate> {
    public:
        using InterfacePart::InterfacePart;
        tresult getDay(int32* day) override;
        tresult getMonth(int32* month) override;
        tresult getYear(int32* year) override;
        tresult setToday() override;
        tresult getText(int32 kind, char16* buffer) override;
        tresult setDay(int32 day) override;
        tresult setMonth(int32 month) override;
        tresult setYear(int32 year) override;
    };

    uint32 dayNumber;
    DatePart datePart;
};

} // namespace Korvane

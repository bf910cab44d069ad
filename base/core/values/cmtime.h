// CmTime: a moment, or a time of day, of the object model as a count of seconds.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/interfacepart.h"
#include "base/core/values/itime.h"

namespace Korvane {

// Unsigned 32-bit seconds from 1 January 1901 00:00 universal time (reaching to 6 February 2037): days
// since 1901 times 86400, plus the local standard clock time, plus the zone offset, less 3600 for a
// moment in daylight-saving time. A plain time of day lies on day 0 (1 January 1901).
//
// The zone offset (seconds to add to local standard time to get universal time) and whether the zone has
// daylight-saving time are the process's zone settings, loaded once at start-up. The daylight-saving
// window is a fixed rule applied to every zone that has one: from 2:00 standard time on the first
// Sunday of April (years after 1986; before: the last Sunday of April, 1974 from 6 January and 1975
// from 23 February) to 1:00 standard time on the last Sunday of October, each found as the last Sunday
// strictly before a month's last day.
//
// Other components reach a time through its ITime part. Made by the class factory by name ("CmTime")
// and by the identifier of ITime; new times from there are 0.
class CmTime : public CmObject {
public:
    KR_DECLARE_CMOBJECT(CmTime, CmObject)

    static constexpr uint32 kSecondsPerDay = 86400;

    CmTime() noexcept : CmTime(0u) {}
    explicit CmTime(uint32 seconds) noexcept : seconds(seconds), timePart(*this) {}
    // A time of day: the clock time plus the zone offset, without daylight-saving correction.
    CmTime(int32 hour, int32 minute, int32 second) noexcept;
    // A moment: the local clock time on the date, with daylight-saving correction.
    CmTime(const CmDate& date, int32 hour, int32 minute, int32 second) noexcept;
    // As above with the local hour, minute and second of time.
    CmTime(const CmDate& date, const CmTime& time) noexcept;
    CmTime(const CmTime& other) noexcept : CmObject(other), seconds(other.seconds), timePart(*this) {}
    // Copies the seconds only.
    CmTime& operator=(const CmTime& other) noexcept {
        seconds = other.seconds;
        return *this;
    }
    ~CmTime() override;

    // ITime answers the time interface part; everything else goes to FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;

    uint32 getSeconds() const { return seconds; }
    void setSeconds(uint32 value) { seconds = value; }
    ITime* getTimeInterface() { return &timePart; }

    // The current local time of day (date part day 0).
    void setNow();
    // Components of the local clock time.
    int32 hour() const;
    int32 minute() const;
    int32 second() const;
    // The local date of the moment.
    CmDate date() const;
    // Whether the value, or a given value, lies in its year's daylight-saving window (never in a zone
    // without daylight-saving time).
    bool isDaylightSaving() const { return isDaylightSaving(seconds); }
    static bool isDaylightSaving(uint32 value);
    // The window's bounds in a year (2:00 and 1:00 standard time).
    static CmTime daylightSavingStart(int32 year);
    static CmTime daylightSavingEnd(int32 year);

    bool operator>=(const CmTime& other) const { return seconds >= other.seconds; }
    bool operator<(const CmTime& other) const { return seconds < other.seconds; }

    // Appends the locale time text of the local clock time, with or without seconds; true.
    bool formatText(String& string, bool withSeconds) const;
    // Sets the value from a locale date-and-time text (a moment) or time text (a time of day); false, with
    // the value unchanged, when the text is neither or names a moment outside the value's span (1 January
    // 1901 to 6 February 2037 universal time), which would wrap to another date.
    bool parse(const ConstString& text);
    // The value read as a duration and spelled out (formatDuration): replacing the string's content, or
    // appended to it.
    String& durationText(String& string, bool coarse) const;
    String& appendDurationText(String& string, bool coarse) const;
    // The date of internet message headers, "Tue, 06 Apr 2021 15:04:05 GMT", from a date and a time that
    // are already universal (the time's seconds modulo a day give the clock time).
    static void formatInternetDate(const CmDate& date, const CmTime& time, String& string);

    // The zone settings in use; loadZoneSettings reads them anew from the platform (after the
    // process's time zone was changed).
    static int32 zoneOffset();
    static bool zoneHasDaylightSaving();
    static void loadZoneSettings();

    // With another CmTime: the seconds (compare as unsigned numbers); else CmObject's identity and address
    // order.
    bool equals(const CmObject* other) const override;
    int32 compare(const CmObject* other) const override;
    // The seconds modulo size (0 for size 0).
    uint32 hash(uint32 size) const override;
    // The seconds as an unsigned 32-bit integer through the archive's streamer. A failed read leaves the
    // value unchanged.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // The seconds as the integer attribute "Seconds".
    bool storeAttributes(FAttributes& attributes) override;
    // True when "Seconds" was read.
    bool restoreAttributes(FAttributes& attributes) override;

    // The record that makes a zero time by the identifier of ITime (no name, no parent); the caller asks
    // the new object for ITime.
    static MetaClass classIdRecord;

private:
    // The ITime face, forwarding to the time.
    class TimePart : public InterfacePart<ITime, CmTime> {
    public:
        using InterfacePart::InterfacePart;
        tresult getHour(int32* hour) override;
        tresult getMinute(int32* minute) override;
        tresult getSecond(int32* second) override;
        tresult setNow() override;
        tresult getDate(FUnknown* date) override;
    };

    // The local standard clock time of the value, moved on by an hour inside the daylight-saving window.
    uint32 localClockSeconds() const;

    uint32 seconds;
    TimePart timePart;
};

} // namespace Korvane

#include "base/core/values/cmtime.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/text/fstring.h"
#include "base/core/values/formattedvalue.h"
#include "base/os/system/osclock.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmTime, CmObject)

namespace {

const char8* const kInternetDays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char8* const kInternetMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The zone settings of the time unit, loaded by the start-up initialiser below.
int32 zoneOffsetSeconds = 0;
bool zoneDaylightSaving = false;

const bool zoneSettingsLoaded = [] {
    CmTime::loadZoneSettings();
    return true;
}();

// Made by identifier: the caller asks the new object for ITime.
FObject* newTimeById() {
    return new (std::nothrow) CmTime;
}

// Days from 1901 times 86400, plus the clock time and the zone offset, in unsigned 32-bit arithmetic.
uint32 standardMoment(uint32 dayNumber, int32 hour, int32 minute, int32 second) {
    return (dayNumber - CmDate::kFirstDay1901) * CmTime::kSecondsPerDay + static_cast<uint32>(hour) * 3600u +
           static_cast<uint32>(minute) * 60u + static_cast<uint32>(second) + static_cast<uint32>(zoneOffsetSeconds);
}

// First day of the daylight-saving window of a year.
uint32 windowStartDay(int32 year) {
    if (year == 1974) return CmDate::julianDay(6, 1, 1974);
    if (year == 1975) return CmDate::julianDay(23, 2, 1975);
    if (year > 1986) return CmDate(31, 3, year).previous(7).addDays(7).getDayNumber();
    return CmDate(30, 4, year).previous(7).getDayNumber();
}

uint32 windowEndDay(int32 year) {
    return CmDate(31, 10, year).previous(7).getDayNumber();
}

} // namespace

MetaClass CmTime::classIdRecord(nullptr, &newTimeById, ITime::iid.toTUID(), nullptr, 0);

void CmTime::loadZoneSettings() {
    Os::ZoneSettings settings = Os::zoneSettings();
    zoneOffsetSeconds = settings.offset;
    zoneDaylightSaving = settings.hasDaylightSaving;
}

int32 CmTime::zoneOffset() {
    return zoneOffsetSeconds;
}

bool CmTime::zoneHasDaylightSaving() {
    return zoneDaylightSaving;
}

CmTime::CmTime(int32 hour, int32 minute, int32 second) noexcept
    : CmTime(static_cast<uint32>(hour) * 3600u + static_cast<uint32>(minute) * 60u + static_cast<uint32>(second) +
             static_cast<uint32>(zoneOffsetSeconds)) {}

CmTime::CmTime(const CmDate& date, int32 hour, int32 minute, int32 second) noexcept
    : CmTime(standardMoment(date.getDayNumber(), hour, minute, second)) {
    if (isDaylightSaving(seconds)) seconds -= 3600;
}

CmTime::CmTime(const CmDate& date, const CmTime& time) noexcept
    : CmTime(date, time.hour(), time.minute(), time.second()) {}

CmTime::~CmTime() = default;

tresult CmTime::queryInterface(const TUID queryIid, void** obj) {
    if (obj && iidEqual(queryIid, ITime::iid.toTUID())) {
        addRef();
        *obj = static_cast<ITime*>(&timePart);
        return kResultOk;
    }
    return CmObject::queryInterface(queryIid, obj);
}

void CmTime::setNow() {
    Os::CalendarTime now;
    if (!Os::localTime(Os::currentTime(), now)) Os::localTime(1, now);
    seconds = CmTime(now.hour, now.minute, now.second).seconds;
}

bool CmTime::isDaylightSaving(uint32 value) {
    if (!zoneDaylightSaving) return false;
    int32 year = CmDate(CmDate::kFirstDay1901 + value / kSecondsPerDay).year();
    return daylightSavingStart(year).seconds <= value && value < daylightSavingEnd(year).seconds;
}

CmTime CmTime::daylightSavingStart(int32 year) {
    return CmTime(standardMoment(windowStartDay(year), 2, 0, 0));
}

CmTime CmTime::daylightSavingEnd(int32 year) {
    return CmTime(standardMoment(windowEndDay(year), 1, 0, 0));
}

// The window is tested on the value itself (its bounds are universal like the value), so the local clock
// moves on by the hour exactly where construction took the hour off.
uint32 CmTime::localClockSeconds() const {
    uint32 local = seconds - static_cast<uint32>(zoneOffsetSeconds);
    if (isDaylightSaving(seconds)) local += 3600;
    return local;
}

int32 CmTime::hour() const {
    return static_cast<int32>(localClockSeconds() % kSecondsPerDay / 3600);
}

int32 CmTime::minute() const {
    return static_cast<int32>(localClockSeconds() % kSecondsPerDay % 3600 / 60);
}

int32 CmTime::second() const {
    return static_cast<int32>(localClockSeconds() % 60);
}

CmDate CmTime::date() const {
    return CmDate(CmDate::kFirstDay1901 + localClockSeconds() / kSecondsPerDay);
}

bool CmTime::formatText(String& string, bool withSeconds) const {
    char16 buffer[100];
    if (Os::formatTimeText(dateTextLanguage(), hour(), minute(), second(), withSeconds, buffer, 100) > 0)
        string.appendFromWide(buffer);
    return true;
}

bool CmTime::parse(const ConstString& text) {
    String copy(text);
    Os::ParsedDateTime fields;
    if (!Os::parseDateTimeText(dateTextLanguage(), copy.text16(), false, fields)) return false;
    if (fields.year == 1899 && fields.month == 12 && fields.day == 30) {
        seconds = CmTime(fields.hour, fields.minute, fields.second).seconds;
        return true;
    }
    const CmDate date(fields.day, fields.month, fields.year);
    const CmTime moment(date, fields.hour, fields.minute, fields.second);
    // Outside the 2^32 seconds the value spans, the count would wrap to a moment on another date.
    if (moment.date().getDayNumber() != date.getDayNumber()) return false;
    seconds = moment.seconds;
    return true;
}

String& CmTime::durationText(String& string, bool coarse) const {
    return formatDuration(string, seconds, coarse);
}

String& CmTime::appendDurationText(String& string, bool coarse) const {
    String text;
    formatDuration(text, seconds, coarse);
    return string.append(text);
}

void CmTime::formatInternetDate(const CmDate& date, const CmTime& time, String& string) {
    int32 day, month, year;
    date.getDayMonthYear(month, day, year);
    uint32 clock = time.seconds % kSecondsPerDay;
    const char8* monthText = month >= 1 && month <= 12 ? kInternetMonths[month - 1] : "";
    string.printf8("%s, %02d %s %d %02d:%02d:%02d GMT", kInternetDays[date.dayOfWeek() - 1], day, monthText, year,
                   static_cast<int32>(clock / 3600), static_cast<int32>(clock % 3600 / 60),
                   static_cast<int32>(clock % 60));
}

bool CmTime::equals(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true)) return seconds == static_cast<const CmTime*>(other)->seconds;
    return CmObject::equals(other);
}

int32 CmTime::compare(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true)) {
        uint32 otherSeconds = static_cast<const CmTime*>(other)->seconds;
        return seconds > otherSeconds ? 1 : seconds < otherSeconds ? -1 : 0;
    }
    return CmObject::compare(other);
}

uint32 CmTime::hash(uint32 size) const {
    return size == 0 ? 0 : seconds % size;
}

bool CmTime::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    uint32 value = 0;
    if (!streamer || !streamer->readInt32u(value)) return false;
    seconds = value;
    return true;
}

bool CmTime::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    return streamer && streamer->writeInt32u(seconds);
}

bool CmTime::storeAttributes(FAttributes& attributes) {
    return attributes.setInt("Seconds", static_cast<int64>(seconds));
}

bool CmTime::restoreAttributes(FAttributes& attributes) {
    int32 value = 0;
    if (!attributes.getLong32("Seconds", value)) return false;
    seconds = static_cast<uint32>(value);
    return true;
}

// --- ITime ---

tresult CmTime::TimePart::getHour(int32* hour) {
    if (!hour) return kInvalidArgument;
    *hour = owner.hour();
    return kResultOk;
}

tresult CmTime::TimePart::getMinute(int32* minute) {
    if (!minute) return kInvalidArgument;
    *minute = owner.minute();
    return kResultOk;
}

tresult CmTime::TimePart::getSecond(int32* second) {
    if (!second) return kInvalidArgument;
    *second = owner.second();
    return kResultOk;
}

tresult CmTime::TimePart::setNow() {
    owner.setNow();
    return kResultOk;
}

tresult CmTime::TimePart::getDate(FUnknown* date) {
    if (!date) return kInvalidArgument;
    CmObject* object = CmObject::fromUnknown(date);
    if (!object || !object->isTypeOf(CmDate::staticClassName(), true)) return kInvalidArgument;
    *static_cast<CmDate*>(object) = owner.date();
    return kResultOk;
}

} // namespace Korvane

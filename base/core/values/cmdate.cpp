#include "base/core/values/cmdate.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/text/fstring.h"
#include "base/os/system/osclock.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmDate, CmObject)

namespace {

const char8* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
const char8* const kMonthCapitals[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char8* const kDayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char8* const kDayCapitals[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
const int32 kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int32 kFirstDayOfMonth[12] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

constexpr uint32 kJulianOffset = 1721119;

// Made by identifier: the caller asks the new object for IDate or IDateModifier.
FObject* newDateById() {
    return new (std::nothrow) CmDate;
}

// Calendar fields of a day number, in unsigned 32-bit arithmetic.
void splitDayNumber(uint32 dayNumber, int32& day, int32& month, int32& year) {
    uint32 t = 4 * (dayNumber - kJulianOffset) - 1;
    uint32 c = t / 146097;
    t -= 146097 * c;
    uint32 d = t / 4;
    t = (4 * d + 3) / 1461;
    d = 4 * d + 3 - 1461 * t;
    d = (d + 4) / 4;
    uint32 m = (5 * d - 3) / 153;
    d = 5 * d - 3 - 153 * m;
    day = static_cast<int32>((d + 5) / 5);
    uint32 y = 100 * c + t;
    if (m < 10) {
        month = static_cast<int32>(m + 3);
    } else {
        month = static_cast<int32>(m - 9);
        ++y;
    }
    year = static_cast<int32>(y);
}

// The index of a name among capitals, compared after upper-casing the name; -1 when none matches.
int32 findCapitalName(const ConstString& name, const char8* const* capitals, int32 count) {
    String upper(name);
    upper.toUpper();
    for (int32 i = 0; i < count; ++i)
        if (upper.compare(ConstString(capitals[i])) == 0) return i;
    return -1;
}

} // namespace

MetaClass CmDate::dateClassIdRecord(nullptr, &newDateById, IDate::iid.toTUID(), nullptr, 0);
MetaClass CmDate::dateModifierClassIdRecord(nullptr, &newDateById, IDateModifier::iid.toTUID(), nullptr, 0);

uint16 dateTextLanguage() {
    return Os::kLanguageEnglish;
}

CmDate::CmDate(int32 day, const ConstString& monthName, int32 year)
    : CmDate(julianDay(day, monthFromName(monthName), year)) {}

CmDate::CmDate(int32 dayOfYear, int32 year) noexcept : CmDate() {
    if (year != 0)
        dayNumber = julianDay(31, 12, year - 1) + static_cast<uint32>(dayOfYear);
    else
        dayNumber = kFirstDay1901 + static_cast<uint32>(dayOfYear);
}

CmDate::~CmDate() = default;

tresult CmDate::queryInterface(const TUID queryIid, void** obj) {
    if (obj && (iidEqual(queryIid, IDate::iid.toTUID()) || iidEqual(queryIid, IDateModifier::iid.toTUID()))) {
        addRef();
        *obj = static_cast<IDateModifier*>(&datePart);
        return kResultOk;
    }
    return CmObject::queryInterface(queryIid, obj);
}

uint32 CmDate::julianDay(int32 day, int32 month, int32 year) {
    if (year < 100) year += 1900;
    if (month < 1 || month > 12 || !isValid(day, month, year)) return 0;
    int64 y = year;
    int64 m = month;
    if (m <= 2) {
        y -= 1;
        m += 9;
    } else {
        m -= 3;
    }
    int64 c = y / 100;
    int64 ya = y % 100;
    int64 number = day + (153 * m + 2) / 5 + (146097 * c) / 4 + (1461 * ya) / 4 + kJulianOffset;
    return static_cast<uint32>(number);
}

void CmDate::setToday() {
    Os::CalendarTime now;
    if (!Os::localTime(Os::currentTime(), now)) Os::localTime(1, now);
    int32 y = now.year;
    if (y < 100) y += 1900;
    dayNumber = julianDay(now.day, now.month, y);
}

int32 CmDate::day() const {
    int32 d, m, y;
    splitDayNumber(dayNumber, d, m, y);
    return d;
}

int32 CmDate::month() const {
    int32 d, m, y;
    splitDayNumber(dayNumber, d, m, y);
    return m;
}

int32 CmDate::year() const {
    int32 d, m, y;
    splitDayNumber(dayNumber, d, m, y);
    return y;
}

int32 CmDate::getDayMonthYear(int32& month, int32& day, int32& year) const {
    splitDayNumber(dayNumber, day, month, year);
    return month;
}

int32 CmDate::dayOfYear() const {
    int64 previous = year() - 1;
    if (previous < 100) previous += 1900;
    int64 lastDay = (1461 * (previous % 100)) / 4 + (146097 * (previous / 100)) / 4 + 1721425;
    return static_cast<int32>(dayNumber - static_cast<uint32>(lastDay));
}

int32 CmDate::firstDayOfMonth(int32 month) const {
    if (month < 1 || month > 12) return 0;
    int32 first = kFirstDayOfMonth[month - 1];
    if (month > 2 && isLeapYear()) ++first;
    return first;
}

int32 CmDate::daysInMonth(int32 month, int32 year) {
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return kMonthLengths[month - 1];
}

bool CmDate::setDay(int32 day) {
    int32 d, m, y;
    splitDayNumber(dayNumber, d, m, y);
    uint32 number = julianDay(day, m, y);
    if (number == 0) return false;
    dayNumber = number;
    return true;
}

bool CmDate::setMonth(int32 month) {
    if (month < 1 || month > 12) return false;
    int32 d, m, y;
    splitDayNumber(dayNumber, d, m, y);
    dayNumber = julianDay(d, month, y);
    return true;
}

bool CmDate::setYear(int32 year) {
    if (year < 100) year += 1900;
    int32 d, m, y;
    splitDayNumber(dayNumber, d, m, y);
    uint32 number = julianDay(d, m, year);
    if (number == 0) return false;
    dayNumber = number;
    return true;
}

const char8* CmDate::dayNameOf(int32 weekday) {
    return weekday >= 1 && weekday <= 7 ? kDayNames[weekday - 1] : nullptr;
}

const char8* CmDate::monthNameOf(int32 month) {
    return month >= 1 && month <= 12 ? kMonthNames[month - 1] : nullptr;
}

int32 CmDate::monthFromName(const ConstString& name) {
    return findCapitalName(name, kMonthCapitals, 12) + 1;
}

int32 CmDate::weekdayFromName(const ConstString& name) {
    return findCapitalName(name, kDayCapitals, 7) + 1;
}

CmDate CmDate::previous(int32 weekday) const {
    if (weekday < 1 || weekday > 7) return CmDate();
    int32 back = (static_cast<int32>(dayNumber % 7) - weekday + 7) % 7;
    return CmDate(dayNumber - static_cast<uint32>(back) - 1);
}

CmDate CmDate::previous(const ConstString& dayName) const {
    return previous(weekdayFromName(dayName));
}

bool CmDate::formatText(String& string, int32 kind) const {
    int32 d, m, y;
    splitDayNumber(dayNumber, d, m, y);
    Os::DateTextForm form = kind == 1 || kind == 2 ? Os::kLongDate : Os::kShortDate;
    char16 buffer[100];
    if (Os::formatDateText(dateTextLanguage(), y, m, d, form, buffer, 100) == 0) return false;
    string.appendFromWide(buffer);
    return true;
}

bool CmDate::parse(const ConstString& text) {
    String copy(text);
    Os::ParsedDateTime fields;
    if (!Os::parseDateTimeText(dateTextLanguage(), copy.text16(), true, fields)) return false;
    int32 y = fields.year;
    if (y < 100) y += 1900;
    dayNumber = julianDay(fields.day, fields.month, y);
    return true;
}

bool CmDate::equals(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true))
        return dayNumber == static_cast<const CmDate*>(other)->dayNumber;
    return CmObject::equals(other);
}

int32 CmDate::compare(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true)) {
        uint32 otherDay = static_cast<const CmDate*>(other)->dayNumber;
        return dayNumber > otherDay ? 1 : dayNumber < otherDay ? -1 : 0;
    }
    return CmObject::compare(other);
}

uint32 CmDate::hash(uint32 size) const {
    return size == 0 ? 0 : dayNumber % size;
}

bool CmDate::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    uint32 value = 0;
    if (!streamer || !streamer->readInt32u(value)) return false;
    dayNumber = value;
    return true;
}

bool CmDate::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    return streamer && streamer->writeInt32u(dayNumber);
}

bool CmDate::storeAttributes(FAttributes& attributes) {
    return attributes.setInt("Julian", static_cast<int64>(dayNumber));
}

bool CmDate::restoreAttributes(FAttributes& attributes) {
    int32 value = 0;
    if (!attributes.getLong32("Julian", value)) return false;
    dayNumber = static_cast<uint32>(value);
    return true;
}

// --- IDate / IDateModifier ---

tresult CmDate::DatePart::getDay(int32* day) {
    if (!day) return kInvalidArgument;
    *day = owner.day();
    return kResultOk;
}

tresult CmDate::DatePart::getMonth(int32* month) {
    if (!month) return kInvalidArgument;
    *month = owner.month();
    return kResultOk;
}

tresult CmDate::DatePart::getYear(int32* year) {
    if (!year) return kInvalidArgument;
    *year = owner.year();
    return kResultOk;
}

tresult CmDate::DatePart::setToday() {
    owner.setToday();
    return kResultOk;
}

tresult CmDate::DatePart::getText(int32 kind, char16* buffer) {
    if (!buffer) return kInvalidArgument;
    String text;
    if (!owner.formatText(text, kind)) return kResultFalse;
    int32 n = text.copyToWide(buffer, 0, kTextSize - 1);
    buffer[n < 0 ? 0 : n] = 0;
    return kResultOk;
}

tresult CmDate::DatePart::setDay(int32 day) {
    return owner.setDay(day) ? kResultOk : kResultFalse;
}

tresult CmDate::DatePart::setMonth(int32 month) {
    return owner.setMonth(month) ? kResultOk : kResultFalse;
}

tresult CmDate::DatePart::setYear(int32 year) {
    return owner.setYear(year) ? kResultOk : kResultFalse;
}

} // namespace Korvane

// The date and time texts a user types: CmDate::parse, CmTime::parse and parseDateTime. The first byte
// chooses the time zone (bits 0-1), the text form (bit 2: UTF-16 units of two bytes, else one character a
// byte) and the reader (bits 3-4); the rest is the text.
// - A refused text leaves the value as it was.
// - A date read agrees with the platform's field reader; written in the short and the long form it
//   reads back to the same day.
// - A time of day read shows the clock it was given and reads back from its own text; a moment shows
//   its date again (a moment outside the value's span is refused), and its date-and-time text reads back
//   to a value with the same text.
#include "base/core/text/fstring.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"
#include "base/core/values/formattedvalue.h"
#include "base/os/system/osclock.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Korvane;

namespace {

constexpr size_t kMaxText = 200;

void check(bool condition) {
    if (!condition) std::abort();
}

// The zones the values are read in: without daylight-saving time, and with it on either side of
// universal time.
void useZone(int32_t index) {
    static const char* const kZones[4] = {"UTC0", "EST5EDT,M4.1.0,M10.5.0", "CET-1CEST,M4.1.0,M10.5.0", "JST-9"};
    static int32_t current = -1;
    if (index == current) return;
    Os::setTimeZone(kZones[index]);
    CmTime::loadZoneSettings();
    current = index;
}

std::u16string decode(const uint8_t* data, size_t size, bool wide) {
    std::u16string text;
    if (wide) {
        for (size_t i = 0; i + 1 < size && text.size() < kMaxText; i += 2) {
            const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (unit == 0) break;
            text.push_back(unit);
        }
    } else {
        for (size_t i = 0; i < size && text.size() < kMaxText && data[i] != 0; ++i)
            text.push_back(static_cast<char16_t>(data[i]));
    }
    return text;
}

void dateText(const std::u16string& text) {
    CmDate date(1, 1, 2000);
    const uint32 before = date.getDayNumber();
    Os::ParsedDateTime fields;
    const bool platform = Os::parseDateTimeText(dateTextLanguage(), text.c_str(), true, fields);
    const bool ok = date.parse(ConstString(text.c_str()));
    check(ok == platform);
    if (!ok) {
        check(date.getDayNumber() == before);
        return;
    }
    // A text without a date stands for 30 December 1899.
    check(date.getDayNumber() == CmDate::julianDay(fields.day, fields.month, fields.year));
    check(date.getDayNumber() != 0);
    check(date.day() == fields.day && date.month() == fields.month && date.year() == fields.year);
    for (int32 kind : {0, 1}) {
        String written;
        check(date.formatText(written, kind));
        CmDate back;
        check(back.parse(written));
        check(back.getDayNumber() == date.getDayNumber());
    }
}

void timeText(const std::u16string& text) {
    CmTime time(777u);
    Os::ParsedDateTime fields;
    const bool platform = Os::parseDateTimeText(dateTextLanguage(), text.c_str(), false, fields);
    const bool ok = time.parse(ConstString(text.c_str()));
    if (!ok) {
        check(time.getSeconds() == 777u);
        return;
    }
    check(platform);
    if (!fields.hasDate) {
        // A time of day: its clock, and its own text reads back to it.
        check(time.getSeconds() == CmTime(fields.hour, fields.minute, fields.second).getSeconds());
        check(time.hour() == fields.hour && time.minute() == fields.minute && time.second() == fields.second);
        String written;
        check(time.formatText(written, true));
        CmTime back(1u);
        check(back.parse(written));
        check(back.getSeconds() == time.getSeconds());
        return;
    }
    // A moment: the value shows its date again (one outside the value's span is refused), and its text
    // reads back to the same text.
    check(time.date().getDayNumber() == CmDate::julianDay(fields.day, fields.month, fields.year));
    String written;
    formatDateTime(written, time.getSeconds());
    int64 back = -1;
    check(parseDateTime(written, back));
    String again;
    formatDateTime(again, static_cast<uint32>(back));
    check(again.compare(written) == 0);
}

void dateTimeText(const std::u16string& text) {
    int64 value = -5;
    const bool ok = parseDateTime(ConstString(text.c_str()), value);
    if (!ok) {
        check(value == -5);
        return;
    }
    check(value >= 0 && value <= 0xFFFFFFFFll);
    // The date before the first space is the moment's date (one outside the value's span is refused).
    const size_t space = text.find(u' ');
    CmDate date;
    check(date.parse(ConstString(text.substr(0, space).c_str())));
    check(CmTime(static_cast<uint32>(value)).date().getDayNumber() == date.getDayNumber());
    String written;
    formatDateTime(written, static_cast<uint32>(value));
    int64 back = -1;
    check(parseDateTime(written, back));
    String again;
    formatDateTime(again, static_cast<uint32>(back));
    check(again.compare(written) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    useZone(flags & 3);
    const std::u16string text = decode(data + 1, size - 1, flags & 4);
    switch ((flags >> 3) & 3) {
    case 0:
        dateText(text);
        break;
    case 1:
        timeText(text);
        break;
    default:
        dateTimeText(text);
        break;
    }
    return 0;
}

#include "base/core/values/formattedvalue.h"

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmstring.h"
#include "base/core/values/cmtime.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace Korvane {

namespace {

// The texts below are translated texts; their keys are the English texts (a key may carry a context
// after "{{"). Until the program's translation table is there, the English text stands.
const char8* translated(const char8* key) {
    if (std::string_view(key) == "Copy{{Noun}}") return "Copy";
    return key;
}

const char8* const kSizeUnits[5] = {"Bytes", "KB", "MB", "GB", "TB"};

// A double truncated to a signed 32-bit integer; values outside its range (and NaN) give its lowest value.
int32 truncateToInt32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
    return static_cast<int32>(x);
}

const char8* unitName(int64 count, const char8* singular, const char8* plural) {
    return translated(count == 1 ? singular : plural);
}

// One "%d %s" part of a spelled-out duration, with a space before it unless it is the first.
void appendDurationPart(String& string, int64 count, const char8* singular, const char8* plural) {
    String part;
    part.printf8("%I64d %s", count, unitName(count, singular, plural));
    if (!string.isEmpty()) string.appendChar8(' ');
    string.append(part);
}

} // namespace

String& formatValue(String& string, int64 value, int32 kind) {
    switch (kind) {
    case kValuePlainNumber:
        return string.printf8("%I64d", value);
    case kValueSampleRate:
        return string.printf8("%.3f kHz", static_cast<double>(value) / 1000.0);
    case kValueChannels:
        return formatChannels(string, static_cast<int32>(value));
    case kValueBitDepth:
        if (value == 32) return string.appendFrom8("32 bit float");
        return string.printf8("%d bit", static_cast<int32>(value));
    case kValueBitRate:
        return string.printf8("%d kBit/s", static_cast<int32>(value / 1000));
    case kValueSize:
        return formatSize(string, static_cast<double>(value));
    case kValueDateTime:
        string.remove();
        return formatDateTime(string, static_cast<uint32>(value));
    case kValueDuration:
        return formatDuration(string, value, true);
    case kValueHex:
        return string.printf8("%X", static_cast<uint32>(value));
    default:
        return string;
    }
}

String& formatSize(String& string, double bytes) {
    int32 step = 1;
    while (bytes > 1024.0 && step < 5) {
        bytes /= 1024.0;
        ++step;
    }
    const char8* unit = translated(kSizeUnits[step - 1]);
    if (step == 1) return string.printf8("%d %s", truncateToInt32(bytes), unit);
    return string.printf8("%.2f %s", bytes, unit);
}

String& formatChannels(String& string, int32 count) {
    if (count == 1) return string.appendFrom8(translated("Mono"));
    if (count == 2) return string.appendFrom8(translated("Stereo"));
    return string.printf8("%d %s", count, translated("Channels"));
}

String& formatDateTime(String& string, uint32 seconds) {
    CmTime time(seconds);
    time.date().formatText(string, 0);
    string.appendChar8(' ');
    time.formatText(string, true);
    return string;
}

String& formatFloat(String& string, double value, int32 decimals) {
    // A negative value that rounds to zero at the shown precision would print as "-0.00".
    int32 shown = decimals >= 0 ? decimals : 2;
    if (value < 0 && std::fabs(value) * std::pow(10.0, shown) < 0.5) value = 0;
    if (decimals >= 0) {
        String format;
        format.printf8("%%.%dlf", decimals);
        return string.printf8(format.text8(), value);
    }
    string.printf8("%.2lf", value);
    // Two decimals without trailing zeros; without any, the point goes too.
    uint32 length = string.length();
    if (length >= 3 && string.getChar8(length - 3) == '.' && string.getChar8(length - 1) == '0') {
        if (string.getChar8(length - 2) == '0')
            string.remove(length - 3);
        else
            string.remove(length - 1);
    }
    return string;
}

String& formatClock(String& string, int64 seconds, bool twoDigitHours) {
    auto hours = static_cast<int32>(static_cast<double>(seconds) / 3600.0);
    auto minutes = static_cast<int32>(seconds % 3600 / 60);
    auto rest = static_cast<int32>(seconds % 60);
    return string.printf8(twoDigitHours ? "%.2d:%.2d:%.2d" : "%d:%.2d:%.2d", hours, minutes, rest);
}

String& formatClockDuration(String& string, int64 seconds, bool twoDigitHours, int32 unitMode) {
    auto hours = static_cast<int32>(seconds / 3600);
    auto minutes = static_cast<int32>(seconds % 3600 / 60);
    auto rest = static_cast<int32>(seconds % 60);
    int32 leading;
    const char8* shortUnit;
    const char8* singular;
    const char8* plural;
    if (hours != 0) {
        string.printf8(twoDigitHours ? "%.2d:%.2d:%.2d" : "%d:%.2d:%.2d", hours, minutes, rest);
        leading = hours;
        shortUnit = "h";
        singular = "hour";
        plural = "hours";
    } else if (minutes != 0) {
        string.printf8(twoDigitHours ? "%.2d:%.2d" : "%d:%.2d", minutes, rest);
        leading = minutes;
        shortUnit = "m";
        singular = "minute";
        plural = "minutes";
    } else {
        string.printf8(twoDigitHours ? "%.2d" : "%d", rest);
        leading = rest;
        shortUnit = "s";
        singular = "second";
        plural = "seconds";
    }
    if (unitMode == 1) {
        string.appendChar8(' ');
        string.appendFrom8(shortUnit);
    } else if (unitMode == 2) {
        string.appendChar8(' ');
        string.appendFrom8(unitName(leading, singular, plural));
    }
    return string;
}

String& formatVersion(String& string, int32 major, int32 minor, int32 patch) {
    return string.printf8("%d.%d.%d", major, minor, patch);
}

String& appendCopySuffix(String& string) {
    const char8* suffix = translated("Copy{{Noun}}");
    if (string.contains(ConstString(suffix))) {
        string.bumpTrailingNumber(0, u' ', 2);
    } else {
        string.appendChar8(' ');
        string.appendFrom8(suffix);
    }
    return string;
}

String& formatDuration(String& string, int64 seconds, bool coarse) {
    if (seconds <= 60) return string.printf8("%I64d %s", seconds, unitName(seconds, "second", "seconds"));
    string.remove();
    int64 days = seconds / 86400;
    int64 hours = seconds % 86400 / 3600;
    int64 minutes = seconds % 3600 / 60;
    int64 rest = seconds % 60;
    if (days == 1 && hours == 0) {
        days = 0;
        hours = 24;
    }
    if (coarse && days != 0) minutes = rest = 0;
    if (coarse && hours != 0) rest = 0;
    if (days != 0) appendDurationPart(string, days, "day", "days");
    if (hours != 0) appendDurationPart(string, hours, "hour", "hours");
    if (minutes != 0) appendDurationPart(string, minutes, "minute", "minutes");
    if (rest != 0) appendDurationPart(string, rest, "second", "seconds");
    return string;
}

bool parseValue(const ConstString& text, int64& value, int32 kind) {
    if (kind == kValueSize) return parseSize(text, value);
    if (kind == kValueDateTime) return parseDateTime(text, value);
    return text.scanInt64(value, 0, true);
}

bool parseSize(const ConstString& text, int64& value) {
    String upper(text);
    upper.toUpper();
    double multiplier = 1;
    if (upper.contains(ConstString("K")))
        multiplier = 1024.0;
    else if (upper.contains(ConstString("M")))
        multiplier = 1048576.0;
    else if (upper.contains(ConstString("G")))
        multiplier = 1073741824.0;
    else if (upper.contains(ConstString("TB")))
        multiplier = 1099511627776.0;
    double number = 0;
    if (!text.scanFloat(number, 0, true)) return false;
    double bytes = multiplier * number + 0.5;
    // Beyond the 64-bit range (or not a number) there is no byte count to give.
    if (!(bytes > -9223372036854775808.0 && bytes < 9223372036854775808.0)) return false;
    value = static_cast<int64>(bytes);
    return true;
}

bool parseDateTime(const ConstString& text, int64& value) {
    String dateText(text);
    String timeText("0:00:00");
    int32 space = dateText.findNextChar8(0, ' ');
    if (space >= 0) {
        dateText.extract(timeText, static_cast<uint32>(space) + 1);
        dateText.remove(static_cast<uint32>(space));
    }
    CmDate date;
    CmTime time;
    if (!date.parse(dateText) || !time.parse(timeText)) return false;
    const CmTime moment(date, time);
    // Outside the 2^32 seconds a CmTime value spans (a text without a date reads as 30 December 1899), the
    // count would wrap to a moment on another date.
    if (moment.date().getDayNumber() != date.getDayNumber()) return false;
    value = moment.getSeconds();
    return true;
}

int32 parseVersion(const ConstString& text, int32& major, int32& minor, int32& patch) {
    major = minor = patch = 0;
    String copy(text);
    CmArray pieces;
    int32 count = splitTextToStrings(copy.text16(), pieces, u'.', true, true);
    if (count <= 0) return -1;
    int32* targets[3] = {&major, &minor, &patch};
    for (int32 i = 0; i < count && i < 3; ++i)
        if (auto* piece = static_cast<CmString*>(pieces.at(i))) piece->scanInt32(*targets[i], 0, true);
    return count;
}

bool parseVersionNumber(const ConstString& text, float& value) {
    int32 major, minor, patch;
    int32 pieces = parseVersion(text, major, minor, patch);
    if (pieces <= 0 || major < 0) return false;
    double number = major;
    if (pieces >= 2) {
        if (minor < 0 || minor > 9) {
            value = static_cast<float>(number);
            return false;
        }
        number += minor / 10.0;
    }
    if (pieces >= 3) {
        if (patch < 0 || patch > 99) {
            value = static_cast<float>(number);
            return false;
        }
        number += patch / 1000.0;
    }
    value = static_cast<float>(number);
    return true;
}

} // namespace Korvane

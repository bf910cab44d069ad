// Texts of media properties (sample rates, channel counts, bit depths, bit rates, sizes, moments,
// durations, clock times, version numbers) as they are shown to the user and typed back.
//
// Each format operation works on the string it is given and returns it; the texts replace the string's
// content except where noted. Unit names and the copy suffix are translated texts.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class ConstString;
class String;

// What the integer of a formatted value means, and so how it is shown.
enum FormattedValueKind : int32 {
    kValuePlainNumber = -1, // "%I64d"
    kValueSampleRate = 0,   // Hz: "44.100 kHz"
    kValueChannels = 1,     // "Mono", "Stereo", "6 Channels"
    kValueBitDepth = 2,     // "24 bit", "32 bit float"
    kValueBitRate = 3,      // bit/s: "320 kBit/s"
    kValueSize = 4,         // bytes: formatSize
    kValueDateTime = 5,     // CmTime seconds: formatDateTime
    kValueDuration = 6,     // seconds: formatDuration, coarse
    kValueHex = 7,          // "%X"
};

// The text of a value by its kind. The names "Mono", "Stereo" and "32 bit float" are appended to the
// string; any other kind leaves the string unchanged.
String& formatValue(String& string, int64 value, int32 kind);
// "1024 Bytes", "1.00 KB" ... "TB": divided by 1024 while above 1024.
String& formatSize(String& string, double bytes);
// "Mono" and "Stereo" (appended), else "%d Channels".
String& formatChannels(String& string, int32 count);
// The locale short date and the time with seconds of a CmTime value, both appended with a space between.
String& formatDateTime(String& string, uint32 seconds);
// decimals 0 or more: that many decimals ("%.3lf"), a negative value that would show as zero shown as
// 0. decimals below 0: two decimals without trailing zeros ("1.5", "1.25", "1").
String& formatFloat(String& string, double value, int32 decimals);
// "h:mm:ss", or "hh:mm:ss" with two-digit hours.
String& formatClock(String& string, int64 seconds, bool twoDigitHours);
// The shortest clock form that shows the leading non-zero field ("1:02:03", "2:03", "3"); unitMode 1
// adds the short unit of that field ("h", "m", "s"), 2 its translated name ("hours", "minute" ...).
String& formatClockDuration(String& string, int64 seconds, bool twoDigitHours, int32 unitMode);
// "major.minor.patch".
String& formatVersion(String& string, int32 major, int32 minor, int32 patch);
// Appends " Copy" (translated); a text that holds it already gets a number after it, raised on each call
// ("Take Copy 2", "Take Copy 3").
String& appendCopySuffix(String& string);
// A duration spelled out: up to 60 seconds "%d seconds" ("1 second"); above, its days, hours, minutes and
// seconds that are not zero ("1 minute 1 second"), exactly one day as "24 hours". Coarse leaves out the
// minutes and seconds of a duration with days, and the seconds of one with hours.
String& formatDuration(String& string, int64 seconds, bool coarse);

// Reading texts back; each answers true on success and writes its outputs only then (parseVersion and
// parseVersionNumber excepted, below).
// Kind 4 parseSize, kind 5 parseDateTime, any other kind the first integer in the text.
bool parseValue(const ConstString& text, int64& value, int32 kind);
// A number with an optional unit: "K" (kilobytes), "M", "G" or "TB" in any letter case; rounded to bytes.
bool parseSize(const ConstString& text, int64& value);
// A locale date, optionally followed after a space by a time; the CmTime seconds of the local moment. False
// for a moment outside the span of a CmTime value (1 January 1901 to 6 February 2037 universal time).
bool parseDateTime(const ConstString& text, int64& value);
// Reads up to three '.'-separated numbers (all start at 0). -1 when the text has no piece; otherwise
// the number of pieces (1 or 2), or the total number of pieces when there are three or more.
int32 parseVersion(const ConstString& text, int32& major, int32& minor, int32& patch);
// major + minor / 10 + patch / 1000 with minor 0 to 9 and patch 0 to 99. A minor or patch out of range
// gives false with value holding what was added up before it; no piece or a negative major gives false
// with value unchanged.
bool parseVersionNumber(const ConstString& text, float& value);

} // namespace Korvane

// Clock, time zone and calendar conversions on the C library; the locale's date and time texts are our
// own, with the English forms.
#include "base/os/system/osclock.h"

#include <cstdlib>
#include <ctime>

namespace Korvane::Os {

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

bool isLeapYear(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t daysInMonth(int32_t month, int32_t year) {
    static const int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

bool isValidDate(int32_t year, int32_t month, int32_t day) {
    return day >= 1 && day <= daysInMonth(month, year);
}

// 1 Monday ... 7 Sunday of a Gregorian date (years from 1 on).
int32_t weekdayOf(int32_t year, int32_t month, int32_t day) {
    // Days since 1 March of year 0, so that the leap day ends the computation year.
    int64_t y = month <= 2 ? year - 1 : year;
    int64_t m = month <= 2 ? month + 9 : month - 3;
    int64_t days = 365 * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + day - 1;
    // 1 March of year 0 was a Wednesday.
    return static_cast<int32_t>((days + 2) % 7) + 1;
}

// Appends ASCII text and numbers to a UTF-16 buffer, remembering when it runs out of room.
class TextWriter {
public:
    TextWriter(char16_t* buffer, int32_t size) : buffer(buffer), size(buffer ? size : 0) {}

    void text(const char* ascii) {
        for (; *ascii; ++ascii)
            put(static_cast<char16_t>(*ascii));
    }
    void number(int32_t value, int32_t minDigits) {
        char digits[12];
        int32_t n = 0;
        uint32_t v = static_cast<uint32_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (int32_t i = n; i < minDigits; ++i)
            put(u'0');
        while (n > 0)
            put(static_cast<char16_t>(digits[--n]));
    }
    // Terminates the text; its length, or 0 when it did not fit.
    int32_t finish() {
        if (length >= size) return 0;
        buffer[length] = 0;
        return length;
    }

private:
    void put(char16_t unit) {
        if (length < size) buffer[length] = unit;
        ++length;
    }

    char16_t* buffer;
    int32_t size;
    int32_t length = 0;
};

// --- Reading date texts ---

enum class TokenKind { number, word, separator };

struct Token {
    TokenKind kind;
    int32_t value = 0;      // number: its value; separator: its character
    int32_t digits = 0;     // number: count of digits
    int32_t wordStart = 0;  // word: index in the text
    int32_t wordLength = 0; // word: letters
    bool consumed = false;  // taken by the time of day
};

constexpr int32_t kMaxTokens = 32;
constexpr int32_t kMaxDigits = 9;

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0;
}

char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Case-insensitive comparison of a word of the text with an ASCII name, whole or as its first three
// letters when abbreviations are allowed.
bool wordMatches(const char16_t* word, int32_t length, const char* name, bool allowAbbreviation) {
    int32_t nameLength = 0;
    while (name[nameLength])
        ++nameLength;
    if (length != nameLength && !(allowAbbreviation && length == 3)) return false;
    for (int32_t i = 0; i < length; ++i)
        if (upper(word[i]) != upper(static_cast<char16_t>(name[i]))) return false;
    return true;
}

int32_t monthOfWord(const char16_t* word, int32_t length) {
    for (int32_t i = 0; i < 12; ++i)
        if (wordMatches(word, length, kMonthNames[i], true)) return i + 1;
    return 0;
}

bool isDayWord(const char16_t* word, int32_t length) {
    for (const char* name : kDayNames)
        if (wordMatches(word, length, name, true)) return true;
    return false;
}

// 1 for AM, 2 for PM, 0 for neither.
int32_t meridianOfWord(const char16_t* word, int32_t length) {
    if (length != 2 || upper(word[1]) != u'M') return 0;
    if (upper(word[0]) == u'A') return 1;
    if (upper(word[0]) == u'P') return 2;
    return 0;
}

bool tokenize(const char16_t* text, Token* tokens, int32_t& count) {
    count = 0;
    for (int32_t i = 0; text[i] != 0;) {
        char16_t c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (count == kMaxTokens) return false;
        Token& token = tokens[count++];
        token = Token{TokenKind::separator};
        if (c >= u'0' && c <= u'9') {
            token.kind = TokenKind::number;
            while (text[i] >= u'0' && text[i] <= u'9') {
                if (++token.digits > kMaxDigits) return false;
                token.value = token.value * 10 + (text[i] - u'0');
                ++i;
            }
        } else if (isAsciiLetter(c)) {
            token.kind = TokenKind::word;
            token.wordStart = i;
            while (isAsciiLetter(text[i]))
                ++i;
            token.wordLength = i - token.wordStart;
        } else if (c == u'/' || c == u'-' || c == u'.' || c == u':' || c == u',') {
            token.value = c;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// A year as written: one or two digits fall in 1930 to 2029, longer ones stand as they are.
bool yearOf(const Token& token, int32_t& year) {
    if (token.digits <= 2) {
        year = token.value < 30 ? 2000 + token.value : 1900 + token.value;
        return true;
    }
    year = token.value;
    return year >= 100 && year <= 9999;
}

bool looksLikeYear(const Token& token) {
    return token.digits >= 3 || token.value > 31;
}

bool dayOrMonthOf(const Token& token, int32_t& value) {
    value = token.value;
    return token.digits <= 2;
}

int32_t currentYear() {
    CalendarTime now;
    if (!localTime(currentTime(), now)) return 1970;
    return now.year;
}

// Reads the time of day starting at tokens[i] when one starts there: h:mm[:ss] [AM|PM] or h AM|PM.
// Marks its tokens consumed. Returns 1 when a time was read, 0 when none starts here, -1 when it is bad.
int32_t readTime(const char16_t* text, Token* tokens, int32_t count, int32_t i, ParsedDateTime& fields) {
    if (tokens[i].kind != TokenKind::number) return 0;
    auto isColon = [&](int32_t k) {
        return k < count && tokens[k].kind == TokenKind::separator && tokens[k].value == u':';
    };
    auto isNumber = [&](int32_t k) { return k < count && tokens[k].kind == TokenKind::number; };
    auto meridianAt = [&](int32_t k) {
        return k < count && tokens[k].kind == TokenKind::word
                   ? meridianOfWord(text + tokens[k].wordStart, tokens[k].wordLength)
                   : 0;
    };
    int32_t hour = tokens[i].value;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t end = i + 1;
    if (isColon(end)) {
        if (!isNumber(end + 1) || tokens[end + 1].digits > 2) return -1;
        minute = tokens[end + 1].value;
        end += 2;
        if (isColon(end)) {
            if (!isNumber(end + 1) || tokens[end + 1].digits > 2) return -1;
            second = tokens[end + 1].value;
            end += 2;
        }
    } else if (meridianAt(end) == 0) {
        return 0;
    }
    if (tokens[i].digits > 2) return -1;
    int32_t meridian = meridianAt(end);
    if (meridian != 0) {
        if (hour > 12) return -1;
        if (meridian == 1 && hour == 12) hour = 0;
        if (meridian == 2 && hour < 12) hour += 12;
        ++end;
    }
    if (hour > 23 || minute > 59 || second > 59) return -1;
    for (int32_t k = i; k < end; ++k)
        tokens[k].consumed = true;
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    return 1;
}

} // namespace

int64_t currentTime() {
    return static_cast<int64_t>(std::time(nullptr));
}

bool localTime(int64_t time, CalendarTime& fields) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm parts{};
    if (!localtime_r(&t, &parts)) return false;
    fields.year = parts.tm_year + 1900;
    fields.month = parts.tm_mon + 1;
    fields.day = parts.tm_mday;
    fields.hour = parts.tm_hour;
    fields.minute = parts.tm_min;
    fields.second = parts.tm_sec;
    fields.weekday = parts.tm_wday == 0 ? 7 : parts.tm_wday;
    fields.daylightSaving = parts.tm_isdst > 0;
    return true;
}

ZoneSettings zoneSettings() {
    tzset();
    ZoneSettings settings;
    settings.offset = static_cast<int32_t>(timezone);
    settings.hasDaylightSaving = daylight != 0;
    return settings;
}

bool setTimeZone(const char* zone) {
    int result = zone ? setenv("TZ", zone, 1) : unsetenv("TZ");
    tzset();
    return result == 0;
}

const char* timeZoneSetting() {
    return std::getenv("TZ");
}

int32_t formatDateText(uint16_t /*language*/, int32_t year, int32_t month, int32_t day, DateTextForm form,
                       char16_t* buffer, int32_t size) {
    if (year < 1 || year > 9999 || !isValidDate(year, month, day)) return 0;
    TextWriter out(buffer, size);
    if (form == kLongDate) {
        out.text(kDayNames[weekdayOf(year, month, day) - 1]);
        out.text(", ");
        out.text(kMonthNames[month - 1]);
        out.text(" ");
        out.number(day, 1);
        out.text(", ");
        out.number(year, 4);
    } else {
        out.number(month, 1);
        out.text("/");
        out.number(day, 1);
        out.text("/");
        out.number(year, 4);
    }
    return out.finish();
}

int32_t formatTimeText(uint16_t /*language*/, int32_t hour, int32_t minute, int32_t second, bool withSeconds,
                       char16_t* buffer, int32_t size) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return 0;
    TextWriter out(buffer, size);
    int32_t clockHour = hour % 12 == 0 ? 12 : hour % 12;
    out.number(clockHour, 1);
    out.text(":");
    out.number(minute, 2);
    if (withSeconds) {
        out.text(":");
        out.number(second, 2);
    }
    out.text(hour < 12 ? " AM" : " PM");
    return out.finish();
}

bool parseDateTimeText(uint16_t /*language*/, const char16_t* text, bool dateOnly, ParsedDateTime& fields) {
    if (!text) return false;
    Token tokens[kMaxTokens];
    int32_t count = 0;
    if (!tokenize(text, tokens, count) || count == 0) return false;

    // Separators stand only between two other tokens, one at a time; ':' belongs to the time alone.
    for (int32_t i = 0; i < count; ++i) {
        if (tokens[i].kind != TokenKind::separator) continue;
        if (i == 0 || i == count - 1 || tokens[i - 1].kind == TokenKind::separator ||
            tokens[i + 1].kind == TokenKind::separator)
            return false;
    }

    ParsedDateTime result;
    bool hasTime = false;
    for (int32_t i = 0; i < count; ++i) {
        if (tokens[i].consumed) continue;
        int32_t read = readTime(text, tokens, count, i, result);
        if (read < 0) return false;
        if (read > 0) {
            if (hasTime) return false;
            hasTime = true;
        }
    }

    // What is left is the date: numbers, at most one month name, weekday names and separators.
    const Token* numbers[3];
    int32_t numberCount = 0;
    int32_t month = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Token& token = tokens[i];
        if (token.consumed) continue;
        switch (token.kind) {
        case TokenKind::number:
            if (numberCount == 3) return false;
            numbers[numberCount++] = &token;
            break;
        case TokenKind::word: {
            const char16_t* word = text + token.wordStart;
            if (int32_t m = monthOfWord(word, token.wordLength)) {
                if (month != 0) return false;
                month = m;
            } else if (!isDayWord(word, token.wordLength)) {
                return false;
            }
            break;
        }
        case TokenKind::separator:
            if (token.value == u':') return false;
            break;
        }
    }

    int32_t year = 0;
    int32_t day = 0;
    if (month != 0) {
        // A month name with a day, a year, or both in either order.
        if (numberCount == 1) {
            if (looksLikeYear(*numbers[0])) {
                if (!yearOf(*numbers[0], year)) return false;
                day = 1;
            } else {
                if (!dayOrMonthOf(*numbers[0], day)) return false;
                year = currentYear();
            }
        } else if (numberCount == 2) {
            const Token* yearToken = numbers[1];
            const Token* dayToken = numbers[0];
            if (looksLikeYear(*numbers[0]) && !looksLikeYear(*numbers[1])) {
                yearToken = numbers[0];
                dayToken = numbers[1];
            }
            if (!yearOf(*yearToken, year) || !dayOrMonthOf(*dayToken, day)) return false;
        } else {
            return false;
        }
    } else if (numberCount == 3) {
        if (looksLikeYear(*numbers[0])) {
            if (!yearOf(*numbers[0], year) || !dayOrMonthOf(*numbers[1], month) || !dayOrMonthOf(*numbers[2], day))
                return false;
        } else if (!dayOrMonthOf(*numbers[0], month) || !dayOrMonthOf(*numbers[1], day) || !yearOf(*numbers[2], year)) {
            return false;
        }
    } else if (numberCount == 2) {
        if (looksLikeYear(*numbers[1])) {
            if (!dayOrMonthOf(*numbers[0], month) || !yearOf(*numbers[1], year)) return false;
            day = 1;
        } else if (looksLikeYear(*numbers[0])) {
            if (!yearOf(*numbers[0], year) || !dayOrMonthOf(*numbers[1], month)) return false;
            day = 1;
        } else {
            if (!dayOrMonthOf(*numbers[0], month) || !dayOrMonthOf(*numbers[1], day)) return false;
            year = currentYear();
        }
    } else if (numberCount == 1) {
        return false; // a lone number is neither a date nor a time
    } else if (!hasTime) {
        return false;
    }

    if (month != 0 || numberCount > 0) {
        if (!isValidDate(year, month, day)) return false;
        result.year = year;
        result.month = month;
        result.day = day;
        result.hasDate = true;
    }
    if (dateOnly) result.hour = result.minute = result.second = 0;
    fields = result;
    return true;
}

} // namespace Korvane::Os

#include "base/core/text/fstring.h"
#include "base/core/values/cmtime.h"
#include "base/core/values/formattedvalue.h"
#include "base/core/values/tests/timezonescope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Korvane {
namespace {

using namespace ValuesTest;

std::string valueText(int64 value, int32 kind, const char8* before = "") {
    String text(before);
    formatValue(text, value, kind);
    return text.text8();
}

// Each case's text is what format (string, case) leaves in a string that held "old": every formatter
// here replaces the string's content.
template <class Case, size_t count, class Format> void expectTexts(const Case (&cases)[count], Format format) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String text("old");
        format(text, c);
        EXPECT_STREQ(text.text8(), c.text);
    }
}

TEST(ValuesFormatted, ValueKinds) {
    struct Case {
        int64 value;
        int32 kind;
        const char8* text;
        const char8* before = "";
    };
    const Case cases[] = {
        {44100, kValueSampleRate, "44.100 kHz"},
        {48000, kValueSampleRate, "48.000 kHz"},
        {22050, kValueSampleRate, "22.050 kHz"},
        {1, kValueChannels, "Mono"},
        {2, kValueChannels, "Stereo"},
        {6, kValueChannels, "6 Channels"},
        {24, kValueBitDepth, "24 bit"},
        {32, kValueBitDepth, "32 bit float"},
        {320000, kValueBitRate, "320 kBit/s"},
        {128999, kValueBitRate, "128 kBit/s"},
        {1536, kValueSize, "1.50 KB"},
        {90061, kValueDuration, "1 day 1 hour"},
        {45, kValueDuration, "45 seconds"},
        {255, kValueHex, "FF"},
        {-1, kValueHex, "FFFFFFFF"},
        {0x1234567890LL, kValueHex, "34567890"},
        {-42, kValuePlainNumber, "-42"},
        {9000000000LL, kValuePlainNumber, "9000000000"},
        // The names are appended; every other text replaces the string's content.
        {1, kValueChannels, "x Mono", "x "},
        {32, kValueBitDepth, "x 32 bit float", "x "},
        {24, kValueBitDepth, "24 bit", "x "},
        {8, kValueChannels, "8 Channels", "x "},
        {44100, kValueSampleRate, "44.100 kHz", "x "},
        // A kind without a text leaves the string alone.
        {5, 8, "unchanged", "unchanged"},
        {5, -2, "unchanged", "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueText(c.value, c.kind, c.before), c.text);
    }
}

TEST(ValuesFormatted, DateTimeKind) {
    TimeZoneScope zone("UTC0");
    CmTime moment(CmDate(6, 4, 2021), 15, 4, 5);
    EXPECT_EQ(valueText(moment.getSeconds(), kValueDateTime, "old "), "4/6/2021 3:04:05 PM");
    String appended("At ");
    formatDateTime(appended, moment.getSeconds());
    EXPECT_STREQ(appended.text8(), "At 4/6/2021 3:04:05 PM");

    int64 value = 0;
    ASSERT_TRUE(parseValue(String("4/6/2021 3:04:05 PM"), value, kValueDateTime));
    EXPECT_EQ(value, int64(moment.getSeconds()));
    ASSERT_TRUE(parseDateTime(String(u"4/6/2021 3:04:05 PM"), value));
    EXPECT_EQ(value, int64(moment.getSeconds()));
    // A date alone is its midnight.
    ASSERT_TRUE(parseDateTime(String("4/6/2021"), value));
    EXPECT_EQ(value, int64(CmTime(CmDate(6, 4, 2021), 0, 0, 0).getSeconds()));
    // Both parts must read.
    value = 7;
    EXPECT_FALSE(parseDateTime(String("soon 3:00"), value));
    EXPECT_FALSE(parseDateTime(String("4/6/2021 late"), value));
    EXPECT_FALSE(parseDateTime(String(""), value));
    EXPECT_EQ(value, 7);
    // Moments outside the 2^32 seconds a CmTime value spans, and a time without a date (which reads as
    // 30 December 1899), have no value.
    for (const char8* outside : {"1/1/2100 3:00:00 AM", "12/31/1900 11:00:00 PM", "15:04", "2/6/2037 6:28:16 AM"}) {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(parseDateTime(String(outside), value));
        EXPECT_EQ(value, 7);
    }
    ASSERT_TRUE(parseDateTime(String("2/6/2037 6:28:15 AM"), value));
    EXPECT_EQ(value, int64(0xFFFFFFFFu));
}

TEST(ValuesFormatted, Sizes) {
    struct Case {
        double bytes;
        const char8* text;
    };
    const Case cases[] = {
        {0, "0 Bytes"},
        {1023.9, "1023 Bytes"},
        {1024, "1024 Bytes"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048576, "1024.00 KB"},
        {1073741824, "1024.00 MB"},
        {1649267441664.0, "1.50 TB"},
        {1152921504606846976.0, "1048576.00 TB"},
        {-5, "-5 Bytes"},
        // Out of the 32-bit range, and not a number: the lowest 32-bit value, as the conversion gives.
        {-3e9, "-2147483648 Bytes"},
        {std::numeric_limits<double>::quiet_NaN(), "-2147483648 Bytes"},
    };
    expectTexts(cases, [](String& text, const Case& c) { formatSize(text, c.bytes); });
    EXPECT_EQ(valueText(1073741824, kValueSize), "1024.00 MB");
}

TEST(ValuesFormatted, ParseSize) {
    struct Case {
        const char8* text;
        int64 bytes;
    };
    const Case cases[] = {
        {"1.5 kb", 1536},  {"2 GB", 2147483648LL}, {"512", 512},     {"1.00 KB", 1024},
        {"3 MB", 3145728}, {"1024 Bytes", 1024},   {"1,5 KB", 1536}, {"1.50 TB", 1649267441664LL},
        {"size 0.5", 1},   {"-1 KB", -1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int64 value = -7;
        ASSERT_TRUE(parseSize(String(c.text), value));
        EXPECT_EQ(value, c.bytes);
        ASSERT_TRUE(parseValue(String(c.text), value, kValueSize));
        EXPECT_EQ(value, c.bytes);
    }
    for (const char8* bad : {"", "KB", "lots", "1e300 GB"}) {
        SCOPED_TRACE(bad);
        int64 value = -7;
        EXPECT_FALSE(parseSize(String(bad), value));
        EXPECT_EQ(value, -7);
    }
    // Sizes read back from their texts within the rounding of two decimals.
    for (double bytes : {100.0, 4096.0, 1e6, 7.5e9, 3e12}) {
        String text;
        formatSize(text, bytes);
        int64 value = 0;
        ASSERT_TRUE(parseSize(text, value)) << text.text8();
        EXPECT_NEAR(static_cast<double>(value), bytes, bytes * 0.005) << text.text8();
    }
}

TEST(ValuesFormatted, OtherKindsReadTheFirstInteger) {
    int64 value = 0;
    ASSERT_TRUE(parseValue(String("about 42 kHz"), value, kValueSampleRate));
    EXPECT_EQ(value, 42);
    ASSERT_TRUE(parseValue(String("-17"), value, kValuePlainNumber));
    EXPECT_EQ(value, -17);
    value = 3;
    EXPECT_FALSE(parseValue(String("none"), value, kValueBitDepth));
    EXPECT_EQ(value, 3);
}

TEST(ValuesFormatted, Durations) {
    struct Case {
        int64 seconds;
        bool coarse;
        const char8* text;
    };
    const Case cases[] = {
        {0, false, "0 seconds"},
        {1, false, "1 second"},
        {60, false, "60 seconds"},
        {61, false, "1 minute 1 second"},
        {120, false, "2 minutes"},
        {3600, false, "1 hour"},
        {3661, false, "1 hour 1 minute 1 second"},
        {3661, true, "1 hour 1 minute"},
        {86400, false, "24 hours"},
        {86401, false, "24 hours 1 second"},
        {86461, true, "24 hours 1 minute"},
        {90061, true, "1 day 1 hour"},
        {90061, false, "1 day 1 hour 1 minute 1 second"},
        {172800, false, "2 days"},
        {172861, true, "2 days"},
        {7322, true, "2 hours 2 minutes"},
        {-5, false, "-5 seconds"},
    };
    expectTexts(cases, [](String& text, const Case& c) { formatDuration(text, c.seconds, c.coarse); });
}

TEST(ValuesFormatted, ClockTexts) {
    auto clock = [](int64 seconds, bool twoDigits) {
        String text;
        return std::string(formatClock(text, seconds, twoDigits).text8());
    };
    EXPECT_EQ(clock(3661, false), "1:01:01");
    EXPECT_EQ(clock(3600, true), "01:00:00");
    EXPECT_EQ(clock(59, false), "0:00:59");
    EXPECT_EQ(clock(90000, false), "25:00:00");

    struct Case {
        int64 seconds;
        bool twoDigits;
        int32 unitMode;
        const char8* text;
    };
    const Case cases[] = {
        {59, false, 1, "59 s"},           {3600, true, 0, "01:00:00"},
        {3661, false, 1, "1:01:01 h"},    {7200, false, 2, "2:00:00 hours"},
        {3600, false, 2, "1:00:00 hour"}, {125, false, 0, "2:05"},
        {125, true, 1, "02:05 m"},        {60, false, 2, "1:00 minute"},
        {150, false, 2, "2:30 minutes"},  {1, false, 2, "1 second"},
        {0, false, 2, "0 seconds"},       {5, true, 0, "05"},
    };
    expectTexts(cases,
                [](String& text, const Case& c) { formatClockDuration(text, c.seconds, c.twoDigits, c.unitMode); });
}

TEST(ValuesFormatted, Floats) {
    struct Case {
        double value;
        int32 decimals;
        const char8* text;
    };
    const Case cases[] = {
        {3.14159, 3, "3.142"}, {2.6, 0, "3"},        {-2.6, 1, "-2.6"}, {-0.0001, 2, "0.00"}, // would print as -0.00
        {-0.004, 2, "0.00"},   {-0.006, 2, "-0.01"}, {-0.4, 0, "0"},    {1.5, -1, "1.5"},     {1.25, -1, "1.25"},
        {1.0, -1, "1"},        {10.0, -1, "10"},     {0.1, -1, "0.1"},  {-2.5, -1, "-2.5"},   {-0.001, -1, "0"},
    };
    expectTexts(cases, [](String& text, const Case& c) { formatFloat(text, c.value, c.decimals); });
}

TEST(ValuesFormatted, Versions) {
    String text;
    EXPECT_STREQ(formatVersion(text, 1, 2, 3).text8(), "1.2.3");

    struct Case {
        const char8* text;
        int32 result, major, minor, patch;
    };
    const Case cases[] = {
        {"1.2.3", 3, 1, 2, 3},   {"1.2", 2, 1, 2, 0},       {" 4 . 5 ", 2, 4, 5, 0}, {"7", 1, 7, 0, 0},
        {"1.2.3.4", 4, 1, 2, 3}, {"1..2", 2, 1, 2, 0},      {"x.2", 2, 0, 2, 0},     {"", -1, 0, 0, 0},
        {"...", -1, 0, 0, 0},    {"v1.2 beta", 2, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32 major = 9, minor = 9, patch = 9;
        EXPECT_EQ(parseVersion(String(c.text), major, minor, patch), c.result);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(patch, c.patch);
    }

    struct NumberCase {
        const char8* text;
        bool read;
        float number;
    };
    const NumberCase numberCases[] = {
        {"1.2.3", true, 1.203f},
        {"2", true, 2.0f},
        {"3.9", true, 3.9f},
        {"1.0.99.5", true, 1.099f},
        // A minor or patch out of range: what was added up before it, and false.
        {"1.12", false, 1.0f},
        {"1.2.100", false, 1.2f},
    };
    float number = -1;
    for (const NumberCase& c : numberCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseVersionNumber(String(c.text), number), c.read);
        EXPECT_FLOAT_EQ(number, c.number);
    }
    // No piece, or a negative major: false, the number unchanged.
    number = 5;
    EXPECT_FALSE(parseVersionNumber(String(""), number));
    EXPECT_FALSE(parseVersionNumber(String("-1.2"), number));
    EXPECT_FLOAT_EQ(number, 5.0f);
}

TEST(ValuesFormatted, CopySuffix) {
    String name("Take");
    EXPECT_STREQ(appendCopySuffix(name).text8(), "Take Copy");
    EXPECT_STREQ(appendCopySuffix(name).text8(), "Take Copy 2");
    EXPECT_STREQ(appendCopySuffix(name).text8(), "Take Copy 3");
    String wide(u"Pad");
    appendCopySuffix(wide);
    EXPECT_TRUE(wide.isWide());
    EXPECT_EQ(wide.compare(ConstString("Pad Copy")), 0);
}

} // namespace
} // namespace Korvane

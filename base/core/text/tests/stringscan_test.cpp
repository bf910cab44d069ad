// Number scanning of ConstString.
#include "base/core/text/constring.h"
#include "base/core/text/fstring.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Korvane {
namespace {

TEST(TextScanInteger, OffsetsAndScanToEnd) {
    struct Case {
        const char8* text;
        uint32 offset;
        bool scanToEnd;
        bool found;
        int64 value;
    } cases[] = {
        {"abc42", 0, true, true, 42},
        {"abc42", 0, false, false, 0},
        {"x-5", 0, true, true, -5},
        {"  +17z", 0, false, true, 17},
        {"12 34", 2, false, true, 34},
        {"12 34", 3, false, true, 34},
        {"-x", 0, true, false, 0},
        {"abc", 0, true, false, 0},
        {"abc42", 5, true, false, 0},
        {"abc42", 4, false, true, 2},
        {"- 5", 0, true, true, 5},
        {"9223372036854775807", 0, true, true, INT64_MAX},
        {"-9223372036854775808", 0, true, true, INT64_MIN},
    };
    for (const auto& c : cases) {
        for (bool wide : {false, true}) {
            String text(c.text);
            if (wide) text.toWideString();
            int64 value = 99;
            EXPECT_EQ(text.scanInt64(value, c.offset, c.scanToEnd), c.found) << c.text << " wide " << wide;
            EXPECT_EQ(value, c.found ? c.value : 99) << c.text << " wide " << wide;
        }
    }
}

TEST(TextScanInteger, NarrowFormsKeepTheLowBits) {
    int32 i32 = 0;
    EXPECT_TRUE(ConstString("4294967297").scanInt32(i32));
    EXPECT_EQ(i32, 1);
    EXPECT_TRUE(ConstString("-1").scanInt32(i32));
    EXPECT_EQ(i32, -1);
    uint32 u32 = 0;
    EXPECT_TRUE(ConstString("4294967298").scanUInt32(u32));
    EXPECT_EQ(u32, 2u);
    uint64 u64 = 0;
    EXPECT_TRUE(ConstString("18446744073709551615").scanUInt64(u64));
    EXPECT_EQ(u64, UINT64_MAX);
    EXPECT_TRUE(ConstString("-1").scanUInt64(u64)); // a sign is accepted and negates, as "%I64u" does
    EXPECT_EQ(u64, UINT64_MAX);
    EXPECT_TRUE(ConstString(u"v7").scanUInt64(u64));
    EXPECT_EQ(u64, 7u);
}

TEST(TextScanInteger, AgreesWithTheCLibrary) {
    for (const char8* text :
         {"0", "  12", "+3", "-45", "0012", "7abc", "\t\n-8", "123456789012345", "-0", "99999999999999999999",
          "-99999999999999999999", "-9223372036854775809", "-1", "18446744073709551616"}) {
        int64 expected = 0;
        ASSERT_EQ(std::sscanf(text, "%" SCNd64, &expected), 1) << text;
        int64 value = 0;
        EXPECT_TRUE(ConstString::scanInt64_8(text, value, false)) << text;
        EXPECT_EQ(value, expected) << text;
        uint64 expectedUnsigned = 0;
        ASSERT_EQ(std::sscanf(text, "%" SCNu64, &expectedUnsigned), 1) << text;
        uint64 unsignedValue = 0;
        EXPECT_TRUE(ConstString::scanUInt64_8(text, unsignedValue, false)) << text;
        EXPECT_EQ(unsignedValue, expectedUnsigned) << text;
    }
}

TEST(TextScanHex, Bytes) {
    struct Case {
        const char8* text;
        bool found;
        uint8 value;
    } cases[] = {
        {"1ff", true, 0xFF}, {"0x7f", true, 0x7F},      {"0X7F", true, 0x7F}, {"ab", true, 0xAB}, {"-1", true, 0xFF},
        {"0xg", true, 0x00}, {"123456789", true, 0xFF}, {" 12", true, 0x12},  {"zz", false, 0},
    };
    for (const auto& c : cases) {
        uint8 value = 0x55;
        EXPECT_EQ(ConstString(c.text).scanHex(value, 0, false), c.found) << c.text;
        EXPECT_EQ(value, c.found ? c.value : 0x55) << c.text;
    }
    uint8 value = 0;
    EXPECT_TRUE(ConstString("id=0x2A;").scanHex(value, 3, false));
    EXPECT_EQ(value, 0x2A);
}

TEST(TextScanFloat, DecimalCommaAndSyntax) {
    struct Case {
        const char8* text;
        uint32 offset;
        bool found;
        double value;
    } cases[] = {
        {"3,25", 0, true, 3.25},    {"1,234.5", 0, true, 1.234}, {"2,5;7,5", 4, true, 7.5}, {"x 1e3", 0, true, 1000.0},
        {"-.5", 0, true, -0.5},     {"5.", 0, true, 5.0},        {"2e", 0, true, 2.0},      {"2e+x", 0, true, 2.0},
        {"1.5E-2", 0, true, 0.015}, {"none", 0, false, 0.0},     {".", 0, false, 0.0},
    };
    for (const auto& c : cases) {
        for (bool wide : {false, true}) {
            String text(c.text);
            if (wide) text.toWideString();
            double value = 42.0;
            EXPECT_EQ(text.scanFloat(value, c.offset), c.found) << c.text << " wide " << wide;
            EXPECT_DOUBLE_EQ(value, c.found ? c.value : 42.0) << c.text << " wide " << wide;
        }
    }
    // A comma before the offset is left alone.
    double value = 0;
    EXPECT_TRUE(ConstString("1,5,5").scanFloat(value, 2));
    EXPECT_DOUBLE_EQ(value, 5.5);
    // Scanning does not change the string.
    String s("3,25");
    EXPECT_TRUE(s.scanFloat(value));
    EXPECT_STREQ(s.text8(), "3,25");
}

TEST(TextScanFloat, AgreesWithTheCLibrary) {
    for (const char8* text : {"0", "3.14159", "-2.5e10", "1e-300", "123456789.125", "0.1", "6.02214076e23", "  +7.25",
                              "1e400", "-1e400", "1e-400", "4.9e-324"}) {
        double expected = 0;
        ASSERT_EQ(std::sscanf(text, "%lf", &expected), 1) << text;
        double value = 0;
        EXPECT_TRUE(ConstString(text).scanFloat(value, 0, false)) << text;
        if (std::isinf(expected))
            EXPECT_EQ(value, expected) << text;
        else
            EXPECT_DOUBLE_EQ(value, expected) << text;
    }
}

TEST(TextScanStatic, NullEmptyAndWidths) {
    int64 i = 5;
    uint64 u = 5;
    uint8 h = 5;
    EXPECT_FALSE(ConstString::scanInt64_8(nullptr, i));
    EXPECT_FALSE(ConstString::scanInt64_8("", i));
    EXPECT_FALSE(ConstString::scanInt64_16(u"", i));
    EXPECT_FALSE(ConstString::scanHexPlatform(nullptr, h));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(ConstString::scanInt64_16(u"n=-12", i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(ConstString::scanInt64Platform(u"8", i));
    EXPECT_EQ(i, 8);
    EXPECT_TRUE(ConstString::scanUInt64_8("#3", u));
    EXPECT_EQ(u, 3u);
    EXPECT_FALSE(ConstString::scanUInt64_16(u"#3", u, false));
    EXPECT_TRUE(ConstString::scanUInt64Platform(u"44", u));
    EXPECT_EQ(u, 44u);
    EXPECT_TRUE(ConstString::scanHex_8("ff", h));
    EXPECT_EQ(h, 0xFF);
    EXPECT_TRUE(ConstString::scanHex_16(u"0x10", h));
    EXPECT_EQ(h, 0x10);
}

TEST(TextScanDigits, TrailingNumbers) {
    EXPECT_EQ(ConstString("take12").getTrailingNumberIndex(), 4);
    EXPECT_EQ(ConstString("take12").getTrailingNumberIndex(2), 4);
    EXPECT_EQ(ConstString("take12").getTrailingNumberIndex(3), -1);
    EXPECT_EQ(ConstString("take").getTrailingNumberIndex(), -1);
    EXPECT_EQ(ConstString("123").getTrailingNumberIndex(), 0);
    EXPECT_EQ(ConstString().getTrailingNumberIndex(), -1);
    EXPECT_EQ(ConstString(u"take12").getTrailingNumberIndex(), 4);

    EXPECT_EQ(ConstString("abc").getTrailingNumber(7), 7);
    EXPECT_EQ(ConstString("abc-12").getTrailingNumber(7), 12);
    EXPECT_EQ(ConstString(u"Macro 09").getTrailingNumber(0), 9);

    EXPECT_TRUE(ConstString("a1").isDigit(1));
    EXPECT_FALSE(ConstString("a1").isDigit(0));
    EXPECT_FALSE(ConstString("a1").isDigit(2));
    EXPECT_TRUE(ConstString(u"a1").isDigit(1));
}

} // namespace
} // namespace Korvane

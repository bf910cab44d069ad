// Bounded copies and number texts of the wide text buffer.
#include "base/platform/text/widetextbuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

std::u16string repeated(char16 c, size_t n) {
    return std::u16string(n, c);
}

TEST(KitCtrlWideText, AssignCutsToCapacityAndTerminates) {
    char16 field[128];
    const std::u16string text = repeated(u'a', 200);
    WideTextBuffer buffer(field, 128);
    buffer.assign(text.c_str());
    EXPECT_EQ(buffer.length(), 127);
    EXPECT_EQ(std::u16string(field), repeated(u'a', 127));
    EXPECT_EQ(field[127], 0);

    buffer.assign(u"short");
    EXPECT_EQ(std::u16string(field), u"short");
    buffer.assign(nullptr);
    EXPECT_EQ(buffer.length(), 0);
}

TEST(KitCtrlWideText, AssignWithCountCopiesThatManyAndEnds) {
    char16 field[8];
    std::fill(std::begin(field), std::end(field), u'x');
    WideTextBuffer buffer(field, 8);
    buffer.assign(u"abcdef", 3);
    EXPECT_EQ(std::u16string(field), u"abc");
    buffer.assign(u"ab", 5); // stops after the source's zero
    EXPECT_EQ(std::u16string(field), u"ab");
}

TEST(KitCtrlWideText, LengthStopsAtCapacityWithoutZero) {
    char16 field[4] = {u'a', u'b', u'c', u'd'};
    EXPECT_EQ(WideTextBuffer(field, 4).length(), 4);
}

TEST(KitCtrlWideText, AppendFillsUpToCapacity) {
    char16 field[8];
    WideTextBuffer buffer(field, 8);
    buffer.assign(u"abc").append(u"de");
    EXPECT_EQ(std::u16string(field), u"abcde");
    buffer.append(u"fghij");
    EXPECT_EQ(std::u16string(field), u"abcdefg");
    EXPECT_EQ(field[7], 0);
    // A full buffer: only the last slot is written (it stays zero).
    buffer.append(u"zz");
    EXPECT_EQ(std::u16string(field), u"abcdefg");

    // A buffer without a zero gets one in its last slot and nothing else.
    char16 full[4] = {u'a', u'b', u'c', u'd'};
    WideTextBuffer(full, 4).append(u"x");
    EXPECT_EQ(std::u16string(full), u"abc");
}

TEST(KitCtrlWideText, CopyToBoundsByDestination) {
    char16 field[16];
    WideTextBuffer buffer(field, 16);
    buffer.assign(u"abcdefgh");
    char16 small[4];
    buffer.copyTo(small, 4);
    EXPECT_EQ(std::u16string(small), u"abc");
    char16 large[32];
    buffer.copyTo(large, 32);
    EXPECT_EQ(std::u16string(large), u"abcdefgh");
}

TEST(KitCtrlWideText, EightBitCopies) {
    char16 field[6];
    WideTextBuffer buffer(field, 6);
    buffer.assignFrom8("Gain dB");
    EXPECT_EQ(std::u16string(field), u"Gain ");
    buffer.assignFrom8("\xE9t\xE9");
    EXPECT_EQ(std::u16string(field), u"\u00E9t\u00E9");
    char8 narrow[3];
    buffer.copyTo8(narrow, 3);
    EXPECT_EQ(std::string(narrow), "\xE9t");
}

TEST(KitCtrlWideText, PrintFloat) {
    struct Case {
        double value;
        int32 precision;
        const char16* text;
    };
    const Case cases[] = {
        {0.5, 2, u"0.50"}, {1234.5678, 2, u"1234.57"}, {0.25, 4, u"0.2500"}, {-3.0, 0, u"-3"}, {2.0, 1, u"2.0"},
    };
    for (const Case& c : cases) {
        char16 field[128];
        WideTextBuffer(field, 128).printFloat(c.value, c.precision);
        EXPECT_EQ(std::u16string(field), c.text) << c.value;
    }
}

TEST(KitCtrlWideText, PrintCutsLongNumbers) {
    char16 field[5];
    WideTextBuffer(field, 5).printFloat(123456.0, 2);
    EXPECT_EQ(std::u16string(field), u"1234");
    WideTextBuffer(field, 5).printInt64(-9876543210LL);
    EXPECT_EQ(std::u16string(field), u"-987");
    char16 big[128];
    WideTextBuffer(big, 128).printFloat(1e300, 4); // 306 characters before the cut
    EXPECT_EQ(WideTextBuffer(big, 128).length(), 127);
}

TEST(KitCtrlWideText, ScanNumbers) {
    char16 field[32];
    WideTextBuffer buffer(field, 32);
    int64 integer = 7;
    buffer.assign(u"  -42 dB");
    EXPECT_TRUE(buffer.scanInt64(integer));
    EXPECT_EQ(integer, -42);
    buffer.assign(u"dB 42");
    integer = 7;
    EXPECT_FALSE(buffer.scanInt64(integer));
    EXPECT_EQ(integer, 7); // unchanged
    buffer.printInt64(INT64_MIN);
    EXPECT_TRUE(buffer.scanInt64(integer));
    EXPECT_EQ(integer, INT64_MIN);

    double number = 1.5;
    buffer.assign(u"3.25x");
    EXPECT_TRUE(buffer.scanFloat(number));
    EXPECT_DOUBLE_EQ(number, 3.25);
    buffer.assign(u"\u00B23");
    number = 1.5;
    EXPECT_FALSE(buffer.scanFloat(number));
    EXPECT_DOUBLE_EQ(number, 1.5);
}

TEST(KitCtrlWideText, NullOrEmptyArrayIsIgnored) {
    WideTextBuffer none(nullptr, 128);
    none.assign(u"abc").append(u"d").printFloat(1.0, 2);
    EXPECT_EQ(none.length(), 0);
    int64 value = 0;
    EXPECT_FALSE(none.scanInt64(value));
    char16 field[1] = {u'x'};
    WideTextBuffer one(field, 1);
    one.assign(u"abc");
    EXPECT_EQ(field[0], 0);
}

} // namespace
} // namespace Korvane

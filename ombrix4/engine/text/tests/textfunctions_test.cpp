#include "ombrix4/engine/text/textfunctions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Ombrix;
using Korvane::ConstString;
using Korvane::String;

namespace {

std::u16string wide(const String& s) {
    String copy(s);
    copy.toWideString();
    return copy.text16() ? std::u16string(copy.text16()) : std::u16string();
}

} // namespace

TEST(TextFunctions, StartsAndEndsWith) {
    EXPECT_FALSE(String("Pad").startsWith(String("Pads")));
    EXPECT_TRUE(String("Pads").startsWith(String("Pad")));
    EXPECT_TRUE(String("Pad").endsWith(String("ad")));
    EXPECT_TRUE(String("Pad").endsWith(String("AD"), ConstString::caseInsensitive));
    EXPECT_FALSE(String("ad").endsWith(String("Pad")));
}

TEST(TextFunctions, FieldsSplitAtTheSeparator) {
    struct Case {
        const char* text;
        const char* separator;
        int index;
        bool found;
        const char* field;
    } cases[] = {{"a;b;c", ";", 2, true, "c"}, {"a;b;c", ";", 0, true, "a"},    {"a;b;c", ";", 3, false, ""},
                 {"a;;c", ";", 1, true, ""},   {"a::b::c", "::", 1, true, "b"}, {"", ";", 0, true, ""},
                 {"abc", "", 0, true, "abc"},  {"abc", "", 1, false, ""},       {"a;b", ";", -1, false, ""},
                 {"a;b;", ";", 2, true, ""}};
    for (const Case& c : cases) {
        String field("unchanged");
        EXPECT_EQ(String(c.text).extractField(String(c.separator), c.index, field), c.found) << c.text << c.index;
        if (c.found) {
            EXPECT_EQ(wide(field), wide(String(c.field))) << c.text << c.index;
        }
    }
    EXPECT_TRUE(String("a; b ;c").hasField(String("b"), String(";")));
    EXPECT_FALSE(String("a; b ;c").hasField(String(" b "), String(";")));
    EXPECT_TRUE(String("a; b ;c").hasField(String("c"), String(";")));
    EXPECT_FALSE(String("a; b ;c").hasField(String("d"), String(";")));
    EXPECT_TRUE(String(u"x|\u00E9t\u00E9").hasField(String(u"\u00E9t\u00E9"), String("|")));
}

TEST(TextFunctions, EscapingRoundTrips) {
    const char16_t* specials = u"\n\t\\";
    const char16_t* replacements = u"nt\\";
    String source(u"a\nb\tc\\d");
    String escaped = escapeText(source, u'\\', specials, replacements);
    EXPECT_EQ(wide(escaped), u"a\\nb\\tc\\\\d");
    EXPECT_EQ(wide(unescapeText(escaped, u'\\', specials, replacements)), wide(source));
    // An escape character before another character, or at the end, stays.
    EXPECT_EQ(wide(unescapeText(String("a\\xb\\"), u'\\', specials, replacements)), u"a\\xb\\");
}

TEST(TextFunctions, LongestCommonPart) {
    String part;
    int32_t length = 0, position = 0;
    EXPECT_EQ(findLongestCommonPart(String("abcde"), String("xbcdy"), true, &part, &length, &position), 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(wide(part), u"bcd");
    EXPECT_EQ(findLongestCommonPart(String("abc"), String("xyz"), true, nullptr, &length, nullptr), -1);
    EXPECT_EQ(findLongestCommonPart(String("ABCb"), String("zabc"), true, nullptr, &length, nullptr), 3);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(findLongestCommonPart(String("ABCd"), String("zabc"), false, &part, &length, &position), 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(wide(part), u"ABC"); // the run as it stands in text
    // Runs of equal length: the first in text wins.
    EXPECT_EQ(findLongestCommonPart(String("abxy"), String("xyab"), true, nullptr, &length, &position), 0);
    EXPECT_EQ(position, 2);
}

TEST(TextFunctions, Wildcards) {
    struct Case {
        const char* text;
        const char* pattern;
        int mode;
        int start, length;
    } cases[] = {{"Soft Piano", "Pi*", 0, 5, 5},  {"Soft Piano", "*Pi", 0, 0, 7},  {"Soft Piano", "S*P", 0, 0, 6},
                 {"Soft Piano", "pi*", 0, -1, 0}, {"Soft Piano", "pi*", 1, 5, 5},  {"Soft Piano", "", 0, 0, 0},
                 {"Soft Piano", "*", 0, 0, 10},   {"Soft Piano", "o*o", 0, 1, 9},  {"Soft Piano", "ft*x", 0, -1, 0},
                 {"Soft Piano", "a**o", 0, 7, 3}, {"Soft Piano", "Piano", 0, 5, 5}};
    for (const Case& c : cases) {
        int32_t length = -99;
        EXPECT_EQ(findWildcard(String(c.text), String(c.pattern), c.mode, &length), c.start) << c.pattern;
        if (c.start >= 0) {
            EXPECT_EQ(length, c.length) << c.pattern;
        }
    }
}

TEST(TextFunctions, AbsoluteValue64) {
    EXPECT_EQ(absoluteValue64(-5), 5);
    EXPECT_EQ(absoluteValue64(5), 5);
    EXPECT_EQ(absoluteValue64(-(INT64_C(1) << 40)), INT64_C(1) << 40);
    EXPECT_EQ(absoluteValue64(INT64_MIN), INT64_MIN);
}

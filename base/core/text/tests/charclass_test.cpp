// Character classes, case mapping and whole-text conversion of ConstString.
#include "base/core/text/constring.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

TEST(TextCharClass, Spaces) {
    for (char8 c : {' ', '\t', '\n', '\v', '\f', '\r'})
        EXPECT_TRUE(ConstString::isCharSpace(c)) << int(c);
    for (char8 c : {'a', '\0', '\xA0', '\x85'})
        EXPECT_FALSE(ConstString::isCharSpace(c)) << int(c);
    for (char16 c : {u' ', u'\u00A0', u'\u2002', u'\u200B', u'\u202F', u'\u205F', u'\u3000'})
        EXPECT_TRUE(ConstString::isCharSpace(c)) << int(c);
    for (char16 c : {u'\t', u'\n', u'\r', u'\u2001', u'\u200C', u'a'})
        EXPECT_FALSE(ConstString::isCharSpace(c)) << int(c);
}

TEST(TextCharClass, LettersAndDigits) {
    // 8-bit classes are those of the C library's default locale: ASCII only.
    EXPECT_TRUE(ConstString::isCharAlpha('q'));
    EXPECT_FALSE(ConstString::isCharAlpha('\xE9'));
    EXPECT_TRUE(ConstString::isCharAlphaNum('7'));
    EXPECT_FALSE(ConstString::isCharAlphaNum('_'));
    EXPECT_TRUE(ConstString::isCharDigit('0'));
    EXPECT_FALSE(ConstString::isCharDigit('a'));
    // 16-bit classes cover Unicode letters.
    EXPECT_TRUE(ConstString::isCharAlpha(u'\u00E9'));
    EXPECT_TRUE(ConstString::isCharAlpha(u'\u0416'));
    EXPECT_FALSE(ConstString::isCharAlpha(u'1'));
    EXPECT_TRUE(ConstString::isCharAlphaNum(u'5'));
    EXPECT_TRUE(ConstString::isCharDigit(u'9'));
    EXPECT_FALSE(ConstString::isCharDigit(u'x'));
    EXPECT_TRUE(ConstString::isCharAscii('\x7F'));
    EXPECT_FALSE(ConstString::isCharAscii('\x80'));
    EXPECT_TRUE(ConstString::isCharAscii(u'\u007F'));
    EXPECT_FALSE(ConstString::isCharAscii(u'\u0080'));
}

TEST(TextCharClass, UpperAndLowerMeanUnchangedByTheMapping) {
    EXPECT_TRUE(ConstString::isCharUpper('1'));
    EXPECT_TRUE(ConstString::isCharLower('1'));
    EXPECT_TRUE(ConstString::isCharUpper(u'1'));
    EXPECT_TRUE(ConstString::isCharLower(u'1'));
    EXPECT_TRUE(ConstString::isCharUpper('A'));
    EXPECT_FALSE(ConstString::isCharLower('A'));
    EXPECT_FALSE(ConstString::isCharUpper('a'));
    EXPECT_FALSE(ConstString::isCharUpper('\xE9')); // e acute has an upper-case form in Windows-1252
    EXPECT_TRUE(ConstString::isCharUpper('\xC9'));
    EXPECT_FALSE(ConstString::isCharLower(u'\u00C4'));
    EXPECT_TRUE(ConstString::isCharLower(u'\u00E4'));
}

TEST(TextCharCase, Mapping) {
    EXPECT_EQ(ConstString::toLower8('A'), 'a');
    EXPECT_EQ(ConstString::toUpper8('z'), 'Z');
    EXPECT_EQ(ConstString::toLower8('\xC9'), '\xE9');
    EXPECT_EQ(ConstString::toUpper8('\x9A'), '\x8A'); // s caron, in the 0x80-0x9F range
    EXPECT_EQ(ConstString::toUpper8('\xFF'), '\x9F'); // y diaeresis
    EXPECT_EQ(ConstString::toLower8('1'), '1');
    EXPECT_EQ(ConstString::toLowerWide(u'\u00C4'), u'\u00E4');
    EXPECT_EQ(ConstString::toUpperWide(u'\u0436'), u'\u0416');
    EXPECT_EQ(ConstString::toUpperWide(u'-'), u'-');
}

TEST(TextCharConvert, WholeTexts) {
    char16 wide[8];
    EXPECT_EQ(ConstString::multiByteToWideString(nullptr, "a\x80", 0, 0), 3);
    EXPECT_EQ(ConstString::multiByteToWideString(wide, "a\x80", 8, 0), 3);
    EXPECT_EQ(std::u16string(wide), u"a\u20AC");
    EXPECT_EQ(ConstString::multiByteToWideString(wide, "abc", 2, 0), 0); // too small
    EXPECT_EQ(ConstString::multiByteToWideString(wide, "\xE2\x82\xAC", 8, 65001), 2);
    EXPECT_EQ(std::u16string(wide), u"\u20AC");
    EXPECT_EQ(ConstString::multiByteToWideString(wide, "\xE2\x82", 8, 65001), 0); // invalid UTF-8

    char8 narrow[8];
    EXPECT_EQ(ConstString::wideStringToMultiByte(nullptr, u"\u20AC", 0, 65001), 4);
    EXPECT_EQ(ConstString::wideStringToMultiByte(narrow, u"\u20AC", 8, 65001), 4);
    EXPECT_STREQ(narrow, "\xE2\x82\xAC");
    EXPECT_EQ(ConstString::wideStringToMultiByte(narrow, u"\u20AC\u4E00", 8, 0), 3);
    EXPECT_STREQ(narrow, "\x80?");
    EXPECT_EQ(ConstString::wideStringToMultiByte(narrow, u"abc", 3, 0), 0);
}

TEST(TextCharConvert, WholeTextTests) {
    EXPECT_TRUE(ConstString().isAsciiString());
    EXPECT_TRUE(ConstString("plain").isAsciiString());
    EXPECT_FALSE(ConstString("caf\xE9").isAsciiString());
    EXPECT_TRUE(ConstString(u"\u007F").isAsciiString());
    EXPECT_FALSE(ConstString(u"a\u0080").isAsciiString());

    EXPECT_FALSE(ConstString("ascii").isPrecomposed());
    EXPECT_TRUE(ConstString(u"caf\u00E9").isPrecomposed());
    EXPECT_FALSE(ConstString(u"cafe\u0301").isPrecomposed());
    EXPECT_FALSE(ConstString(u"caf\u00E9").isPrecomposed(1));
    EXPECT_TRUE(ConstString(u"").isPrecomposed());
}

} // namespace
} // namespace Korvane

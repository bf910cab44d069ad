// Owning operations, in-place width conversion and concatenation of String and FString.
#include "base/core/text/fstring.h"

#include "base/core/text/tests/texttesthelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using TextTest::raw16;
using TextTest::raw8;

TEST(TextStringConstruct, DefaultAndCountingRules) {
    String empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.isWide());
    EXPECT_EQ(empty.rawBuffer(), nullptr);

    EXPECT_EQ(raw8(String("abcdef", 3)), "abc");
    EXPECT_EQ(raw8(String("abc", 10)), "abc");
    EXPECT_EQ(raw16(String(u"abcdef", 2)), u"ab");
    EXPECT_FALSE(String(static_cast<const char8*>(nullptr)).isWide());
    EXPECT_TRUE(String(static_cast<const char16*>(nullptr)).isWide());

    // Without the terminated flag exactly n characters are copied, zeros included.
    const char8 bytes[] = {'a', 'b', 0, 'c', 'd'};
    String five(bytes, 5, false);
    EXPECT_EQ(five.length(), 5u);
    EXPECT_EQ(raw8(five), std::string(bytes, 5));
    EXPECT_TRUE(String(bytes, -1, false).isEmpty());
    String wideFive(u"ab\0cd", 5, false);
    EXPECT_EQ(wideFive.length(), 5u);
}

TEST(TextStringConstruct, CopiesAndFStrings) {
    String source(u"text");
    String copy(source);
    EXPECT_NE(copy.rawBuffer(), source.rawBuffer());
    EXPECT_EQ(raw16(copy), u"text");
    EXPECT_EQ(raw8(String(ConstString("abcdef"), 2)), "ab");
    EXPECT_TRUE(String(ConstString(static_cast<const char16*>(nullptr))).isWide());

    FString f("eight");
    FString g(f);
    g = FString(u"sixteen");
    EXPECT_EQ(raw8(f), "eight");
    EXPECT_EQ(raw16(g), u"sixteen");
    f = f;
    EXPECT_EQ(raw8(f), "eight");

    // Derived string classes are destroyed through any base.
    struct Derived : FString {
        using FString::FString;
    };
    ConstString* viaBase = new Derived("owned text");
    EXPECT_STREQ(viaBase->text8(), "owned text");
    delete viaBase; // the leak checker reports a buffer left behind
}

TEST(TextStringAssign, Rules) {
    String s("before");
    s.assignFrom8("text", -1, false);
    EXPECT_EQ(raw8(s), "before");
    s.assignFromWide(u"wide");
    EXPECT_EQ(raw16(s), u"wide");
    s.assignFrom8("text", 0);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.isWide());
    EXPECT_EQ(s.rawBuffer(), nullptr);

    s.assignChar8('-', 3);
    EXPECT_EQ(raw8(s), "---");
    s.assignCharWide(u'\u20AC', 2);
    EXPECT_EQ(raw16(s), u"\u20AC\u20AC");
    s.assignChar8('x', 0);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.isWide());

    s.assign(ConstString(u"abcdef"), 3);
    EXPECT_EQ(raw16(s), u"abc");
    s.assignString(s);
    EXPECT_EQ(raw16(s), u"abc");
    s.assign(ConstString(s, 1)); // a part of the own text
    EXPECT_EQ(raw16(s), u"bc");
    s.assignFromWide(static_cast<const char16*>(s.rawBuffer()), 1);
    EXPECT_EQ(raw16(s), u"b");
}

TEST(TextStringAppend, TakesWidthFromEmptyAndWidensOtherwise) {
    struct Case {
        String start;
        ConstString appended;
        bool wide;
        std::u16string expected;
    } cases[] = {
        {String(), ConstString("ab"), false, u"ab"},
        {String("x"), ConstString(u"yz"), true, u"xyz"},
        {String(u"x"), ConstString("\x80"), true, u"x\u20AC"},
        {String("x"), ConstString("yz"), false, u"xyz"},
        {String("x"), ConstString(), false, u"x"},
        {String(""), ConstString(u"w"), true, u"w"},
    };
    for (auto& c : cases) {
        c.start.append(c.appended);
        EXPECT_EQ(c.start.isWide(), c.wide);
        EXPECT_EQ(std::u16string(c.start.text16()), c.expected);
    }

    String counted("ab");
    counted.appendFrom8("cdef", 2).appendFromWide(u"gh", 1);
    EXPECT_EQ(raw16(counted), u"abcdg");
}

TEST(TextStringAppend, RepeatedCharacters) {
    String s;
    s.appendChar8(0, 1);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.isWide());

    String wide(u"a");
    wide.appendChar8('-', 3);
    EXPECT_EQ(raw16(wide), u"a---");
    wide.appendChar8('\x80', 2);
    EXPECT_EQ(raw16(wide), u"a---\u20AC\u20AC");
    wide.appendChar8('z', 0);
    wide.appendChar8('z', -1);
    EXPECT_EQ(wide.length(), 6u);

    String narrow("a");
    narrow.appendChar8(0, 2); // zeros are counted
    EXPECT_EQ(narrow.length(), 3u);
    narrow.assign8("a");
    narrow.appendCharWide(u'\u00E9', 2);
    EXPECT_EQ(raw16(narrow), u"a\u00E9\u00E9");
}

TEST(TextStringAppend, OwnText) {
    String s("ab");
    s.append(s);
    EXPECT_EQ(raw8(s), "abab");
    s.appendFrom8(static_cast<const char8*>(s.rawBuffer()) + 3);
    EXPECT_EQ(raw8(s), "ababb");
    String w(u"xy");
    w.insertAt(1, w);
    EXPECT_EQ(raw16(w), u"xxyy");
    EXPECT_EQ(raw16(concat(w, w)), u"xxyyxxyy");
}

TEST(TextStringInsert, PositionsAndWidths) {
    String s("abcd");
    s.insertAt(2, ConstString("XY"));
    EXPECT_EQ(raw8(s), "abXYcd");
    s.insertAt(6, ConstString("!"));
    EXPECT_EQ(raw8(s), "abXYcd!");
    s.insertAt(8, ConstString("?"));
    EXPECT_EQ(raw8(s), "abXYcd!");
    s.insertChar8(0, '>');
    EXPECT_EQ(raw8(s), ">abXYcd!");
    s.insertFrom8(1, "12345", 2);
    EXPECT_EQ(raw8(s), ">12abXYcd!");

    String narrow("ab");
    narrow.insertFromWide(1, u"");
    EXPECT_EQ(raw16(narrow), u"ab"); // widened even though nothing was inserted
    narrow.insertFrom8(1, "\x80");
    EXPECT_EQ(raw16(narrow), u"a\u20ACb");

    String empty;
    empty.insertFrom8(0, "x");
    EXPECT_EQ(raw16(empty), u"x");
}

TEST(TextStringRemove, Ranges) {
    struct Case {
        uint32 index;
        int32 n;
        const char8* expected;
    } cases[] = {
        {1, 2, "adef"}, {4, -1, "abcd"}, {4, 100, "abcd"}, {6, 1, "abcdef"}, {0, 0, "abcdef"}, {5, 1, "abcde"},
    };
    for (const auto& c : cases) {
        String s("abcdef");
        s.remove(c.index, c.n);
        EXPECT_EQ(raw8(s), c.expected) << c.index << "," << c.n;
    }
    String all(u"abc");
    all.remove();
    EXPECT_EQ(all.rawBuffer(), nullptr);
    EXPECT_TRUE(all.isWide()); // the width stays
    String wide(u"abcdef");
    wide.remove(1, 3);
    EXPECT_EQ(raw16(wide), u"aef");
}

TEST(TextStringSetChar, GrowCutAndConvert) {
    String s("ab");
    EXPECT_TRUE(s.setChar8(5, 'x'));
    EXPECT_EQ(raw8(s), "ab   x");
    s.assign8("ab");
    EXPECT_TRUE(s.setChar8(5, 0));
    EXPECT_EQ(raw8(s), "ab   ");
    EXPECT_TRUE(s.setChar8(5, 0));
    EXPECT_EQ(s.length(), 5u);
    s.assign8("abc");
    EXPECT_TRUE(s.setChar8(1, 0));
    EXPECT_EQ(raw8(s), "a");

    String wide(u"abc");
    EXPECT_TRUE(wide.setChar8(0, '\x80'));
    EXPECT_EQ(raw16(wide), u"\u20ACbc");
    EXPECT_TRUE(wide.setChar16(4, u'z'));
    EXPECT_EQ(raw16(wide), u"\u20ACbc z");

    String narrow("abc");
    EXPECT_TRUE(narrow.setChar16(1, u'\u0161'));
    EXPECT_EQ(raw8(narrow), "a\x9A"
                            "c");
    EXPECT_TRUE(narrow.setChar16(2, u'\u4E00')); // no form in the code page: its default character
    EXPECT_EQ(raw8(narrow), "a\x9A?");
    EXPECT_TRUE(narrow.setChar16(0, 0));
    EXPECT_TRUE(narrow.isEmpty());
}

TEST(TextStringResize, FillAndFree) {
    String s("ab");
    ASSERT_TRUE(s.resize(5, false, true));
    EXPECT_EQ(s.length(), 2u); // the caller sets the length
    EXPECT_EQ(std::memcmp(s.rawBuffer(), "ab   ", 6), 0);
    ASSERT_TRUE(s.resize(0, false));
    EXPECT_EQ(s.rawBuffer(), nullptr);
    EXPECT_EQ(s.length(), 0u);
    ASSERT_TRUE(s.resize(3, true, true));
    EXPECT_TRUE(s.isWide());
    EXPECT_EQ(std::memcmp(s.rawBuffer(), u"   ", 8), 0);
}

TEST(TextStringConvert, ConvertingReadsAreInPlace) {
    String wide(u"a\u20AC\u4E00");
    EXPECT_STREQ(wide.text8(), "a\x80?");
    EXPECT_FALSE(wide.isWide());
    EXPECT_EQ(std::u16string(wide.text16()), u"a\u20AC?"); // the lost character does not come back
    EXPECT_TRUE(wide.isWide());

    String forChar(u"\u0152x");
    EXPECT_EQ(forChar.getChar8(0), '\x8C');
    EXPECT_FALSE(forChar.isWide());
    EXPECT_EQ(forChar.getChar16(1), u'x');
    EXPECT_TRUE(forChar.isWide());
    EXPECT_EQ(forChar.getChar16(2), 0);

    // Reading through a const reference or a plain view pointer of the same object.
    const String constString("\x9F");
    const ConstString& base = constString;
    EXPECT_EQ(base.text16()[0], u'\u0178');
    EXPECT_EQ(std::u16string(base.text()), u"\u0178");
}

TEST(TextStringConvert, AnsiHighRangeFollowsWindows1252) {
    std::ifstream file(KR_TEST_DATA_DIR "/text/tests/data/cp1252_high.txt");
    ASSERT_TRUE(file.good());
    std::string line;
    int checked = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        unsigned byte = 0, unit = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%x %x", &byte, &unit), 2);
        const char8 text[2] = {static_cast<char8>(byte), 0};
        String s(text);
        ASSERT_TRUE(s.toWideString());
        EXPECT_EQ(raw16(s), std::u16string(1, static_cast<char16>(unit))) << line;
        ASSERT_TRUE(s.toMultiByte(0));
        EXPECT_EQ(raw8(s), std::string(text)) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 27);
}

std::vector<uint8> hexBytes(const std::string& hex) {
    std::vector<uint8> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(TextStringConvert, Utf8AndUtf16) {
    std::ifstream file(KR_TEST_DATA_DIR "/text/tests/data/utf8_utf16.txt");
    ASSERT_TRUE(file.good());
    std::string line;
    int checked = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t semicolon = line.find(';');
        std::vector<uint8> utf8 = hexBytes(line.substr(0, semicolon));
        std::u16string utf16;
        std::istringstream units(line.substr(semicolon + 1));
        for (unsigned unit; units >> std::hex >> unit;)
            utf16.push_back(static_cast<char16>(unit));
        std::string bytes(utf8.begin(), utf8.end());

        String s;
        s.assignFromUtf8(bytes.c_str());
        EXPECT_EQ(s.length(), utf16.size());
        EXPECT_EQ(std::u16string(s.text16()), utf16) << line;
        ASSERT_TRUE(s.toMultiByte(65001));
        EXPECT_EQ(raw8(s), bytes) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 7);
}

TEST(TextStringConvert, InvalidUtf8KeepsTheBytes) {
    for (const char8* invalid :
         {"a\xC3", "\xC3(", "\xE2\x82", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "\xC0\xAF", "\x80x", "ok\xFF"}) {
        String s;
        s.assignFromUtf8(invalid);
        EXPECT_FALSE(s.isWide()) << invalid;
        EXPECT_EQ(raw8(s), std::string(invalid));
        String again(invalid);
        EXPECT_FALSE(again.toWideString(65001));
        EXPECT_EQ(raw8(again), std::string(invalid));
    }
}

TEST(TextStringConvert, UnpairedSurrogatesBecomeReplacementInUtf8) {
    String s(u"a\xD800z");
    ASSERT_TRUE(s.toMultiByte(65001));
    EXPECT_EQ(raw8(s), "a\xEF\xBF\xBDz");
}

TEST(TextStringConvert, ToMultiByte) {
    String ansi("caf\xE9 \x80");
    const void* before = ansi.rawBuffer();
    EXPECT_TRUE(ansi.toMultiByte(0));
    EXPECT_EQ(ansi.rawBuffer(), before); // nothing to do
    EXPECT_TRUE(ansi.toMultiByte(65001));
    EXPECT_EQ(raw8(ansi), "caf\xC3\xA9 \xE2\x82\xAC");

    String latin1(u"\u00E9\u20AC");
    EXPECT_TRUE(latin1.toMultiByte(28591));
    EXPECT_EQ(raw8(latin1), "\xE9?");

    String empty(u"");
    EXPECT_TRUE(empty.toMultiByte(0));
    EXPECT_FALSE(empty.isWide());
    EXPECT_EQ(empty.rawBuffer(), nullptr);

    String wide(u"x");
    EXPECT_TRUE(wide.toWideString());
    EXPECT_FALSE(String("\xE9").toWideString(12345)); // unknown code page
}

TEST(TextStringConvert, EmptyTextChangesWidthWithoutItsBlock) {
    String s("abc");
    s.setChar8(0, 0); // an empty text that still holds a block
    ASSERT_NE(s.rawBuffer(), nullptr);
    EXPECT_EQ(s.text16()[0], 0);
    EXPECT_TRUE(s.isWide());
    s.appendFromWide(u"ok");
    EXPECT_EQ(raw16(s), u"ok");
}

TEST(TextStringLengthPrefixed, RoundTrip) {
    char8 out[257];
    std::string long300(300, 'a');
    long300[255] = 'Z';
    String s(long300.c_str());
    s.toLengthPrefixed8(out);
    EXPECT_EQ(static_cast<uint8>(out[0]), 255);
    EXPECT_EQ(std::string(out + 1, 255), long300.substr(0, 255));
    EXPECT_EQ(out[256], 'Z');

    String wide(u"\u20ACx");
    EXPECT_EQ(wide.toLengthPrefixed8(out), out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(std::string(out + 1, 3), std::string("\x80x", 3));
    EXPECT_TRUE(wide.isWide()); // the string keeps its width

    String none;
    none.toLengthPrefixed8(out);
    EXPECT_EQ(out[0], 0);

    const char8 prefixed[] = {3, 'a', 'b', 'c', 'd'};
    String back(u"old");
    back.fromLengthPrefixed8(prefixed);
    EXPECT_EQ(raw8(back), "abc");
    const char8 zero[] = {0};
    back.fromLengthPrefixed8(zero);
    EXPECT_TRUE(back.isEmpty());
    EXPECT_FALSE(back.isWide());
}

TEST(TextStringBuffer, HandOver) {
    String a("moved text");
    String b(u"old");
    const void* block = a.rawBuffer();
    b.adoptBuffer(a.passBuffer(), false);
    EXPECT_EQ(a.rawBuffer(), nullptr);
    EXPECT_EQ(a.length(), 0u);
    EXPECT_EQ(b.rawBuffer(), block);
    EXPECT_EQ(raw8(b), "moved text");

    auto* heap = static_cast<char16*>(std::malloc(4 * sizeof(char16)));
    std::memcpy(heap, u"ab\0c", 4 * sizeof(char16));
    b.adoptBuffer(heap, true);
    EXPECT_EQ(raw16(b), u"ab"); // counted to the first zero

    String c("c");
    c.takeFrom(b);
    EXPECT_EQ(raw16(c), u"ab");
    EXPECT_EQ(b.rawBuffer(), nullptr);
    EXPECT_TRUE(b.isWide());
    c.takeFrom(c);
    EXPECT_EQ(raw16(c), u"ab");

    String d("d");
    d.swapWith(c);
    EXPECT_EQ(raw16(d), u"ab");
    EXPECT_EQ(raw8(c), "d");
}

TEST(TextStringConcat, Forms) {
    EXPECT_EQ(raw16(concat8First("a", ConstString(u"b"))), u"ab");
    EXPECT_EQ(raw8(concat8(ConstString("x"), "yz")), "xyz");
    String a("ab");
    EXPECT_EQ(raw8(concat(a, a)), "abab");
    EXPECT_EQ(raw16(concat(ConstString(u"1"), ConstString("2"))), u"12");
}

} // namespace
} // namespace Korvane

// In-place editing of String (replace, character sets, kinds, trimming, case, composition), and the
// natural-order comparison and text hash on zero-terminated texts.
#include "base/core/text/fstring.h"

#include "base/core/text/tests/texttesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using TextTest::raw16;
using TextTest::raw8;

TEST(TextEditReplace, RangeOfAnsiText) {
    struct Case {
        uint32 index;
        int32 oldCount;
        const char8* text;
        int32 newCount;
        const char8* expected;
    };
    const Case cases[] = {
        {1, 2, "XYZ", -1, "aXYZd"}, {1, 0, "XYZ", -1, "abcd"}, // a replace never inserts
        {2, -1, "Q", -1, "abQ"},    {1, 2, "XYZ", 1, "aXd"},   {1, 2, "XYZ", 0, "ad"}, {0, 99, "Z", -1, "Z"},
        {4, 1, "Z", -1, "abcd"},    {5, 1, "Z", -1, "abcd"},   {3, 1, "", -1, "abc"},  {0, 4, "wxyz", 9, "wxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        String s("abcd");
        s.replaceFrom8(c.index, c.oldCount, c.text, c.newCount);
        EXPECT_EQ(raw8(s), c.expected);
    }
    String s("abcd");
    EXPECT_EQ(&s.replaceFrom8(0, 1, nullptr), &s);
    EXPECT_EQ(raw8(s), "abcd");
}

TEST(TextEditReplace, AcrossWidths) {
    String s("abcd");
    s.replaceFromWide(1, 1, u"\u20AC\u4E00");
    EXPECT_EQ(raw16(s), u"a\u20AC\u4E00cd");

    String wide(u"abcd");
    wide.replaceFrom8(0, 1, "\x80", -1);
    EXPECT_EQ(raw16(wide), u"\u20AC"
                           u"bcd");

    // An 8-bit string taking a 16-bit text is widened first, even when nothing is replaced.
    String widened("abcd");
    widened.replaceFromWide(1, 0, u"X");
    EXPECT_EQ(raw16(widened), u"abcd");

    String dispatch("abcd");
    dispatch.replace(1, 2, ConstString(u"\u00E9"));
    EXPECT_EQ(raw16(dispatch), u"a\u00E9d");
    String dispatch8(u"abcd");
    dispatch8.replace(0, -1, ConstString("xy"), 1);
    EXPECT_EQ(raw16(dispatch8), u"x");
}

TEST(TextEditReplace, TextFromTheOwnBuffer) {
    String s("abcd");
    s.replaceFrom8(0, 1, s.text8());
    EXPECT_EQ(raw8(s), "abcdbcd");
    String w(u"abcd");
    w.replaceFromWide(3, 1, w.text16() + 1);
    EXPECT_EQ(raw16(w), u"abcbcd");
    String r("xy");
    r.replace(2, 1, r); // index at the length with nothing to replace
    EXPECT_EQ(raw8(r), "xy");
    r.replace(1, 1, r);
    EXPECT_EQ(raw8(r), "xxy");
}

TEST(TextEditReplace, Occurrences) {
    String banana("banana");
    EXPECT_EQ(banana.replaceText8("a", "aa", true), 3);
    EXPECT_EQ(raw8(banana), "baanaanaa");

    String once("banana");
    EXPECT_EQ(once.replaceText8("a", "aa", false), 1);
    EXPECT_EQ(raw8(once), "baanana");

    String removed("banana");
    EXPECT_EQ(removed.replaceText8("an", "", true), 2);
    EXPECT_EQ(raw8(removed), "ba");

    String none("banana");
    EXPECT_EQ(none.replaceText8("", "x", true), 0);
    EXPECT_EQ(none.replaceText8(nullptr, "x", true), 0);
    EXPECT_EQ(none.replaceText8("a", nullptr, true), 0);
    EXPECT_EQ(none.replaceText8("q", "x", true), 0);
    EXPECT_EQ(raw8(none), "banana");

    String wide(u"\u20AC1 \u20AC2");
    EXPECT_EQ(wide.replaceText8("\x80", "EUR", true), 2);
    EXPECT_EQ(raw16(wide), u"EUR1 EUR2");

    String toWide("a-b-c");
    EXPECT_EQ(toWide.replaceTextWide(u"-", u"\u2013", true), 2);
    EXPECT_EQ(raw16(toWide), u"a\u2013b\u2013c");

    // Texts pointing into the string itself.
    String self("abab");
    EXPECT_EQ(self.replaceText8(self.text8() + 2, self.text8(), true), 2);
    EXPECT_EQ(raw8(self), "abababab");
}

TEST(TextEditReplace, CharacterSets) {
    String s("a-b c");
    EXPECT_TRUE(s.replaceChars8(" -", 0));
    EXPECT_EQ(raw8(s), "a b c");
    EXPECT_TRUE(s.replaceChars8(" ", '_'));
    EXPECT_EQ(raw8(s), "a_b_c");
    EXPECT_FALSE(s.replaceChars8("xyz", '_'));
    EXPECT_FALSE(s.replaceChars8("", '_'));
    EXPECT_FALSE(s.replaceChars8(nullptr, '_'));
    EXPECT_FALSE(String().replaceChars8("a", 'b'));

    String path("a/b/c");
    EXPECT_TRUE(path.replaceChar8('/', '\\'));
    EXPECT_EQ(raw8(path), "a\\b\\c");

    String wide(u"a-b\u2013c");
    EXPECT_TRUE(wide.replaceChars16(u"-\u2013", 0));
    EXPECT_EQ(raw16(wide), u"a b c");
    String wideFrom8(u"a\u20ACb");
    EXPECT_TRUE(wideFrom8.replaceChars8("\x80", '\xA3'));
    EXPECT_EQ(raw16(wideFrom8), u"a\u00A3b");

    // On an 8-bit string only a one-character set can be applied.
    String two("a-b c");
    EXPECT_FALSE(two.replaceChars16(u" -", u'_'));
    EXPECT_EQ(raw8(two), "a-b c");
    String one("a\x80"
               "b");
    EXPECT_TRUE(one.replaceChars16(u"\u20AC", u'e'));
    EXPECT_EQ(raw8(one), "aeb");
}

TEST(TextEditRemove, CharacterSets) {
    String s("education");
    EXPECT_TRUE(s.removeChars8("aeiou"));
    EXPECT_EQ(raw8(s), "dctn");

    String all("aaa");
    EXPECT_TRUE(all.removeChars8("a"));
    EXPECT_EQ(all.rawBuffer(), nullptr);
    EXPECT_FALSE(all.isWide()); // the width stays

    String unchanged("abc");
    EXPECT_TRUE(unchanged.removeChars8(nullptr));
    EXPECT_TRUE(unchanged.removeChars8("xyz"));
    EXPECT_EQ(raw8(unchanged), "abc");

    String wide(u"\u20ACa\u20ACb");
    EXPECT_TRUE(wide.removeChars8("\x80"));
    EXPECT_EQ(raw16(wide), u"ab");
    String narrow("\x80"
                  "a\x80"
                  "b");
    EXPECT_TRUE(narrow.removeChars16(u"\u20ACb"));
    EXPECT_EQ(raw8(narrow), "a");
}

TEST(TextEditRemove, KindsAndTrimming) {
    String dashes("--a-b--");
    EXPECT_TRUE(dashes.trim(String::nonAlphaNumeric));
    EXPECT_EQ(raw8(dashes), "a-b");
    String kinds("--a-b--");
    kinds.removeCharsOfKind(String::nonAlphaNumeric);
    EXPECT_EQ(raw8(kinds), "ab");

    String blanks(" \t \t\r\n");
    EXPECT_TRUE(blanks.trim(String::whiteSpace));
    EXPECT_EQ(blanks.length(), 0u);
    EXPECT_EQ(blanks.rawBuffer(), nullptr);

    String plain("abc");
    EXPECT_FALSE(plain.trim());
    EXPECT_FALSE(String().trim());
    EXPECT_FALSE(plain.trim(static_cast<String::CharKind>(7))); // selects nothing

    String digits("12ab34");
    EXPECT_TRUE(digits.trim(String::nonAlphabetic));
    EXPECT_EQ(raw8(digits), "ab");
    String inner(" a b\tc ");
    inner.removeCharsOfKind(String::whiteSpace);
    EXPECT_EQ(raw8(inner), "abc");

    // 16-bit white space includes the ASCII controls and the Unicode spaces.
    String wide(u"\t\u3000 x\u00A0y\u2003\n");
    EXPECT_TRUE(wide.trim());
    EXPECT_EQ(raw16(wide), u"x\u00A0y");
    String letters(u"\u00E4-1\u4E00!");
    letters.removeCharsOfKind(String::nonAlphabetic);
    EXPECT_EQ(raw16(letters), u"\u00E4\u4E00");
    String alnum(u"(\u00E91)");
    EXPECT_TRUE(alnum.trim(String::nonAlphaNumeric));
    EXPECT_EQ(raw16(alnum), u"\u00E91");
}

TEST(TextEditRemove, AllOccurrencesOfASubString) {
    String s("aabb");
    EXPECT_TRUE(s.removeAllOccurrences(ConstString("ab"))); // removals join new occurrences
    EXPECT_TRUE(s.isEmpty());

    String t("x.y..z");
    EXPECT_TRUE(t.removeAllOccurrences(ConstString(u".")));
    EXPECT_EQ(raw8(t), "xyz");
    EXPECT_FALSE(t.removeAllOccurrences(ConstString("q")));
    EXPECT_FALSE(t.removeAllOccurrences(ConstString("")));
    EXPECT_EQ(raw8(t), "xyz");

    String self("abc");
    EXPECT_TRUE(self.removeAllOccurrences(self));
    EXPECT_TRUE(self.isEmpty());
}

TEST(TextEditCase, WholeTextAndOneCharacter) {
    String s("AbC\xC9z1");
    s.toLower();
    EXPECT_EQ(raw8(s), "abc\xE9z1");
    s.toUpper();
    EXPECT_EQ(raw8(s), "ABC\xC9Z1");
    s.toLowerAt(0);
    s.toLowerAt(99);
    EXPECT_EQ(raw8(s), "aBC\xC9Z1");

    String w(u"\u00C4\u00D6\u00DCx\u0416");
    w.toLower();
    EXPECT_EQ(raw16(w), u"\u00E4\u00F6\u00FCx\u0436");
    w.toUpperAt(3);
    EXPECT_EQ(raw16(w), u"\u00E4\u00F6\u00FCX\u0436");
    String empty;
    empty.toUpper();
    empty.toUpperAt(0);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(TextEditCase, Precomposition) {
    String decomposed(u"Cafe\u0301 a\u0308");
    EXPECT_TRUE(decomposed.toPrecomposed(0));
    EXPECT_EQ(raw16(decomposed), u"Caf\u00E9 \u00E4");

    String composed(u"Caf\u00E9");
    const void* block = composed.rawBuffer();
    EXPECT_TRUE(composed.toPrecomposed());
    EXPECT_EQ(composed.rawBuffer(), block); // nothing to do: the block stays

    String other(u"e\u0301");
    EXPECT_FALSE(other.toPrecomposed(1));
    EXPECT_EQ(raw16(other), u"e\u0301");
    EXPECT_FALSE(String("abc").toPrecomposed());
    EXPECT_TRUE(String().toPrecomposed());
}

TEST(TextEditNaturalOrder, NumbersCompareByValue) {
    struct Case {
        const char8* a;
        const char8* b;
        int expected; // sign
    };
    const Case cases[] = {
        {"Take 9", "Take 10", -1},
        {"Take 10", "Take 9", 1},
        {"Take 10", "Take 10", 0},
        {"a2", "a02", -1},
        {"a02", "a2b", 1}, // the zero count decides first
        {"a007", "a7", 1},
        {"x12y3", "x12y20", -1},
        {"12", "9", 1},
        {"abc", "abcd", -1},
        {"abcd", "abc", 1},
        {"", "", 0},
        {"", "a", -1},
        {"file0", "file00", -1},
        {"v1.10", "v1.9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        int32 r8 = naturalCompare8(c.a, c.b, true);
        EXPECT_EQ((r8 > 0) - (r8 < 0), c.expected);
        std::u16string a16(c.a, c.a + std::char_traits<char>::length(c.a));
        std::u16string b16(c.b, c.b + std::char_traits<char>::length(c.b));
        int32 r16 = naturalCompareWide(a16.c_str(), b16.c_str(), true);
        EXPECT_EQ((r16 > 0) - (r16 < 0), c.expected);
    }
}

TEST(TextEditNaturalOrder, CaseNullsAndCharacterValues) {
    EXPECT_EQ(naturalCompareWide(u"ABC", u"abc", false), 0);
    EXPECT_LT(naturalCompareWide(u"ABC", u"abc", true), 0);
    EXPECT_EQ(naturalCompare8("Take 9", "take 9", false), 0);
    EXPECT_EQ(naturalCompare8(nullptr, nullptr, true), 0);
    EXPECT_EQ(naturalCompare8(nullptr, "a", true), -1);
    EXPECT_EQ(naturalCompare8("a", nullptr, true), 1);
    EXPECT_EQ(naturalCompareWide(nullptr, u"", true), -1);
    // Bytes 0x80-0xFF are signed and sort before ASCII; 16-bit units are unsigned.
    EXPECT_LT(naturalCompare8("\xE9", "a", true), 0);
    EXPECT_GT(naturalCompareWide(u"\u00E9", u"a", true), 0);
    // Only a-z fold when case is ignored.
    EXPECT_NE(naturalCompareWide(u"\u00C4", u"\u00E4", false), 0);
}

TEST(TextEditNaturalOrder, SortsNames) {
    std::vector<std::string> names = {"Take 10", "take 2", "Take 1", "Take 9", "Take 02", "Take", "Take 100"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return naturalCompare8(a.c_str(), b.c_str(), false) < 0;
    });
    const std::vector<std::string> expected = {"Take", "Take 1", "take 2", "Take 02", "Take 9", "Take 10", "Take 100"};
    EXPECT_EQ(names, expected);
}

TEST(TextEditHash, ModuloAndWrapping) {
    EXPECT_EQ(hashString8("ab", 1000), 306u);
    EXPECT_EQ(hashStringWide(u"ab", 1000), 306u);
    EXPECT_EQ(hashString8(nullptr, 1000), 0u);
    EXPECT_EQ(hashStringWide(nullptr, 1000), 0u);
    EXPECT_EQ(hashString8("", 7), 0u);
    EXPECT_EQ(hashString8("anything", 1), 0u);
    // Reference values computed independently (Python, 32-bit wrapping arithmetic).
    EXPECT_EQ(hashString8("Korvane::FString", 4294967291u), 902736871u);
    EXPECT_EQ(hashString8("Korvane::FString", 101), 39u);
    EXPECT_EQ(hashStringWide(u"Gr\u00FC\u00DFe, \u00DCn\u00EFc\u00F6d\u00E9", 4294967291u), 1889237481u);
    // 8-bit bytes count as signed values.
    EXPECT_EQ(hashString8("\xFF", 1000), 295u);
    EXPECT_EQ(hashString8("Gr\xFC\xDF"
                          "e",
                          4294967291u),
              1221048357u);
    EXPECT_EQ(hashStringWide(u"\u00FF", 1000), 255u);
}

} // namespace
} // namespace Korvane

// Comparison and search of ConstString: case handling, empty texts, mixed widths, index limits.
#include "base/core/text/fstring.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

constexpr auto cs = ConstString::caseSensitive;
constexpr auto ci = ConstString::caseInsensitive;

int sign(int32 v) {
    return (v > 0) - (v < 0);
}

// A string of each width holding an ASCII text.
String narrow(const char8* text) {
    return String(text);
}
String wideOf(const char16* text) {
    return String(text);
}

TEST(TextCompareWhole, EmptyTexts) {
    ConstString none;
    String emptyBlock("x");
    emptyBlock.setChar8(0, 0); // keeps a block with an empty text
    EXPECT_EQ(none.compare(ConstString("")), 0);
    EXPECT_EQ(none.compare(emptyBlock), 0);
    EXPECT_GT(ConstString("a").compare(ConstString("")), 0);
    EXPECT_GT(ConstString(u"a").compare(none), 0);
    EXPECT_EQ(ConstString("").compare(ConstString("a")), -1);
    EXPECT_EQ(ConstString(u"").compare(ConstString("a")), -1);
}

TEST(TextCompareWhole, OrderInEachWidthAndAcrossWidths) {
    struct Case {
        const char8* a;
        const char8* b;
        int caseSensitiveSign;
        int ignoringCaseSign;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},     {"ABC", "abc", -1, 0},    {"abc", "abd", -1, -1}, {"ab", "abc", -1, -1},
        {"abc", "ab", 1, 1},      {"Zeta", "alpha", -1, 1}, {"a_", "aB", 1, -1},    {"\xE9", "z", 1, 1},
        {"\xC4", "\xE4", -1, -1}, // A with umlaut is outside the A-Z folding of whole-text comparison
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        String a8(c.a), b8(c.b);
        String a16(c.a), b16(c.b);
        ASSERT_TRUE(a16.toWideString() && b16.toWideString());
        const ConstString* lefts[] = {&a8, &a16};
        const ConstString* rights[] = {&b8, &b16};
        for (const ConstString* a : lefts) {
            for (const ConstString* b : rights) {
                EXPECT_EQ(sign(a->compare(*b, cs)), c.caseSensitiveSign);
                EXPECT_EQ(sign(a->compare(*b, ci)), c.ignoringCaseSign);
                EXPECT_EQ(sign(a->compare(*b, static_cast<ConstString::CompareMode>(7))), c.ignoringCaseSign);
            }
        }
    }
}

TEST(TextCompareWhole, MixedWidthsWidenTheAnsiText) {
    // 0x80 is the euro sign in the ANSI code page: equal to U+20AC, not to U+0080.
    EXPECT_EQ(ConstString("x\x80").compare(ConstString(u"x\u20AC")), 0);
    EXPECT_EQ(ConstString(u"x\u20AC").compare(ConstString("x\x80")), 0);
    EXPECT_NE(ConstString("\x80").compare(ConstString(u"\u0080")), 0);
    // 16-bit units compare unsigned: U+20AC sorts after U+00FF.
    EXPECT_GT(ConstString("\x80").compare(ConstString(u"\u00FF")), 0);
}

TEST(TextCompareWhole, EqualityShortcutsUseCaseSensitiveCompare) {
    String s("Abc");
    EXPECT_TRUE(s.equals8("Abc"));
    EXPECT_FALSE(s.equals8("abc"));
    EXPECT_TRUE(s.equalsWide(u"Abc"));
    EXPECT_TRUE(s.differsFromWide(u"ABC"));
}

TEST(TextCompareCounted, CountLimitsTheComparison) {
    ConstString abcx("abcX"), abcy("abcY");
    EXPECT_EQ(ConstString("abc").compareN(ConstString("xyz"), 0), 0);
    EXPECT_EQ(abcx.compareN(abcy, 3), 0);
    EXPECT_LT(abcx.compareN(abcy, 4), 0);
    EXPECT_LT(abcx.compareN(abcy, -1), 0);
    EXPECT_EQ(ConstString(u"ABCx").compareN(ConstString("abcy"), 3, ci), 0);
    // A count past both ends stops at the terminators.
    EXPECT_EQ(ConstString("ab").compareN(ConstString(u"ab"), 50), 0);
    EXPECT_LT(ConstString("ab").compareN(ConstString("abc"), 50), 0);
    // Empty rules come after the zero count.
    EXPECT_EQ(ConstString("").compareN(ConstString("a"), 0), 0);
    EXPECT_EQ(ConstString("").compareN(ConstString("a"), 1), -1);
}

TEST(TextCompareCounted, CompareAtStartIndex) {
    ConstString abcd("abcd");
    EXPECT_EQ(abcd.compareAt(2, ConstString("cd")), 0);
    EXPECT_EQ(abcd.compareAt(1, ConstString("BC"), 2, ci), 0);
    EXPECT_NE(abcd.compareAt(1, ConstString("BC"), 2, cs), 0);
    EXPECT_GT(abcd.compareAt(1, ConstString("bc")), 0); // "bcd" against "bc"
    EXPECT_EQ(abcd.compareAt(4, ConstString("d")), -1); // start index at the own length
    EXPECT_EQ(abcd.compareAt(9, ConstString("d")), -1);
    EXPECT_EQ(abcd.compareAt(1, ConstString("zz"), 0), 0);
    EXPECT_EQ(abcd.compareAt(1, ConstString("")), 1);
    EXPECT_EQ(ConstString("").compareAt(0, ConstString("a")), -1);
    // Mixed widths: the start index counts characters of the widened 8-bit text.
    EXPECT_EQ(ConstString("x\x80y").compareAt(1, ConstString(u"\u20ACy")), 0);
    EXPECT_EQ(ConstString(u"x\u20ACy").compareAt(1, ConstString("\x80"), 1), 0);
}

TEST(TextCompareNatural, MemberUsesNaturalOrder) {
    EXPECT_LT(ConstString("Take 9").naturalCompare(ConstString("Take 10")), 0);
    EXPECT_GT(ConstString(u"Take 10").naturalCompare(ConstString("Take 9")), 0);
    EXPECT_GT(ConstString("Take 9").compare(ConstString("Take 10")), 0); // the plain order differs
    EXPECT_EQ(ConstString("ABC").naturalCompare(ConstString(u"abc"), ci), 0);
    EXPECT_LT(ConstString("ABC").naturalCompare(ConstString(u"abc"), cs), 0);
    EXPECT_EQ(ConstString("").naturalCompare(ConstString("")), 0);
    EXPECT_EQ(ConstString("a").naturalCompare(ConstString("")), 1);
    EXPECT_EQ(ConstString("").naturalCompare(ConstString("a")), -1);
}

TEST(TextCompareAffixes, StartsWithAndEndsWith) {
    ConstString text("Hello World");
    EXPECT_TRUE(text.startsWith(ConstString("Hello")));
    EXPECT_FALSE(text.startsWith(ConstString("hello")));
    EXPECT_TRUE(text.startsWith(ConstString(u"hello"), ci));
    EXPECT_TRUE(text.endsWith(ConstString("World")));
    EXPECT_TRUE(text.endsWith(ConstString(u"WORLD"), ci));
    EXPECT_FALSE(text.endsWith(ConstString("Worl")));
    EXPECT_TRUE(text.endsWith(text));
    EXPECT_FALSE(ConstString("lo").endsWith(ConstString("Hello")));
    EXPECT_FALSE(ConstString(u"lo").startsWith(ConstString("lox")));
    // Empty other text: true only for an empty own text.
    EXPECT_FALSE(text.startsWith(ConstString("")));
    EXPECT_FALSE(text.endsWith(ConstString()));
    EXPECT_TRUE(ConstString().startsWith(ConstString("")));
    EXPECT_TRUE(ConstString(u"").endsWith(ConstString()));
    EXPECT_FALSE(ConstString("").startsWith(ConstString("a")));
    // Mixed widths through the ANSI code page.
    EXPECT_TRUE(ConstString(u"\u20AC 5").startsWith(ConstString("\x80")));
    EXPECT_TRUE(ConstString("5 \x80").endsWith(ConstString(u"\u20AC")));
}

TEST(TextCompareSearch, FindNextForwards) {
    ConstString s("abcabc");
    ConstString bc("bc");
    EXPECT_EQ(s.findNext(0, bc, -1, cs, -1), 1);
    EXPECT_EQ(s.findNext(2, bc, -1, cs, -1), 4);
    EXPECT_EQ(s.findNext(-5, bc, -1, cs, -1), 1);
    EXPECT_EQ(s.findNext(0, bc, -1, cs, 0), -1);
    EXPECT_EQ(s.findNext(0, bc, -1, cs, 1), 1); // a match may begin at the end index
    EXPECT_EQ(s.findNext(0, ConstString("cz"), 1, cs, -1), 2);
    EXPECT_EQ(s.findNext(0, ConstString(""), -1, cs, -1), -1);
    EXPECT_EQ(s.findNext(0, ConstString(), -1, cs, -1), -1);
    EXPECT_EQ(s.findNext(0, ConstString("BC"), -1, ci, -1), 1);
    EXPECT_EQ(s.findNext(0, ConstString("BC"), -1, cs, -1), -1);
    EXPECT_EQ(s.findNext(5, bc, -1, cs, -1), -1); // would run past the end
    EXPECT_EQ(s.findNext(9, bc, -1, cs, -1), -1);
    EXPECT_EQ(ConstString().findNext(0, bc, -1, cs, -1), -1);
    // Mixed widths in both directions.
    EXPECT_EQ(ConstString(u"a\u20ACb\u20AC").findNext(2, ConstString("\x80"), -1, cs, -1), 3);
    EXPECT_EQ(ConstString("a\x80"
                          "b")
                  .findNext(0, ConstString(u"\u20ACB"), -1, ci, -1),
              1);
    // Whole-text helpers.
    EXPECT_EQ(s.findString(ConstString("ca")), 2);
    EXPECT_EQ(s.findString(ConstString("bc"), -1, cs, 0), -1);
    EXPECT_TRUE(s.contains(ConstString(u"CAB"), ci));
    EXPECT_FALSE(s.contains(ConstString("CAB")));
}

TEST(TextCompareSearch, FindPrevBackwards) {
    ConstString s("abcabc");
    EXPECT_EQ(s.findPrev(100, ConstString("bc")), 4); // start past the end begins at the last character
    EXPECT_EQ(s.findPrev(-1, ConstString("bc")), 4);
    EXPECT_EQ(s.findPrev(3, ConstString("bc")), 1);
    EXPECT_EQ(s.findPrev(0, ConstString("bc")), -1);
    EXPECT_EQ(s.findPrev(-1, ConstString("c")), 5);
    EXPECT_EQ(s.findPrev(-1, ConstString("bcz"), 2), 4);
    EXPECT_EQ(s.findPrev(-1, ConstString("cX")), -1); // a candidate at the end does not run past it
    EXPECT_EQ(s.findPrev(-1, ConstString("ABC"), -1, ci), 3);
    EXPECT_EQ(s.findPrev(-1, ConstString("")), -1);
    EXPECT_EQ(s.findPrev(-1, ConstString("bc"), 0), -1);
    EXPECT_EQ(ConstString().findPrev(-1, ConstString("a")), -1);
    EXPECT_EQ(ConstString(u"\u20ACx\u20ACx").findPrev(-1, ConstString("\x80x")), 2);
}

TEST(TextCompareSearch, CharacterSearchForwards) {
    ConstString s("abcabc");
    EXPECT_EQ(s.findNextChar8(0, 'c', cs, 2), 2); // the end index is inclusive
    EXPECT_EQ(s.findNextChar8(0, 'c', cs, 1), -1);
    EXPECT_EQ(s.findNextChar8(3, 'c'), 5);
    EXPECT_EQ(s.findNextChar8(-3, 'a'), 0);
    EXPECT_EQ(s.findNextChar8(0, 'C'), -1);
    EXPECT_EQ(s.findNextChar8(0, 'C', ci), 2);
    EXPECT_EQ(s.findNextChar8(0, 0), -1); // the terminator is not part of the forward scan
    EXPECT_EQ(s.findNextChar16(0, u'b'), 1);
    // Single characters ignore case through the full case mapping, in both widths.
    ConstString umlauts(u"x\u00E4y");
    EXPECT_EQ(umlauts.findNextChar16(0, u'\u00C4', ci), 1);
    EXPECT_EQ(umlauts.findNextChar16(0, u'\u00C4', cs), -1);
    // From the first character, with the end index bounding the search.
    EXPECT_EQ(umlauts.findFirstChar16(u'\u00C4', true), 1);
    EXPECT_EQ(umlauts.findFirstChar16(u'\u00C4', false), -1);
    EXPECT_EQ(umlauts.findFirstChar16(u'y'), 2);
    EXPECT_EQ(umlauts.findFirstChar16(u'y', false, 2), umlauts.findNextChar16(0, u'y', cs, 2));
    EXPECT_EQ(umlauts.findNextChar8(0, '\xC4', ci), 1);
    EXPECT_EQ(ConstString("x\xE4y").findNextChar8(0, '\xC4', ci), 1);
    EXPECT_EQ(ConstString("x\xE4y").findNextChar16(0, u'\u00C4', ci), 1);
    // Characters are brought to the text's width through the ANSI code page.
    EXPECT_EQ(ConstString("ab\x80").findNextChar16(0, u'\u20AC'), 2);
    EXPECT_EQ(ConstString(u"ab\u20AC").findNextChar8(0, '\x80'), 2);
    EXPECT_EQ(ConstString("ab?").findNextChar16(0, u'\u4E00'), 2); // no ANSI form: the default character
}

TEST(TextCompareSearch, CharacterSearchBackwards) {
    ConstString s("abcabc");
    EXPECT_EQ(s.findPrevChar8(-1, 'a'), 3);
    EXPECT_EQ(s.findPrevChar8(2, 'a'), 0);
    EXPECT_EQ(s.findPrevChar8(99, 'b'), 4);
    EXPECT_EQ(s.findPrevChar8(-1, 'A', ci), 3);
    EXPECT_EQ(s.findPrevChar8(-1, 'z'), -1);
    // A start of -1 begins on the terminator position.
    EXPECT_EQ(ConstString(u"abc").findPrevChar16(-1, 0), 3);
    EXPECT_EQ(s.findPrevChar8(-1, 0), 6);
    EXPECT_EQ(s.findPrevChar8(2, 0), -1);
    EXPECT_EQ(ConstString("").findPrevChar8(-1, 0), -1);
    EXPECT_EQ(ConstString(u"\u00E4bc").findPrevChar16(-1, u'\u00C4', ci), 0);
}

TEST(TextCompareSearch, CountOccurrences) {
    ConstString banana("banana");
    EXPECT_EQ(banana.countOccurrences8('a'), 3);
    EXPECT_EQ(banana.countOccurrences8('a', 2), 2);
    EXPECT_EQ(banana.countOccurrences8('a', -4), 3);
    EXPECT_EQ(banana.countOccurrences8('A'), 0);
    EXPECT_EQ(banana.countOccurrences8('A', 0, ci), 3);
    EXPECT_EQ(banana.countOccurrences16(u'n'), 2);
    EXPECT_EQ(banana.countOccurrences8('n', 99), 0);
    EXPECT_EQ(ConstString(u"\u20ACx\u20AC").countOccurrences8('\x80'), 2);
    EXPECT_EQ(ConstString("\x80x\x80").countOccurrences16(u'\u20AC'), 2);
    EXPECT_EQ(ConstString().countOccurrences8('a'), 0);
}

TEST(TextCompareSearch, FirstDifferentPosition) {
    EXPECT_EQ(ConstString("abc").getFirstDifferent(ConstString("abcd")), 3);
    EXPECT_EQ(ConstString("abcd").getFirstDifferent(ConstString("abc")), 3);
    EXPECT_EQ(ConstString("abc").getFirstDifferent(ConstString("abc")), -1);
    EXPECT_EQ(ConstString("abc").getFirstDifferent(ConstString("aXc")), 1);
    EXPECT_EQ(ConstString("ABC").getFirstDifferent(ConstString(u"abd"), ci), 2);
    EXPECT_EQ(ConstString(u"\u00C4b").getFirstDifferent(ConstString(u"\u00E4b"), ci), -1);
    EXPECT_EQ(ConstString(u"\u00C4b").getFirstDifferent(ConstString(u"\u00E4b"), cs), 0);
    EXPECT_EQ(ConstString("x\x80").getFirstDifferent(ConstString(u"x\u20AC")), -1);
    EXPECT_EQ(ConstString().getFirstDifferent(ConstString("")), -1);
    EXPECT_EQ(ConstString().getFirstDifferent(ConstString("a")), 0);
}

TEST(TextCompareSearch, StringOperandsAreNotConverted) {
    // Comparing and searching read each operand in its own width and never change it.
    String a = narrow("abc");
    String b = wideOf(u"xabc");
    EXPECT_EQ(b.findNext(0, a), 1);
    EXPECT_LT(a.compare(b), 0);
    EXPECT_GT(b.compare(a), 0);
    EXPECT_TRUE(b.endsWith(a));
    EXPECT_FALSE(a.isWide());
    EXPECT_TRUE(b.isWide());
}

} // namespace
} // namespace Korvane

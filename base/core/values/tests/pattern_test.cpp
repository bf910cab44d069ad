#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/values/cmregularexpression.h"
#include "base/core/values/tests/valuestesthelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

using namespace ValuesTest;

std::u16string patternText(const CmRegularExpression& expression) {
    return std::u16string(expression.getPattern().text16());
}

// The backtracking definition of a match, step by step: a '*' is replaced by '?' while every start
// position from the current one to the last character is tried. Exponential, so only for short inputs;
// the production matcher must agree with it everywhere. A backslash at the very end matches nothing.
struct Backtracking {
    std::u16string pattern;
    bool caseSensitive;

    static char16 fold(char16 c) { return ConstString::toLowerWide(c); }

    bool match(const std::u16string& text, size_t t, size_t p) {
        const size_t n = pattern.size();
        const size_t length = text.size();
        while (p < n) {
            if (pattern[p] == u'?') {
                return match(text, t, p + 1) || (t < length && match(text, t + 1, p + 1));
            }
            if (pattern[p] == u'*') {
                if (t == length && p == n - 1) return true;
                pattern[p] = u'?';
                bool found = false;
                for (size_t j = t; j < length && !found; ++j)
                    found = match(text, j, p);
                pattern[p] = u'*';
                return found;
            }
            if (pattern[p] == u'\\') {
                ++p;
                if (p == n) return false;
            }
            if (t == length) return false;
            char16 a = pattern[p];
            char16 b = text[t];
            if (caseSensitive ? a != b : fold(a) != fold(b)) return false;
            ++t;
            ++p;
        }
        return t == length;
    }

    bool matches(const std::u16string& text) {
        if (CmRegularExpression::isWildcardPattern(ConstString(pattern.c_str()))) return match(text, 0, 0);
        ConstString a(pattern.c_str());
        ConstString b(text.c_str());
        return caseSensitive ? a.equalsWide(text.c_str()) : a.compare(b, ConstString::caseInsensitive) == 0;
    }
};

TEST(ValuesPattern, ClassAndRegistration) {
    CmRegularExpression expression(u"a*", false);
    const MetaClass* record = expression.getMetaClass();
    ASSERT_NE(record, nullptr);
    FObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    auto* fresh = static_cast<CmRegularExpression*>(made);
    EXPECT_TRUE(fresh->getPattern().isEmpty());
    EXPECT_TRUE(fresh->isCaseSensitive());
    EXPECT_TRUE(fresh->matches(u""));
    EXPECT_FALSE(fresh->matches(u"x"));
    fresh->release();

    CmObject* copy = expression.clone();
    ASSERT_NE(copy, nullptr);
    auto* cloned = static_cast<CmRegularExpression*>(copy);
    EXPECT_EQ(patternText(*cloned), u"a*");
    EXPECT_FALSE(cloned->isCaseSensitive());
    // Identity equality: a copy with the same pattern is another object.
    EXPECT_FALSE(cloned->equals(&expression));
    EXPECT_TRUE(expression.equals(&expression));
    copy->release();
}

TEST(ValuesPattern, MatchTable) {
    struct Case {
        const char16* pattern;
        bool caseSensitive;
        const char16* text;
        bool expected;
    };
    const Case cases[] = {
        // '?' is one character or none.
        {u"a?c", true, u"ac", true},
        {u"a?c", true, u"abc", true},
        {u"a?c", true, u"abbc", false},
        {u"a?c", false, u"ABC", true},
        {u"a?c", true, u"ABC", false},
        // '*' is any run; at the end of the text it matches only as the last pattern character.
        {u"*.wav", true, u".wav", true},
        {u"*.wav", true, u"loop.wav", true},
        {u"*.wav", true, u"loop.wave", false},
        {u"*.wav", false, u"Loop.WAV", true},
        {u"a*", true, u"a", true},
        {u"a*", true, u"abc", true},
        {u"*", true, u"", true},
        {u"*", true, u"anything", true},
        {u"*?", true, u"", false},
        {u"*?", true, u"x", true},
        {u"*a", true, u"a", true},
        {u"a*b", true, u"ab", true},
        {u"a*b", true, u"a", false},
        {u"a*?b", true, u"ab", true},
        {u"*a*", true, u"a", true},
        {u"?*", true, u"", true}, // the zero-length "?" leaves the "*" last
        {u"", true, u"", true},
        {u"", true, u"a", false},
        // Escapes take the next character literally.
        {u"x\\*", true, u"x*", true},
        {u"x\\*", true, u"xy", false},
        {u"x\\*", true, u"x", false},
        {u"\\\\", true, u"\\", true},
        {u"\\\\", true, u"\\\\", false},
        {u"\\?", true, u"?", true},
        {u"\\?", true, u"", false},
        {u"\\**", true, u"*abc", true},
        {u"\\**", true, u"abc", false},
        // An unescaped "**" makes the pattern plain text.
        {u"a**b", true, u"a**b", true},
        {u"a**b", true, u"axb", false},
        {u"a**b", true, u"A**B", false},
        {u"a**b", false, u"A**B", true},
        {u"**", true, u"**", true},
        {u"**", true, u"x", false},
        // A backslash with nothing after it matches nothing.
        {u"a\\", true, u"a", false},
        {u"a\\", true, u"a\\", false},
        {u"\\", true, u"", false},
        // Case folding covers characters beyond ASCII.
        {u"\u00E9t\u00E9", false, u"\u00C9T\u00C9", true},
        {u"\u00E9t\u00E9", true, u"\u00C9T\u00C9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(String(c.pattern).text8()) << " / "
                                        << std::string(String(c.text).text8()) << " cs=" << c.caseSensitive);
        CmRegularExpression expression(c.pattern, c.caseSensitive);
        EXPECT_EQ(expression.matches(c.text), c.expected);
        Backtracking reference{c.pattern, c.caseSensitive};
        EXPECT_EQ(reference.matches(c.text), c.expected);
    }
    // A null text is the empty text; a null pattern the empty pattern.
    EXPECT_TRUE(CmRegularExpression(u"*", true).matches(nullptr));
    EXPECT_TRUE(CmRegularExpression(nullptr, true).matches(u""));
}

TEST(ValuesPattern, WildcardPatternTest) {
    struct Case {
        const char16* pattern;
        bool expected;
    };
    const Case cases[] = {
        {u"", true},     {u"*", true},     {u"**", false},    {u"a**", false},
        {u"\\**", true}, {u"a\\**", true}, {u"\\\\**", true}, // a pair preceded by a backslash never counts
        {u"***", false}, {u"*a*", true},   {u"\\***", false}, {u"?*?", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CmRegularExpression::isWildcardPattern(ConstString(c.pattern)), c.expected)
            << std::string(String(c.pattern).text8());
}

// Every pattern over a small alphabet up to five characters against every text up to four characters:
// the matcher agrees with the backtracking definition, case-sensitive and not.
TEST(ValuesPattern, AgreesWithBacktrackingEverywhere) {
    const std::u16string patternAlphabet = u"aA*?\\";
    const std::u16string textAlphabet = u"aAb";
    auto allWords = [](const std::u16string& alphabet, size_t maxLength) {
        std::vector<std::u16string> words{u""};
        for (size_t begin = 0, length = 1; length <= maxLength; ++length) {
            size_t end = words.size();
            for (size_t i = begin; i < end; ++i)
                for (char16 c : alphabet)
                    words.push_back(words[i] + c);
            begin = end;
        }
        return words;
    };
    const auto patterns = allWords(patternAlphabet, 5);
    const auto texts = allWords(textAlphabet, 4);
    int mismatches = 0;
    for (bool caseSensitive : {true, false}) {
        for (const auto& pattern : patterns) {
            CmRegularExpression expression(pattern.c_str(), caseSensitive);
            Backtracking reference{pattern, caseSensitive};
            for (const auto& text : texts) {
                if (expression.matches(text.c_str()) != reference.matches(text)) {
                    if (++mismatches <= 5)
                        ADD_FAILURE() << "pattern " << std::string(String(pattern.c_str()).text8()) << " text "
                                      << std::string(String(text.c_str()).text8()) << " cs " << caseSensitive;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Patterns that make a backtracking search explode finish on long texts.
TEST(ValuesPattern, LongTextsWithManyStars) {
    std::u16string text(20000, u'a');
    EXPECT_FALSE(CmRegularExpression(u"*a*a*a*a*b", true).matches(text.c_str()));
    EXPECT_FALSE(CmRegularExpression(u"*a*a*a*a*a*a*a*a*a*a*b", false).matches(text.c_str()));
    EXPECT_TRUE(CmRegularExpression(u"*a*a*a*a*a", true).matches(text.c_str()));
    EXPECT_FALSE(CmRegularExpression(u"?a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?ab", true).matches(text.c_str()));
    text.back() = u'b';
    EXPECT_TRUE(CmRegularExpression(u"*a*a*a*a*b", true).matches(text.c_str()));
    EXPECT_TRUE(CmRegularExpression(u"*A*A*A*A*B", false).matches(text.c_str()));
}

Bytes flag(bool value) {
    return {uint8(value ? 1 : 0), 0};
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ValuesPattern, ArchiveFormIsTheRecordAndAFlag) {
    struct Case {
        const char16* pattern;
        bool caseSensitive;
        Bytes bytes;
    };
    const Case cases[] = {
        // A wide pattern travels as UTF-8, a zero and the marker EF BB BF.
        {u"*.wav", false, concat(record(9, {'*', '.', 'w', 'a', 'v', 0, 0xEF, 0xBB, 0xBF}), flag(false))},
        {u"\u00E9?", true, concat(record(7, {0xC3, 0xA9, '?', 0, 0xEF, 0xBB, 0xBF}), flag(true))},
        {u"", true, concat(record(0, {}), flag(true))},
    };
    for (const Case& c : cases) {
        CmRegularExpression expression(c.pattern, c.caseSensitive);
        FMemoryStream out;
        StreamOnlyArchive writer(&out, true);
        ASSERT_TRUE(expression.write(writer));
        EXPECT_EQ(contentOf(out), c.bytes);

        ByteSource source(c.bytes);
        CmRegularExpression back(u"old", !c.caseSensitive);
        ASSERT_TRUE(back.read(source.archive));
        EXPECT_EQ(patternText(back), c.pattern);
        EXPECT_EQ(back.isCaseSensitive(), c.caseSensitive);

        FMemoryStream again;
        StreamOnlyArchive rewriter(&again, true);
        ASSERT_TRUE(back.write(rewriter));
        EXPECT_EQ(contentOf(again), c.bytes);
    }
}

TEST(ValuesPattern, EightBitRecordStaysEightBitUntilUsed) {
    const Bytes bytes = concat(textRecord("A?c"), {7, 0}); // any non-zero flag reads as true
    ByteSource source(bytes);
    CmRegularExpression expression;
    ASSERT_TRUE(expression.read(source.archive));
    EXPECT_TRUE(expression.isCaseSensitive());
    EXPECT_FALSE(expression.getPattern().isWide());

    FMemoryStream out;
    StreamOnlyArchive writer(&out, true);
    ASSERT_TRUE(expression.write(writer));
    EXPECT_EQ(contentOf(out), concat(textRecord("A?c"), flag(true)));

    // Matching widens the pattern; it is written as wide text from then on.
    EXPECT_TRUE(expression.matches(u"Ac"));
    EXPECT_TRUE(expression.getPattern().isWide());
    FMemoryStream wide;
    StreamOnlyArchive wideWriter(&wide, true);
    ASSERT_TRUE(expression.write(wideWriter));
    EXPECT_EQ(contentOf(wide), concat(record(7, {'A', '?', 'c', 0, 0xEF, 0xBB, 0xBF}), flag(true)));
}

TEST(ValuesPattern, FlagFollowsTheStreamByteOrder) {
    CmRegularExpression expression(u"x", true);
    FMemoryStream out;
    out.byteOrder = FStreamer::kBigEndian;
    StreamOnlyArchive writer(&out, true);
    ASSERT_TRUE(expression.write(writer));
    EXPECT_EQ(contentOf(out), (Bytes{0, 0, 0, 5, 'x', 0, 0xEF, 0xBB, 0xBF, 0, 1}));
}

TEST(ValuesPattern, DamagedRecordsAreRefusedAndChangeNothing) {
    const Bytes good = concat(record(9, {'*', '.', 'w', 'a', 'v', 0, 0xEF, 0xBB, 0xBF}), flag(false));
    const Bytes damaged[] = {
        {},                                            // nothing at all
        {9, 0},                                        // count cut short
        Bytes(good.begin(), good.begin() + 8),         // record cut short
        Bytes(good.begin(), good.end() - 2),           // flag missing
        Bytes(good.begin(), good.end() - 1),           // flag cut short
        concat(record(60000, {'a', 'b'}), flag(true)), // count beyond what a record may hold
        concat(record(0x7FFFFFFF, {'a'}), flag(true)), // count beyond the bytes there
    };
    for (const Bytes& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        ByteSource source(bytes);
        CmRegularExpression expression(u"keep", true);
        EXPECT_FALSE(expression.read(source.archive));
        EXPECT_EQ(patternText(expression), u"keep");
        EXPECT_TRUE(expression.isCaseSensitive());
    }
}

TEST(ValuesPattern, AttributeForm) {
    IPtr<FAttributes> attributes(new FAttributes, false);
    CmRegularExpression expression(u"*.aif", false);
    ASSERT_TRUE(expression.storeAttributes(*attributes));
    ASSERT_NE(attributes->getString16("Expression"), nullptr);
    EXPECT_EQ(std::u16string(attributes->getString16("Expression")), u"*.aif");
    EXPECT_EQ(attributes->getIntValue("CaseSensitive"), 0);

    CmRegularExpression back(u"old", true);
    ASSERT_TRUE(back.restoreAttributes(*attributes));
    EXPECT_EQ(patternText(back), u"*.aif");
    EXPECT_FALSE(back.isCaseSensitive());
    EXPECT_TRUE(back.matches(u"LOOP.AIF"));

    // An 8-bit pattern is stored as wide text.
    ByteSource source(concat(textRecord("ab"), flag(true)));
    CmRegularExpression narrow;
    ASSERT_TRUE(narrow.read(source.archive));
    ASSERT_TRUE(narrow.storeAttributes(*attributes));
    EXPECT_EQ(std::u16string(attributes->getString16("Expression")), u"ab");
    EXPECT_EQ(attributes->getIntValue("CaseSensitive"), 1);

    // Without "CaseSensitive" the flag stays; without "Expression" the pattern is empty.
    IPtr<FAttributes> partial(new FAttributes, false);
    partial->setString16("Expression", u"x?");
    CmRegularExpression kept(u"old", false);
    ASSERT_TRUE(kept.restoreAttributes(*partial));
    EXPECT_EQ(patternText(kept), u"x?");
    EXPECT_FALSE(kept.isCaseSensitive());

    IPtr<FAttributes> empty(new FAttributes, false);
    ASSERT_TRUE(kept.restoreAttributes(*empty));
    EXPECT_TRUE(kept.getPattern().isEmpty());
    EXPECT_FALSE(kept.isCaseSensitive());
    EXPECT_TRUE(kept.matches(u""));
}

} // namespace
} // namespace Korvane

#include "base/core/object/classfactory.h"
#include "base/core/values/cmtokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

struct Step {
    const char16* delimiters;
    const char16* token;
    char16 lastDelimiter;
};

void runSteps(CmTokens& tokens, const std::vector<Step>& steps) {
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        const char16* token = tokens.nextToken(step.delimiters);
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(std::u16string(token), step.token);
        EXPECT_EQ(tokens.getLastDelimiter(), step.lastDelimiter);
    }
}

TEST(ValuesTokens, TokenSequences) {
    struct Case {
        const char16* source;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // Runs of delimiters are skipped; a trailing run keeps the last delimiter, the end gives 0.
        {u"  a,b;;c ",
         {{u" ,;", u"a", u','},
          {u" ,;", u"b", u';'},
          {u" ,;", u"c", u' '},
          {u" ,;", u"", u' '},
          {u" ,;", u"", 0},
          {u" ,;", u"", 0}}},
        // The set may change from step to step: ',' is not a delimiter of the second step.
        {u"a,b", {{u",", u"a", u','}, {u";", u",b", 0}}},
        // An empty or missing set gives the remaining text as one token.
        {u"a, b", {{u"", u"a, b", 0}, {u"", u"", 0}}},
        {u"x y", {{nullptr, u"x y", 0}}},
        // An empty source gives the empty token at once.
        {u"", {{u",", u"", 0}}},
        {nullptr, {{u",", u"", 0}}},
        // Only delimiters: the first step skips them and leaves the constructor's '\n'.
        {u",,,", {{u",", u"", u'\n'}, {u",", u"", 0}}},
        // Membership is exact: case and neighbouring characters do not count.
        {u"aAbB", {{u"A", u"a", u'A'}, {u"b", u"A", u'b'}, {u"b", u"B", 0}}},
        // Characters beyond 8 bits.
        {u"\u00E9\u2014\u00E8", {{u"\u2014", u"\u00E9", u'\u2014'}, {u"\u2014", u"\u00E8", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source ? std::string(String(c.source).text8()) : std::string("(null)"));
        CmTokens tokens(c.source);
        EXPECT_EQ(tokens.getLastDelimiter(), u'\n');
        runSteps(tokens, c.steps);
    }
}

TEST(ValuesTokens, PositionAndReset) {
    CmTokens tokens(u"ab cd");
    EXPECT_EQ(tokens.getPosition(), 0);
    tokens.nextToken(u" ");
    EXPECT_EQ(tokens.getPosition(), 2); // on the delimiter that ended the token
    tokens.nextToken(u" ");
    EXPECT_EQ(tokens.getPosition(), 5);

    // Reset goes back to the start; token and last delimiter stay until the next step.
    tokens.reset();
    EXPECT_EQ(tokens.getPosition(), 0);
    EXPECT_EQ(std::u16string(tokens.getToken().text16()), u"cd");
    EXPECT_EQ(tokens.getLastDelimiter(), 0);
    runSteps(tokens, {{u" ", u"ab", u' '}});
}

TEST(ValuesTokens, CopiesStartAtTheBeginning) {
    CmTokens original(u"one two three");
    original.nextToken(u" ");
    original.nextToken(u" ");

    CmTokens copy(original);
    EXPECT_EQ(copy.getPosition(), 0);
    EXPECT_EQ(std::u16string(copy.getToken().text16()), u"two");
    EXPECT_EQ(copy.getLastDelimiter(), u' ');
    runSteps(copy, {{u" ", u"one", u' '}});
    // The original goes on where it was.
    runSteps(original, {{u" ", u"three", 0}});

    CmTokens assigned(u"other text");
    assigned.nextToken(u" ");
    assigned = original;
    EXPECT_EQ(assigned.getPosition(), 0);
    EXPECT_EQ(std::u16string(assigned.getSource().text16()), u"one two three");
    EXPECT_EQ(std::u16string(assigned.getToken().text16()), u"three");
    EXPECT_EQ(assigned.getLastDelimiter(), 0);

    // Self-assignment changes nothing, not even the position.
    CmTokens& self = assigned;
    assigned.nextToken(u" ");
    assigned = self;
    EXPECT_EQ(assigned.getPosition(), 3);

    CmObject* clone = original.clone();
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->isTypeOf("CmTokens", false));
    auto* cloned = static_cast<CmTokens*>(clone);
    EXPECT_EQ(cloned->getPosition(), 0);
    EXPECT_EQ(std::u16string(cloned->getToken().text16()), u"three");
    runSteps(*cloned, {{u" ", u"one", u' '}});
    clone->release();
}

TEST(ValuesTokens, EqualOrderedAndHashedBySource) {
    CmTokens a(u"alpha beta");
    CmTokens b(u"alpha beta");
    CmTokens c(u"alpha gamma");
    a.nextToken(u" ");
    EXPECT_TRUE(a.equals(&b));
    EXPECT_TRUE(b.equals(&a));
    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_EQ(a.hash(97), b.hash(97));
    EXPECT_FALSE(a.equals(&c));
    EXPECT_LT(a.compare(&c), 0);
    EXPECT_GT(c.compare(&a), 0);
    EXPECT_EQ(a.hash(0), 0u);

    // Another class with the same text is compared by identity.
    CmString text(u"alpha beta");
    EXPECT_FALSE(a.equals(&text));
    EXPECT_NE(a.compare(&text), 0);
}

TEST(ValuesTokens, ClassRecordMakesAnEmptyTokenizer) {
    CmTokens tokens(u"x");
    FObject* made = tokens.getMetaClass()->createInstance();
    ASSERT_NE(made, nullptr);
    auto* fresh = static_cast<CmTokens*>(made);
    EXPECT_EQ(std::u16string(fresh->nextToken(u",")), u"");
    EXPECT_EQ(fresh->getLastDelimiter(), 0);
    EXPECT_EQ(fresh->getPosition(), 0);
    made->release();
}

} // namespace
} // namespace Korvane

#include "base/platform/text/stringmatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

std::vector<uint32> markedOf(const StringMatchResult& result) {
    std::vector<uint32> bits;
    for (uint32 i = 0; i < result.marked.getBitCount(); ++i)
        if (result.marked.getBit(i)) bits.push_back(i);
    return bits;
}

TEST(StringMatcher, KindsScoresAndMarks) {
    struct Case {
        const char16* pattern;
        const char16* name;
        bool matches;
        int32 kind;
        int32 score;
        std::vector<uint32> marked;
    };
    const Case cases[] = {
        {u"pia", u"Piano", true, StringMatchResult::kPrefix, 0, {}},
        {u"ano", u"Piano", true, StringMatchResult::kContained, 0, {2, 3, 4}},
        {u"ANO", u"piano", true, StringMatchResult::kContained, 0, {2, 3, 4}},
        {u"pnao", u"Piano", true, StringMatchResult::kResembles, 0, {0, 2, 3, 4}},
        // Fewer than three characters that occur in the pattern, however long the name.
        {u"xyz", u"abcdefxy", false, 0, 0, {}},
        // A distance of ten or more.
        {u"abc", u"aaaaaaaaaaaabbbbbbbbc", false, 0, 0, {}},
        {u"pia", u"", false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        IPtr<IStringMatcher> matcher(createStringMatcher(c.pattern), false);
        StringMatchResult result;
        result.kind = 77;
        result.score = 77;
        ASSERT_EQ(matcher->match(c.name, &result), c.matches);
        if (!c.matches) {
            EXPECT_EQ(result.kind, 77); // untouched
            continue;
        }
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.score, c.score);
        EXPECT_EQ(markedOf(result), c.marked);
    }
    IPtr<IStringMatcher> matcher(createStringMatcher(u"x"), false);
    EXPECT_FALSE(matcher->match(nullptr, nullptr));
    EXPECT_TRUE(matcher->match(u"xylophone", nullptr));
}

TEST(StringMatcher, ScoreIsDistanceOverMarked) {
    // "strngs" against "strings": one insertion, six characters that occur in the pattern: 1 / 6 = 0.
    // "abcd" against "dcbaxx": distance 6 (4 + 2), four marked: 6 / 4 = 1.
    IPtr<IStringMatcher> matcher(createStringMatcher(u"abcd"), false);
    StringMatchResult result;
    ASSERT_TRUE(matcher->match(u"dcbaxx", &result));
    EXPECT_EQ(result.kind, StringMatchResult::kResembles);
    EXPECT_EQ(result.score, 1);
}

IPtr<IObjectDescriptionList> descriptionsOf(const std::vector<const char16*>& names) {
    IPtr<IObjectDescriptionList> list(createObjectDescriptionList(), false);
    for (const char16* name : names)
        EXPECT_TRUE(list->addDescription(nullptr, name, u"about"));
    return list;
}

std::vector<std::u16string> namesOf(IStringMatchList* matches) {
    std::vector<std::u16string> names;
    for (int32 i = 0; i < matches->count(); ++i)
        names.emplace_back(matches->getObjectAt(i)->getName());
    return names;
}

TEST(StringMatcher, MatchListKeepsTheBestKindAndScore) {
    struct Case {
        const char16* pattern;
        std::vector<const char16*> names;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        // A prefix match beside resemblances: only the prefix match.
        {u"pia", {u"Pita", u"Piano", u"Pizza", u"Organ"}, {u"Piano"}},
        // Resemblances only: those of the lowest score, in reverse order of the list.
        {u"pnao", {u"Piano", u"Panio", u"Organ", u"Pinao"}, {u"Pinao", u"Panio", u"Piano"}},
        // Contained and prefix matches of equal score: reverse order.
        {u"an", {u"Anvil", u"Piano", u"Bass"}, {u"Piano", u"Anvil"}},
        {u"zzz", {u"Piano"}, {}},
    };
    for (const Case& c : cases) {
        IPtr<IObjectDescriptionList> list = descriptionsOf(c.names);
        IPtr<IStringMatcher> matcher(createStringMatcher(c.pattern), false);
        IPtr<IStringMatchList> matches(matcher->createMatchList(list.get()), false);
        ASSERT_TRUE(matches);
        EXPECT_EQ(namesOf(matches.get()), c.expected);
        EXPECT_EQ(matches->getObjectAt(-1), nullptr);
        EXPECT_EQ(matches->getResultAt(matches->count()), nullptr);
    }
}

TEST(StringMatcher, DescriptionsHoldTheirObjectAndCopies) {
    IPtr<FObject> object(new FObject, false);
    IPtr<IObjectDescriptionList> list(createObjectDescriptionList(), false);
    std::u16string name = u"Grand";
    ASSERT_TRUE(list->addDescription(object.get(), name.c_str(), u"a piano"));
    name = u"xxxxx"; // the list keeps its own copy
    EXPECT_EQ(list->count(), 1);
    IObjectDescription* description = list->getDescriptionAt(0);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->getObject(), static_cast<FUnknown*>(object.get()));
    EXPECT_EQ(std::u16string(description->getName()), u"Grand");
    EXPECT_EQ(std::u16string(description->getDescription()), u"a piano");
    EXPECT_EQ(list->getDescriptionAt(1), nullptr);
    // Interfaces answer their own identifiers.
    IObjectDescription* queried = nullptr;
    ASSERT_EQ(description->queryInterface(IObjectDescription::iid.toTUID(), reinterpret_cast<void**>(&queried)),
              kResultOk);
    EXPECT_EQ(queried, description);
    queried->release();
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(list->queryInterface(IStringMatcher::iid.toTUID(), &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    list->removeAll();
    EXPECT_EQ(list->count(), 0);
}

} // namespace
} // namespace Korvane

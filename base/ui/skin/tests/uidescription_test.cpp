#include "base/ui/skin/skinloadcontext.h"
#include "base/ui/skin/uidescription.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

TEST(UiSkinDescription, CreateMakesElementsOnlyForKindsWithAClass) {
    for (int32 kind : {16, 18, 19, 24, 25, -1, 111})
        EXPECT_EQ(SkinElement::create(kind), nullptr) << kind;
    for (int32 kind : {0, 1, 2, 22, 47, 110}) {
        std::unique_ptr<SkinElement> element(SkinElement::create(kind));
        ASSERT_NE(element, nullptr) << kind;
        EXPECT_EQ(element->getKind(), kind);
    }
}

TEST(UiSkinDescription, ElementKeepsAttributesTextAndChildren) {
    SkinElement element(46);
    element.setAttribute("name", "Top");
    element.setAttribute("name", "Other");
    element.setAttribute("size", nullptr);
    EXPECT_STREQ(element.getAttribute("name"), "Other");
    EXPECT_STREQ(element.getAttribute("size"), "");
    EXPECT_EQ(element.getAttribute("missing"), nullptr);
    EXPECT_EQ(element.countAttributes(), 2);
    element.appendText("ab", 2);
    element.appendText("cdef", 1);
    EXPECT_EQ(element.getText(), "abc");
    element.addChild(new SkinElement(51));
    element.addChild(nullptr);
    ASSERT_EQ(element.countChildren(), 1);
    EXPECT_EQ(element.getChild(0)->getKind(), 51);
    EXPECT_EQ(element.getChild(1), nullptr);
    EXPECT_EQ(element.getChild(-1), nullptr);

    SkinCommentElement comment(" one");
    comment.append(" two");
    EXPECT_EQ(comment.getKind(), SkinElement::kComment);
    EXPECT_EQ(comment.getText(), " one two");
}

TEST(UiSkinDescription, SectionsAreMadeUnderTheRootOnFirstItem) {
    UIDescription description;
    ASSERT_NE(description.getRoot(), nullptr);
    EXPECT_EQ(description.getRoot()->getKind(), SkinElement::kSkin);
    EXPECT_EQ(description.getHeader(), nullptr);
    EXPECT_FALSE(description.hasScheme());

    description.addSchemeItem(new SkinElement(22));
    description.addSchemeItem(new SkinElement(38));
    description.addResource(nullptr);
    description.addTemplate(new SkinElement(SkinElement::kTemplate));
    ASSERT_TRUE(description.hasScheme());
    EXPECT_EQ(description.getScheme()->getKind(), SkinElement::kScheme);
    EXPECT_EQ(description.getScheme()->countChildren(), 2);
    EXPECT_EQ(description.getResources(), nullptr);
    EXPECT_EQ(description.getTemplates()->getKind(), SkinElement::kTemplates);
    ASSERT_EQ(description.getRoot()->countChildren(), 2);
    EXPECT_EQ(description.getRoot()->getChild(0), description.getScheme());
    EXPECT_EQ(description.getRoot()->getChild(1), description.getTemplates());

    UIDescription derived;
    derived.takeOver(&description);
    EXPECT_EQ(derived.getBase(), &description);
    EXPECT_FALSE(derived.isFinished());
    derived.finish();
    EXPECT_TRUE(derived.isFinished());
}

TEST(UiSkinDescription, ConditionTest) {
    SkinLoadContext context;
    context.define("hidpi");
    context.define("mac");
    struct Case {
        const char8* condition;
        bool expected;
    } cases[] = {
        {"", true},
        {"hidpi", true},
        {"linux", false},
        {"NOT linux", true},
        {"NOT hidpi", false},
        {"hidpi AND mac", true},
        {"hidpi AND linux", false},
        {"linux OR mac", true},
        {"linux OR NOT mac", false},
        {"linux AND mac OR hidpi", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(context.testCondition(c.condition), c.expected) << c.condition;
    EXPECT_TRUE(context.testCondition(nullptr));
}

} // namespace
} // namespace Korvane

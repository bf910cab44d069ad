#include "base/ui/skin/skindescriptionreader.h"
#include "base/ui/skin/skinloadcontext.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Korvane {
namespace {

std::string readFixture() {
    std::ifstream file(KR_TEST_DATA_DIR "/skin/tests/data/skin.xml", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Result {
    bool ok = false;
    int32 error = 0;
    std::unique_ptr<UIDescription> description;
};

Result read(const std::string& text, SkinLoadContext* context = nullptr, int32 mask = 255) {
    SkinDescriptionReader reader(text.data(), static_cast<int32>(text.size()));
    reader.setSectionMask(mask);
    Result result;
    result.ok = reader.parse(context);
    result.error = reader.getErrorCode();
    result.description.reset(reader.takeDescription(true));
    return result;
}

int32 countOf(const SkinElement* element) {
    return element ? element->countChildren() : 0;
}

// Restores the global options a test changes.
class IoSkinReaderOptions : public ::testing::Test {
protected:
    void TearDown() override {
        setSkinOptions(0);
        SkinSchemeRegistry::setInstance(nullptr);
    }
};

TEST(IoSkinReader, TagTable) {
    EXPECT_EQ(SkinDescriptionReader::findTag("unknown"), 0);
    EXPECT_EQ(SkinDescriptionReader::findTag("color"), 22);
    EXPECT_EQ(SkinDescriptionReader::findTag("template"), 47);
    EXPECT_EQ(SkinDescriptionReader::findTag("tabcluster"), 110);
    EXPECT_EQ(SkinDescriptionReader::findTag("Color"), -1);
    EXPECT_EQ(SkinDescriptionReader::findTag(nullptr), -1);
    EXPECT_STREQ(SkinDescriptionReader::getTagName(84), "a");
    EXPECT_EQ(SkinDescriptionReader::getTagName(111), nullptr);
}

TEST(IoSkinReader, ReadsFixtureIntoItsSections) {
    Result r = read(readFixture());
    ASSERT_TRUE(r.ok) << r.error;
    UIDescription& d = *r.description;
    EXPECT_TRUE(d.isFinished());
    EXPECT_TRUE(d.isHeaderProcessed());

    ASSERT_EQ(countOf(d.getHeader()), 2);
    EXPECT_EQ(d.getHeader()->getChild(0)->getKind(), 4);
    EXPECT_STREQ(d.getHeader()->getChild(0)->getAttribute("name"), "Test Skin");
    EXPECT_STREQ(d.getHeader()->getChild(1)->getAttribute("file"), "common.xml");

    // Knob, the collection (with its bitmap and property), Meter, and the variant's Knob2x.
    const SkinElement* resources = d.getResources();
    ASSERT_EQ(countOf(resources), 4);
    EXPECT_STREQ(resources->getChild(0)->getAttribute("frames"), "64");
    const SkinElement* collection = resources->getChild(1);
    EXPECT_EQ(collection->getKind(), 11);
    ASSERT_EQ(collection->countChildren(), 2);
    EXPECT_STREQ(collection->getChild(0)->getAttribute("name"), "Play");
    EXPECT_EQ(collection->getChild(1)->getKind(), 42);
    EXPECT_EQ(resources->getChild(2)->getKind(), 9);
    EXPECT_STREQ(resources->getChild(3)->getAttribute("name"), "Knob2x");

    const SkinElement* scheme = d.getScheme();
    ASSERT_EQ(countOf(scheme), 4);
    EXPECT_EQ(scheme->getChild(0)->getKind(), 22);
    EXPECT_STREQ(scheme->getChild(1)->getAttribute("color"), "#E0E0E0");
    EXPECT_EQ(scheme->getChild(2)->getKind(), 38);
    EXPECT_EQ(scheme->getChild(3)->getKind(), 23);

    ASSERT_EQ(countOf(d.getScripts()), 1);
    EXPECT_EQ(d.getScripts()->getChild(0)->getText(), "local x = 1\nif x < 2 then y = \"a\" end\n");
    ASSERT_EQ(countOf(d.getDefinitions()), 1);
    EXPECT_STREQ(d.getDefinitions()->getChild(0)->getAttribute("value"), "640");

    ASSERT_EQ(countOf(d.getTemplates()), 1);
    const SkinElement* main = d.getTemplates()->getChild(0);
    EXPECT_STREQ(main->getAttribute("size"), "640,480");
    ASSERT_EQ(main->countChildren(), 2); // comments are left out by default
    const SkinElement* top = main->getChild(0);
    ASSERT_EQ(top->countChildren(), 2);
    EXPECT_EQ(top->getChild(0)->getKind(), 60);
    EXPECT_STREQ(top->getChild(0)->getAttribute("param"), "vol");
    EXPECT_STREQ(top->getChild(1)->getAttribute("text"), "Volume & Pan");
    EXPECT_EQ(main->getChild(1)->getChild(0)->getKind(), 51);
    // Sections are not elements of their own inside the tree, and nothing stray reached the root.
    EXPECT_EQ(d.getRoot()->countChildren(), 6);
}

TEST(IoSkinReader, FalseVariantLeavesOutOnlyItsContent) {
    SkinLoadContext plain;
    Result r = read(readFixture(), &plain);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(countOf(r.description->getResources()), 3);
    EXPECT_STREQ(r.description->getResources()->getChild(2)->getAttribute("name"), "Meter");
    EXPECT_EQ(countOf(r.description->getScheme()), 4);

    SkinLoadContext hidpi;
    hidpi.define("hidpi");
    EXPECT_EQ(countOf(read(readFixture(), &hidpi).description->getResources()), 4);

    // After a skipped variant, later items are read again.
    Result after = read("<skin><scheme><variant condition='x'><color name='a'/><size/></variant>"
                        "<color name='b'/></scheme></skin>",
                        &plain);
    ASSERT_TRUE(after.ok);
    ASSERT_EQ(countOf(after.description->getScheme()), 1);
    EXPECT_STREQ(after.description->getScheme()->getChild(0)->getAttribute("name"), "b");
}

TEST_F(IoSkinReaderOptions, CommentsOnlyWhenAskedForAndSplitOnesJoined) {
    setSkinOptions(kSkinKeepComments);
    Result r = read(readFixture());
    ASSERT_TRUE(r.ok);
    const SkinElement* root = r.description->getRoot();
    ASSERT_GE(root->countChildren(), 1);
    EXPECT_EQ(root->getChild(0)->getKind(), SkinElement::kComment);
    EXPECT_EQ(root->getChild(0)->getText(), " Test skin: one of each section ");
    EXPECT_EQ(r.description->getResources()->getChild(0)->getText(), " bitmaps ");
    const SkinElement* main = r.description->getTemplates()->getChild(0);
    ASSERT_EQ(main->countChildren(), 3);
    EXPECT_EQ(main->getChild(0)->getText(), " the main view ");

    // Longer than one piece of the parser: delivered in parts, kept as one element.
    const std::string longText(FXmlParser::kCommentPiece * 2 + 10, 'c');
    Result split = read("<skin><scheme><color/><!--" + longText + "--></scheme></skin>");
    ASSERT_TRUE(split.ok);
    ASSERT_EQ(countOf(split.description->getScheme()), 2);
    EXPECT_EQ(split.description->getScheme()->getChild(1)->getText(), longText);
}

TEST_F(IoSkinReaderOptions, SchemeIsRegisteredAtTheEndOfItsSection) {
    struct Registry : SkinSchemeRegistry {
        void registerScheme(SkinElement* scheme) override {
            registered = scheme;
            calls++;
        }
        SkinElement* registered = nullptr;
        int calls = 0;
    } registry;
    SkinSchemeRegistry::setInstance(&registry);
    std::string text = "<skin><scheme><color/></scheme><scheme/></skin>";
    SkinDescriptionReader memoryReader(text.data(), static_cast<int32>(text.size()));
    ASSERT_TRUE(memoryReader.parse(nullptr));
    EXPECT_EQ(registry.calls, 1);
    EXPECT_EQ(registry.registered, memoryReader.getDescription()->getScheme());
}

TEST(IoSkinReader, SectionRules) {
    struct Case {
        const char* text;
        bool ok;
        int32 resources, scheme, templates, headers;
    } cases[] = {
        // Misplaced elements stop the read with error 5.
        {"<color/>", false, 0, 0, 0, 0},
        {"<skin><color name='x'/></skin>", false, 0, 0, 0, 0},
        {"<header><color/></header>", false, 0, 0, 0, 0},
        {"<templates><template><bitmap/></template></templates>", false, 0, 0, 1, 0},
        {"<scripts><define/></scripts>", false, 0, 0, 0, 0},
        {"<unknown/>", false, 0, 0, 0, 0},
        // Accepted placements.
        {"<scheme><color name='x'/></scheme>", true, 0, 1, 0, 0},
        {"<customsettings><customitem/></customsettings><taglist><item/></taglist>", true, 2, 0, 0, 0},
        {"<resources><property/><item/><customitem/></resources>", true, 0, 0, 0, 0},
        {"<resources><section><bitmap/></section></resources>", true, 1, 0, 0, 0},
        {"<header><bitmap/><translations/></header>", true, 0, 0, 0, 2},
        // Not in the table, or without an element class: passed over with all its content.
        {"<skin><foo><color/><bar><template/></bar></foo><shape><knob/></shape></skin>", true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Result r = read(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(r.error, FXmlParser::kUnexpectedTagHandler) << c.text;
        }
        ASSERT_NE(r.description, nullptr);
        EXPECT_EQ(countOf(r.description->getResources()), c.resources) << c.text;
        EXPECT_EQ(countOf(r.description->getScheme()), c.scheme) << c.text;
        EXPECT_EQ(countOf(r.description->getTemplates()), c.templates) << c.text;
        EXPECT_EQ(countOf(r.description->getHeader()), c.headers) << c.text;
    }
    // The custom item went into its settings element.
    Result custom = read("<customsettings><customitem name='i'/></customsettings>");
    EXPECT_EQ(custom.description->getResources()->getChild(0)->getChild(0)->getKind(), 33);
}

TEST(IoSkinReader, MaskedSectionsAreReadPast) {
    // Template bit clear: templates neither added nor read, the rest is read to the end.
    Result r = read(readFixture(), nullptr, 255 & ~8);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.description->getTemplates(), nullptr);
    EXPECT_EQ(countOf(r.description->getDefinitions()), 1);

    Result noScheme = read(readFixture(), nullptr, 255 & ~4);
    ASSERT_TRUE(noScheme.ok);
    EXPECT_EQ(noScheme.description->getScheme(), nullptr);
    EXPECT_EQ(countOf(noScheme.description->getTemplates()), 1);

    // A misplaced tag inside a masked section is not looked at.
    Result masked = read("<skin><scheme><template/></scheme><templates><template/></templates></skin>", nullptr, 8);
    EXPECT_TRUE(masked.ok);
    EXPECT_EQ(countOf(masked.description->getTemplates()), 1);
}

TEST(IoSkinReader, ScriptTextOnlyInsideScripts) {
    Result r = read("<skin><scripts><script>\r\n  a &amp; b\r\n\t\tc</script>stray</scripts>"
                    "<templates><template><label>text</label></template></templates></skin>");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.description->getScripts()->getChild(0)->getText(), "a & b\nc");
    EXPECT_EQ(r.description->getTemplates()->getChild(0)->getChild(0)->getText(), "");
}

TEST(IoSkinReader, MalformedInputIsRefusedWithoutCrash) {
    std::string deep = "<skin><templates><template>";
    for (int i = 0; i < 3000; i++)
        deep += "<view>";
    const std::string cases[] = {
        "<skin><scheme><color></scheme></skin>",
        "<skin><scheme><color/>",
        "<skin><templates><template name='a></template></templates></skin>",
        "<skin><resources><bitmap name=\"x\"",
        "<skin><!-- unterminated",
        "</skin>",
        deep,
        std::string("<skin>\0\xff<scheme>", 16),
    };
    for (const std::string& text : cases) {
        Result r = read(text);
        EXPECT_FALSE(r.ok) << text.substr(0, 60);
        EXPECT_NE(r.error, 0) << text.substr(0, 60);
        EXPECT_NE(r.description, nullptr);
    }
}

TEST(IoSkinReader, DescriptionIsHandedOutOnce) {
    UIDescription base;
    SkinDescriptionReader reader(nullptr, &base);
    EXPECT_TRUE(reader.parse(nullptr)); // no stream: an empty document
    std::unique_ptr<UIDescription> taken(reader.takeDescription(false));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->getBase(), &base);
    EXPECT_FALSE(taken->isFinished());
    EXPECT_EQ(reader.takeDescription(true), nullptr);

    // A reader destroyed with an untaken partial description frees it (checked by the sanitizer).
    std::string text = "<skin><scheme><color/><template/></scheme></skin>";
    SkinDescriptionReader partial(text.data(), static_cast<int32>(text.size()));
    EXPECT_FALSE(partial.parse(nullptr));
    EXPECT_EQ(countOf(partial.getDescription()->getScheme()), 1);
}

} // namespace
} // namespace Korvane

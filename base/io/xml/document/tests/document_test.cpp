#include "base/io/xml/document/document.h"

#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/document/attribute.h"
#include "base/io/xml/document/element.h"
#include "base/io/xml/document/elementdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Korvane {
namespace {

const std::string kHeader = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

std::string contents(const FMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

bool loadText(Document& document, const std::string& text) {
    FMemoryStream in;
    in.writeRaw(text.data(), static_cast<int64>(text.size()));
    in.seek(0, 0);
    return document.load(&in);
}

std::string writeText(Document& document, bool format) {
    FMemoryStream out;
    EXPECT_TRUE(document.write(&out, format));
    return contents(out);
}

// Takes at most limit bytes in all; a write that does not fit is taken in part.
class LimitedStream : public IBStream {
public:
    explicit LimitedStream(size_t limit) : limit(limit) {}
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult read(void*, int32, int32* numBytesRead) override {
        if (numBytesRead) *numBytesRead = 0;
        return kResultFalse;
    }
    tresult write(const void* buffer, int32 numBytes, int32* numBytesWritten) override {
        size_t n = std::min(static_cast<size_t>(numBytes), limit - data.size());
        data.append(static_cast<const char*>(buffer), n);
        if (numBytesWritten) *numBytesWritten = static_cast<int32>(n);
        return n == static_cast<size_t>(numBytes) ? kResultOk : kResultFalse;
    }
    tresult seek(int64, int32, int64*) override { return kResultFalse; }
    tresult tell(int64*) override { return kResultFalse; }

    size_t limit;
    std::string data;
};

TEST(IoXmlDocument, LoadBuildsTheTree) {
    Document document;
    ASSERT_TRUE(loadText(document, "<a x=\"1\"><b/>text</a>"));
    Element* root = document.root;
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->getName().equalsWide(u"a"));
    ASSERT_EQ(root->countAttributes(), 1);
    EXPECT_TRUE(root->getAttribute(0)->getName().equalsWide(u"x"));
    EXPECT_TRUE(root->getAttribute(0)->getValue().equalsWide(u"1"));
    ASSERT_EQ(root->countChildren(), 2);
    auto* b = static_cast<Element*>(root->getChild(0));
    EXPECT_TRUE(b->isA("Element"));
    EXPECT_EQ(b->getParent(), root);
    EXPECT_TRUE(root->getChild(1)->isA("ElementData"));
    String text;
    EXPECT_TRUE(root->getText(text));
    EXPECT_TRUE(text.equalsWide(u"text"));
    EXPECT_STREQ(document.className(), "Document");
}

TEST(IoXmlDocument, LoadDecodesUtf8AndKeepsComments) {
    Document document;
    ASSERT_TRUE(loadText(document, "<?xml version=\"1.0\"?><!--before--><r\xC3\xA9 n=\"&amp;\xE2\x82\xAC\">"
                                   "<!--in\xC3\xA9-->a&lt;b</r\xC3\xA9><!--after-->"));
    Element* root = document.root;
    EXPECT_TRUE(root->getName().equalsWide(u"r\u00E9"));
    EXPECT_TRUE(root->findAttribute(u"n")->getValue().equalsWide(u"&\u20AC"));
    ASSERT_GE(root->countChildren(), 2);
    EXPECT_TRUE(root->getChild(0)->isA("Comment"));
    EXPECT_TRUE(root->getChild(0)->getName().equalsWide(u"in\u00E9"));
    String text;
    EXPECT_TRUE(root->getText(text));
    EXPECT_TRUE(text.equalsWide(u"a<b"));
    // Comments outside the root are not kept.
    EXPECT_EQ(writeText(document, false),
              kHeader + "<r\xC3\xA9 n=\"&amp;\xE2\x82\xAC\"><!--in\xC3\xA9-->a&lt;b</r\xC3\xA9>");
}

TEST(IoXmlDocument, FailedLoadLeavesNoRoot) {
    Document document;
    ASSERT_TRUE(loadText(document, "<ok/>"));
    for (const char* bad : {"<a><b></a>", "", "<a>", "not xml", "<a x='1' x='2'/>"}) {
        EXPECT_FALSE(loadText(document, bad)) << bad;
        EXPECT_EQ(document.root, nullptr) << bad;
    }
    FMemoryStream out;
    EXPECT_FALSE(document.write(&out, false));
    EXPECT_EQ(out.getSize(), 0);
    EXPECT_FALSE(document.load(nullptr));
}

TEST(IoXmlDocument, NestingDepthIsLimited) {
    // The tree is copied, written and released recursively: a hostile nesting depth must not exhaust the
    // stack. The limit is far beyond what the documents read this way use.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    struct Case {
        int depth;
        bool loads;
    } cases[] = {{256, true}, {257, false}, {200000, false}};
    for (const Case& c : cases) {
        Document document;
        EXPECT_EQ(loadText(document, nested(c.depth)), c.loads) << c.depth;
        EXPECT_EQ(document.root != nullptr, c.loads) << c.depth;
        if (c.loads) {
            // The innermost element has no children and is written as one tag.
            std::string expected = nested(c.depth - 1);
            expected.insert(3 * static_cast<size_t>(c.depth - 1), "<a/>");
            EXPECT_EQ(writeText(document, false), kHeader + expected);
        }
    }
}

TEST(IoXmlDocument, EventsAfterTheRootAreIgnored) {
    // The reader stops at the end of the document element; whatever follows is not part of the tree.
    Document document;
    ASSERT_TRUE(loadText(document, "<a>t</a><b>u</b>"));
    EXPECT_EQ(writeText(document, false), kHeader + "<a>t</a>");
}

TEST(IoXmlDocument, WhitespaceSurvivesWithoutFormat) {
    const std::string body = "<a>\n  <b k=\"v\">t</b>\t \n  <c/>\n</a>";
    Document document;
    ASSERT_TRUE(loadText(document, body));
    EXPECT_EQ(writeText(document, false), kHeader + body);
    // Reading back what was written gives the same document again.
    std::string again = writeText(document, false);
    ASSERT_TRUE(loadText(document, again));
    EXPECT_EQ(writeText(document, false), again);
}

TEST(IoXmlDocument, FormatReplacesIndentationAndIsStable) {
    Document document;
    ASSERT_TRUE(loadText(document, "<a>\n    <b>\n        <c/>\n    </b>\n    <!--k-->\n</a>"));
    std::string first = writeText(document, true);
    EXPECT_EQ(first, kHeader + "<a>\n\t<b>\n\t\t<c/>\n\t</b>\n\t<!--k-->\n</a>");
    EXPECT_EQ(writeText(document, true), first);
}

TEST(IoXmlDocument, RootGivenToTheConstructor) {
    auto* root = new Element(u"r");
    {
        Document document(root);
        EXPECT_EQ(document.root, root);
        EXPECT_EQ(writeText(document, false), kHeader + "<r/>");
        // Loading releases the old root; the caller's own reference keeps it alive.
        ASSERT_TRUE(loadText(document, "<n/>"));
    }
    EXPECT_TRUE(root->getName().equalsWide(u"r"));
    root->release();
}

TEST(IoXmlDocument, ShortWriteAnswersFalseAndKeepsWhatWasWritten) {
    Document document;
    ASSERT_TRUE(loadText(document, "<a x=\"1\"><b>text</b><!--c--></a>"));
    const std::string full = writeText(document, false);
    // Every cut point, in the header and in the body, makes the write fail.
    for (size_t limit = 0; limit < full.size(); ++limit) {
        LimitedStream stream(limit);
        EXPECT_FALSE(document.write(&stream, false)) << limit;
        EXPECT_EQ(stream.data, full.substr(0, limit)) << limit;
    }
    LimitedStream whole(full.size());
    EXPECT_TRUE(document.write(&whole, false));
}

TEST(IoXmlDocument, LinkCollectionWalk) {
    Document document;
    ASSERT_TRUE(loadText(document, "<LinkCollection>\n"
                                   "  <languages default=\"us\"/>\n"
                                   "  <entry id=\"1\" lang=\"de\"> Hallo </entry>\n"
                                   "  <entry id=\"2\">World</entry>\n"
                                   "</LinkCollection>\n"));
    std::u16string ids;
    std::u16string texts;
    for (Node* node : document.root->getChildren()) {
        auto* element = node->isA("Element") ? static_cast<Element*>(node) : nullptr;
        if (!element || !element->getName().equalsWide(u"entry")) continue;
        ids += element->findAttribute(u"id")->getValue().text16();
        String text;
        EXPECT_TRUE(element->getText(text));
        texts += text.text16();
        texts += u'|';
    }
    EXPECT_EQ(ids, u"12");
    EXPECT_EQ(texts, u"Hallo|World|");
}

} // namespace
} // namespace Korvane

#include "base/io/xml/document/documentbuilder.h"

#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/document/attribute.h"
#include "base/io/xml/document/element.h"
#include "base/io/xml/document/elementdata.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

std::string written(Node* node) {
    FMemoryStream out;
    EXPECT_TRUE(node->write(&out));
    return std::string(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getSize()));
}

TEST(IoXmlDocumentBuilder, AnswersTheHandlerInterface) {
    auto* builder = new DocumentBuilder();
    void* answer = nullptr;
    ASSERT_EQ(builder->queryInterface(INewXmlHandler::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<INewXmlHandler*>(builder));
    static_cast<INewXmlHandler*>(answer)->release();
    ASSERT_EQ(builder->queryInterface(FObject::iid.toTUID(), &answer), kResultOk);
    static_cast<FObject*>(answer)->release();
    EXPECT_NE(builder->queryInterface(IXmlParser::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(builder->release(), 0u);
}

TEST(IoXmlDocumentBuilder, ParseHandsOverTheRootAndCanRunAgain) {
    auto* builder = new DocumentBuilder();
    const std::string text = "<r k=\"v\"><c>a</c><!--n--></r>";
    FMemoryStream in;
    in.writeRaw(text.data(), static_cast<int64>(text.size()));
    in.seek(0, 0);
    Element* root = builder->parse(&in);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(written(root), text);
    EXPECT_EQ(root->getParent(), nullptr);
    FMemoryStream bad;
    bad.writeRaw("<r><c></r>", 10);
    bad.seek(0, 0);
    EXPECT_EQ(builder->parse(&bad), nullptr);
    EXPECT_EQ(builder->parse(nullptr), nullptr);
    // The builder's end does not touch the tree handed out.
    EXPECT_EQ(builder->release(), 0u);
    EXPECT_EQ(written(root), text);
    EXPECT_EQ(root->release(), 0u);
}

// Tabs and line breaks of attribute values and carriage returns of texts are written so that the builder
// reads them back as they were.
TEST(IoXmlDocumentBuilder, WrittenWhiteSpaceReadsBackUnchanged) {
    auto* root = new Element(u"r");
    auto* attribute = new Attribute(u"v", u"a\tb\nc\rd\r\n");
    root->addAttribute(attribute);
    attribute->release();
    auto* data = new ElementData();
    const std::string text = "x\ry\r\nz\t";
    data->setText(text.data(), static_cast<int32>(text.size()));
    root->addChild(data);
    data->release();
    const std::string bytes = written(root);
    root->release();
    EXPECT_EQ(bytes, "<r v=\"a&#x9;b&#xA;c&#xD;d&#xD;&#xA;\">x&#xD;y&#xD;\nz\t</r>");

    auto* builder = new DocumentBuilder();
    FMemoryStream in;
    in.writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    in.seek(0, 0);
    Element* back = builder->parse(&in);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->findAttribute(u"v"), nullptr);
    EXPECT_EQ(std::u16string(back->findAttribute(u"v")->getValue().text16()), u"a\tb\nc\rd\r\n");
    std::string content;
    for (Node* child : back->getChildren())
        if (auto* piece = dynamic_cast<ElementData*>(child)) content.append(piece->getText(), piece->getLength());
    EXPECT_EQ(content, text);
    EXPECT_EQ(written(back), bytes);
    back->release();
    builder->release();
}

// Each parse on one builder reads its own document, whatever the parse before it answered.
TEST(IoXmlDocumentBuilder, EveryParseOnOneBuilderReadsItsOwnDocument) {
    const std::string good1 = "<a x=\"1\"><b>one</b></a>";
    const std::string good2 = "<?xml version=\"1.0\"?><z><y/>two<!--c--></z>";
    const std::string bad = "<a><b></a>";
    struct Step {
        const std::string* text;
        bool ok;
    };
    const struct {
        const char* label;
        Step steps[3];
    } cases[] = {
        {"two good documents in a row", {{&good1, true}, {&good2, true}, {&good1, true}}},
        {"a good one after a bad one", {{&bad, false}, {&good1, true}, {&good2, true}}},
        {"a bad one after a good one", {{&good1, true}, {&bad, false}, {&good2, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* builder = new DocumentBuilder();
        for (const Step& step : c.steps) {
            FMemoryStream in;
            in.writeRaw(step.text->data(), static_cast<int64>(step.text->size()));
            in.seek(0, 0);
            Element* root = builder->parse(&in);
            if (!step.ok) {
                EXPECT_EQ(root, nullptr);
                continue;
            }
            ASSERT_NE(root, nullptr) << *step.text;
            const std::string expected = step.text == &good2 ? "<z><y/>two<!--c--></z>" : *step.text;
            EXPECT_EQ(written(root), expected);
            EXPECT_EQ(root->release(), 0u);
        }
        EXPECT_EQ(builder->release(), 0u);
    }
}

} // namespace
} // namespace Korvane

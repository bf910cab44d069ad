#include "base/io/xml/document/documentbuilder.h"

#include "base/core/streams/fmemorystream.h"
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

} // namespace
} // namespace Korvane

#include "base/io/xml/document/element.h"

#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/document/attribute.h"
#include "base/io/xml/document/comment.h"
#include "base/io/xml/document/elementdata.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

std::string contents(const FMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

std::string written(Node* node) {
    FMemoryStream out;
    EXPECT_TRUE(node->write(&out));
    return contents(out);
}

ElementData* makeText(const char* text) {
    auto* data = new ElementData();
    data->setText(text, static_cast<int32>(std::char_traits<char>::length(text)));
    return data;
}

// Adds a node and drops the caller's reference, so the element holds the only one.
template <class T> T* adopt(Element* parent, T* node) {
    EXPECT_TRUE(parent->addChild(node));
    node->release();
    return node;
}

std::string names(const Element* element) {
    std::string result;
    for (Node* child : element->getChildren()) {
        String name(child->getName());
        name.toMultiByte(65001);
        result += child->isA("ElementData") ? std::string("#") : std::string(name.text8());
        result += ' ';
    }
    return result;
}

TEST(IoXmlDocumentElement, ClassNamesAndBases) {
    auto* element = new Element(u"e");
    auto* attribute = new Attribute(u"n", u"v");
    auto* comment = new Comment(u"c");
    EXPECT_STREQ(element->className(), "Element");
    EXPECT_STREQ(attribute->className(), "Attribute");
    EXPECT_STREQ(comment->className(), "Comment");
    for (Node* node : {static_cast<Node*>(element), static_cast<Node*>(attribute), static_cast<Node*>(comment)}) {
        EXPECT_TRUE(node->isTypeOf("Node"));
        EXPECT_TRUE(node->isTypeOf("FObject"));
        EXPECT_FALSE(node->isTypeOf("Node", false));
    }
    auto* commentCopy = new Comment(*comment);
    EXPECT_TRUE(commentCopy->getText().equalsWide(u"c"));
    commentCopy->release();
    auto* attributeCopy = new Attribute(*attribute);
    EXPECT_TRUE(attributeCopy->getName().equalsWide(u"n"));
    EXPECT_TRUE(attributeCopy->getValue().equalsWide(u"v"));
    attributeCopy->release();
    comment->release();
    attribute->release();
    element->release();
}

TEST(IoXmlDocumentElement, InsertAndRemoveByIndexAndNode) {
    auto* root = new Element(u"r");
    Element* a = adopt(root, new Element(u"a", root));
    Element* c = adopt(root, new Element(u"c", root));
    auto* b = new Element(u"b", root);
    EXPECT_TRUE(root->insertChild(b, 1));
    EXPECT_EQ(names(root), "a b c ");
    // An index below 0 or not below the count inserts nothing.
    EXPECT_FALSE(root->insertChild(b, -1));
    EXPECT_FALSE(root->insertChild(b, 3));
    auto* d = new Element(u"d");
    EXPECT_FALSE(root->insertChildBefore(d, d)); // d is not a child
    EXPECT_TRUE(root->insertChildBefore(d, a));
    EXPECT_EQ(names(root), "d a b c ");
    EXPECT_FALSE(root->removeChildAt(4));
    EXPECT_FALSE(root->removeChildAt(-1));
    EXPECT_TRUE(root->removeChildAt(0));
    EXPECT_EQ(names(root), "a b c ");
    EXPECT_EQ(d->getParent(), nullptr);
    EXPECT_TRUE(root->removeChild(b));
    EXPECT_FALSE(root->removeChild(b));
    EXPECT_EQ(b->getParent(), nullptr); // cleared, so a stale pointer cannot be followed
    EXPECT_EQ(names(root), "a c ");
    EXPECT_EQ(root->getChild(1), c);
    EXPECT_EQ(root->getChild(2), nullptr);
    b->release();
    d->release();
    root->release();
}

TEST(IoXmlDocumentElement, RemovedAndMovedNodesAreNotUsedAfterFree) {
    auto* first = new Element(u"first");
    auto* second = new Element(u"second");
    Element* child = adopt(first, new Element(u"child", first));
    adopt(child, makeText("x"));
    // Move: add to the new parent before removing from the old one.
    EXPECT_TRUE(second->addChild(child));
    child->setParent(second);
    EXPECT_TRUE(first->removeChild(child));
    EXPECT_EQ(child->getParent(), second); // removal leaves another parent's pointer alone
    EXPECT_EQ(first->countChildren(), 0);
    String text;
    EXPECT_TRUE(child->getText(text));
    EXPECT_TRUE(text.equalsWide(u"x"));
    // Removing the last holder frees the subtree; the element stays usable.
    EXPECT_TRUE(second->removeChildAt(0));
    EXPECT_EQ(second->countChildren(), 0);
    EXPECT_EQ(written(second), "<second/>");
    // The same node twice in one element: each occurrence holds its own reference.
    auto* twice = makeText("t");
    second->addChild(twice);
    second->addChild(twice);
    twice->release();
    EXPECT_TRUE(second->removeChild(twice));
    EXPECT_EQ(written(second), "<second>t</second>");
    first->release();
    second->release();
}

TEST(IoXmlDocumentElement, AttributesFindRemoveAndOrder) {
    auto* element = new Element(u"e");
    auto* x = new Attribute(u"x", u"1");
    auto* y = new Attribute(u"y", u"2");
    auto* x2 = new Attribute(u"x", u"3");
    for (Attribute* attribute : {x, y, x2}) {
        EXPECT_TRUE(element->addAttribute(attribute));
        attribute->release();
    }
    EXPECT_EQ(element->findAttribute(u"x"), x); // the first of that name
    EXPECT_EQ(element->findAttribute(u"X"), nullptr);
    EXPECT_EQ(element->findAttribute(nullptr), nullptr);
    EXPECT_EQ(written(element), "<e x=\"1\" y=\"2\" x=\"3\"/>");
    EXPECT_TRUE(element->removeAttribute(x));
    EXPECT_FALSE(element->removeAttribute(x));
    EXPECT_EQ(element->findAttribute(u"x"), x2);
    EXPECT_EQ(element->countAttributes(), 2);
    element->release();
}

TEST(IoXmlDocumentElement, GetText) {
    auto* element = new Element(u"e");
    adopt(element, makeText("  \n"));
    adopt(element, new Element(u"skip"));
    String text;
    EXPECT_FALSE(element->getText(text)); // white space only
    EXPECT_TRUE(text.isEmpty());
    adopt(element, makeText(" caf\xC3\xA9 "));
    adopt(element, new Comment(u"not text"));
    adopt(element, makeText("\t!\n"));
    EXPECT_TRUE(element->getText(text));
    EXPECT_TRUE(text.equalsWide(u"caf\u00E9 \t!")) << text.text8();
    // The out text is not cleared first: its content is kept and the whole is trimmed.
    String prefixed(u" pre:");
    EXPECT_TRUE(element->getText(prefixed));
    EXPECT_TRUE(prefixed.equalsWide(u"pre: caf\u00E9 \t!"));
    element->release();
}

TEST(IoXmlDocumentElement, WriteFormsAndEscaping) {
    auto* root = new Element(u"r\u00E9");
    auto* attribute = new Attribute(u"v", u"a&b'c\"<>");
    root->addAttribute(attribute);
    attribute->release();
    adopt(root, new Element(u"empty", root));
    adopt(root, makeText("1 < 2 & 3"));
    adopt(root, new Comment(u" a<b&c "));
    EXPECT_EQ(written(root),
              "<r\xC3\xA9 v=\"a&amp;b'c&quot;&lt;&gt;\"><empty/>1 &lt; 2 &amp; 3<!-- a<b&c --></r\xC3\xA9>");
    root->release();
}

TEST(IoXmlDocumentElement, DeepCopy) {
    auto* source = new Element(u"s", reinterpret_cast<Element*>(0x10));
    auto* attribute = new Attribute(u"k", u"v");
    source->addAttribute(attribute);
    attribute->release();
    Element* inner = adopt(source, new Element(u"inner", source));
    adopt(inner, makeText("deep"));
    adopt(source, new Comment(u"c"));
    auto* copy = new Element(*source);
    source->setParent(nullptr);
    EXPECT_EQ(copy->getParent(), nullptr);
    std::string expected = written(source);
    source->release(); // the copy shares nothing with the source
    EXPECT_EQ(written(copy), expected);
    auto* innerCopy = static_cast<Element*>(copy->getChild(0));
    EXPECT_NE(innerCopy, inner);
    EXPECT_EQ(innerCopy->getParent(), copy);
    EXPECT_NE(copy->findAttribute(u"k"), nullptr);
    copy->release();
}

TEST(IoXmlDocumentElement, ReindentIsStableFromTheSecondPass) {
    auto* root = new Element(u"a");
    Element* b = adopt(root, new Element(u"b", root));
    adopt(b, new Element(u"c", b));
    adopt(root, new Comment(u"k"));
    root->reindent(0);
    // Built in code: line breaks before the children, none before the closing tags yet.
    EXPECT_EQ(written(root), "<a>\n\t<b>\n\t\t<c/></b>\n\t<!--k--></a>");
    root->reindent(0);
    std::string second = written(root);
    EXPECT_EQ(second, "<a>\n\t<b>\n\t\t<c/>\n\t</b>\n\t<!--k-->\n</a>");
    root->reindent(0);
    EXPECT_EQ(written(root), second);
    // Text that is not only white space stays; white space is replaced.
    auto* mixed = new Element(u"m");
    adopt(mixed, makeText("  "));
    adopt(mixed, new Element(u"x", mixed));
    adopt(mixed, makeText("tail"));
    mixed->reindent(1);
    EXPECT_EQ(written(mixed), "<m>\n\t\t<x/>tail</m>");
    mixed->release();
    root->release();
}

} // namespace
} // namespace Korvane

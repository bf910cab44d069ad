// The line-oriented XML writer and its interface form.
#include "base/io/xml/writer/fxmlwriter.h"

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/parser/fxmlattribute.h"
#include "base/io/xml/writer/tests/xmlwritertesthelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

using XmlWriterTest::fixtureBytes;
using XmlWriterTest::streamBytes;

constexpr FUID kWriterClassId{0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7};

// An owning list of attributes in the given order.
struct AttributeList {
    CmArray list;
    AttributeList(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        list.setOwnership(true);
        for (const auto& [name, value] : pairs)
            list.add(new FXmlAttribute(name, value));
    }
};

TEST(IoXmlWriterFXmlWriter, DocumentMatchesCheckedFixture) {
    FMemoryStream stream;
    FXmlWriter writer(&stream, FXmlWriter::kEscapeAttributes);
    EXPECT_TRUE(writer.writeLine("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0));
    AttributeList skin{{"version", "1.0"}, {"name", "Dark & \"Light\""}, {"title", "caf\xE9"}};
    EXPECT_TRUE(writer.startElement("Skin", &skin.list, false));
    EXPECT_TRUE(writer.writeComment("  Colours\t"));
    AttributeList color{{"name", "back"}, {"value", "#202020"}, {"empty", ""}};
    EXPECT_TRUE(writer.startElement("Color", &color.list, true));
    EXPECT_TRUE(writer.startElement("Text", nullptr, false));
    EXPECT_EQ(writer.writeText("line one\nline two", -1), kResultOk);
    EXPECT_EQ(writer.endElement("Text"), kResultOk);
    EXPECT_TRUE(writer.writeNewline());
    EXPECT_EQ(writer.endElement("Skin"), kResultOk);
    EXPECT_EQ(writer.getDepth(), 0);
    const std::string expected = fixtureBytes("fxmlwriter_document.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(streamBytes(stream), expected);
}

TEST(IoXmlWriterFXmlWriter, IndentationFollowsOpenElements) {
    FMemoryStream stream;
    FXmlWriter writer(&stream, FXmlWriter::kEscapeAttributes);
    EXPECT_TRUE(writer.startElement("a", nullptr, false));
    EXPECT_TRUE(writer.startElement("b", nullptr, true));
    EXPECT_EQ(writer.endElement("a"), kResultOk);
    EXPECT_EQ(streamBytes(stream), "<a>\r\n\t<b/>\r\n</a>\r\n");
}

TEST(IoXmlWriterFXmlWriter, ModeDecidesEmptyValuesAndEscaping) {
    const struct {
        int32 mode;
        const char* expected;
    } cases[] = {
        {FXmlWriter::kSkipEmptyAttributes, "<e a=\"x&y\"/>\r\n"},
        {FXmlWriter::kEscapeAttributes, "<e a=\"x&amp;y\" b=\"\"/>\r\n"},
        {FXmlWriter::kSkipEmptyAttributes | FXmlWriter::kEscapeAttributes, "<e a=\"x&amp;y\"/>\r\n"},
        {0, "<e a=\"x&y\" b=\"\"/>\r\n"},
    };
    for (const auto& c : cases) {
        FMemoryStream stream;
        FXmlWriter writer(&stream, c.mode);
        AttributeList attributes{{"a", "x&y"}, {"b", ""}};
        EXPECT_TRUE(writer.startElement("e", &attributes.list, true));
        EXPECT_EQ(streamBytes(stream), c.expected) << "mode " << c.mode;
    }
}

TEST(IoXmlWriterFXmlWriter, AttributeValuesUseTheEntityTable) {
    FMemoryStream stream;
    FXmlWriter writer(&stream, FXmlWriter::kEscapeAttributes);
    const char* names[] = {"v", "w"};
    const char* values[] = {"a'b$c\n\xA0\xE9", "<\">"};
    EXPECT_EQ(writer.startElement("e", 2, names, values, true), kResultOk);
    EXPECT_EQ(streamBytes(stream), "<e v=\"a'b&dollar;c&nl;&nbsp;&#xe9;\" w=\"&lt;&quot;&gt;\"/>\r\n");
}

TEST(IoXmlWriterFXmlWriter, InterfaceStartElementAndNullEntries) {
    FMemoryStream stream;
    FXmlWriter writer(&stream, FXmlWriter::kEscapeAttributes);
    IXmlWriter* xml = &writer;
    EXPECT_EQ(xml->startElement("root", 0, nullptr, nullptr, false), kResultOk);
    // Other objects in the container are skipped; null is never stored by the containers.
    CmArray mixed;
    mixed.setOwnership(true);
    mixed.add(new FXmlAttribute("k", "1"));
    mixed.add(new FMemoryStream);
    EXPECT_TRUE(writer.startElement("x", &mixed, true));
    EXPECT_EQ(xml->endElement("root"), kResultOk);
    EXPECT_EQ(streamBytes(stream), "<root>\r\n\t<x k=\"1\"/>\r\n</root>\r\n");
    EXPECT_FALSE(writer.startElement(nullptr, nullptr, true));
}

TEST(IoXmlWriterFXmlWriter, EndElementMustMatchInnermost) {
    FMemoryStream stream;
    FXmlWriter writer(&stream, FXmlWriter::kEscapeAttributes);
    EXPECT_EQ(writer.endElement("a"), kResultFalse); // nothing open
    EXPECT_TRUE(writer.startElement("a", nullptr, false));
    EXPECT_TRUE(writer.startElement("b", nullptr, false));
    EXPECT_EQ(writer.endElement("a"), kResultFalse);
    EXPECT_EQ(writer.endElement("B"), kResultFalse);
    EXPECT_EQ(writer.endElement(nullptr), kResultFalse);
    EXPECT_EQ(writer.getDepth(), 2);
    EXPECT_EQ(writer.endElement("b"), kResultOk);
    EXPECT_EQ(writer.endElement("a"), kResultOk);
    EXPECT_EQ(streamBytes(stream), "<a>\r\n\t<b>\r\n\t</b>\r\n</a>\r\n");
}

TEST(IoXmlWriterFXmlWriter, TextIsSplitIntoLines) {
    const struct {
        const char* text;
        int32 length;
        tresult result;
        const char* expected;
    } cases[] = {
        {"x\ny\n", 4, kResultOk, "\tx\r\n\ty\r\n"},
        {"x\r\ny", 1, kResultOk, "\tx\r\r\n\ty\r\n"},
        {"\n\nz", -5, kResultOk, "\tz\r\n"},
        {"<&>", 3, kResultOk, "\t<&>\r\n"},
        {"x", 0, kResultFalse, ""},
        {"", 1, kResultOk, ""},
    };
    for (const auto& c : cases) {
        FMemoryStream stream;
        FXmlWriter writer(&stream, FXmlWriter::kEscapeAttributes);
        ASSERT_TRUE(writer.startElement("p", nullptr, false));
        const std::string start = streamBytes(stream);
        EXPECT_EQ(writer.writeText(c.text, c.length), c.result) << c.text;
        EXPECT_EQ(streamBytes(stream).substr(start.size()), c.expected) << c.text;
    }
}

TEST(IoXmlWriterFXmlWriter, CommentsAreTrimmedAndBlankOnesDropped) {
    FMemoryStream stream;
    FXmlWriter writer(&stream, FXmlWriter::kEscapeAttributes);
    EXPECT_TRUE(writer.writeComment("  "));
    EXPECT_TRUE(writer.writeComment(""));
    EXPECT_TRUE(writer.writeComment(nullptr));
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_TRUE(writer.startElement("a", nullptr, false));
    EXPECT_TRUE(writer.writeComment(" note <1> "));
    EXPECT_EQ(streamBytes(stream), "<a>\r\n\t<!-- note <1> -->\r\n");
}

TEST(IoXmlWriterFXmlWriter, WriteLineBasics) {
    FMemoryStream stream;
    FXmlWriter writer(&stream, FXmlWriter::kEscapeAttributes);
    EXPECT_TRUE(writer.writeLine("", 3));
    EXPECT_TRUE(writer.writeLine(nullptr, 3));
    EXPECT_TRUE(writer.writeLine("t", 3));
    EXPECT_TRUE(writer.writeLine("u", -1));
    EXPECT_EQ(streamBytes(stream), "\t\t\tt\r\nu\r\n");
}

TEST(IoXmlWriterFXmlWriter, FailedWritesAreReported) {
    // A stream over a fixed block of 6 bytes: "<a>\r\n" fits, the nested line does not.
    char block[6] = {};
    FMemoryStream stream(block, sizeof(block));
    FXmlWriter writer(&stream, FXmlWriter::kEscapeAttributes);
    EXPECT_TRUE(writer.startElement("a", nullptr, false));
    EXPECT_FALSE(writer.startElement("b", nullptr, false));
    EXPECT_EQ(writer.getDepth(), 2); // pushed before the write failed
    EXPECT_EQ(writer.endElement("b"), kResultFalse);
    EXPECT_EQ(writer.writeText("x", 1), kResultFalse);
    EXPECT_FALSE(writer.writeNewline());
    EXPECT_EQ(std::string(block, 5), "<a>\r\n");

    // Without a stream nothing can be written.
    FXmlWriter detached(nullptr, FXmlWriter::kEscapeAttributes);
    EXPECT_FALSE(detached.startElement("a", nullptr, true));
    EXPECT_FALSE(detached.writeLine("a", 0));
}

TEST(IoXmlWriterFXmlWriter, SetStreamKeepsOnlyFrameworkStreams) {
    auto* stream = new FMemoryStream;
    FXmlWriter writer;
    EXPECT_EQ(writer.getMode(), FXmlWriter::kEscapeAttributes);
    EXPECT_EQ(writer.getOutputStream(), nullptr);
    EXPECT_EQ(writer.setStream(static_cast<IBStream*>(stream)), kResultOk);
    EXPECT_EQ(writer.getOutputStream(), stream);
    EXPECT_EQ(stream->addRef(), 3u); // ours, the writer's, this one
    stream->release();
    EXPECT_EQ(writer.startElement("a", 0, nullptr, nullptr, true), kResultOk);
    EXPECT_EQ(streamBytes(*stream), "<a/>\r\n");

    auto* notAStream = new FXmlAttribute("n", "v");
    EXPECT_EQ(writer.setStream(notAStream), kResultOk);
    EXPECT_EQ(writer.getOutputStream(), nullptr);
    EXPECT_EQ(stream->addRef(), 2u); // the writer let go of it
    stream->release();
    EXPECT_EQ(notAStream->addRef(), 2u); // not kept
    notAStream->release();
    notAStream->release();

    EXPECT_EQ(writer.setStream(static_cast<IBStream*>(stream)), kResultOk);
    EXPECT_EQ(writer.setStream(nullptr), kResultOk);
    EXPECT_EQ(writer.getOutputStream(), nullptr);
    EXPECT_EQ(stream->release(), 0u);
}

TEST(IoXmlWriterFXmlWriter, TeardownReleasesTheStream) {
    auto* stream = new FMemoryStream;
    auto* writer = new FXmlWriter(stream, 0);
    EXPECT_TRUE(writer->startElement("open", nullptr, false)); // an open element goes with the writer
    EXPECT_EQ(writer->release(), 0u);
    EXPECT_EQ(stream->release(), 0u);
}

TEST(IoXmlWriterFXmlWriter, CloneSharesStreamAndCopiesState) {
    FMemoryStream stream;
    FXmlWriter writer(&stream, FXmlWriter::kSkipEmptyAttributes);
    EXPECT_TRUE(writer.startElement("a", nullptr, false));
    EXPECT_TRUE(writer.startElement("b", nullptr, false));
    auto* copy = static_cast<FXmlWriter*>(writer.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->className(), "FXmlWriter");
    EXPECT_EQ(copy->getOutputStream(), &stream);
    EXPECT_EQ(copy->getMode(), FXmlWriter::kSkipEmptyAttributes);
    EXPECT_EQ(copy->endElement("a"), kResultFalse); // same stack order: b is innermost
    EXPECT_EQ(copy->endElement("b"), kResultOk);
    EXPECT_EQ(copy->endElement("a"), kResultOk);
    EXPECT_EQ(writer.getDepth(), 2); // the original keeps its own stack
    copy->release();
    EXPECT_EQ(writer.endElement("b"), kResultOk);
    EXPECT_EQ(streamBytes(stream), "<a>\r\n\t<b>\r\n\t</b>\r\n</a>\r\n\t</b>\r\n");
}

TEST(IoXmlWriterFXmlWriter, FactoryMakesDetachedWriterInMode2) {
    EXPECT_TRUE(IXmlWriter::iid.equals(kWriterClassId));
    FObject* made = ClassFactory::instance()->createInstance(kWriterClassId.toTUID());
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isTypeOf("FXmlWriter"));
    void* obj = nullptr;
    ASSERT_EQ(made->queryInterface(IXmlWriter::iid.toTUID(), &obj), kResultOk);
    auto* xml = static_cast<IXmlWriter*>(obj);
    auto* writer = static_cast<FXmlWriter*>(made);
    EXPECT_EQ(writer->getMode(), FXmlWriter::kEscapeAttributes);
    EXPECT_EQ(writer->getOutputStream(), nullptr);
    FMemoryStream stream;
    EXPECT_EQ(xml->setStream(static_cast<IBStream*>(&stream)), kResultOk);
    const char* names[] = {"a"};
    const char* values[] = {""};
    EXPECT_EQ(xml->startElement("e", 1, names, values, true), kResultOk);
    EXPECT_EQ(streamBytes(stream), "<e a=\"\"/>\r\n");
    xml->release();
    made->release();
}

} // namespace
} // namespace Korvane

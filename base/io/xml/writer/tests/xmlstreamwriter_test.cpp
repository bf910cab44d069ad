// The direct XML writer over a byte stream.
#include "base/io/xml/writer/xmlstreamwriter.h"

#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/parser/fxmlparser2.h"
#include "base/io/xml/parser/xmlhandler.h"
#include "base/io/xml/writer/tests/xmlwritertesthelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using XmlWriterTest::fixtureBytes;
using XmlWriterTest::streamBytes;

TEST(IoXmlWriterStreamWriter, DocumentMatchesCheckedFixture) {
    FMemoryStream stream;
    {
        XmlStreamWriter writer(&stream);
        writer.writeDeclaration(true);
        writer.writeComment("Meta data");
        writer.startElement("Meta", false);
        writer.beginStartTag("Item");
        writer.addAttribute("name", "a <b> & \"c\" 'd'");
        writer.addAttributeWide("title", u"Gr\u00FC\u00DFe \u4E2D <\U0001F3B9>");
        writer.addAttributeInt64("count", std::numeric_limits<int64>::min());
        writer.addAttributeUInt64("size", std::numeric_limits<uint64>::max());
        writer.addAttributeDouble("gain", 0.1);
        writer.endStartTag(true);
        writer.startElement("Value", false);
        EXPECT_EQ(writer.getDepth(), 2);
        writer.writeText("1 < 2 & 3");
        writer.writeTextWide(u" \u2013 \u00E4");
        writer.writeInt64(42);
        writer.writeDouble(1.5);
        writer.writeNewline();
        writer.endElement("Value");
        writer.writeCommentWide(u"Ende \u00E4");
        writer.endElement("Meta");
        EXPECT_EQ(writer.getDepth(), 0);
    }
    const std::string expected = fixtureBytes("xmlstreamwriter_document.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(streamBytes(stream), expected);
}

TEST(IoXmlWriterStreamWriter, DeclarationForms) {
    FMemoryStream withEncoding;
    XmlStreamWriter(&withEncoding).writeDeclaration(true);
    EXPECT_EQ(streamBytes(withEncoding), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
    FMemoryStream plain;
    XmlStreamWriter(&plain).writeDeclaration(false);
    EXPECT_EQ(streamBytes(plain), "<?xml version=\"1.0\"?>\r\n");
}

TEST(IoXmlWriterStreamWriter, NumberFormats) {
    const struct {
        double value;
        const char* expected;
    } doubles[] = {
        {0.1, "0.1000000000000000055511151231257827021181583404541"},        {1.5, "1.5"}, {-0.0, "-0"},
        {1e300, "1.0000000000000000525047602552044202487044685811082e+300"}, {3.0, "3"},
    };
    for (const auto& d : doubles) {
        FMemoryStream stream;
        XmlStreamWriter writer(&stream);
        writer.beginStartTag("n");
        writer.addAttributeDouble("v", d.value);
        writer.endStartTag(true);
        writer.writeDouble(d.value);
        EXPECT_EQ(streamBytes(stream), std::string("<n v=\"") + d.expected + "\"/>\r\n" + d.expected);
    }
    FMemoryStream stream;
    XmlStreamWriter writer(&stream);
    writer.beginStartTag("i");
    writer.addAttributeInt64("a", -1);
    writer.addAttributeUInt64("b", 0xFFFFFFFFFFFFFFFFull);
    writer.addAttributeInt64("c", std::numeric_limits<int64>::max());
    writer.endStartTag(true);
    writer.writeInt64(-7);
    EXPECT_EQ(streamBytes(stream), "<i a=\"-1\" b=\"18446744073709551615\" c=\"9223372036854775807\"/>\r\n-7");
}

TEST(IoXmlWriterStreamWriter, IndentationAndLineBuffer) {
    FMemoryStream stream;
    XmlStreamWriter writer(&stream);
    writer.startElement("a", false);
    writer.startElement("b", false);
    writer.startElement("c", true);
    writer.flushLine(5); // empty: nothing
    writer.beginStartTag("d");
    writer.addAttribute("x", nullptr); // a null text gives an empty value
    writer.flushLine(1);
    writer.flushLine(1); // cleared by the first
    writer.endElement("b");
    writer.writeComment("<raw> & --");
    writer.endElement("a");
    EXPECT_EQ(streamBytes(stream),
              "<a>\r\n\t<b>\r\n\t\t<c/>\r\n\t<d x=\"\"\r\n\t</b>\r\n<!-- <raw> & -- -->\r\n</a>\r\n");
}

TEST(IoXmlWriterStreamWriter, TextEscapingKeepsApostropheAndHighBytes) {
    FMemoryStream stream;
    XmlStreamWriter writer(&stream);
    writer.writeText("'$\xE9\"");
    writer.writeTextWide(u"'\"\u00E9");
    writer.writeText(nullptr);
    writer.writeTextWide(nullptr);
    EXPECT_EQ(streamBytes(stream), "'$\xE9&quot;'&quot;\xC3\xA9");
}

// Tabs and line breaks in attribute values, and carriage returns in text, are written as references, so that
// a conforming reader gives them back instead of spaces or line feeds.
TEST(IoXmlWriterStreamWriter, WhiteSpaceSurvivesAConformingReader) {
    FMemoryStream stream;
    {
        XmlStreamWriter writer(&stream);
        writer.beginStartTag("a");
        writer.addAttribute("v", "x\ty\nz\r\n!");
        writer.addAttributeWide("w", u"\t\u00e9\r");
        writer.endStartTag(false);
        writer.writeText("1\r\n2\t3\n");
        writer.writeTextWide(u"\r\u00fc");
        writer.endElement("a");
    }
    const std::string bytes = streamBytes(stream);
    EXPECT_EQ(bytes,
              "<a v=\"x&#x9;y&#xA;z&#xD;&#xA;!\" w=\"&#x9;\xC3\xA9&#xD;\">\r\n1&#xD;\n2\t3\n&#xD;\xC3\xBC</a>\r\n");

    struct Reader : XmlHandler {
        void startElement(IXmlParser*, const char8*, const char8** attributes) override {
            for (const char8** a = attributes; a && a[0] && a[1]; a += 2)
                values.push_back(a[1]);
        }
        void characterData(IXmlParser*, const char8* text, int32 length) override {
            this->text.append(text, static_cast<size_t>(length));
        }
        std::vector<std::string> values;
        std::string text;
    };
    auto* reader = new Reader;
    auto* parser = new FXmlParser2(reader);
    FMemoryStream in(const_cast<char*>(bytes.data()), static_cast<int64>(bytes.size()));
    EXPECT_TRUE(parser->parse(&in));
    EXPECT_EQ(reader->values, (std::vector<std::string>{"x\ty\nz\r\n!", "\t\xC3\xA9\r"}));
    EXPECT_EQ(reader->text, "\n1\r\n2\t3\n\r\xC3\xBC");
    parser->release();
    reader->release();
}

TEST(IoXmlWriterStreamWriter, HoldsAReferenceAndToleratesNoStream) {
    auto* stream = new FMemoryStream;
    {
        XmlStreamWriter writer(stream);
        EXPECT_EQ(stream->addRef(), 3u);
        stream->release();
    }
    EXPECT_EQ(stream->release(), 0u);

    XmlStreamWriter detached(nullptr);
    detached.writeDeclaration(true);
    detached.startElement("a", false);
    detached.endElement("a");
    EXPECT_EQ(detached.getDepth(), 0);
}

} // namespace
} // namespace Korvane

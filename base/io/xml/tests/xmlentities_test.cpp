// The entity table, the writer's lookup and the two escapers.
#include "base/io/xml/xmlentities.h"

#include "base/core/streamer/buffer.h"
#include "base/core/streams/ffiletype.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Korvane {
namespace {

std::string contents(const Buffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.getMemory()), buffer.getFillSize());
}

const XmlEntity* findRow(const char* name) {
    for (const XmlEntity& row : kXmlEntities)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

TEST(IoXmlWriterEntities, TableRowsAndOrder) {
    EXPECT_STREQ(kXmlEntities[0].name, "quot");
    EXPECT_STREQ(kXmlEntities[34].name, "nbsp");
    EXPECT_EQ(static_cast<uint8>(kXmlEntities[34].windowsChar), 0xA0);
    EXPECT_EQ(kXmlEntities[34].macChar, 0xFF);
    EXPECT_STREQ(kXmlEntities[35].name, "iexcl");
    EXPECT_STREQ(kXmlEntities[129].name, "yuml");
    EXPECT_EQ(kXmlEntities[129].macChar, 0xD8);

    // Rows 36 to 130 run through 0xA1..0xFF in order, without the soft hyphen and with 0xBD twice.
    int previous = 0xA0;
    for (int i = 35; i < kXmlEntityCount; ++i) {
        const int code = static_cast<uint8>(kXmlEntities[i].windowsChar);
        EXPECT_NE(code, 0xAD);
        EXPECT_TRUE(code == previous + 1 || (code == 0xAE && previous == 0xAC) || (code == 0xBD && previous == 0xBD))
            << kXmlEntities[i].name;
        EXPECT_EQ(kXmlEntities[i].write, 0) << kXmlEntities[i].name;
        previous = code;
    }
    ASSERT_NE(findRow("frac12"), nullptr);
    EXPECT_EQ(findRow("frac12") + 1, findRow("half"));

    // Mac Roman codes as before the euro sign, 0xFF where Mac Roman has no such character.
    EXPECT_EQ(findRow("curren")->macChar, 0xDB);
    EXPECT_EQ(findRow("eacute")->macChar, 0x8E);
    EXPECT_EQ(findRow("szlig")->macChar, 0xA7);
    for (const char* none : {"brvbar", "sup2", "sup3", "sup1", "frac14", "frac12", "half", "frac34", "ETH", "times",
                             "Yacute", "THORN", "eth", "yacute", "thorn"})
        EXPECT_EQ(findRow(none)->macChar, 0xFF) << none;
}

TEST(IoXmlWriterEntities, WriterLookupHasTenBytes) {
    int count = 0;
    for (int byte = 0; byte < 256; ++byte)
        if (xmlEntityForWriting(static_cast<uint8>(byte))) ++count;
    EXPECT_EQ(count, 10);
    const struct {
        uint8 byte;
        const char* name;
    } rows[] = {{'"', "quot"}, {'&', "amp"},   {'<', "lt"},  {'>', "gt"},  {'$', "dollar"},
                {'^', "circ"}, {'`', "grave"}, {'\n', "nl"}, {'\r', "cr"}, {0xA0, "nbsp"}};
    for (const auto& row : rows) {
        const XmlEntity* entity = xmlEntityForWriting(row.byte);
        ASSERT_NE(entity, nullptr) << row.name;
        EXPECT_STREQ(entity->name, row.name);
    }
    EXPECT_EQ(xmlEntityForWriting('\''), nullptr);
    EXPECT_EQ(xmlEntityForWriting(0xE9), nullptr);
}

TEST(IoXmlWriterEntities, Escape8Cases) {
    const struct {
        const char* text;
        bool strict;
        const char* expected;
    } cases[] = {
        {"a'b$c", false, "a'b&dollar;c"},
        {"a'b$c", true, "a'b$c"},
        {"\xA0", false, "&nbsp;"},
        {"\xE9", false, "&#xe9;"},
        {"\x80\xFF", false, "&#x80;&#xff;"},
        {"x\ny\r", false, "x&nl;y&cr;"},
        {"^`", false, "&circ;&grave;"},
        {"<a href=\"x\">&amp;</a>", true, "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"},
        {"<\"&>", false, "&lt;&quot;&amp;&gt;"},
        {"caf\xE9 \xA0$", true, "caf\xE9 \xA0$"},
        {"", true, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        Buffer buffer;
        buffer.appendText8("[");
        EXPECT_TRUE(appendXmlEscaped(buffer, c.text, c.strict));
        EXPECT_EQ(contents(buffer), std::string("[") + c.expected) << c.text << " strict " << c.strict;
    }
}

TEST(IoXmlWriterEntities, NullTextsAppendNothing) {
    Buffer buffer;
    buffer.appendText8("k");
    EXPECT_FALSE(appendXmlEscaped(buffer, nullptr, true));
    EXPECT_FALSE(appendXmlEscaped(buffer, nullptr, false));
    EXPECT_FALSE(appendXmlEscapedWide(buffer, nullptr));
    EXPECT_EQ(contents(buffer), "k");
}

TEST(IoXmlWriterEntities, WideTextBecomesEscapedUtf8) {
    const struct {
        const char16_t* text;
        const char* expected;
    } cases[] = {
        {u"<\u00E4>", "&lt;\xC3\xA4&gt;"},
        {u"'\"&", "'&quot;&amp;"},
        {u"\u4E2D\u6587\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87"},
        {u"\U0001F3B9<", "\xF0\x9F\x8E\xB9&lt;"},
        {u"\u20AC$", "\xE2\x82\xAC$"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        Buffer buffer;
        buffer.appendText8("=");
        EXPECT_TRUE(appendXmlEscapedWide(buffer, c.text));
        EXPECT_EQ(contents(buffer), std::string("=") + c.expected);
    }
}

TEST(IoXmlWriterEntities, WhiteSpaceBecomesReferencesFromTheStartOn) {
    struct Case {
        const char* text;
        bool inAttribute;
        const char* expected;
    } cases[] = {
        {"a\tb\nc\rd", true, "a&#x9;b&#xA;c&#xD;d"},
        {"a\tb\nc\rd", false, "a\tb\nc&#xD;d"},
        {"\r\n", false, "&#xD;\n"},
        {"plain \xC3\xA9", true, "plain \xC3\xA9"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Buffer buffer;
        ASSERT_TRUE(buffer.appendText8("\t\r")); // before the start: left as it is
        ASSERT_TRUE(buffer.appendText8(c.text));
        EXPECT_TRUE(escapeXmlWhitespace(buffer, 2, c.inAttribute));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.getMemory()), buffer.getFillSize()),
                  std::string("\t\r") + c.expected);
    }
}

TEST(IoXmlWriterEntities, XmlFileTypeRegistered) {
    EXPECT_TRUE(registerXmlFileType());
    EXPECT_TRUE(registerXmlFileType()); // a second call registers nothing twice
    const FFileType* type = FFileType::findByText("xml");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, FFileType::findByText("text/xml"));
    EXPECT_STREQ(type->getName().text8(), "XML File");
    EXPECT_EQ(type->getMacType(), 0u);
}

} // namespace
} // namespace Korvane

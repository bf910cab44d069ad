#include "base/io/xml/document/elementdata.h"

#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

TEST(IoXmlDocumentElementData, SetTextKeepsBytesAndTerminator) {
    auto* data = new ElementData();
    EXPECT_EQ(data->getLength(), 0);
    EXPECT_STREQ(data->getText(), "");
    data->setText("abcdef", 3);
    EXPECT_EQ(data->getLength(), 3);
    EXPECT_EQ(data->getText()[3], '\0');
    EXPECT_STREQ(data->getText(), "abc");
    data->setText(nullptr, 5);
    EXPECT_EQ(data->getLength(), 0);
    EXPECT_TRUE(data->getName().isEmpty());
    data->release();
}

TEST(IoXmlDocumentElementData, IsWhitespace) {
    struct Case {
        const char* text;
        bool whitespace;
    } cases[] = {{"", true}, {" \t\r\n", true}, {" x ", false}, {"\xC2\xA0", false}, {"\v", false}};
    for (const Case& c : cases) {
        auto* data = new ElementData();
        data->setText(c.text, static_cast<int32>(std::char_traits<char>::length(c.text)));
        EXPECT_EQ(data->isWhitespace(), c.whitespace) << c.text;
        data->release();
    }
}

TEST(IoXmlDocumentElementData, WriteEscapesStrictlyAndCopyIsIndependent) {
    auto* data = new ElementData();
    data->setText("a&b<c>d\"e'f", 11);
    auto* copy = new ElementData(*data);
    data->setText("zz", 2);
    FMemoryStream out;
    ASSERT_TRUE(copy->write(&out));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getSize())),
              "a&amp;b&lt;c&gt;d&quot;e'f");
    EXPECT_STREQ(data->getText(), "zz");
    EXPECT_TRUE(copy->isTypeOf("Node"));
    EXPECT_STREQ(copy->className(), "ElementData");
    copy->release();
    data->release();
}

} // namespace
} // namespace Korvane

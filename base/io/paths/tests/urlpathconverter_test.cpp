// UrlPathConverter: native path <-> "file" URL.

#include "base/core/text/tests/texttesthelpers.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/furl.h"
#include "base/io/paths/urlpathconverter.h"

#include <gtest/gtest.h>

#include <string>

using namespace Korvane;

namespace {

using TextTest::u16;

} // namespace

TEST(IoUrlPathConverter, CanConvert) {
    UrlPathConverter converter;
    FNPath path(String(u"/tmp/a.wav"), FPath::kFile);
    FUrl fileUrl(String(u"file:///tmp/a.wav"));
    FUrl httpUrl(String(u"http://h/a.wav"));
    EXPECT_EQ(converter.canConvert(&path, "FUrl"), 0);
    EXPECT_EQ(converter.canConvert(&path, "FPath"), 0);
    EXPECT_EQ(converter.canConvert(&path, "CmObject"), 0);
    EXPECT_EQ(converter.canConvert(&path, "FNPath"), 1);
    EXPECT_EQ(converter.canConvert(&fileUrl, "FNPath"), 0);
    EXPECT_EQ(converter.canConvert(&fileUrl, "FUrl"), 1);
    EXPECT_EQ(converter.canConvert(&httpUrl, "FNPath"), 1);
    EXPECT_EQ(converter.canConvert(nullptr, "FUrl"), 1);
    EXPECT_EQ(converter.convert(&httpUrl, "FNPath"), nullptr);
    EXPECT_EQ(converter.convert(nullptr, "FNPath"), nullptr);
}

TEST(IoUrlPathConverter, NativePathToFileUrlAndBack) {
    UrlPathConverter converter;
    FNPath path(String(u"/tmp/dir w/\u00e9.wav"), FPath::kFile);
    CmObject* converted = converter.convert(&path, "FUrl");
    ASSERT_NE(converted, nullptr);
    ASSERT_TRUE(converted->isTypeOf("FUrl"));
    auto* url = static_cast<FUrl*>(converted);
    EXPECT_EQ(u16(url->getFile()), u"/tmp/dir w/\u00e9.wav"); // not escaped
    EXPECT_EQ(u16(url->getHost()), u"");
    String text;
    url->getUrlText(text);
    EXPECT_EQ(u16(text), u"file:///tmp/dir w/\u00e9.wav");

    CmObject* back = converter.convert(url, "FNPath");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isTypeOf("FNPath"));
    String full;
    static_cast<FNPath*>(back)->getFullPath(full);
    EXPECT_EQ(u16(full), u"/tmp/dir w/\u00e9.wav");
    back->release();
    converted->release();

    // An escaped "file" URL becomes the unescaped native path.
    FUrl escaped(String(u"file:///tmp/a%20b/c%c3%a9.wav"));
    CmObject* native = converter.convert(&escaped, "FNPath");
    ASSERT_NE(native, nullptr);
    static_cast<FNPath*>(native)->getFullPath(full);
    EXPECT_EQ(u16(full), u"/tmp/a b/c\u00e9.wav");
    EXPECT_TRUE(static_cast<FNPath*>(native)->isFile());
    native->release();
}

// The path's text goes into the URL as it stands: white space at its ends belongs to the names.
TEST(IoUrlPathConverter, WhiteSpaceAtTheEndsSurvivesTheRoundTrip) {
    UrlPathConverter converter;
    for (const char16* text : {u"/tmp/take ", u" leading/x.wav", u"/tmp/tab\t"}) {
        SCOPED_TRACE(std::u16string(text).size());
        FNPath path(String(text), FPath::kFile);
        CmObject* converted = converter.convert(&path, "FUrl");
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(u16(static_cast<FUrl*>(converted)->getFile()), std::u16string(text));
        CmObject* back = converter.convert(converted, "FNPath");
        ASSERT_NE(back, nullptr);
        String full;
        static_cast<FNPath*>(back)->getFullPath(full);
        EXPECT_EQ(u16(full), std::u16string(text));
        back->release();
        converted->release();
    }
}

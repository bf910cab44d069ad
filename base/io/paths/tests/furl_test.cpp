// FUrl: parsing, text forms, escaping, path operations, stored forms; the handler registry and "file" handler.

#include "base/core/attributes/fattributes.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/tests/texttesthelpers.h"
#include "base/io/archive/binaryobjectarchive.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/furl.h"
#include "base/io/paths/furlhandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Korvane;

namespace {

using TextTest::u16;

std::u16string urlText(const FUrl& url) {
    String text;
    url.getUrlText(text);
    return u16(text);
}

struct ParseCase {
    const char16* text;
    const char16* protocol;
    const char16* host;
    int32 port;
    const char16* file;
    const char16* user;
    const char16* password;
    const char16* printed; // the URL text written back
};

} // namespace

TEST(IoUrlParse, TextsSplitIntoPartsAndPrintBack) {
    const ParseCase cases[] = {
        {u"http://h:8080/a%20b/c.wav", u"http", u"h", 8080, u"a%20b/c.wav", u"", u"", u"http://h:8080/a%20b/c.wav"},
        {u"http://h", u"http", u"h", 80, u"", u"", u"", u"http://h/"},
        {u"https://h/x", u"https", u"h", 443, u"x", u"", u"", u"https://h/x"},
        {u"  http://al:s3cr%40t@example.org:81/p/q.txt \t", u"http", u"example.org", 81, u"p/q.txt", u"al", u"s3cr%40t",
         u"http://example.org:81/p/q.txt"},
        {u"http://[::1]:8080/x", u"http", u"[::1]", 8080, u"x", u"", u"", u"http://[::1]:8080/x"},
        {u"http://[fe80::1%25eth0]/x", u"http", u"[fe80::1%25eth0]", 80, u"x", u"", u"", u"http://[fe80::1%25eth0]/x"},
        {u"http://h/a/b.wav?x=1&y=%C3%A9#part", u"http", u"h", 80, u"a/b.wav?x=1&y=%C3%A9#part", u"", u"",
         u"http://h/a/b.wav?x=1&y=%C3%A9#part"},
        {u"ftp://h:21/f", u"ftp", u"h", 21, u"f", u"", u"", u"ftp://h:21/f"},
        {u"file://C:/dir/s.wav", u"file", u"", 0, u"C:/dir/s.wav", u"", u"", u"file://C:/dir/s.wav"},
        {u"file:///tmp/a b.wav", u"file", u"", 0, u"/tmp/a b.wav", u"", u"", u"file:///tmp/a b.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        FUrl url;
        ASSERT_TRUE(url.setUrl(String(c.text)));
        EXPECT_EQ(u16(url.getProtocol()), c.protocol);
        EXPECT_EQ(u16(url.getHost()), c.host);
        EXPECT_EQ(url.getPort(), c.port);
        EXPECT_EQ(u16(url.getFile()), c.file);
        EXPECT_EQ(u16(url.getUser()), c.user);
        EXPECT_EQ(u16(url.getPassword()), c.password);
        EXPECT_EQ(urlText(url), c.printed);
    }
}

// The host follows the last '@' of the part before the path, so a password may hold '@' and a printed URL
// (which never shows user or password) parses to the same host again.
TEST(IoUrlParse, UserInformationEndsAtTheLastAt) {
    const ParseCase cases[] = {
        {u"http://al:p@ss@example.org/x", u"http", u"example.org", 80, u"x", u"al", u"p@ss", u"http://example.org/x"},
        {u"http://a@b:c@h:81/", u"http", u"h", 81, u"", u"a@b", u"c", u"http://h:81/"},
        {u"http://u:p@h/a@b", u"http", u"h", 80, u"a@b", u"u", u"p", u"http://h/a@b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        FUrl url;
        ASSERT_TRUE(url.setUrl(String(c.text)));
        EXPECT_EQ(u16(url.getHost()), c.host);
        EXPECT_EQ(url.getPort(), c.port);
        EXPECT_EQ(u16(url.getFile()), c.file);
        EXPECT_EQ(u16(url.getUser()), c.user);
        EXPECT_EQ(u16(url.getPassword()), c.password);
        EXPECT_EQ(urlText(url), c.printed);
        FUrl again;
        ASSERT_TRUE(again.setUrl(String(c.printed)));
        EXPECT_EQ(u16(again.getHost()), c.host);
        EXPECT_EQ(urlText(again), c.printed);
    }
}

TEST(IoUrlParse, PathPartsFollowTheComponents) {
    FUrl url(String(u"http://h:8080/a%20b/c.wav"));
    EXPECT_EQ(u16(url.name()), u"c.wav");
    EXPECT_EQ(u16(url.folder()), u"http://h:8080/a%20b/");
    EXPECT_EQ(u16(url.getFullPathText()), u"http://h:8080/a%20b/c.wav"); // folder text and name join
    FUrl fileUrl(String(u"file:///tmp/a.wav"));
    fileUrl.setFile(String(u"/tmp/a.wav"), false);
    EXPECT_EQ(u16(fileUrl.folder()), u"file:///tmp/");
    EXPECT_EQ(u16(fileUrl.name()), u"a.wav");
    FUrl top(String(u"http://h:81"));
    EXPECT_EQ(u16(top.folder()), u"http://h:81/");
    EXPECT_TRUE(top.isFolder());
    EXPECT_TRUE(top.name().isEmpty());
    EXPECT_TRUE(url.isFile());
    String full;
    url.getFullPath(full);
    EXPECT_EQ(u16(full), u"http://h:8080/a%20b/c.wav");
    char16 buffer[1024];
    ASSERT_EQ(url.getPath(buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"http://h:8080/a%20b/c.wav");
}

TEST(IoUrlParse, MalformedTextsAreRefusedAndChangeNothing) {
    const char16* bad[] = {u"",
                           u"   ",
                           u"http://h:abc/x",
                           u"http://h:/x",
                           u"http://h:70000/x",
                           u"http://h:8o/x",
                           u"http://[::1/x",
                           u"http://[::1]x/y",
                           u"http://[::1]x:80/y"};
    for (const char16* text : bad) {
        SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
        FUrl url(String(u"http://u:p@keep:81/old"));
        EXPECT_FALSE(url.setUrl(String(text)));
        EXPECT_EQ(urlText(url), u"http://keep:81/old");
        EXPECT_EQ(u16(url.getUser()), u"u");
        EXPECT_EQ(u16(url.getPassword()), u"p");
    }
}

TEST(IoUrlParse, ComponentsNotInTheTextKeepTheirValues) {
    FUrl url(String(u"http://al:pw@h/x"));
    url.setUrl(String(u"http://nobody@other/y")); // user information without ':' changes nothing
    EXPECT_EQ(u16(url.getUser()), u"al");
    EXPECT_EQ(u16(url.getPassword()), u"pw");
    EXPECT_EQ(u16(url.getHost()), u"other");
    url.setUrl(String(u"ftp://third:99/z"));
    url.setUrl(String(u"ftp://fourth")); // not registered: the port stays
    EXPECT_EQ(url.getPort(), 99);
    EXPECT_EQ(u16(url.getFile()), u"z"); // no '/' in the text: the file stays
    FUrl fileUrl(String(u"http://h:81/a"));
    fileUrl.setUrl(String(u"file://C:/dir/s.wav")); // host and port stay
    EXPECT_EQ(u16(fileUrl.getHost()), u"h");
    EXPECT_EQ(fileUrl.getPort(), 81);
    EXPECT_EQ(urlText(fileUrl), u"file://C:/dir/s.wav");
}

TEST(IoUrlEscape, EscapeAndUnescape) {
    EXPECT_EQ(u16(FUrl::escape(String(u"a b%c"))), u"a%20b%25c");
    EXPECT_EQ(u16(FUrl::escape(String("a b%c"))), u"a%20b%25c"); // 8-bit text
    EXPECT_EQ(u16(FUrl::escape(String(u"\n"))), u"%0a");
    EXPECT_EQ(u16(FUrl::escape(String(u"-./09AZaz&+=?_~"))), u"-./09AZaz&+=?_~");
    EXPECT_EQ(u16(FUrl::escape(String(u":@#"))), u"%3a%40%23");
    // Each byte of a multi-byte UTF-8 character on its own.
    EXPECT_EQ(u16(FUrl::escape(String(u"caf\u00e9 \u266b\U0001F3B5"))), u"caf%c3%a9%20%e2%99%ab%f0%9f%8e%b5");
    // On bytes, a text escaped already can keep its "%".
    EXPECT_EQ(escapeUrlBytes("a b%20\xc3\xa9"), "a%20b%2520%c3%a9");
    EXPECT_EQ(escapeUrlBytes("a b%20\xc3\xa9", true), "a%20b%20%c3%a9");
    EXPECT_EQ(u16(FUrl::unescape(String(u"%41%4a%4A"))), u"AJJ");
    EXPECT_EQ(u16(FUrl::unescape(String(u"caf%C3%A9%20%e2%99%ab"))), u"caf\u00e9 \u266b");
    EXPECT_EQ(u16(FUrl::unescape(String(u"%2541"))), u"%41");  // a decoded '%' is not decoded again
    EXPECT_EQ(u16(FUrl::unescape(String(u"%zA!"))), u"\n!");   // a non-hex digit counts as 0
    EXPECT_EQ(u16(FUrl::unescape(String(u"ab%4"))), u"ab%4");  // too short: left as it is
    EXPECT_EQ(u16(FUrl::unescape(String(u"%ff"))), u"\ufffd"); // not UTF-8: replacement character
    const std::u16string round = u"d\u00fcr/\u00e5 b%.wav";
    EXPECT_EQ(u16(FUrl::unescape(FUrl::escape(String(round.c_str())))), round);
}

TEST(IoUrlPath, DescendAscendAndSetName) {
    FUrl url(String(u"http://h/a"));
    url.descendTo(String(u"sub"), FPath::kFolder);
    EXPECT_EQ(u16(url.getFile()), u"a/sub/");
    EXPECT_TRUE(url.isFolder());
    EXPECT_TRUE(url.makeFolderPath());
    EXPECT_EQ(u16(url.getFile()), u"a/");
    EXPECT_TRUE(url.isFolder());
    url.descendTo(String(u"x y\u00e9.wav"), FPath::kFile);
    EXPECT_EQ(u16(url.getFile()), u"a/x%20y%c3%a9.wav");
    EXPECT_EQ(u16(url.name()), u"x%20y%c3%a9.wav");
    EXPECT_TRUE(url.makeFolderPath());
    EXPECT_TRUE(url.makeFolderPath());
    EXPECT_EQ(u16(url.getFile()), u"");
    EXPECT_TRUE(url.isRoot());
    EXPECT_FALSE(url.makeFolderPath());
    url.setName(String(u"n m"));
    EXPECT_EQ(u16(url.name()), u"n%20m");
    url.setFile(String(u"p q/r"), true);
    EXPECT_EQ(u16(url.getFile()), u"p%20q/r");
}

TEST(IoUrlCompare, EqualsAllComponentsCaseSensitive) {
    FUrl a(String(u"http://u:p@h:81/x"));
    FUrl same(a);
    EXPECT_TRUE(a.equals(&same));
    const char16* different[] = {u"http://u:q@h:81/x", u"http://U:p@h:81/x", u"http://u:p@H:81/x",
                                 u"http://u:p@h:82/x", u"http://u:p@h:81/X", u"ftp://u:p@h:81/x"};
    for (const char16* text : different) {
        FUrl other{String(text)};
        EXPECT_FALSE(a.equals(&other));
    }
    FNPath path(String(u"/x"), FPath::kFile);
    EXPECT_FALSE(a.equals(&path));
    CmObject* copy = a.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(a.equals(copy));
    copy->release();
}

TEST(IoUrlStore, PasswordIsNeverStored) {
    FUrl url(String(u"http://al:secret@h:81/a/b"));
    FAttributes attributes;
    ASSERT_TRUE(url.storeAttributes(attributes));
    String text;
    EXPECT_TRUE(attributes.getString("User", text));
    EXPECT_EQ(u16(text), u"al");
    EXPECT_FALSE(attributes.getString("Password", text));
    FUrl restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(urlText(restored), u"http://h:81/a/b");
    EXPECT_EQ(u16(restored.getUser()), u"al");
    EXPECT_EQ(u16(restored.getPassword()), u"");
    EXPECT_EQ(u16(restored.name()), u"b");

    FUrl empty(String(u"http://h"));
    FAttributes fewer;
    empty.storeAttributes(fewer);
    EXPECT_FALSE(fewer.getString("File", text));
    EXPECT_FALSE(fewer.getString("User", text));
}

TEST(IoUrlHandler, UnknownProtocolsHaveNoHandler) {
    FUrl unknown(String(u"gopher://h/x"));
    EXPECT_FALSE(unknown.findHandler());
    EXPECT_EQ(unknown.openStream(), nullptr);
    ASSERT_NE(UrlMetaHandler::find(String("https")), nullptr);
    EXPECT_EQ(UrlMetaHandler::find(String("https"))->getDefaultPort(), 443);
    EXPECT_EQ(UrlMetaHandler::find(String("HTTP")), nullptr); // case-sensitive
    EXPECT_FALSE(UrlMetaHandler::registerHandler(String(""), 1, &FUrlFileHandler::create));
}

namespace {

using NativeFilesTest::TemporaryFolder;

String fromUtf8(const std::string& text) {
    String s;
    s.assignFromUtf8(text.c_str());
    return s;
}

} // namespace

TEST(IoUrlFileHandler, OpensAndReadsTheLocalFile) {
    TemporaryFolder temp;
    const std::string name = "s\xc3\xa9 t.txt"; // "sé t.txt" in UTF-8
    const std::string content = "hello url";
    std::ofstream(temp.path() / std::filesystem::u8path(name), std::ios::binary) << content;

    // Escaped form of the path: the handler unescapes it.
    FUrl url(String(u"file://"));
    url.setFile(fromUtf8((temp.path() / std::filesystem::u8path(name)).string()), true);
    EXPECT_NE(u16(url.getFile()).find(u"s%c3%a9%20t.txt"), std::u16string::npos);
    FStream* stream = url.openStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(url.getHandler(), nullptr);
    EXPECT_EQ(url.getHandler()->getSize(), static_cast<int64>(content.size()));
    char buffer[64] = {};
    EXPECT_EQ(stream->readRaw(buffer, sizeof(buffer)), static_cast<int64>(content.size()));
    EXPECT_EQ(std::string(buffer), content);
    EXPECT_TRUE(url.getHandler()->close());
    EXPECT_EQ(url.getHandler()->getStream(), nullptr);
    EXPECT_FALSE(url.getHandler()->close());

    // A missing file: nothing opened, nothing held.
    FUrl missing(String(u"file://"));
    missing.setFile(fromUtf8((temp.path() / "none.txt").string()), true);
    EXPECT_EQ(missing.openStream(), nullptr);
    ASSERT_NE(missing.getHandler(), nullptr);
    EXPECT_EQ(missing.getHandler()->getStream(), nullptr);
}

TEST(IoUrlFileHandler, StreamStaysOpenUntilTheUrlGoes) {
    TemporaryFolder temp;
    std::ofstream(temp.path() / "a.bin", std::ios::binary) << "abc";
    auto* url = new FUrl(String(u"file://"));
    url->setFile(fromUtf8((temp.path() / "a.bin").string()), false);
    ASSERT_NE(url->openStream(), nullptr);
    // Opening again answers the stream already held.
    EXPECT_EQ(url->openStream(), url->getHandler()->getStream());
    url->release(); // handler and stream go with the URL (the sanitizer reports a leak otherwise)
}

TEST(IoUrlStore, ArchiveRecordHoldsNoPassword) {
    FUrl url(String(u"http://al:secret@h:8081/a/b.wav"));
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        ASSERT_TRUE(url.write(archive));
    }
    const auto* data = static_cast<const uint8*>(stream.getData());
    const std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(stream.getSize()));
    const std::string wideSecret("s\0e\0c\0r\0e\0t\0", 12);
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    EXPECT_EQ(bytes.find(wideSecret), std::string::npos);
    EXPECT_NE(bytes.find("h"), std::string::npos);

    stream.seek(0, 0);
    BinaryObjectArchive reader(&stream, false);
    FUrl back;
    ASSERT_TRUE(back.read(reader));
    String text;
    back.getUrlText(text);
    EXPECT_EQ(u16(text), u"http://h:8081/a/b.wav");
    EXPECT_EQ(u16(back.name()), u"b.wav");
    EXPECT_TRUE(back.getPassword().isEmpty());

    // A cut record: read answers false.
    FMemoryStream cut;
    cut.writeRaw(data, 3);
    cut.seek(0, 0);
    BinaryObjectArchive cutReader(&cut, false);
    FUrl partial;
    EXPECT_FALSE(partial.read(cutReader));
}

TEST(IoUrlInterface, SetPartsGetUrlAndOpenStream) {
    FUrl url;
    IUrl* iface = nullptr;
    ASSERT_EQ(url.queryInterface(IUrl::iid.toTUID(), reinterpret_cast<void**>(&iface)), kResultOk);
    ASSERT_NE(iface, nullptr);
    IPath* path = nullptr;
    ASSERT_EQ(url.queryInterface(IPath::iid.toTUID(), reinterpret_cast<void**>(&path)), kResultOk);
    path->release();

    EXPECT_EQ(iface->setParts("http", " h ", 0, u"a/b c"), kResultOk); // port taken as given, 0 included
    char16 buffer[1024];
    ASSERT_EQ(iface->getUrl(buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"http://h/a/b c");
    EXPECT_EQ(url.getPort(), 0);
    EXPECT_EQ(iface->setUrl(u"http://u:p@h:8080/x"), kResultOk);
    ASSERT_EQ(iface->getUrl(buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"http://h:8080/x");

    EXPECT_EQ(iface->openStream(nullptr), kInvalidArgument);
    IBStream* stream = nullptr;
    EXPECT_EQ(iface->openStream(&stream), kResultFalse); // no network handler yet

    // A long URL text is cut at 1023 characters.
    iface->setParts("http", "h", 0, std::u16string(2000, u'x').c_str());
    ASSERT_EQ(iface->getUrl(buffer), kResultOk);
    EXPECT_EQ(std::char_traits<char16_t>::length(buffer), 1023u);
    iface->release();
}

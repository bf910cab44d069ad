// What the XML attribute writer writes, its reader reads: texts, string-list items and names at and around
// the reader's attribute limit, counted as written (escaped), come back equal or are refused when written.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

constexpr size_t kLimit = XmlAttributesArchive::kMaxAttributeString;

std::string contents(FMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

// Writes the attributes, answering the document and the archive's write error.
bool write(FAttributes& attributes, std::string& document, int32& error, const char8* root = "config") {
    FMemoryStream stream;
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
    const bool ok = archive.writeAttributes(root, attributes);
    error = archive.getWriteError();
    document = contents(stream);
    return ok;
}

bool read(const std::string& document, FAttributes& attributes, const char8* root = "config") {
    FMemoryStream stream;
    stream.writeRaw(document.data(), static_cast<int64>(document.size()));
    stream.seek(0, 0);
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
    return archive.readAttributes(root, attributes);
}

std::u16string text16(FAttributes& attributes, const char8* name) {
    const char16* text = attributes.getString16(name);
    return text ? std::u16string(text) : std::u16string(u"<missing>");
}

// 8-bit texts here use ASCII and Latin-1 letters only, which the ANSI code page maps to the same code points.
std::u16string widened(const std::string& text) {
    std::u16string out;
    for (char c : text)
        out.push_back(static_cast<char16>(static_cast<unsigned char>(c)));
    return out;
}

std::string repeat8(const std::string& piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

std::u16string repeat16(const std::u16string& piece, size_t count) {
    std::u16string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

struct TextCase {
    const char* label;
    bool wide;
    std::string text8;
    std::u16string text16;
};

TEST(IoXmlAttributesLimits, TextsAtAndAroundTheAttributeLimitComeBackEqual) {
    const TextCase cases[] = {
        {"2046 ascii", false, std::string(kLimit - 1, 'x'), {}},
        {"2047 ascii", false, std::string(kLimit, 'x'), {}},
        {"2048 ascii", false, std::string(kLimit + 1, 'x'), {}},
        {"2049 ascii", false, std::string(kLimit + 2, 'x'), {}},
        {"409 ampersands (2045 bytes escaped)", false, std::string(409, '&'), {}},
        {"410 ampersands (2050 bytes escaped)", false, std::string(410, '&'), {}},
        {"512 less-thans (2048 bytes escaped)", false, std::string(512, '<'), {}},
        {"2047 bytes escaped, quotes and text", false, std::string(2041, 'q') + "\"", {}},
        {"2048 bytes escaped, quotes and text", false, std::string(2042, 'q') + "\"", {}},
        {"342 dollars (numeric references)", false, std::string(342, '$'), {}},
        {"341 e-acute 8-bit (2046 bytes escaped)", false, repeat8("\xe9", 341), {}},
        {"342 e-acute 8-bit (2052 bytes escaped)", false, repeat8("\xe9", 342), {}},
        {"1024 e-acute 8-bit", false, repeat8("\xe9", 1024), {}},
        {"1500 mixed 8-bit", false, repeat8("a\xe9 <&>\xfc", 250), {}},
        {"blanks around a long text", false, "  " + std::string(2100, 'y') + " \t", {}},
        {"1023 u-umlaut wide (2046 bytes)", true, {}, repeat16(u"\u00fc", 1023)},
        {"1024 u-umlaut wide (2048 bytes)", true, {}, repeat16(u"\u00fc", 1024)},
        {"1025 u-umlaut wide", true, {}, repeat16(u"\u00fc", 1025)},
        {"682 CJK wide (2046 bytes)", true, {}, repeat16(u"\u4e2d", 682)},
        {"683 CJK wide (2049 bytes)", true, {}, repeat16(u"\u4e2d", 683)},
        {"410 ampersands wide", true, {}, repeat16(u"&", 410)},
        {"2000 mixed wide", true, {}, repeat16(u"\u00e9<\u20ac>", 500)},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        XFAttributes attributes;
        if (c.wide)
            attributes.setString16("text", c.text16.c_str());
        else
            attributes.setString8("text", c.text8.c_str());
        attributes.setInt("after", 5);
        std::string document;
        int32 error = -1;
        ASSERT_TRUE(write(attributes, document, error));
        EXPECT_EQ(error, XmlAttributesArchive::kNoWriteError);
        XFAttributes back;
        const bool readBack = read(document, back);
        EXPECT_TRUE(readBack) << document.substr(0, 200);
        if (!readBack) continue;
        EXPECT_EQ(text16(back, "text"), c.wide ? c.text16 : widened(c.text8));
        EXPECT_EQ(back.getIntValue("after"), 5);
    }
}

struct NameCase {
    const char* label;
    std::string name;
    bool fits;
};

TEST(IoXmlAttributesLimits, NamesRoundTripOrAreRefusedWhenWritten) {
    const NameCase cases[] = {
        {"2047 ascii", std::string(kLimit, 'n'), true},
        {"2048 ascii", std::string(kLimit + 1, 'n'), false},
        {"341 e-acute (2046 bytes escaped)", repeat8("\xe9", 341), true},
        {"342 e-acute (2052 bytes escaped)", repeat8("\xe9", 342), false},
        {"1024 high bytes", repeat8("\xe4", 1024), false},
        {"409 ampersands (2045 bytes escaped)", std::string(409, '&'), true},
        {"410 ampersands (2050 bytes escaped)", std::string(410, '&'), false},
    };
    // Every kind of entry carries its name in the same attribute.
    enum Kind { kInt, kString, kMember, kList, kBinary };
    for (const NameCase& c : cases) {
        for (int kind = kInt; kind <= kBinary; ++kind) {
            SCOPED_TRACE(std::string(c.label) + ", kind " + std::to_string(kind));
            XFAttributes attributes;
            attributes.setInt("before", 1);
            const char8* name = c.name.c_str();
            switch (kind) {
            case kInt:
                attributes.setInt(name, 7);
                break;
            case kString:
                attributes.setString8(name, "value");
                break;
            case kMember: {
                auto* member = new FAttributes;
                member->setInt("inner", 7);
                attributes.setObject(name, member, true);
                break;
            }
            case kList:
                attributes.queueInt(name, 7);
                break;
            default: {
                const uint8 bytes[3] = {7, 8, 9};
                attributes.setBinaryData(name, bytes, sizeof bytes, true);
                break;
            }
            }
            std::string document;
            int32 error = -1;
            const bool written = write(attributes, document, error);
            if (!c.fits) {
                // Refused when written, with the reason; the document is not completed.
                EXPECT_FALSE(written);
                EXPECT_EQ(error, XmlAttributesArchive::kNameTooLong);
                EXPECT_EQ(document.find("</config>"), std::string::npos);
                continue;
            }
            ASSERT_TRUE(written);
            XFAttributes back;
            ASSERT_TRUE(read(document, back));
            EXPECT_EQ(back.getIntValue("before"), 1);
            ASSERT_TRUE(back.contains(name));
            switch (kind) {
            case kInt:
                EXPECT_EQ(back.getIntValue(name), 7);
                break;
            case kString:
                EXPECT_STREQ(back.getString8(name), "value");
                break;
            case kMember:
                ASSERT_NE(back.getAttributes(name), nullptr);
                EXPECT_EQ(back.getAttributes(name)->getIntValue("inner"), 7);
                break;
            case kList: {
                int64 n = 0;
                EXPECT_TRUE(back.unqueueInt64(name, n));
                EXPECT_EQ(n, 7);
                break;
            }
            default:
                EXPECT_EQ(back.getBinarySize(name), 3u);
                break;
            }
        }
    }
}

// The items of a string list, in the order read back.
std::vector<std::u16string> itemsOf(FAttributes& attributes, const char8* name) {
    std::vector<std::u16string> items;
    String item;
    while (attributes.unqueueString(name, item))
        items.emplace_back(item.text16() ? item.text16() : u"");
    return items;
}

TEST(IoXmlAttributesLimits, StringListItemsOfAnyLengthComeBackEqual) {
    struct ItemCase {
        const char* label;
        std::u16string item;
        bool attributeForm; // as the reader's limit allows, counted as written
    } cases[] = {
        {"2046 ascii", std::u16string(kLimit - 1, u'i'), true},
        {"2047 ascii", std::u16string(kLimit, u'i'), true},
        {"2048 ascii", std::u16string(kLimit + 1, u'i'), false},
        {"1023 u-umlaut (2046 bytes)", repeat16(u"\u00fc", 1023), true},
        {"1023 u-umlaut and a letter (2047 bytes)", repeat16(u"\u00fc", 1023) + u"x", true},
        {"1024 u-umlaut (2048 bytes)", repeat16(u"\u00fc", 1024), false},
        {"682 CJK (2046 bytes)", repeat16(u"\u4e2d", 682), true},
        {"683 CJK (2049 bytes)", repeat16(u"\u4e2d", 683), false},
        {"409 ampersands (2045 bytes escaped)", repeat16(u"&", 409), true},
        {"410 ampersands (2050 bytes escaped)", repeat16(u"&", 410), false},
        {"quotes, 2048 bytes escaped", std::u16string(2042, u'q') + u"\"", false},
        {"blanks and line breaks around a long text", u" \t" + std::u16string(2100, u'y') + u"\r\n \t", false},
        {"long path with high characters", u"/home/\u00e9l\u00e8ve/" + repeat16(u"d\u00e9mo\u20ac/", 400) + u"a.wav",
         false},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.label);
        XFAttributes attributes;
        attributes.queueString16("items", u"short");
        attributes.queueString16("items", c.item.c_str());
        attributes.queueString16("items", u"");
        attributes.queueString16("items", u"last \u00e9");
        attributes.setInt("after", 5);
        std::string document;
        int32 error = -1;
        ASSERT_TRUE(write(attributes, document, error));
        EXPECT_EQ(error, XmlAttributesArchive::kNoWriteError);
        // The short items keep the attribute form; the long one is content.
        EXPECT_NE(document.find("<item value=\"short\"/>"), std::string::npos);
        EXPECT_EQ(document.find("<item>") != std::string::npos, !c.attributeForm);
        XFAttributes back;
        ASSERT_TRUE(read(document, back)) << document.substr(0, 300);
        EXPECT_EQ(itemsOf(back, "items"), (std::vector<std::u16string>{u"short", c.item, u"", u"last \u00e9"}));
        EXPECT_EQ(back.getIntValue("after"), 5);
        // Written again: the same text.
        XFAttributes again;
        again.queueString16("items", u"short");
        again.queueString16("items", c.item.c_str());
        again.queueString16("items", u"");
        again.queueString16("items", u"last \u00e9");
        again.setInt("after", 5);
        std::string second;
        ASSERT_TRUE(write(again, second, error));
        EXPECT_EQ(second, document);
    }
}

TEST(IoXmlAttributesLimits, StringListItemsThatFitAreWrittenAsBefore) {
    XFAttributes attributes;
    attributes.queueString16("recent", u"/a&b/caf\u00e9.wav");
    attributes.queueString16("recent", std::u16string(kLimit, u'p').c_str());
    std::string document;
    int32 error = -1;
    ASSERT_TRUE(write(attributes, document, error));
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n"
                                 "   <list name=\"recent\" type=\"string\">\r\n"
                                 "      <item value=\"/a&amp;b/caf\xc3\xa9.wav\"/>\r\n"
                                 "      <item value=\"" +
                                 std::string(kLimit, 'p') +
                                 "\"/>\r\n"
                                 "   </list>\r\n"
                                 "</config>\r\n";
    EXPECT_EQ(document, expected);
}

TEST(IoXmlAttributesLimits, StringListItemsOfBothFormsRead) {
    // The attribute form as written before, and the content form of a long item with an escaped leading
    // blank, a line break and a high character.
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n"
                             "   <list name=\"recent\" type=\"string\">\r\n"
                             "      <item value=\"a&amp;b \xc3\xa9\"/>\r\n"
                             "      <item>\r\n"
                             "&#x20;" +
                             std::string(2100, 'z') +
                             "&#xa;&lt;\xe2\x82\xac&gt; \r\n"
                             "      </item>\r\n"
                             "      <item value=\"\"/>\r\n"
                             "   </list>\r\n"
                             "</config>\r\n";
    XFAttributes back;
    ASSERT_TRUE(read(text, back));
    EXPECT_EQ(itemsOf(back, "recent"),
              (std::vector<std::u16string>{u"a&b \u00e9", u" " + std::u16string(2100, u'z') + u"\n<\u20ac> ", u""}));
    // Content belongs to string items only, and never beside a value.
    for (const std::string& bad :
         {std::string("<list name=\"l\" type=\"int\">\r\n<item>\r\n1\r\n</item>\r\n</list>"),
          std::string("<list name=\"l\" type=\"string\">\r\n<item value=\"a\">\r\nb\r\n</item>\r\n</list>")}) {
        SCOPED_TRACE(bad);
        XFAttributes refused;
        EXPECT_FALSE(
            read("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n" + bad + "\r\n</config>\r\n", refused));
    }
}

TEST(IoXmlAttributesLimits, DocumentNamesThatCannotBeReadBackAreRefused) {
    for (const char8* bad : {"", "My Prefs", "a&b", "caf\xe9", "1st", "a<b", "a/b", "a\"b"}) {
        SCOPED_TRACE(bad);
        XFAttributes attributes;
        attributes.setInt("n", 1);
        std::string document;
        int32 error = -1;
        EXPECT_FALSE(write(attributes, document, error, bad));
        EXPECT_EQ(error, XmlAttributesArchive::kBadDocumentName);
        EXPECT_TRUE(document.empty());
        EXPECT_FALSE(XmlAttributesArchive::isDocumentName(bad));
    }
    for (const char8* good : {"Defaults", "_x.y-z:1", "a"}) {
        SCOPED_TRACE(good);
        XFAttributes attributes;
        attributes.setInt("n", 1);
        std::string document;
        int32 error = -1;
        ASSERT_TRUE(write(attributes, document, error, good));
        XFAttributes back;
        ASSERT_TRUE(read(document, back, good));
        EXPECT_EQ(back.getIntValue("n"), 1);
    }
}

TEST(IoXmlAttributesLimits, DocumentsOfTheEarlierLayoutStillRead) {
    // A text of 2048 characters in the content form, and a short one as an attribute: both as written before.
    const std::string earlier = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n"
                                "   <string name=\"short\" value=\"a&amp;b&#xe9;\"/>\r\n"
                                "   <string name=\"long\">\r\n" +
                                std::string(2049, 'z') +
                                "\r\n   </string>\r\n"
                                "</config>\r\n";
    XFAttributes back;
    ASSERT_TRUE(read(earlier, back));
    EXPECT_EQ(text16(back, "short"), u"a&b\u00e9");
    EXPECT_EQ(text16(back, "long"), std::u16string(2049, u'z'));
}

} // namespace
} // namespace Korvane

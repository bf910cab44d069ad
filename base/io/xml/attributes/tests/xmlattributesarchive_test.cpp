// The XML attribute form: exact layout, round trips of every entry kind, shared and deep objects, root
// documents and refusal of malformed input.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/attributes/tests/ioattributestestitem.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace Korvane {
namespace {

using IoAttributesTest::IoAttributesItem;

std::string contents(FMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

std::string write(FAttributes& attributes, const char8* root = "config") {
    FMemoryStream stream;
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
    EXPECT_TRUE(archive.writeAttributes(root, attributes));
    return contents(stream);
}

bool read(const std::string& text, FAttributes& attributes, const char8* root = "config") {
    FMemoryStream stream;
    stream.writeRaw(text.data(), static_cast<int64>(text.size()));
    stream.seek(0, 0);
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
    return archive.readAttributes(root, attributes);
}

std::string fixture(const char* name) {
    std::ifstream file(std::string(KR_TEST_DATA_DIR) + "/xml/tests/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

FAttributes* instanceState(int64 value) {
    auto* state = new FAttributes;
    state->setInt("value", value);
    return state;
}

// A tree with every entry kind, objects given fixed identities so the document is the same every time.
void buildTree(FAttributes& tree) {
    tree.setInt("int", -9223372036854775807LL - 1);
    tree.setFloat("float", 0.1);
    tree.setString8("ascii", "plain text");
    tree.setString8("special", "a<b>&\"'$^` \x09"
                               "tab\x0a"
                               "nl\x0d"
                               "cr \xe9\xa0\x80!");
    tree.setString16("wide", u"caf\u00e9 \u4e2d <&> \"q\"\nline");
    tree.setString16("emptyWide", u"");
    tree.setString8("empty", "");
    tree.setString8("long8", std::string(2100, 'x').append("\xe9").c_str());
    tree.setString16("longWide", (u"  lead" + std::u16string(2100, u'\u00fc') + u"\r\n end  ").c_str());
    auto* member = new FAttributes;
    member->setInt("inner", 7);
    auto* deeper = new FAttributes;
    deeper->setString8("leaf", "yes");
    member->setObject("deeper", deeper, true);
    tree.setObject("member", member, true);
    tree.queueInt("ints", 1);
    tree.queueInt("ints", -2);
    tree.queueFloat("floats", 2.5);
    tree.queueFloat("floats", -1e300);
    tree.queueString16("strings", u"one <&>");
    tree.queueString16("strings", u"\u00e9t\u00e9");
    auto* sub = new FAttributes;
    sub->setInt("n", 1);
    tree.queueAttributes("subs", sub);
    sub = new FAttributes;
    sub->setString8("s", "two");
    tree.queueAttributes("subs", sub);
    const uint8 bytes[40] = {0x00, 0x01, 0xAB, 0xFF, 0x7F, 0x10};
    tree.setBinaryData("bin", bytes, sizeof bytes, true);
    auto* shared = new FXmlInstance(1001, IoAttributesItem::staticClassName(), instanceState(11));
    tree.setObject("object", shared, true);
    tree.setObject("again", shared, false);
    tree.queueObject("objects", new FXmlInstance(1002, IoAttributesItem::staticClassName(), instanceState(12)), true);
    shared->addRef(); // the owning list takes over a reference of its own
    tree.queueObject("objects", shared, true);
}

TEST(IoXmlAttributesArchive, WritesTheDocumentLayoutExactly) {
    XFAttributes attributes;
    attributes.setInt("i", 5);
    attributes.setFloat("d", 0.5);
    attributes.setString8("s", "a<b");
    EXPECT_EQ(write(attributes), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                 "<config>\r\n"
                                 "   <int name=\"i\" value=\"5\"/>\r\n"
                                 "   <float name=\"d\" value=\"0.5\"/>\r\n"
                                 "   <string name=\"s\" value=\"a&lt;b\"/>\r\n"
                                 "</config>\r\n");
}

TEST(IoXmlAttributesArchive, FullTreeMatchesFixtureAndReadsBack) {
    XFAttributes tree;
    buildTree(tree);
    const std::string text = write(tree);
    if (const char* dump = std::getenv("KR_DUMP_XML_ATTRIBUTES")) std::ofstream(dump, std::ios::binary) << text;
    // The fixture was checked with xmllint --noout when it was made.
    EXPECT_TRUE(text == fixture("xml_attributes_tree.xml")) << "the written document differs from the fixture";

    XFAttributes back;
    ASSERT_TRUE(read(text, back));
    int64 i = 0;
    EXPECT_TRUE(back.getInt64("int", i));
    EXPECT_EQ(i, -9223372036854775807LL - 1);
    double d = 0;
    EXPECT_TRUE(back.getDouble("float", d));
    EXPECT_EQ(d, 0.1);
    EXPECT_STREQ(back.getAttributeList().find("ascii")->isWideString() ? "wide" : "8-bit", "8-bit");
    EXPECT_STREQ(back.getString8("ascii"), "plain text");
    // 8-bit text with bytes of 0x80 and above comes back wide, decoded with the ANSI code page.
    EXPECT_TRUE(back.getAttributeList().find("special")->isWideString());
    EXPECT_EQ(std::u16string(back.getString16("special")), u"a<b>&\"'$^` \ttab\nnl\rcr \u00e9\u00a0\u20ac!");
    EXPECT_TRUE(back.getAttributeList().find("wide")->isWideString());
    EXPECT_EQ(std::u16string(back.getString16("wide")), u"caf\u00e9 \u4e2d <&> \"q\"\nline");
    EXPECT_TRUE(back.getAttributeList().find("emptyWide")->isWideString());
    EXPECT_FALSE(back.getAttributeList().find("empty")->isWideString());
    EXPECT_STREQ(back.getString8("empty"), "");
    EXPECT_EQ(std::u16string(back.getString16("long8")), std::u16string(2100, u'x') + u"\u00e9");
    EXPECT_EQ(std::u16string(back.getString16("longWide")),
              u"  lead" + std::u16string(2100, u'\u00fc') + u"\r\n end  ");

    FAttributes* member = back.getAttributes("member");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->getIntValue("inner"), 7);
    ASSERT_NE(member->getAttributes("deeper"), nullptr);
    EXPECT_STREQ(member->getAttributes("deeper")->getString8("leaf"), "yes");

    int64 n = 0;
    EXPECT_TRUE(back.unqueueInt64("ints", n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(back.unqueueInt64("ints", n));
    EXPECT_EQ(n, -2);
    EXPECT_FALSE(back.unqueueInt64("ints", n));
    EXPECT_TRUE(back.unqueueDouble("floats", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(back.unqueueDouble("floats", d));
    EXPECT_EQ(d, -1e300);
    String s;
    EXPECT_TRUE(back.unqueueString("strings", s));
    EXPECT_EQ(std::u16string(s.text16()), u"one <&>");
    EXPECT_TRUE(back.unqueueString("strings", s));
    EXPECT_EQ(std::u16string(s.text16()), u"\u00e9t\u00e9");
    IPtr<FAttributes> first(back.unqueueAttributes("subs"), false);
    IPtr<FAttributes> second(back.unqueueAttributes("subs"), false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getIntValue("n"), 1);
    EXPECT_STREQ(second->getString8("s"), "two");

    uint8 bytes[40] = {};
    ASSERT_EQ(back.getBinarySize("bin"), 40u);
    EXPECT_TRUE(back.getBinaryData("bin", bytes, 40));
    EXPECT_EQ(bytes[2], 0xAB);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(bytes[39], 0x00);

    // The shared object: made once through the class registry, of the written class.
    IPtr<CmObject> object(back.getObjectOfType("object", IoAttributesItem::staticClassName()), false);
    IPtr<CmObject> again(back.getObjectOfType("again", IoAttributesItem::staticClassName()), false);
    ASSERT_TRUE(object);
    EXPECT_EQ(object.get(), again.get());
    EXPECT_EQ(static_cast<IoAttributesItem*>(object.get())->value, 11);
    EXPECT_EQ(back.getObjectOfType("object", FAttributes::staticClassName()), nullptr);
    IPtr<CmObject> listed1(back.unqueueObject("objects", IoAttributesItem::staticClassName()), false);
    IPtr<CmObject> listed2(back.unqueueObject("objects", IoAttributesItem::staticClassName()), false);
    ASSERT_TRUE(listed1 && listed2);
    EXPECT_EQ(static_cast<IoAttributesItem*>(listed1.get())->value, 12);
    EXPECT_EQ(listed2.get(), object.get());
}

TEST(IoXmlAttributesArchive, LiveObjectsSharedDeepAndEmptyLists) {
    IPtr<IoAttributesItem> item(new IoAttributesItem(42), false);
    XFAttributes tree;
    tree.setObject("a", item, false);
    tree.setObject("b", item, false);
    tree.setObject("ints", new FIntList, true); // empty: not written
    // Eight levels of members put the object at level 8: written after the body.
    FAttributes* level = &tree;
    for (int32 i = 0; i < 7; ++i) {
        auto* next = new FAttributes;
        level->setObject("m", next, true);
        level = next;
    }
    IPtr<IoAttributesItem> deep(new IoAttributesItem(8), false);
    level->setObject("deep", deep, false);
    const std::string text = write(tree);
    if (const char* dump = std::getenv("KR_DUMP_XML_LIVE")) std::ofstream(dump, std::ios::binary) << text;
    const std::string id = std::to_string(reinterpret_cast<std::uintptr_t>(item.get()));
    EXPECT_NE(text.find("<obj class=\"IoAttributesItem\" name=\"a\" ID=\"" + id + "\">"), std::string::npos);
    EXPECT_NE(text.find("<obj name=\"b\" ID=\"" + id + "\"/>"), std::string::npos);
    EXPECT_EQ(text.find("ints"), std::string::npos);
    const std::string deepId = std::to_string(reinterpret_cast<std::uintptr_t>(deep.get()));
    EXPECT_NE(text.find("<obj name=\"deep\" ID=\"" + deepId + "\"/>"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\n   <obj class=\"IoAttributesItem\" ID=\"" + deepId + "\">"), std::string::npos);

    XFAttributes back;
    ASSERT_TRUE(read(text, back));
    EXPECT_FALSE(back.contains("ints"));
    IPtr<CmObject> a(back.getObjectOfType("a", IoAttributesItem::staticClassName()), false);
    IPtr<CmObject> b(back.getObjectOfType("b", IoAttributesItem::staticClassName()), false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), static_cast<CmObject*>(item.get()));
    FAttributes* walk = &back;
    for (int32 i = 0; i < 7 && walk; ++i)
        walk = walk->getAttributes("m");
    ASSERT_NE(walk, nullptr);
    IPtr<CmObject> deepBack(walk->getObjectOfType("deep", IoAttributesItem::staticClassName()), false);
    ASSERT_TRUE(deepBack);
    EXPECT_EQ(static_cast<IoAttributesItem*>(deepBack.get())->value, 8);
}

TEST(IoXmlAttributesArchive, ObjectListsOfUnboundReferencesAreLeftOutAndWritingIsStable) {
    // "refs" holds only references that find no object; "mixed" holds one beside an object record.
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n"
                             "   <list name=\"refs\" type=\"obj\">\r\n"
                             "      <item value=\"77\"/>\r\n"
                             "      <item value=\"78\"/>\r\n"
                             "   </list>\r\n"
                             "   <list name=\"mixed\" type=\"obj\">\r\n"
                             "      <item value=\"79\"/>\r\n"
                             "      <obj class=\"IoAttributesItem\" ID=\"5\">\r\n"
                             "         <int name=\"value\" value=\"3\"/>\r\n"
                             "      </obj>\r\n"
                             "   </list>\r\n"
                             "   <int name=\"after\" value=\"1\"/>\r\n"
                             "</config>\r\n";
    XFAttributes read1;
    ASSERT_TRUE(read(text, read1));
    ASSERT_TRUE(read1.contains("refs"));
    const std::string first = write(read1);
    EXPECT_EQ(first.find("refs"), std::string::npos);
    // The bound element stays.
    EXPECT_NE(first.find("<list name=\"mixed\" type=\"obj\">\r\n      <obj class=\"IoAttributesItem\" ID=\"5\">"),
              std::string::npos);
    XFAttributes read2;
    ASSERT_TRUE(read(first, read2));
    EXPECT_FALSE(read2.contains("refs"));
    EXPECT_EQ(read2.getIntValue("after"), 1);
    EXPECT_EQ(write(read2), first);

    // Built by a caller: the same.
    XFAttributes built;
    built.queueObject("dangling", new FXmlReference(uint64(91)), true);
    built.setInt("n", 2);
    const std::string written = write(built);
    EXPECT_EQ(written.find("dangling"), std::string::npos);
    XFAttributes back;
    ASSERT_TRUE(read(written, back));
    EXPECT_EQ(write(back), written);
}

TEST(IoXmlAttributesArchive, RefusingObjectFailsTheWrite) {
    IPtr<IoAttributesItem> item(new IoAttributesItem(1), false);
    item->refuseStore = true;
    XFAttributes tree;
    tree.setObject("x", item, false);
    FMemoryStream stream;
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
    EXPECT_FALSE(archive.writeAttributes("config", tree));
    EXPECT_EQ(contents(stream).find("</config>"), std::string::npos);
}

TEST(IoXmlAttributesArchive, MalformedDocumentsAreRefused) {
    const char* const head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    const std::string cases[] = {
        std::string(head) + "<other>\r\n</other>\r\n",                                         // wrong document element
        std::string(head) + "<config>\r\n   <color name=\"c\" value=\"1\"/>\r\n</config>\r\n", // unknown element
        std::string(head) + "<config>\r\n   <int name=\"i\" value=\"1\"\r\n",                  // cut short
        std::string(head) + "<config>\r\n   <member name=\"m\">\r\n",                          // unclosed member
        std::string(head) + "<config>\r\n   <int name=\"a\" value=\"1\"/>\r\n   <list name=\"l\" type=\"int\">\r\n     "
                            " <item>x</item>\r\n"
                            "   </list>\r\n</config>\r\n", // int item with content
        std::string(head) + "<config>\r\n   <list name=\"l\" type=\"obj\">\r\n      <item value=\"0\"/>\r\n"
                            "   </list>\r\n</config>\r\n",                                       // null object item
        std::string(head) + "<config>\r\n   <list type=\"int\">\r\n   </list>\r\n</config>\r\n", // list without name
        std::string(head) + "<config>\r\n   <bin>\r\n\t00\r\n   </bin>\r\n</config>\r\n",        // bin without name
        std::string(head) + "<config>\r\n   <root name=\"r\" ID=\"5\"/>\r\n<",                   // junk at the end
        std::string(""),
        std::string("\x00\xff<config", 9),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        XFAttributes target;
        target.setInt("kept", 3);
        EXPECT_FALSE(read(text, target));
        EXPECT_EQ(target.getIntValue("kept"), 3);
        EXPECT_EQ(target.countAttributes(), 1); // nothing of the bad document was added
    }
}

TEST(IoXmlAttributesArchive, DeepNestingIsRefusedWithoutCrash) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "<member name=\"m\">";
    for (int i = 0; i < 5000; ++i)
        text += "</member>";
    text += "</config>\r\n";
    XFAttributes target;
    EXPECT_FALSE(read(text, target));
}

TEST(IoXmlAttributesArchive, RootObjectsRoundTrip) {
    IPtr<IoAttributesItem> referenced(new IoAttributesItem(5), false);
    IPtr<IoAttributesItem> content(new IoAttributesItem(6), false);
    IPtr<IoAttributesItem> other(new IoAttributesItem(7), false);
    FMemoryStream stream;
    {
        XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
        archive.addReferenceRoot("main", referenced);
        archive.addReferenceRoot("zother", other);
        archive.addContentRoot("settings", content);
        ASSERT_TRUE(archive.writeRootObjects("store"));
    }
    const std::string text = contents(stream);
    if (const char* dump = std::getenv("KR_DUMP_XML_ROOTS")) std::ofstream(dump, std::ios::binary) << text;
    EXPECT_NE(text.find("   <rootObjects>\r\n"), std::string::npos);
    {
        stream.seek(0, 0);
        XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
        ASSERT_TRUE(archive.readRootObjects("store"));
        IPtr<CmObject> main(archive.getReferenceRoot("main", IoAttributesItem::staticClassName()), false);
        ASSERT_TRUE(main);
        EXPECT_EQ(static_cast<IoAttributesItem*>(main.get())->value, 5);
        IoAttributesItem restored;
        EXPECT_TRUE(archive.restoreFromContentRoot("settings", &restored));
        EXPECT_EQ(restored.value, 6);
    }
    {
        // With a filter only that root is taken.
        stream.seek(0, 0);
        XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
        ASSERT_TRUE(archive.readRootObjects("store", "zother"));
        IPtr<CmObject> main(archive.getReferenceRoot("main"), false);
        EXPECT_FALSE(main);
        IPtr<CmObject> picked(archive.getReferenceRoot("zother", IoAttributesItem::staticClassName()), false);
        ASSERT_TRUE(picked);
        EXPECT_EQ(static_cast<IoAttributesItem*>(picked.get())->value, 7);
    }
}

} // namespace
} // namespace Korvane

// Carrying identifier-keyed and name-keyed lists into a nested FAttributes and back.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/tests/ioattributestestitem.h"
#include "base/core/object/iptr.h"
#include "base/io/attributes/attributelistbridges.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

using IoAttributesTest::IoAttributesItem;

TEST(IoAttributeBridges, IdentifierNamesRoundTrip) {
    struct Case {
        uint32 identifier;
        const char8* name;
    };
    const Case cases[] = {
        {0x64636261u, "abcd"},             // four ASCII bytes, lowest first
        {0x4241u, "AB"},                   // a zero byte ends the name early
        {0xFFu, "IntID:255"},              // a byte above 127
        {0x80000041u, "IntID:2147483713"}, // a byte after a zero one: the short text would lose it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FIntIDAttributeList list;
        list.setInt(c.identifier, 42);
        XFAttributes attributes;
        EXPECT_TRUE(storeIntIDList(attributes, list));
        FAttributes* nested = attributes.getAttributes("Additional Attributes");
        ASSERT_NE(nested, nullptr);
        ASSERT_EQ(nested->countAttributes(), 1);
        EXPECT_STREQ(nested->getAttributeName(0), c.name);

        FIntIDAttributeList back;
        EXPECT_TRUE(restoreIntIDList(attributes, back));
        ASSERT_NE(back.find(c.identifier), nullptr);
        EXPECT_EQ(back.find(c.identifier)->getInt(), 42);
    }
}

TEST(IoAttributeBridges, EveryKindCarriedAndOrderedByIdentifier) {
    IPtr<IoAttributesItem> item(new IoAttributesItem(9), false);
    FIntIDAttributeList list;
    list.setFloat(0x300u, 2.5);
    list.setString8(0x100u, "text", false);
    list.setString16(0x200u, u"wide \u00e9", false);
    list.setObject(0x400u, item, FIntIDAttributeList::kAddReference);
    list.setInt(0x500u, 1, FAttributeValue::kOptionNoExport); // not carried
    EXPECT_EQ(list.at(0)->getId(), 0x100u);
    EXPECT_TRUE(list.contains(0x500u));
    EXPECT_EQ(list.indexOf(0x999u), -1);

    XFAttributes attributes;
    EXPECT_TRUE(storeIntIDList(attributes, list, "props"));
    ASSERT_NE(attributes.getAttributes("props"), nullptr);
    EXPECT_EQ(attributes.getAttributes("props")->countAttributes(), 4);
    // Texts of an identifier-keyed list are carried wide.
    EXPECT_TRUE(attributes.getAttributes("props")->getAttributeList().at(0)->isWideString());

    FIntIDAttributeList back;
    EXPECT_TRUE(restoreIntIDList(attributes, back, "props"));
    EXPECT_EQ(back.count(), 4);
    EXPECT_EQ(back.find(0x300u)->getFloat(), 2.5);
    EXPECT_EQ(std::u16string(back.find(0x100u)->getString16()), u"text");
    EXPECT_EQ(std::u16string(back.find(0x200u)->getString16()), u"wide \u00e9");
    EXPECT_EQ(back.find(0x400u)->getObject(), static_cast<CmObject*>(item.get()));
    EXPECT_FALSE(back.contains(0x500u));
}

TEST(IoAttributeBridges, NothingCarriedStoresNothing) {
    FIntIDAttributeList list;
    list.setInt(7u, 1, FAttributeValue::kOptionNoExport);
    XFAttributes attributes;
    EXPECT_TRUE(storeIntIDList(attributes, list));
    EXPECT_FALSE(attributes.contains("Additional Attributes"));
    FIntIDAttributeList back;
    EXPECT_FALSE(restoreIntIDList(attributes, back));
}

TEST(IoAttributeBridges, OnlyMissingKeepsExistingValues) {
    FIntIDAttributeList list;
    list.setInt(1u, 10);
    list.setInt(2u, 20);
    XFAttributes attributes;
    storeIntIDList(attributes, list);
    FIntIDAttributeList target;
    target.setInt(1u, 99);
    EXPECT_TRUE(restoreIntIDList(attributes, target, nullptr, true));
    EXPECT_EQ(target.find(1u)->getInt(), 99);
    EXPECT_EQ(target.find(2u)->getInt(), 20);
}

TEST(IoAttributeBridges, NameKeyedListAppendsDuplicatesIntoEmptyList) {
    XFAttributes attributes;
    auto* nested = new FAttributes;
    nested->getAttributeList().setInt("dup", 1, FAttributeValue::kOptionAppend);
    nested->getAttributeList().setInt("dup", 2, FAttributeValue::kOptionAppend);
    nested->setString8("name", "value");
    attributes.setObject("Additional Attributes", nested, true);
    FAttributeList<> list;
    EXPECT_TRUE(restoreAttributeList(attributes, list));
    EXPECT_EQ(list.count(), 3);

    XFAttributes again;
    EXPECT_TRUE(storeAttributeList(again, list, "copy"));
    ASSERT_NE(again.getAttributes("copy"), nullptr);
    EXPECT_EQ(again.getAttributes("copy")->countAttributes(), 3);
    EXPECT_STREQ(again.getAttributes("copy")->getString8("name"), "value");
}

} // namespace
} // namespace Korvane

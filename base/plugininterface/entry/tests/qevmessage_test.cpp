// Messages and attribute lists: typed attributes, kinds read as other kinds, texts cut to the buffer,
// byte blocks, the identifier kept as an attribute, copies.
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/plugininterface/entry/qevmessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace Korvane;
using namespace Korvane::Qev;

namespace {
IPtr<QevAttributeList> newList() {
    return IPtr<QevAttributeList>(new QevAttributeList, false);
}

std::u16string readString(IAttributeList& list, const char8* name, uint32 bytes = 256) {
    std::u16string buffer(bytes / 2 + 1, u'#');
    EXPECT_EQ(list.getString(name, buffer.data(), bytes), kResultOk);
    return std::u16string(buffer.c_str());
}
} // namespace

TEST(KitAttributeList, TypedValuesRoundTripAndMissingEntriesAreReported) {
    IPtr<QevAttributeList> list = newList();
    IAttributeList& a = *list;
    EXPECT_EQ(a.setInt("int", -1234567890123LL), kResultOk);
    EXPECT_EQ(a.setFloat("float", 0.25), kResultOk);
    EXPECT_EQ(a.setString("text", u"Grüße"), kResultOk);
    int64 i = 0;
    double f = 0;
    EXPECT_EQ(a.getInt("int", i), kResultOk);
    EXPECT_EQ(i, -1234567890123LL);
    EXPECT_EQ(a.getFloat("float", f), kResultOk);
    EXPECT_EQ(f, 0.25);
    EXPECT_EQ(readString(a, "text"), u"Grüße");

    i = 5;
    f = 5;
    EXPECT_EQ(a.getInt("missing", i), kResultFalse);
    EXPECT_EQ(a.getFloat("missing", f), kResultFalse);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(f, 5);
    // A missing text reads as the empty text, with success.
    EXPECT_EQ(readString(a, "missing"), u"");
    // Names are case-sensitive; a new value replaces the old one.
    EXPECT_EQ(a.getInt("INT", i), kResultFalse);
    EXPECT_EQ(a.setInt("int", 7), kResultOk);
    EXPECT_EQ(a.getInt("int", i), kResultOk);
    EXPECT_EQ(i, 7);
}

TEST(KitAttributeList, OtherKindsReadAsZeroWithoutConversion) {
    IPtr<QevAttributeList> list = newList();
    IAttributeList& a = *list;
    a.setInt("int", 42);
    a.setFloat("float", 2.5);
    a.setString("text", u"17");
    int64 i = 99;
    double f = 99;
    EXPECT_EQ(a.getFloat("int", f), kResultOk);
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(a.getInt("float", i), kResultOk);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(a.getInt("text", i), kResultOk);
    EXPECT_EQ(i, 0);
    // A number read as text gives the empty text.
    EXPECT_EQ(readString(a, "int"), u"");
}

TEST(KitAttributeList, GetStringCutsToTheBuffer) {
    IPtr<QevAttributeList> list = newList();
    IAttributeList& a = *list;
    a.setString("twenty", u"abcdefghijklmnopqrst");
    struct Case {
        uint32 bytes;
        std::u16string expected;
    } cases[] = {
        {16, u"abcdefg"},
        {17, u"abcdefg"},
        {2, u""},
        {3, u""},
        {42, u"abcdefghijklmnopqrst"},
        {100, u"abcdefghijklmnopqrst"},
    };
    for (const Case& c : cases) {
        std::u16string buffer(64, u'#');
        ASSERT_EQ(a.getString("twenty", buffer.data(), c.bytes), kResultOk) << c.bytes;
        EXPECT_EQ(std::u16string(buffer.c_str()), c.expected) << c.bytes;
        // Nothing written past the terminating zero.
        EXPECT_EQ(buffer[c.expected.size() + 1], u'#') << c.bytes;
    }
    char16 buffer[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(a.getString("twenty", nullptr, 16), kResultFalse);
    EXPECT_EQ(a.getString("twenty", buffer, 0), kResultFalse);
    // One byte cannot hold the terminating zero: refused, nothing written.
    EXPECT_EQ(a.getString("twenty", buffer, 1), kResultFalse);
    EXPECT_EQ(buffer[0], u'#');
}

TEST(KitAttributeList, EightBitTextIsWidenedThroughTheAnsiCodePage) {
    IPtr<QevAttributeList> list = newList();
    // 0x80 is the euro sign in the ANSI code page.
    ASSERT_TRUE(list->getStore().setString8("ansi", "\x80 5"));
    EXPECT_EQ(readString(*list, "ansi"), u"\u20AC 5");
}

TEST(KitAttributeList, BinaryBlocksAreCopiedAndEmptyOnesRefused) {
    IPtr<QevAttributeList> list = newList();
    IAttributeList& a = *list;
    unsigned char bytes[5] = {1, 2, 0, 4, 5};
    EXPECT_EQ(a.setBinary("blob", bytes, sizeof(bytes)), kResultOk);
    bytes[0] = 9; // the list holds its own copy
    const void* data = nullptr;
    uint32 size = 0;
    ASSERT_EQ(a.getBinary("blob", data, size), kResultOk);
    ASSERT_EQ(size, 5u);
    EXPECT_EQ(static_cast<const unsigned char*>(data)[0], 1);
    EXPECT_EQ(static_cast<const unsigned char*>(data)[4], 5);

    EXPECT_EQ(a.setBinary("empty", bytes, 0), kResultOk);
    EXPECT_EQ(a.getBinary("empty", data, size), kResultFalse);
    EXPECT_EQ(a.getBinary("missing", data, size), kResultFalse);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    a.setInt("number", 3);
    EXPECT_EQ(a.getBinary("number", data, size), kResultFalse);
    EXPECT_EQ(a.setBinary("bad", nullptr, 4), kResultFalse);
}

TEST(KitAttributeList, CloneCopiesEveryEntry) {
    IPtr<QevAttributeList> list = newList();
    list->setInt("n", 1);
    list->setString("s", u"text");
    IPtr<CmObject> copy(list->clone(), false);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->isTypeOf("QevAttributeList", false));
    auto* other = static_cast<QevAttributeList*>(copy.get());
    list->setInt("n", 2); // the copy is independent
    int64 n = 0;
    EXPECT_EQ(other->getInt("n", n), kResultOk);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(readString(*other, "s"), u"text");
}

TEST(KitMessage, IdentifierIsAnAttribute) {
    IPtr<QevMessage> message(new QevMessage, false);
    IMessage& m = *message;
    EXPECT_EQ(m.getMessageId(), nullptr);
    m.setMessageId("plugconnect");
    EXPECT_STREQ(m.getMessageId(), "plugconnect");
    // Setting the attribute through the list changes the identifier.
    ASSERT_EQ(m.getAttributes()->setString(QevMessage::kMessageIdAttribute, u"other"), kResultOk);
    EXPECT_STREQ(m.getMessageId(), "other");
    // And the identifier reads back through the list as text.
    EXPECT_EQ(readString(*m.getAttributes(), "QevMessageID"), u"other");
    // An attribute of another kind leaves no identifier.
    m.getAttributes()->setInt(QevMessage::kMessageIdAttribute, 3);
    EXPECT_EQ(m.getMessageId(), nullptr);

    IPtr<QevMessage> empty(new QevMessage(""), false);
    EXPECT_EQ(empty->getMessageId(), nullptr);
}

TEST(KitMessage, AttributesLiveWithTheMessageAndCloneCopiesThem) {
    IPtr<QevMessage> message(new QevMessage("hello"), false);
    IAttributeList* attributes = message->getAttributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes, message->getAttributes());
    attributes->setInt("Controller", 1234);
    IPtr<CmObject> copy(message->clone(), false);
    ASSERT_TRUE(copy && copy->isTypeOf("QevMessage", false));
    auto* other = static_cast<QevMessage*>(copy.get());
    message->setMessageId("changed");
    EXPECT_STREQ(other->getMessageId(), "hello");
    int64 value = 0;
    EXPECT_EQ(other->getAttributes()->getInt("Controller", value), kResultOk);
    EXPECT_EQ(value, 1234);
    EXPECT_NE(other->getAttributes(), attributes);
}

TEST(KitMessage, ClassFactoryMakesMessagesByInterfaceIdentifier) {
    IPtr<FObject> object(ClassFactory::instance()->createInstance(IMessage::iid.toTUID()), false);
    ASSERT_TRUE(object);
    void* obj = nullptr;
    ASSERT_EQ(object->queryInterface(IMessage::iid.toTUID(), &obj), kResultOk);
    IPtr<IMessage> message(static_cast<IMessage*>(obj), false);
    EXPECT_EQ(message->getMessageId(), nullptr);
}

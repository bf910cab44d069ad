#include "base/core/messages/fmessage.h"

#include "base/core/attributes/tests/attributestesthelpers.h"
#include "base/core/messages/tests/messagestesthelpers.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/values/cmstring.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Korvane {
namespace {

using namespace AttributesTest;
using namespace MessagesTest;

std::u16string text16(const char16* text) {
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

TEST(MessagesMessageTest, NameIsCopiedAndComparedCaseSensitively) {
    char name[] = "Refresh";
    IPtr<FMessage> message(new FMessage(name), false);
    name[0] = 'X';
    EXPECT_TRUE(message->hasName("Refresh"));
    EXPECT_FALSE(message->hasName("refresh"));
    EXPECT_FALSE(message->hasName("Refres"));

    IPtr<FMessage> unnamed(new FMessage, false);
    EXPECT_TRUE(unnamed->hasName(""));
    EXPECT_TRUE(unnamed->hasName(nullptr));
    EXPECT_EQ(unnamed->getAttributes().getArray(), nullptr); // no attribute list until one is stored
}

TEST(MessagesMessageTest, TypedAttributesConvertAndMissingOnesReadAsNothing) {
    IPtr<FMessage> message(new FMessage("m"), false);
    EXPECT_TRUE(message->setInt("count", -5000000000LL));
    EXPECT_TRUE(message->setFloat("gain", 0.25));
    EXPECT_TRUE(message->setString("title", u"Ka\u00DFe"));
    EXPECT_TRUE(message->setString8("level", "12.5"));

    EXPECT_EQ(message->getInt("count"), -5000000000LL);
    EXPECT_EQ(message->getFloat("gain"), 0.25);
    EXPECT_EQ(text16(message->getString("title")), u"Ka\u00DFe");
    EXPECT_EQ(text16(message->getString("level")), u"12.5"); // an 8-bit text reads as 16-bit text
    EXPECT_EQ(message->getInt("level"), 12);                 // texts are scanned as numbers
    EXPECT_EQ(message->getFloat("level"), 12.5);
    EXPECT_EQ(message->getString("count"), nullptr); // numbers never become texts

    EXPECT_EQ(message->getInt("missing"), 0);
    EXPECT_EQ(message->getFloat("missing"), 0.0);
    EXPECT_EQ(message->getString("missing"), nullptr);
    EXPECT_EQ(message->getObject("missing"), nullptr);
    EXPECT_EQ(message->getMember("missing"), nullptr);

    EXPECT_TRUE(message->hasAttribute("gain"));
    EXPECT_TRUE(message->removeAttribute("gain"));
    EXPECT_FALSE(message->hasAttribute("gain"));
    EXPECT_FALSE(message->removeAttribute("gain"));
    EXPECT_FALSE(message->hasAttribute("Count")); // attribute names are case-sensitive
}

TEST(MessagesMessageTest, ObjectsAreTakenOverOrStoredPlainlyAndNullRemoves) {
    IPtr<CmString> owned(new CmString("owned"), false);
    IPtr<CmString> plain(new CmString("plain"), false);
    {
        IPtr<FMessage> message(new FMessage("m"), false);
        owned->addRef(); // the reference the message takes over
        EXPECT_TRUE(message->setObject("a", owned, true));
        EXPECT_TRUE(message->setObject("b", plain, false));
        EXPECT_EQ(refCountOf(owned), 2u);
        EXPECT_EQ(refCountOf(plain), 1u);
        EXPECT_EQ(message->getObject("a"), owned.get());
        EXPECT_EQ(message->getObject("b"), plain.get());
        EXPECT_EQ(refCountOf(owned), 2u); // getObject adds no reference

        EXPECT_TRUE(message->setObject("b", nullptr, false));
        EXPECT_FALSE(message->hasAttribute("b"));
        EXPECT_EQ(refCountOf(plain), 1u);
    }
    EXPECT_EQ(refCountOf(owned), 1u); // released with the message
}

TEST(MessagesMessageTest, MembersAreKeptPlainlyAndNeverWritten) {
    int target = 0;
    IPtr<FMessage> message(new FMessage("m"), false);
    EXPECT_TRUE(message->setMember("ptr", &target));
    EXPECT_EQ(message->getMember("ptr"), &target);
    EXPECT_EQ(message->getObject("ptr"), nullptr);
    FStringIDAttribute* entry = message->getAttributes().find("ptr");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->getFlags() & FAttributeValue::kNoExport);
}

TEST(MessagesMessageTest, CloneCopiesNameAndAttributesExceptThoseNotToBeCopied) {
    IPtr<FMessage> message(new FMessage("Copy me"), false);
    message->setInt("kept", 3);
    message->getAttributes().setInt("private", 4, FAttributeValue::kOptionNoCopy);
    IPtr<CmString> object(new CmString("x"), false);
    object->addRef();
    message->setObject("obj", object, true);

    CmObject* cloned = message->clone();
    ASSERT_NE(cloned, nullptr);
    IPtr<FMessage> copy(static_cast<FMessage*>(cloned), false);
    EXPECT_TRUE(copy->isTypeOf("FMessage", false));
    EXPECT_TRUE(copy->hasName("Copy me"));
    EXPECT_EQ(copy->getInt("kept"), 3);
    EXPECT_FALSE(copy->hasAttribute("private"));
    ASSERT_NE(copy->getObject("obj"), nullptr);
    EXPECT_NE(copy->getObject("obj"), object.get()); // an owned object is cloned
    EXPECT_TRUE(static_cast<CmString*>(copy->getObject("obj"))->equals8("x"));

    copy->setInt("kept", 9);
    EXPECT_EQ(message->getInt("kept"), 3); // the copy is independent
}

// The stored form: name record, count of written attributes, then each attribute (name record, flags,
// value). A member and an export-excluded attribute are left out.
TEST(MessagesMessageTest, WritesTheStoredFormAndReadsItBack) {
    IPtr<FMessage> message(new FMessage("Go"), false);
    message->setFloat("x", 0.5);
    message->setInt("n", 5);
    int target = 0;
    message->setMember("m", &target);
    message->getAttributes().setInt("e", 1, FAttributeValue::kOptionNoExport);

    Bytes expected;
    putText8(expected, "Go");
    putU32(expected, 2);
    putText8(expected, "n");
    putU16(expected, 0x0001);
    put(expected, {5, 0, 0, 0, 0, 0, 0, 0});
    putText8(expected, "x");
    putU16(expected, 0x0004);
    put(expected, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F});

    MemoryStreamer out;
    TestArchive writer(out, true);
    ASSERT_TRUE(message->write(writer));
    EXPECT_EQ(out.data, expected);

    MemoryStreamer in(expected);
    TestArchive reader(in, false);
    IPtr<FMessage> back(new FMessage, false);
    back->setInt("stale", 1); // a non-empty stored list replaces what was there
    ASSERT_TRUE(back->read(reader));
    EXPECT_TRUE(back->hasName("Go"));
    EXPECT_EQ(back->getAttributes().count(), 2);
    EXPECT_EQ(back->getInt("n"), 5);
    EXPECT_EQ(back->getFloat("x"), 0.5);
    EXPECT_FALSE(back->hasAttribute("m"));
    EXPECT_FALSE(back->hasAttribute("e"));

    MemoryStreamer again;
    TestArchive rewriter(again, true);
    ASSERT_TRUE(back->write(rewriter));
    EXPECT_EQ(again.data, expected);
}

TEST(MessagesMessageTest, ReadingFailsOnTruncatedInputWithoutCrashing) {
    Bytes full;
    putText8(full, "Go");
    putU32(full, 1);
    putText8(full, "n");
    putU16(full, 0x0001);
    put(full, {5, 0, 0, 0, 0, 0, 0, 0});

    for (size_t cut : {size_t(2), size_t(12), size_t(20)}) {
        SCOPED_TRACE(cut);
        MemoryStreamer in(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
        TestArchive reader(in, false);
        IPtr<FMessage> back(new FMessage, false);
        EXPECT_FALSE(back->read(reader));
    }
}

TEST(MessagesMessageTest, WriteFailsWhenAnAttributeHasNoStoredForm) {
    IPtr<FMessage> message(new FMessage("m"), false);
    message->getAttributes().setString8("borrowed", "text", true); // a borrowed text cannot be written
    MemoryStreamer out;
    TestArchive writer(out, true);
    EXPECT_FALSE(message->write(writer));
}

TEST(MessagesMessageTest, InterfacePartAnswersBothIdentifiersAndActsOnTheMessage) {
    IPtr<FMessage> message(new FMessage("Ping"), false);
    for (const FUID* id : {&INamedMessage::iid, &INamedMessage::iidAlternate}) {
        void* answer = nullptr;
        ASSERT_EQ(message->queryInterface(id->toTUID(), &answer), kResultOk);
        auto* part = static_cast<INamedMessage*>(answer);
        EXPECT_EQ(refCountOf(message), 2u); // the part counts as the message
        EXPECT_TRUE(part->isMessage("Ping"));
        part->release();
    }

    IPtr<INamedMessage> part;
    part.queryFrom(message.get());
    ASSERT_TRUE(part);
    // A query through the part is answered by the message.
    EXPECT_EQ(CmObject::fromUnknown(part), message.get());

    EXPECT_TRUE(part->isMessage("Ping"));
    EXPECT_STREQ(part->getMessageName(), "Ping");
    EXPECT_EQ(part->setMessageName("Pong"), kResultOk);
    EXPECT_TRUE(message->hasName("Pong"));

    int64 integer = -1;
    double number = -1;
    EXPECT_EQ(part->getInt("i", integer), kResultFalse);
    EXPECT_EQ(integer, 0);
    EXPECT_EQ(part->getFloat("f", number), kResultFalse);
    EXPECT_EQ(number, 0.0);
    EXPECT_EQ(part->setInt("i", 42), kResultOk);
    EXPECT_EQ(part->setFloat("f", 1.5), kResultOk);
    EXPECT_EQ(part->getInt("i", integer), kResultOk);
    EXPECT_EQ(integer, 42);
    EXPECT_EQ(part->getFloat("f", number), kResultOk);
    EXPECT_EQ(number, 1.5);
    EXPECT_EQ(message->getInt("i"), 42);

    EXPECT_EQ(part->setString8("s8", "abc"), kResultOk);
    EXPECT_EQ(part->setString16("s16", u"wide"), kResultOk);
    EXPECT_EQ(part->setString("s", u"same"), kResultOk);
    EXPECT_STREQ(part->getString8("s8"), "abc");
    EXPECT_EQ(text16(part->getString16("s16")), u"wide");
    EXPECT_EQ(text16(part->getString("s")), u"same");
    EXPECT_STREQ(part->getString8("s16"), "wide");
    EXPECT_EQ(part->getString8("missing"), nullptr);
    EXPECT_EQ(part->getString16("missing"), nullptr);

    // Interfaces are kept with a reference of their own; a stored object is handed out as well.
    InterfaceReceiver foreign;
    EXPECT_EQ(part->setObject("iface", &foreign), kResultOk);
    EXPECT_EQ(foreign.references, 2u);
    EXPECT_EQ(part->getObject("iface"), static_cast<FUnknown*>(&foreign));
    EXPECT_EQ(message->getObject("iface"), nullptr); // not a CmObject
    IPtr<CmString> object(new CmString("o"), false);
    message->setObject("obj", object, false);
    EXPECT_EQ(part->getObject("obj"), static_cast<FUnknown*>(static_cast<CmObject*>(object.get())));
    EXPECT_EQ(part->getObject("i"), nullptr);
    EXPECT_EQ(part->setObject("iface", nullptr), kResultOk);
    EXPECT_FALSE(message->hasAttribute("iface"));
    EXPECT_EQ(foreign.references, 1u);
}

TEST(MessagesMessageTest, ClassFactoryCreatesEmptyMessagesForBothIdentifiers) {
    for (const FUID* id : {&INamedMessage::iid, &INamedMessage::iidAlternate}) {
        IPtr<FObject> made(ClassFactory::instance()->createInstance(id->toTUID()), false);
        ASSERT_TRUE(made);
        IPtr<INamedMessage> part;
        part.queryFrom(made.get());
        ASSERT_TRUE(part);
        EXPECT_STREQ(part->getMessageName(), "");
        EXPECT_EQ(refCountOf(made), 2u); // the caller's and the part's
    }
}

} // namespace
} // namespace Korvane

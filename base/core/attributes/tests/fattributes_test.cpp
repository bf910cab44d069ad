#include "base/core/attributes/fattributes.h"

#include "base/core/attributes/tests/attributestesthelpers.h"
#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/tests/recordtesthelpers.h"
#include "base/core/values/cmstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace Korvane {
namespace {

using V = FAttributeValue;

using TestSupport::refCountOf;

class IoAttributesContainer : public ::testing::Test {
protected:
    IPtr<FAttributes> attributes{new FAttributes, false};
};

//------------------------------------------------------------------------------------------------
// Single values
//------------------------------------------------------------------------------------------------

TEST_F(IoAttributesContainer, EntriesKeepTheirInsertionPlace) {
    attributes->setInt("first", 1);
    attributes->setInt("second", 2);
    attributes->setInt("first", 3);
    ASSERT_EQ(attributes->countAttributes(), 2);
    EXPECT_STREQ(attributes->getAttributeName(0), "first");
    EXPECT_STREQ(attributes->getAttributeName(1), "second");
    EXPECT_EQ(attributes->getAttributeName(2), nullptr);
    EXPECT_EQ(attributes->getAttributeName(-1), nullptr);
    EXPECT_EQ(attributes->getIntValue("first"), 3);
    EXPECT_EQ(attributes->getIntValue("second"), 2);
}

TEST_F(IoAttributesContainer, IntegersAreReadWithConversion) {
    IPtr<CmObject> object(new CmObject, false);
    attributes->setFloat("float", -2.7);
    attributes->setString8("letters then number", "abc42");
    attributes->setString16("letters", u"abc");
    attributes->setObject("object", object, false);
    attributes->setFloat("huge", 1e300);
    attributes->setInt("wide", 0x123456789A);

    int64 value = 99;
    EXPECT_TRUE(attributes->getInt64("float", value));
    EXPECT_EQ(value, -2);
    EXPECT_TRUE(attributes->getInt64("letters then number", value));
    EXPECT_EQ(value, 42);
    value = 99;
    EXPECT_FALSE(attributes->getInt64("letters", value));
    EXPECT_FALSE(attributes->getInt64("object", value));
    EXPECT_FALSE(attributes->getInt64("missing", value));
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(attributes->getInt64("huge", value));
    EXPECT_EQ(value, std::numeric_limits<int64>::max());

    int32 low32 = 0;
    int16 low16 = 0;
    uint16 low16u = 0;
    int8 low8 = 0;
    EXPECT_TRUE(attributes->getInt32("wide", low32));
    EXPECT_EQ(low32, 0x3456789A);
    EXPECT_TRUE(attributes->getLong32("wide", low32));
    EXPECT_TRUE(attributes->getInt16("wide", low16));
    EXPECT_EQ(low16, 0x789A);
    EXPECT_TRUE(attributes->getUInt16("wide", low16u));
    EXPECT_EQ(low16u, 0x789A);
    EXPECT_TRUE(attributes->getInt8("wide", low8));
    EXPECT_EQ(low8, static_cast<int8>(0x9A));
    EXPECT_EQ(attributes->getIntValue("letters"), 0);
}

TEST_F(IoAttributesContainer, BoolsAndDoubles) {
    attributes->setInt("minus one", -1);
    attributes->setInt("two", 2);
    attributes->setString8("text", "x3.25");
    bool flag = true;
    EXPECT_TRUE(attributes->getBool("minus one", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(attributes->getBool("two", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(attributes->getBool("missing", flag));
    EXPECT_TRUE(flag);

    double number = 0;
    EXPECT_TRUE(attributes->getDouble("two", number));
    EXPECT_EQ(number, 2.0);
    EXPECT_TRUE(attributes->getDouble("text", number));
    EXPECT_EQ(number, 3.25);
    float single = 0;
    EXPECT_TRUE(attributes->getFloat32("text", single));
    EXPECT_EQ(single, 3.25f);
    EXPECT_EQ(attributes->getDoubleValue("missing"), 0.0);
}

TEST_F(IoAttributesContainer, TextsAreReadAsStoredOrConvertedInPlace) {
    attributes->setInt("number", 5);
    attributes->setString16("wide", u"caf\u00e9");
    String text("unchanged");
    EXPECT_FALSE(attributes->getString("number", text));
    EXPECT_STREQ(text.text8(), "unchanged");
    EXPECT_EQ(attributes->getString8("number"), nullptr);

    EXPECT_TRUE(attributes->getString("wide", text));
    EXPECT_TRUE(text.isWide());
    EXPECT_STREQ(attributes->getString8("wide"), "caf\xe9"); // ANSI code page
    EXPECT_EQ(std::u16string(attributes->getString16("wide")), u"caf\u00e9");
    EXPECT_EQ(attributes->getText16("wide"), attributes->getString16("wide"));
}

TEST_F(IoAttributesContainer, NullTextsRemoveAndBorrowedTextsStayTheCallers) {
    EXPECT_FALSE(attributes->setString8("missing", nullptr));
    EXPECT_FALSE(attributes->contains("missing"));
    attributes->setString8("t", "x");
    EXPECT_FALSE(attributes->setString16("t", nullptr));
    EXPECT_FALSE(attributes->contains("t"));

    const char8* borrowed = "borrowed";
    EXPECT_TRUE(attributes->setString8("b", borrowed, false));
    EXPECT_EQ(attributes->getString8("b"), borrowed);
    EXPECT_TRUE(attributes->setString("s", String(u"wide"), true));
    EXPECT_EQ(std::u16string(attributes->getString16("s")), u"wide");
    EXPECT_TRUE(attributes->putString16("p", u"put", true));
    EXPECT_TRUE(attributes->remove("p"));
    EXPECT_FALSE(attributes->remove("p"));
    EXPECT_TRUE(attributes->removeAll());
    EXPECT_EQ(attributes->countAttributes(), 0);
}

//------------------------------------------------------------------------------------------------
// Objects
//------------------------------------------------------------------------------------------------

TEST_F(IoAttributesContainer, ObjectsPlainOrTakenOver) {
    IPtr<CmObject> object(new CmString("s"), false);
    EXPECT_TRUE(attributes->setObject("plain", object, false));
    EXPECT_EQ(refCountOf(object), 1u);
    object->addRef();
    EXPECT_TRUE(attributes->setObject("owned", object, true));
    EXPECT_EQ(refCountOf(object), 2u);

    CmObject* found = attributes->getObjectOfType("owned", "CmString");
    EXPECT_EQ(found, object.get());
    EXPECT_EQ(refCountOf(object), 3u); // a new reference for the caller
    found->release();
    EXPECT_EQ(attributes->getObjectOfType("owned", "CmArray"), nullptr);
    EXPECT_EQ(attributes->getObjectOfType("missing"), nullptr);

    EXPECT_TRUE(attributes->setObjectIfValid("owned", nullptr, true)); // leaves the entry
    EXPECT_TRUE(attributes->contains("owned"));
    EXPECT_TRUE(attributes->setObject("owned", nullptr, true)); // removes it
    EXPECT_FALSE(attributes->contains("owned"));
    EXPECT_EQ(refCountOf(object), 1u);
    EXPECT_TRUE(attributes->setObject("never there", nullptr, true));
    EXPECT_FALSE(attributes->contains("never there"));
}

TEST_F(IoAttributesContainer, NestedAttributesAreFoundByClass) {
    auto* nested = new FAttributes;
    attributes->setObject("nested", nested, true);
    attributes->setObject("other", new CmString("x"), true);
    EXPECT_EQ(attributes->getAttributes("nested"), nested);
    EXPECT_EQ(refCountOf(static_cast<CmObject*>(nested)), 1u); // no reference added
    EXPECT_EQ(attributes->getAttributes("other"), nullptr);
    EXPECT_EQ(FAttributes::castFrom(nested), nested);
    EXPECT_EQ(FAttributes::castFrom(nullptr), nullptr);

    XFAttributes temporary;
    EXPECT_EQ(FAttributes::castFrom(&temporary), &temporary);
    EXPECT_STREQ(temporary.className(), "FAttributes");

    // An interface entry that is one of ours counts as well.
    auto* viaInterface = new FAttributes;
    attributes->getAttributeList().setInterface("interface", static_cast<IAttributes*>(viaInterface),
                                                FAttributes::EntryList::kTakeOver);
    EXPECT_EQ(attributes->getAttributes("interface"), viaInterface);
}

//------------------------------------------------------------------------------------------------
// Typed lists
//------------------------------------------------------------------------------------------------

TEST_F(IoAttributesContainer, QueuesDeliverInOrderThenStartOver) {
    for (int64 v : {10, 20, 30})
        EXPECT_TRUE(attributes->queueInt("ints", v));
    EXPECT_EQ(attributes->getQueueCount("ints"), 3);
    int64 value = 0;
    for (int64 expected : {10, 20, 30}) {
        ASSERT_TRUE(attributes->unqueueInt64("ints", value));
        EXPECT_EQ(value, expected);
    }
    EXPECT_FALSE(attributes->unqueueInt64("ints", value));
    EXPECT_TRUE(attributes->unqueueInt64("ints", value));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(attributes->resetQueue("ints"), kResultOk);
    int16 narrow = 0;
    EXPECT_TRUE(attributes->unqueueInt16("ints", narrow));
    EXPECT_EQ(narrow, 10);
    EXPECT_EQ(attributes->resetQueue("missing"), kResultFalse);

    attributes->queueFloat("floats", 0.5);
    double number = 0;
    EXPECT_TRUE(attributes->unqueueDouble("floats", number));
    EXPECT_EQ(number, 0.5);
    EXPECT_FALSE(attributes->unqueueDouble("ints", number)); // another list class
}

TEST_F(IoAttributesContainer, TextQueuesKeepOneOwnershipMode) {
    EXPECT_TRUE(attributes->queueString16("texts", u"one", true));
    EXPECT_FALSE(attributes->queueString16("texts", u"two", false));
    EXPECT_FALSE(attributes->queueString16("texts", nullptr, true));
    EXPECT_EQ(attributes->getQueueCount("texts"), 1);
    EXPECT_TRUE(attributes->queueString8("texts", "caf\xe9"));
    String text;
    EXPECT_TRUE(attributes->unqueueString("texts", text));
    EXPECT_EQ(std::u16string(text.text16()), u"one");
    EXPECT_TRUE(attributes->unqueueString("texts", text));
    EXPECT_EQ(std::u16string(text.text16()), u"caf\u00e9");

    static const char16 kept[] = u"kept";
    EXPECT_TRUE(attributes->queueString16("borrowed", kept, false));
    EXPECT_FALSE(attributes->queueString8("borrowed", "x"));
}

TEST_F(IoAttributesContainer, ObjectQueuesAndTheirOwnership) {
    attributes->setInt("objects", 1);
    EXPECT_FALSE(attributes->queueObject("objects", nullptr, true)); // nothing to queue: the integer stays
    EXPECT_EQ(attributes->getIntValue("objects"), 1);
    auto* first = new CmString("a");
    EXPECT_TRUE(attributes->queueObject("objects", first, true)); // replaces the integer
    EXPECT_EQ(attributes->getIntValue("objects"), 0);
    EXPECT_EQ(attributes->getQueueCount("objects"), 1);
    IPtr<CmObject> plain(new CmObject, false);
    EXPECT_FALSE(attributes->queueObject("objects", plain, false)); // the list owns its objects
    EXPECT_TRUE(attributes->queueObject("objects", new CmObject, true));
    EXPECT_EQ(attributes->getQueueCount("objects"), 2);

    CmObject* next = attributes->unqueueObject("objects", "CmString");
    ASSERT_EQ(next, first);
    EXPECT_EQ(refCountOf(static_cast<CmObject*>(first)), 2u); // the list's and the caller's
    next->release();
    EXPECT_EQ(attributes->unqueueObject("objects", "CmString"), nullptr); // wrong class, position moved
    EXPECT_EQ(attributes->unqueueObject("objects"), nullptr);             // end of the list
    next = attributes->unqueueObject("objects");
    EXPECT_EQ(next, first); // started over
    next->release();

    EXPECT_TRUE(attributes->queueObject("plain", plain, false));
    EXPECT_EQ(refCountOf(plain), 1u);
}

TEST_F(IoAttributesContainer, ResetAllQueuesReachesNestedLists) {
    auto* nested = new FAttributes;
    nested->queueInt("n", 1);
    attributes->queueAttributes("subs", nested);
    attributes->queueInt("top", 1);
    int64 value = 0;
    attributes->unqueueInt64("top", value);
    nested->unqueueInt64("n", value);
    FAttributes* sub = attributes->unqueueAttributes("subs");
    ASSERT_EQ(sub, nested);
    sub->release();
    EXPECT_EQ(attributes->unqueueAttributes("subs"), nullptr);
    EXPECT_EQ(attributes->unqueueAttributes("subs"), nested); // started over
    nested->release();
    attributes->unqueueAttributes("subs");

    EXPECT_EQ(attributes->resetAllQueues(), kResultOk);
    EXPECT_TRUE(attributes->unqueueInt64("top", value));
    EXPECT_TRUE(nested->unqueueInt64("n", value));
    sub = attributes->unqueueAttributes("subs");
    EXPECT_EQ(sub, nested);
    sub->release();
}

//------------------------------------------------------------------------------------------------
// Sharing, copying, binary data
//------------------------------------------------------------------------------------------------

TEST_F(IoAttributesContainer, StoreAndRestoreShareTheEntries) {
    IPtr<FAttributes> second(new FAttributes, false);
    second->setInt("dropped", 1);
    EXPECT_TRUE(attributes->storeAttributes(*second));
    attributes->setInt("key", 42);
    EXPECT_EQ(second->getIntValue("key"), 42);
    EXPECT_FALSE(second->contains("dropped"));

    IPtr<FAttributes> third(new FAttributes, false);
    EXPECT_TRUE(third->restoreAttributes(*attributes));
    third->setInt("more", 7);
    EXPECT_EQ(second->getIntValue("more"), 7);
    attributes.reset(); // the list lives on while one FAttributes refers to it
    EXPECT_EQ(third->getIntValue("key"), 42);
}

TEST_F(IoAttributesContainer, CopiesLeaveOutEntriesNotToBeCopied) {
    attributes->setInt("kept", 1);
    attributes->getAttributeList().setInt("skipped", 2, V::kOptionNoCopy);
    attributes->setString8("text", "copied");
    IPtr<CmObject> clone(attributes->clone(), false);
    auto* copy = FAttributes::castFrom(clone);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->countAttributes(), 2);
    EXPECT_FALSE(copy->contains("skipped"));
    EXPECT_NE(copy->getString8("text"), attributes->getString8("text"));
    EXPECT_STREQ(copy->getString8("text"), "copied");

    FAttributes empty;
    FAttributes emptyCopy(empty);
    EXPECT_EQ(emptyCopy.getAttributeList().getArray(), nullptr);
}

TEST_F(IoAttributesContainer, BinaryDataIsCopiedOrBorrowed) {
    const uint8 bytes[] = {1, 2, 3, 4};
    EXPECT_TRUE(attributes->setBinaryData("copy", bytes, 4, true));
    EXPECT_TRUE(attributes->setBinaryData("borrow", bytes, 4, false));
    EXPECT_NE(attributes->getBinaryPointer("copy"), static_cast<const void*>(bytes));
    EXPECT_EQ(attributes->getBinaryPointer("borrow"), static_cast<const void*>(bytes));
    EXPECT_EQ(attributes->getBinarySize("copy"), 4u);

    uint8 out[5] = {9, 9, 9, 9, 9};
    EXPECT_FALSE(attributes->getBinaryData("copy", out, 5));
    EXPECT_EQ(out[0], 9);
    EXPECT_TRUE(attributes->getBinaryData("copy", out, 4));
    EXPECT_EQ(std::memcmp(out, bytes, 4), 0);
    EXPECT_EQ(attributes->getBinary("borrow", out, 4), kResultOk);
    EXPECT_EQ(attributes->getBinary("missing", out, 1), kResultFalse);
    EXPECT_EQ(attributes->setBinary("copy", bytes, 2, true), kResultOk);
    EXPECT_EQ(attributes->getBinarySize("copy"), 2u);
    attributes->setInt("number", 1);
    EXPECT_EQ(attributes->getBinaryPointer("number"), nullptr);
    EXPECT_EQ(attributes->getBinarySize("number"), 0u);
}

//------------------------------------------------------------------------------------------------
// The attribute interface and the registrations
//------------------------------------------------------------------------------------------------

IPtr<IAttributes2> attributeInterfaceOf(FObject* object) {
    void* answer = nullptr;
    if (!object || object->queryInterface(IAttributes2::iid.toTUID(), &answer) != kResultOk) return {};
    return IPtr<IAttributes2>(static_cast<IAttributes2*>(answer), false);
}

TEST(IoAttributesInterface, CreatableByBothIdentifiersAndBothNames) {
    ClassFactory* factory = ClassFactory::instance();
    FObject* made[] = {factory->createInstance(IAttributes::iid.toTUID()),
                       factory->createInstance(IAttributes2::iid.toTUID()),
                       factory->createInstanceByName("FAttributes"), factory->createInstanceByName("Attributes")};
    for (FObject* object : made) {
        ASSERT_NE(object, nullptr);
        IPtr<IAttributes2> attributes = attributeInterfaceOf(object);
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->setValue("n", AttrVariant::constructInt(3)), kResultOk);
        EXPECT_EQ(attributes->countAttributes(), 1);
        void* first = nullptr;
        ASSERT_EQ(object->queryInterface(IAttributes::iid.toTUID(), &first), kResultOk);
        EXPECT_EQ(first, static_cast<IAttributes*>(attributes.get())); // one part answers both
        static_cast<IAttributes*>(first)->release();
        object->release();
    }
}

TEST(IoAttributesInterface, SetValueStoresCopiesAndMovesObjectOwnership) {
    FAttributes attributes;
    char8 text[] = "caller";
    EXPECT_EQ(attributes.setValue("t", AttrVariant::fromString8(text)), kResultOk);
    text[0] = 'X';
    EXPECT_STREQ(attributes.getString8("t"), "caller");
    EXPECT_EQ(attributes.setValue("f", AttrVariant::constructFloat(0.5)), kResultOk);
    EXPECT_EQ(attributes.getDoubleValue("f"), 0.5);
    EXPECT_EQ(attributes.setValue("w", AttrVariant::initString16(u"w")), kResultOk);

    auto* object = new CmString("o");
    {
        AttrVariant owned(static_cast<FObject*>(object), true);
        EXPECT_EQ(attributes.setValue("o", owned), kResultOk);
        EXPECT_EQ(owned.getType(), AttrVariant::kObject);
        EXPECT_FALSE(owned.isOwned());
    }
    EXPECT_EQ(refCountOf(static_cast<CmObject*>(object)), 1u); // the entry holds the only reference

    AttrVariant nothing;
    EXPECT_EQ(attributes.setValue("x", nothing), kResultFalse);
    AttrVariant nullObject(static_cast<FUnknown*>(nullptr), false);
    EXPECT_EQ(attributes.setValue("x", nullObject), kResultFalse);
    EXPECT_FALSE(attributes.contains("x"));
}

TEST(IoAttributesInterface, GetValueHandsOutPointersWithoutOwnership) {
    FAttributes attributes;
    attributes.setInt("i", -4);
    attributes.setString8("s", "text");
    attributes.setString16("w", u"wide");
    attributes.setFloat("f", 2.5);
    auto* object = new CmObject;
    attributes.setObject("o", object, true);

    AttrVariant value;
    ASSERT_EQ(attributes.getValue("i", value), kResultOk);
    EXPECT_EQ(value.type, AttrVariant::kInteger);
    EXPECT_EQ(value.getInt(), -4);
    ASSERT_EQ(attributes.getValue("f", value), kResultOk);
    EXPECT_EQ(value.type, AttrVariant::kFloat);
    EXPECT_EQ(value.getFloat(), 2.5);
    ASSERT_EQ(attributes.getValue("s", value), kResultOk);
    EXPECT_EQ(value.type, AttrVariant::kString8);
    EXPECT_EQ(value.getString8(), attributes.getString8("s"));
    ASSERT_EQ(attributes.getValue("w", value), kResultOk);
    EXPECT_EQ(value.type, AttrVariant::kString16);
    EXPECT_EQ(value.getString16(), attributes.getString16("w"));
    ASSERT_EQ(attributes.getValue("o", value), kResultOk);
    EXPECT_EQ(value.type, AttrVariant::kObject);
    EXPECT_EQ(value.getObject(), static_cast<FUnknown*>(static_cast<FObject*>(object)));
    EXPECT_EQ(refCountOf(object), 1u);

    AttrVariant owned;
    owned.copyConstruct(AttrVariant::fromString8("mine"));
    EXPECT_EQ(attributes.getValue("missing", owned), kResultFalse);
    EXPECT_TRUE(owned.isOwned());
    EXPECT_STREQ(owned.getString8(), "mine");
}

TEST(IoAttributesInterface, QueuedTextsComeBackWide) {
    FAttributes attributes;
    EXPECT_EQ(attributes.queueValue("q", AttrVariant::fromString8("one")), kResultOk);
    EXPECT_EQ(attributes.queueValue("q", AttrVariant::fromString8("two")), kResultOk);
    AttrVariant value;
    for (const char16* expected : {u"one", u"two"}) {
        ASSERT_EQ(attributes.unqueueValue("q", value), kResultOk);
        EXPECT_EQ(value.type, AttrVariant::kString16);
        EXPECT_EQ(std::u16string(value.getString16()), expected);
    }
    EXPECT_EQ(attributes.unqueueValue("q", value), kResultFalse);
    EXPECT_EQ(attributes.getQueueCount("q"), 2);
}

TEST(IoAttributesInterface, QueuedObjectsAndNumbers) {
    FAttributes attributes;
    EXPECT_EQ(attributes.queueValue("n", AttrVariant::constructInt(5)), kResultOk);
    EXPECT_EQ(attributes.queueValue("d", AttrVariant::constructFloat(1.5)), kResultOk);
    AttrVariant value;
    ASSERT_EQ(attributes.unqueueValue("n", value), kResultOk);
    EXPECT_EQ(value.getInt(), 5);
    ASSERT_EQ(attributes.unqueueValue("d", value), kResultOk);
    EXPECT_EQ(value.getFloat(), 1.5);

    // A CmString in an object list gives its text away; other objects are handed out as they are.
    AttrVariant text(static_cast<FObject*>(new CmString("moved")), true);
    EXPECT_EQ(attributes.queueValue("o", text), kResultOk);
    EXPECT_FALSE(text.isOwned());
    auto* plain = new CmObject;
    AttrVariant object(static_cast<FObject*>(plain), true);
    EXPECT_EQ(attributes.queueValue("o", object), kResultOk);
    ASSERT_EQ(attributes.unqueueValue("o", value), kResultOk);
    EXPECT_EQ(value.type, AttrVariant::kString8 | AttrVariant::kOwner);
    EXPECT_STREQ(value.getString8(), "moved");
    ASSERT_EQ(attributes.unqueueValue("o", value), kResultOk);
    EXPECT_EQ(value.type, AttrVariant::kObject);
    EXPECT_EQ(refCountOf(plain), 1u);
    EXPECT_EQ(attributes.unqueueValue("o", value), kResultFalse);
    EXPECT_EQ(attributes.unqueueValue("o", value), kResultFalse); // the emptied string: nothing to give

    // Nested attribute lists go to a sub-list; the value then owns a new reference.
    auto* nested = new FAttributes;
    AttrVariant sub(static_cast<FObject*>(nested), false);
    EXPECT_EQ(attributes.queueValue("s", sub), kResultOk);
    EXPECT_EQ(refCountOf(static_cast<CmObject*>(nested)), 2u); // the caller's and the list's own
    nested->release();
    ASSERT_EQ(attributes.unqueueValue("s", value), kResultOk);
    EXPECT_EQ(value.type, AttrVariant::kObject | AttrVariant::kOwner);
    value.empty();
}

TEST(IoAttributesInterface, FailedQueueingLeavesOwnershipWithTheValue) {
    FAttributes attributes;
    IPtr<CmObject> plain(new CmObject, false);
    attributes.queueObject("o", plain, false); // a list of plain pointers
    auto* object = new CmObject;
    {
        AttrVariant owned(static_cast<FObject*>(object), true);
        object->addRef(); // our probe reference
        EXPECT_EQ(attributes.queueValue("o", owned), kResultFalse);
        EXPECT_TRUE(owned.isOwned());
    }
    EXPECT_EQ(refCountOf(object), 1u); // the value released what it owned
    object->release();
}

//------------------------------------------------------------------------------------------------
// Containers store and restore themselves through it
//------------------------------------------------------------------------------------------------

TEST(IoAttributesContainerState, ArraysRoundTripThroughAttributes) {
    CmArray source;
    source.setOwnership(true);
    source.add(new CmString("a"));
    source.add(new CmString("b"));
    FAttributes attributes;
    ASSERT_TRUE(source.storeAttributes(attributes));
    EXPECT_EQ(attributes.getIntValue("ownership"), 1);
    EXPECT_EQ(attributes.getQueueCount("obj"), 2);

    CmArray restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    ASSERT_EQ(restored.count(), 2);
    EXPECT_EQ(restored.getOwnership(), CmContainer::kOwnOwning);
    EXPECT_STREQ(static_cast<CmString*>(restored.at(0))->text8(), "a");
    EXPECT_EQ(restored.at(1), source.at(1)); // the same objects, each with a reference of its own
}

} // namespace
} // namespace Korvane

#include "base/core/attributes/fxmlobject.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/tests/ioattributestestitem.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace Korvane {
namespace {

using namespace IoAttributesTest;

// Stored attributes of an IoAttributesItem holding the value.
FAttributes* itemState(int64 value) {
    auto* state = new FAttributes;
    state->setInt("value", value);
    return state;
}

// Installs a recorder as the class-creation hook for the lifetime of the fixture.
class IoAttributesWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        previous = swapClassErrorHook(&recorder);
        IoAttributesItem::refuseRestore = false;
    }
    void TearDown() override {
        EXPECT_EQ(swapClassErrorHook(previous), &recorder);
        IoAttributesItem::refuseRestore = false;
    }

    ErrorRecorder recorder;
    IArchiveErrorHandler* previous = nullptr;
};

//------------------------------------------------------------------------------------------------
// Identity
//------------------------------------------------------------------------------------------------

TEST_F(IoAttributesWrappers, IdentityDecidesEqualityOrderAndHash) {
    FXmlReference low(0x0000000100000010ull);
    FXmlReference high(0x0000000200000010ull); // differs only above the low 32 bits
    FXmlReference same(0x0000000100000010ull);
    EXPECT_EQ(low.compare(&high), 0);
    EXPECT_FALSE(low.equals(&high));
    EXPECT_TRUE(low.equals(&same));

    FXmlReference a(5), b(3), wrap(0xFFFFFFFFull);
    EXPECT_EQ(a.compare(&b), 2);
    EXPECT_EQ(b.compare(&a), -2);
    EXPECT_EQ(FXmlReference(uint64(0)).compare(&wrap), 1); // 0 - 0xFFFFFFFF as a signed 32-bit number

    EXPECT_EQ(FXmlReference(16 * 7 + 15).hash(5), 2u);
    EXPECT_EQ(low.hash(0), 0u);

    CmObject other;
    EXPECT_FALSE(low.equals(&other));
    EXPECT_FALSE(low.equals(nullptr));

    EXPECT_TRUE(low.isTypeOf("FXmlObject", true));
    EXPECT_TRUE(low.isTypeOf("CmObject", true));
    EXPECT_FALSE(low.isTypeOf("FXmlObject", false));
    EXPECT_STREQ(low.className(), "FXmlReference");
}

//------------------------------------------------------------------------------------------------
// Making the object
//------------------------------------------------------------------------------------------------

TEST_F(IoAttributesWrappers, AnInstanceMakesItsObjectOnce) {
    IPtr<FXmlInstance> instance(new FXmlInstance(42, "IoAttributesItem", itemState(17)), false);
    EXPECT_TRUE(instance->isClass("IoAttributesItem"));
    EXPECT_FALSE(instance->isClass("ioattributesitem"));
    EXPECT_FALSE(instance->isClass(nullptr));
    ASSERT_NE(instance->getStoredAttributes(), nullptr);

    int before = IoAttributesItem::made;
    CmObject* object = instance->getObject();
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isTypeOf("IoAttributesItem", false));
    EXPECT_EQ(static_cast<IoAttributesItem*>(object)->value, 17);
    EXPECT_EQ(instance->getStoredAttributes(), nullptr); // given up once the object exists
    EXPECT_EQ(instance->getObject(), object);
    EXPECT_EQ(IoAttributesItem::made, before + 1);
    EXPECT_EQ(refCountOf(object), 1u); // the wrapper's own reference
    EXPECT_TRUE(recorder.codes.empty());
}

TEST_F(IoAttributesWrappers, AnUnknownClassIsReportedOnceAndGivesNothing) {
    IPtr<FXmlInstance> instance(new FXmlInstance(1, "NoSuchClassAnywhere", itemState(1)), false);
    EXPECT_EQ(instance->getObject(), nullptr);
    EXPECT_EQ(instance->getObject(), nullptr);
    ASSERT_EQ(recorder.codes.size(), 1u);
    EXPECT_EQ(recorder.codes[0], -98);
    EXPECT_EQ(recorder.names[0], "NoSuchClassAnywhere");
    EXPECT_EQ(instance->getStoredAttributes(), nullptr);
}

TEST_F(IoAttributesWrappers, RefusedStateOrNoClassNameGivesNothing) {
    IoAttributesItem::refuseRestore = true;
    int before = IoAttributesItem::made;
    IPtr<FXmlInstance> refused(new FXmlInstance(1, "IoAttributesItem", itemState(1)), false);
    EXPECT_EQ(refused->getObject(), nullptr);
    EXPECT_EQ(IoAttributesItem::made, before + 1); // made, then released
    IoAttributesItem::refuseRestore = false;
    EXPECT_EQ(refused->getObject(), nullptr); // no second attempt

    IPtr<FXmlInstance> unnamed(new FXmlInstance(2, "", itemState(1)), false);
    EXPECT_EQ(unnamed->getObject(), nullptr);
    IPtr<FXmlInstance> nothing(new FXmlInstance(3, nullptr, nullptr), false);
    EXPECT_EQ(nothing->getObject(), nullptr);
    // An abstract class is not made either, and a class that makes no CmObject is no use.
    IPtr<FXmlInstance> abstract(new FXmlInstance(4, "FAttrList", itemState(1)), false);
    EXPECT_EQ(abstract->getObject(), nullptr);
    EXPECT_EQ(recorder.codes.size(), 1u); // only the abstract class, which the factory cannot make
}

TEST_F(IoAttributesWrappers, AReferenceForwardsToItsTarget) {
    FXmlReference unresolved(9);
    EXPECT_EQ(unresolved.getObject(), nullptr);
    EXPECT_EQ(unresolved.getStoredAttributes(), nullptr);
    EXPECT_FALSE(unresolved.isClass("IoAttributesItem"));
    EXPECT_FALSE(unresolved.setTarget(&unresolved));

    auto* instance = new FXmlInstance(9, "IoAttributesItem", itemState(5));
    // Resolved later, as a reader resolves a reference met before its instance.
    EXPECT_TRUE(unresolved.setTarget(instance));
    EXPECT_EQ(refCountOf(instance), 2u);
    EXPECT_TRUE(unresolved.isClass("IoAttributesItem"));
    EXPECT_EQ(unresolved.getStoredAttributes(), instance->getStoredAttributes());

    FXmlReference direct(instance);
    EXPECT_EQ(direct.getIdentity(), 9u);
    EXPECT_EQ(direct.getTarget(), instance);
    CmObject* object = direct.getObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(unresolved.getObject(), object);
    EXPECT_EQ(instance->getObject(), object);
    instance->release();
    EXPECT_EQ(refCountOf(instance), 2u);
}

TEST_F(IoAttributesWrappers, ClonesShareWhatTheyStandFor) {
    IPtr<FXmlInstance> instance(new FXmlInstance(7, "IoAttributesItem", itemState(3)), false);
    FAttributes* state = instance->getStoredAttributes();
    IPtr<CmObject> copy(instance->clone(), false);
    auto* instanceCopy = static_cast<FXmlInstance*>(copy.get());
    EXPECT_EQ(instanceCopy->getIdentity(), 7u);
    EXPECT_STREQ(instanceCopy->getStoredClassName(), "IoAttributesItem");
    EXPECT_EQ(instanceCopy->getStoredAttributes(), state);
    EXPECT_EQ(refCountOf(static_cast<CmObject*>(state)), 2u);

    // Each makes its own object from the shared state; the state lives until both gave it up.
    CmObject* first = instance->getObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(instanceCopy->getStoredAttributes(), state);
    CmObject* second = instanceCopy->getObject();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    // A copy of a created instance shares the object.
    IPtr<CmObject> later(instance->clone(), false);
    EXPECT_EQ(static_cast<FXmlInstance*>(later.get())->getObject(), first);
    EXPECT_EQ(refCountOf(first), 2u);

    FXmlReference reference(instance.get());
    IPtr<CmObject> referenceCopy(reference.clone(), false);
    EXPECT_EQ(static_cast<FXmlReference*>(referenceCopy.get())->getTarget(), instance.get());
    EXPECT_EQ(static_cast<FXmlReference*>(referenceCopy.get())->getObject(), first);
}

TEST_F(IoAttributesWrappers, AReferenceThatDoesNotHoldItsTargetLosesItWhenTheTargetGoes) {
    auto* instance = new FXmlInstance(9, "IoAttributesItem", itemState(4));
    IPtr<FXmlReference> first(new FXmlReference(uint64(9)), false);
    IPtr<FXmlReference> second(new FXmlReference(uint64(9)), false);
    IPtr<FXmlReference> third(new FXmlReference(uint64(9)), false);
    EXPECT_FALSE(first->setTargetWithoutHolding(first.get()));
    for (FXmlReference* each : {first.get(), second.get(), third.get()})
        ASSERT_TRUE(each->setTargetWithoutHolding(instance));
    EXPECT_EQ(refCountOf(instance), 1u); // none of them holds it
    EXPECT_FALSE(first->holdsTarget());
    EXPECT_EQ(second->getStoredAttributes(), instance->getStoredAttributes());
    EXPECT_TRUE(third->isClass("IoAttributesItem"));

    // A copy refers the same way; switching to holding and back moves the count.
    IPtr<CmObject> copy(second->clone(), false);
    auto* copied = static_cast<FXmlReference*>(copy.get());
    EXPECT_EQ(copied->getTarget(), instance);
    EXPECT_FALSE(copied->holdsTarget());
    ASSERT_TRUE(third->setTarget(instance));
    EXPECT_TRUE(third->holdsTarget());
    EXPECT_EQ(refCountOf(instance), 2u);
    ASSERT_TRUE(third->setTargetWithoutHolding(instance));
    EXPECT_EQ(refCountOf(instance), 1u);

    // One of them goes first; the others lose the target with it.
    second.reset();
    instance->release();
    for (FXmlReference* each : {first.get(), third.get(), copied}) {
        EXPECT_EQ(each->getTarget(), nullptr);
        EXPECT_FALSE(each->holdsTarget());
        EXPECT_EQ(each->getObject(), nullptr);
        EXPECT_EQ(each->getStoredAttributes(), nullptr);
    }

    // A target only such a reference refers to goes as soon as nothing else holds it.
    auto* passing = new FXmlInstance(10, "IoAttributesItem", itemState(5));
    ASSERT_TRUE(first->setTarget(passing));
    passing->release();
    ASSERT_TRUE(first->setTargetWithoutHolding(passing)); // its last holder was this very reference
    EXPECT_EQ(first->getTarget(), nullptr);
}

TEST_F(IoAttributesWrappers, ABinderHoldsTargetsOnlyWhereNoCycleCanForm) {
    // At the top: record 1 whose state refers to itself and to record 2 written further on, a reference
    // to record 3, which is held by nothing else and refers back to record 1, and records 4 and 5 that
    // only refer to each other.
    auto instance = [](uint64 identity) { return new FXmlInstance(identity, "IoAttributesItem", itemState(1)); };
    auto reference = [](uint64 identity) { return IPtr<FXmlReference>(new FXmlReference(identity), false); };
    IPtr<FXmlReference> oneToItself, oneToTwo, topToThree, threeToOne, fourToFive, fiveToFour;
    IPtr<FXmlInstance> one, two, three, four, five;
    {
        WrapperBinder binder;
        int32 record = binder.openRecord();
        oneToItself = reference(1);
        binder.addReference(oneToItself);
        oneToTwo = reference(2);
        binder.addReference(oneToTwo);
        one = IPtr<FXmlInstance>(instance(1), false);
        binder.closeRecord(record, one, true);
        record = binder.openRecord();
        two = IPtr<FXmlInstance>(instance(2), false);
        binder.closeRecord(record, two, true);
        topToThree = reference(3);
        binder.addReference(topToThree);
        record = binder.openRecord();
        threeToOne = reference(1);
        binder.addReference(threeToOne);
        three = IPtr<FXmlInstance>(instance(3), false);
        binder.closeRecord(record, three, false);
        record = binder.openRecord();
        fourToFive = reference(5);
        binder.addReference(fourToFive);
        four = IPtr<FXmlInstance>(instance(4), false);
        binder.closeRecord(record, four, false);
        record = binder.openRecord();
        fiveToFour = reference(4);
        binder.addReference(fiveToFour);
        five = IPtr<FXmlInstance>(instance(5), false);
        binder.closeRecord(record, five, false);
        EXPECT_EQ(binder.countReferences(), 6);
        binder.bind();
    }
    EXPECT_EQ(oneToItself->getTarget(), one.get());
    EXPECT_FALSE(oneToItself->holdsTarget());
    EXPECT_EQ(oneToTwo->getTarget(), two.get());
    EXPECT_FALSE(oneToTwo->holdsTarget()); // record 2 ranks above record 1: it was read after it
    EXPECT_TRUE(topToThree->holdsTarget());
    EXPECT_EQ(threeToOne->getTarget(), one.get());
    EXPECT_TRUE(threeToOne->holdsTarget()); // 3 stands at the top after 1, which leads nowhere near 3
    EXPECT_NE(fourToFive->holdsTarget(), fiveToFour->holdsTarget()); // one of them, never both
    EXPECT_EQ(refCountOf(one), 2u);                                  // ours and 3's reference
    EXPECT_EQ(refCountOf(three), 2u);                                // ours and the top's reference
}

//------------------------------------------------------------------------------------------------
// Wrappers seen through the accessors
//------------------------------------------------------------------------------------------------

TEST_F(IoAttributesWrappers, AccessorsHandOutTheObjectAWrapperStandsFor) {
    FAttributes attributes;
    attributes.setObject("item", new FXmlInstance(1, "IoAttributesItem", itemState(11)), true);
    EXPECT_EQ(attributes.getInstanceAttributes("item")->getIntValue("value"), 11);
    EXPECT_EQ(attributes.getObjectOfType("item", "CmArray"), nullptr); // made, but of another class
    EXPECT_EQ(attributes.getInstanceAttributes("item"), nullptr);      // the object exists now
    IPtr<CmObject> item(attributes.getObjectOfType("item", "IoAttributesItem"), false);
    ASSERT_TRUE(item);
    EXPECT_EQ(static_cast<IoAttributesItem*>(item.get())->value, 11);
    EXPECT_EQ(refCountOf(item), 2u); // the wrapper's and ours

    AttrVariant value;
    ASSERT_EQ(attributes.getValue("item", value), kResultOk);
    EXPECT_EQ(value.type, AttrVariant::kObject);
    EXPECT_EQ(value.getObject(), static_cast<FUnknown*>(static_cast<FObject*>(item.get())));
    EXPECT_EQ(refCountOf(item), 2u);

    // A wrapper that yields nothing is no value.
    attributes.setObject("lost", new FXmlInstance(2, "NoSuchClassAnywhere", itemState(1)), true);
    EXPECT_EQ(attributes.getValue("lost", value), kResultFalse);
    EXPECT_EQ(value.getObject(), static_cast<FUnknown*>(static_cast<FObject*>(item.get()))); // untouched
    EXPECT_EQ(attributes.getObjectOfType("lost"), nullptr);
    attributes.setInt("number", 1);
    EXPECT_EQ(attributes.getInstanceAttributes("number"), nullptr);
}

TEST_F(IoAttributesWrappers, QueuedWrappersAreResolvedWhenTakenOut) {
    FAttributes attributes;
    auto* instance = new FXmlInstance(1, "IoAttributesItem", itemState(21));
    attributes.queueObject("items", instance, true);
    attributes.queueObject("items", new FXmlReference(instance), true);
    attributes.queueObject("items", new FXmlInstance(2, "NoSuchClassAnywhere", itemState(1)), true);

    IPtr<CmObject> first(attributes.unqueueObject("items", "IoAttributesItem"), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(static_cast<IoAttributesItem*>(first.get())->value, 21);
    AttrVariant value;
    ASSERT_EQ(attributes.unqueueValue("items", value), kResultOk);
    EXPECT_EQ(value.getObject(), static_cast<FUnknown*>(static_cast<FObject*>(first.get())));
    EXPECT_EQ(attributes.unqueueObject("items"), nullptr); // no object; the position moved on
    EXPECT_EQ(attributes.unqueueObject("items"), nullptr); // the end
    IPtr<CmObject> again(attributes.unqueueObject("items"), false);
    EXPECT_EQ(again.get(), first.get());
}

TEST_F(IoAttributesWrappers, InstanceAttributesAreFoundByClassInAnObjectList) {
    FAttributes attributes;
    attributes.queueObject("list", new CmObject, true);
    attributes.queueObject("list", new FXmlInstance(1, "First", itemState(1)), true);
    attributes.queueObject("list", new FXmlInstance(2, "Second", itemState(2)), true);
    attributes.queueObject("list", new CmObject, true);
    IPtr<CmObject> held(attributes.getObjectOfType("list", "FObjectList"), false);
    auto* list = static_cast<FObjectList*>(held.get());

    list->setReadPosition(3);
    FAttributes* found = attributes.findInstanceAttributes("list", "Second");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getIntValue("value"), 2);
    EXPECT_EQ(list->getReadPosition(), 3); // just after the element found

    found = attributes.findInstanceAttributes("list", nullptr); // any wrapper: the first one
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getIntValue("value"), 1);
    EXPECT_EQ(list->getReadPosition(), 2);

    list->setReadPosition(3);
    EXPECT_EQ(attributes.findInstanceAttributes("list", "Third"), nullptr);
    EXPECT_EQ(list->getReadPosition(), 0);
    EXPECT_EQ(attributes.findInstanceAttributes("missing", "First"), nullptr);
    attributes.queueInt("ints", 1);
    EXPECT_EQ(attributes.findInstanceAttributes("ints", nullptr), nullptr);
}

//------------------------------------------------------------------------------------------------
// Flattening
//------------------------------------------------------------------------------------------------

TEST_F(IoAttributesWrappers, AnObjectMetTwiceBecomesOneInstanceAndAReference) {
    IPtr<FAttributes> tree(new FAttributes, false);
    IPtr<IoAttributesItem> shared(new IoAttributesItem(8), false);
    tree->setObject("first", shared, false);
    auto* nested = new FAttributes;
    nested->setObject("second", shared, false);
    tree->setObject("nested", nested, true);

    ASSERT_TRUE(tree->flattenObjects());
    EXPECT_EQ(refCountOf(shared), 1u); // no longer referred to
    auto* instance = FXmlObject::castFrom(tree->getAttributeList().find("first")->getObject());
    auto* reference = FXmlObject::castFrom(nested->getAttributeList().find("second")->getObject());
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_STREQ(instance->className(), "FXmlInstance");
    EXPECT_STREQ(reference->className(), "FXmlReference");
    EXPECT_EQ(instance->getIdentity(), reference->getIdentity());
    EXPECT_EQ(static_cast<FXmlReference*>(reference)->getTarget(), instance);
    EXPECT_STREQ(static_cast<FXmlInstance*>(instance)->getStoredClassName(), "IoAttributesItem");

    // Both names give one new object, made once from the snapshot.
    shared->value = 99;
    IPtr<CmObject> viaFirst(tree->getObjectOfType("first"), false);
    IPtr<CmObject> viaSecond(nested->getObjectOfType("second"), false);
    ASSERT_TRUE(viaFirst);
    EXPECT_EQ(viaFirst.get(), viaSecond.get());
    EXPECT_NE(viaFirst.get(), static_cast<CmObject*>(shared.get()));
    EXPECT_EQ(static_cast<IoAttributesItem*>(viaFirst.get())->value, 8);
}

TEST_F(IoAttributesWrappers, BorrowedBytesAndTextsBecomeCopies) {
    uint8 bytes[] = {1, 2, 3};
    char8 text[] = "borrowed";
    static const char16 wideTexts[][4] = {u"one", u"two"};
    IPtr<FAttributes> tree(new FAttributes, false);
    tree->setBinaryData("bytes", bytes, sizeof bytes, false);
    tree->setString8("text", text, false);
    tree->queueString16("texts", wideTexts[0], false);
    tree->queueString16("texts", wideTexts[1], false);
    IPtr<CmBuffer> buffer(new CmBuffer(bytes, 3), false);
    tree->setObject("buffer", buffer, false);
    tree->queueObject("wrappers", new FXmlReference(5), true);

    ASSERT_TRUE(tree->flattenObjects());
    IPtr<CmObject> stream(tree->getObjectOfType("bytes"), false);
    ASSERT_TRUE(stream);
    EXPECT_STREQ(stream->className(), "FMemoryStream");
    bytes[0] = 9;
    text[0] = 'X';
    uint8 out[3] = {};
    ASSERT_TRUE(tree->getBinaryData("bytes", out, 3));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    EXPECT_STREQ(tree->getString8("text"), "borrowed");

    String queued;
    EXPECT_TRUE(tree->unqueueString("texts", queued));
    EXPECT_EQ(std::u16string(queued.text16()), u"one");
    IPtr<CmObject> texts(tree->getObjectOfType("texts", "FStringList"), false);
    EXPECT_TRUE(static_cast<FStringList*>(texts.get())->isOwningTexts());
    EXPECT_NE(static_cast<FStringList*>(texts.get())->at(0), wideTexts[0]);

    // Buffers that own their bytes stay, now with a reference of the entry's own.
    EXPECT_EQ(refCountOf(buffer), 2u);
    EXPECT_EQ(tree->getBinaryPointer("buffer"), buffer->getMemory());
    // Wrappers stay as they are.
    IPtr<CmObject> list(tree->getObjectOfType("wrappers", "FObjectList"), false);
    EXPECT_STREQ(static_cast<FObjectList*>(list.get())->at(0)->className(), "FXmlReference");
}

TEST_F(IoAttributesWrappers, ObjectListsAndSubListsAreFlattenedInside) {
    IPtr<FAttributes> tree(new FAttributes, false);
    auto* kept = new FXmlReference(3);
    tree->queueObject("objects", new IoAttributesItem(1), true);
    tree->queueObject("objects", kept, true);
    tree->queueObject("objects", new IoAttributesItem(2), true);
    auto* sub = new FAttributes;
    sub->setObject("inner", new IoAttributesItem(4), true);
    tree->queueAttributes("subs", sub);
    tree->queueInt("numbers", 1);
    int64 ignored = 0;
    tree->unqueueInt64("numbers", ignored);

    ASSERT_TRUE(tree->flattenObjects());
    IPtr<CmObject> list(tree->getObjectOfType("objects", "FObjectList"), false);
    auto* objects = static_cast<FObjectList*>(list.get());
    ASSERT_EQ(objects->count(), 3);
    EXPECT_TRUE(objects->isOwning());
    EXPECT_STREQ(objects->at(0)->className(), "FXmlInstance");
    EXPECT_EQ(objects->at(1), kept);
    EXPECT_EQ(refCountOf(kept), 1u); // the new list's; the old list let go of its own
    EXPECT_STREQ(objects->at(2)->className(), "FXmlInstance");
    EXPECT_STREQ(sub->getAttributeList().find("inner")->getObject()->className(), "FXmlInstance");
    EXPECT_TRUE(tree->unqueueInt64("numbers", ignored)); // read positions back at 0
    EXPECT_EQ(ignored, 1);

    IPtr<CmObject> first(tree->unqueueObject("objects"), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(static_cast<IoAttributesItem*>(first.get())->value, 1);
}

TEST_F(IoAttributesWrappers, AnObjectThatRefusesFailsTheFlattening) {
    IPtr<FAttributes> tree(new FAttributes, false);
    IPtr<IoAttributesItem> good(new IoAttributesItem(1), false);
    IPtr<IoAttributesItem> bad(new IoAttributesItem(2), false);
    bad->refuseStore = true;
    tree->setObject("good", good, false);
    tree->setObject("bad", bad, false);
    EXPECT_FALSE(tree->flattenObjects());
    EXPECT_STREQ(tree->getAttributeList().find("good")->getObject()->className(), "FXmlInstance"); // stays
    EXPECT_EQ(tree->getAttributeList().find("bad")->getObject(), bad.get());
}

TEST_F(IoAttributesWrappers, ObjectsThatReferToEachOtherCannotBeFlattened) {
    IPtr<IoAttributesItem> a(new IoAttributesItem(1), false);
    IPtr<IoAttributesItem> b(new IoAttributesItem(2), false);
    a->peer = b.get();
    b->peer = a.get();
    IPtr<FAttributes> tree(new FAttributes, false);
    tree->setInt("before", 1);
    tree->setObject("a", a, false);
    EXPECT_FALSE(tree->flattenObjects());
    EXPECT_EQ(tree->getAttributeList().find("a")->getObject(), a.get()); // left as it was
    EXPECT_EQ(refCountOf(a), 2u);
    EXPECT_EQ(refCountOf(b), 2u);
    a->peer.reset();
    b->peer.reset();

    // The same object twice side by side is no cycle.
    IPtr<IoAttributesItem> c(new IoAttributesItem(3), false);
    a->peer = c.get();
    b->peer = c.get();
    IPtr<FAttributes> pair(new FAttributes, false);
    pair->setObject("a", a, false);
    pair->setObject("b", b, false);
    ASSERT_TRUE(pair->flattenObjects());
    auto* first = FXmlObject::castFrom(pair->getInstanceAttributes("a")->getAttributeList().find("peer")->getObject());
    auto* second = FXmlObject::castFrom(pair->getInstanceAttributes("b")->getAttributeList().find("peer")->getObject());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->className(), "FXmlInstance");
    EXPECT_STREQ(second->className(), "FXmlReference");
    EXPECT_EQ(first->getIdentity(), reinterpret_cast<std::uintptr_t>(static_cast<CmObject*>(c.get())));
    EXPECT_EQ(refCountOf(c), 3u); // a's and b's peers and ours; the tree no longer refers to it
}

TEST_F(IoAttributesWrappers, FlattenedObjectsStayAliveUntilTheFlatteningEnds) {
    auto* object = new IoAttributesItem(1);
    {
        ConvertedObjects converted;
        IPtr<FXmlObject> wrapper(makeInstance(object, converted), false);
        ASSERT_TRUE(wrapper);
        object->release(); // the caller's reference: the table still holds one
        EXPECT_EQ(refCountOf(object), 1u);
        IPtr<FXmlObject> again(makeInstance(object, converted), false);
        EXPECT_STREQ(again->className(), "FXmlReference");
        EXPECT_EQ(again->getIdentity(), wrapper->getIdentity());
        object->addRef(); // released with the table below
    }
    EXPECT_EQ(refCountOf(object), 1u);
    object->release();
}

} // namespace
} // namespace Korvane

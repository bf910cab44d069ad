// Objects stored through their attributes, and the search of a tree by path.
#include "base/core/attributes/fattributes.h"

#include "base/core/attributes/fxmlobject.h"
#include "base/core/attributes/tests/ioattributestestitem.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

using namespace IoAttributesTest;

//------------------------------------------------------------------------------------------------
// Objects through their attributes
//------------------------------------------------------------------------------------------------

TEST(IoAttributesObjects, StoreAndRestoreAnObjectUnderAName) {
    FAttributes attributes;
    IoAttributesItem source(31);
    ASSERT_TRUE(attributes.storeObject("item", &source));
    FAttributes* state = attributes.getAttributes("item");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getIntValue("value"), 31);
    EXPECT_EQ(refCountOf(static_cast<CmObject*>(state)), 1u); // taken over by the entry

    IoAttributesItem target;
    EXPECT_TRUE(attributes.restoreObject("item", &target));
    EXPECT_EQ(target.value, 31);

    // An object that refuses stores nothing; a name without attributes restores nothing.
    IoAttributesItem refusing(1);
    refusing.refuseStore = true;
    EXPECT_FALSE(attributes.storeObject("refused", &refusing));
    EXPECT_FALSE(attributes.contains("refused"));
    EXPECT_FALSE(attributes.storeObject("null", nullptr));
    attributes.setInt("number", 5);
    EXPECT_FALSE(attributes.restoreObject("number", &target));
    EXPECT_FALSE(attributes.restoreObject("missing", &target));
    EXPECT_FALSE(attributes.restoreObject("item", nullptr));
    IoAttributesItem::refuseRestore = true;
    EXPECT_FALSE(attributes.restoreObject("item", &target)); // the object's answer
    IoAttributesItem::refuseRestore = false;
}

TEST(IoAttributesObjects, QueuedObjectStatesComeBackInOrder) {
    FAttributes attributes;
    IoAttributesItem first(1), second(2), refusing(3);
    refusing.refuseStore = true;
    EXPECT_TRUE(attributes.queueStoredObject("items", &first));
    EXPECT_FALSE(attributes.queueStoredObject("items", &refusing));
    EXPECT_TRUE(attributes.queueStoredObject("items", &second));
    EXPECT_FALSE(attributes.queueStoredObject("items", nullptr));
    EXPECT_EQ(attributes.getQueueCount("items"), 2);

    IoAttributesItem target;
    for (int64 expected : {1, 2}) {
        ASSERT_TRUE(attributes.unqueueRestore("items", &target));
        EXPECT_EQ(target.value, expected);
    }
    EXPECT_FALSE(attributes.unqueueRestore("items", &target));
    EXPECT_TRUE(attributes.unqueueRestore("items", &target)); // started over
    EXPECT_EQ(target.value, 1);
    EXPECT_FALSE(attributes.unqueueRestore("missing", &target));
}

TEST(IoAttributesObjects, QueuedStatesCanBeSnapshots) {
    IPtr<IoAttributesItem> peer(new IoAttributesItem(5), false);
    IoAttributesItem holder(4);
    holder.peer = peer.get();
    FAttributes attributes;
    ASSERT_TRUE(attributes.queueStoredObject("live", &holder, false));
    ASSERT_TRUE(attributes.queueStoredObject("snapshot", &holder, true));
    IPtr<FAttributes> live(attributes.unqueueAttributes("live"), false);
    IPtr<FAttributes> snapshot(attributes.unqueueAttributes("snapshot"), false);
    EXPECT_EQ(live->getAttributeList().find("peer")->getObject(), peer.get());
    ASSERT_NE(snapshot->getInstanceAttributes("peer"), nullptr);
    EXPECT_EQ(snapshot->getInstanceAttributes("peer")->getIntValue("value"), 5);
}

//------------------------------------------------------------------------------------------------
// Search by path
//------------------------------------------------------------------------------------------------

// A tree of nested lists:
//   top: 1
//   a: { x: 10, b: { x: 20, leaf: { name: "a|b leaf" } } }
//   subs: [ { x: 30 }, { deep: { y: 40 } } ]
//   objects: [ instance { x: 50, inner: { z: 60 } }, plain object, instance { z: 70 } ]
//   c: { leaf: { name: "c leaf" } }
class IoAttributesPath : public ::testing::Test {
protected:
    void SetUp() override {
        tree->setInt("top", 1);
        auto* a = new FAttributes;
        a->setInt("x", 10);
        auto* b = new FAttributes;
        b->setInt("x", 20);
        auto* leaf = new FAttributes;
        leaf->setString8("name", "a|b leaf");
        b->setObject("leaf", leaf, true);
        a->setObject("b", b, true);
        tree->setObject("a", a, true);

        auto* sub1 = new FAttributes;
        sub1->setInt("x", 30);
        auto* sub2 = new FAttributes;
        auto* deep = new FAttributes;
        deep->setFloat("y", 40.5);
        sub2->setObject("deep", deep, true);
        tree->queueAttributes("subs", sub1);
        tree->queueAttributes("subs", sub2);

        auto* carried = new FAttributes;
        carried->setInt("x", 50);
        auto* inner = new FAttributes;
        inner->setString16("z", u"sixty");
        carried->setObject("inner", inner, true);
        auto* behind = new FAttributes;
        behind->setInt("z", 70);
        tree->queueObject("objects", new FXmlInstance(1, "IoAttributesItem", carried), true);
        tree->queueObject("objects", new CmObject, true);
        tree->queueObject("objects", new FXmlInstance(2, "IoAttributesItem", behind), true);

        auto* c = new FAttributes;
        auto* cLeaf = new FAttributes;
        cLeaf->setString8("name", "c leaf");
        c->setObject("leaf", cLeaf, true);
        tree->setObject("c", c, true);
    }

    const char8* leafName(const char8* path) {
        FAttributes* found = tree->findAttributesByPath(path);
        return found ? found->getString8("name") : nullptr;
    }

    IPtr<FAttributes> tree{new FAttributes, false};
};

TEST_F(IoAttributesPath, NestedListsAreFoundByTheirPath) {
    EXPECT_STREQ(leafName("a|b|leaf"), "a|b leaf");
    EXPECT_STREQ(leafName("a|leaf"), "a|b leaf"); // the rest is searched at any depth below
    EXPECT_STREQ(leafName("c|leaf"), "c leaf");
    EXPECT_STREQ(leafName("leaf"), "a|b leaf"); // the first in entry order
    EXPECT_EQ(tree->findAttributesByPath("a"), tree->getAttributes("a"));
    EXPECT_EQ(tree->findAttributesByPath("missing"), nullptr);
    EXPECT_EQ(tree->findAttributesByPath("top"), nullptr); // a value, not a list
    EXPECT_EQ(tree->findAttributesByPath(nullptr), nullptr);
    EXPECT_EQ(tree->findAttributesByPath("subs|deep")->getDoubleValue("y"), 40.5);
    FAttributes* inner = tree->findAttributesByPath("objects|inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(std::u16string(inner->getString16("z")), u"sixty");
}

TEST_F(IoAttributesPath, ValuesAreDeliveredInTheirKind) {
    AttrVariant value;
    ASSERT_TRUE(tree->findValueByPath("top", value));
    EXPECT_EQ(value.type, AttrVariant::kInteger);
    EXPECT_EQ(value.getInt(), 1);
    ASSERT_TRUE(tree->findValueByPath("a|b|x", value));
    EXPECT_EQ(value.getInt(), 20);
    ASSERT_TRUE(tree->findValueByPath("a|x", value));
    EXPECT_EQ(value.getInt(), 10);
    ASSERT_TRUE(tree->findValueByPath("deep|y", value));
    EXPECT_EQ(value.type, AttrVariant::kFloat);
    EXPECT_EQ(value.getFloat(), 40.5);
    ASSERT_TRUE(tree->findValueByPath("c|name", value));
    EXPECT_EQ(value.type, AttrVariant::kString8);
    EXPECT_STREQ(value.getString8(), "c leaf");
    EXPECT_FALSE(value.isOwned());
    ASSERT_TRUE(tree->findValueByPath("objects|z", value));
    EXPECT_EQ(value.type, AttrVariant::kString16);
    EXPECT_EQ(std::u16string(value.getString16()), u"sixty");

    value.setInt(-1);
    EXPECT_FALSE(tree->findValueByPath("a|b", value)); // a list, not a value
    EXPECT_FALSE(tree->findValueByPath("nothing", value));
    EXPECT_EQ(value.getInt(), -1);
}

TEST_F(IoAttributesPath, AnObjectListIsSearchedUpToItsFirstPlainObject) {
    AttrVariant value;
    EXPECT_FALSE(tree->findValueByPath("objects|z|", value)); // "z|" never matches
    // The instance behind the plain object is never reached: its z (70) is not found.
    FAttributes* found = tree->findAttributesByPath("objects|inner");
    ASSERT_NE(found, nullptr);
    IPtr<CmObject> list(tree->getObjectOfType("objects", "FObjectList"), false);
    EXPECT_EQ(static_cast<FObjectList*>(list.get())->getReadPosition(), 1); // just after the hit

    tree->remove("a");
    tree->remove("c");
    tree->remove("subs");
    ASSERT_TRUE(tree->findValueByPath("z", value));
    EXPECT_EQ(value.type, AttrVariant::kString16); // the first instance's, not the 70 behind the object
    EXPECT_FALSE(tree->findValueByPath("objects|missing", value));
    EXPECT_EQ(static_cast<FObjectList*>(list.get())->getReadPosition(), 0);
}

TEST_F(IoAttributesPath, ANameAfterTheFirstComponentSwitchesEveryLaterEntry) {
    // Once an entry named after the first component was passed, later entries search the rest only.
    FAttributes later;
    auto* first = new FAttributes;
    first->setInt("unrelated", 1);
    later.setObject("p", first, true);
    auto* second = new FAttributes;
    second->setInt("q", 2);
    later.setObject("elsewhere", second, true);
    AttrVariant value;
    ASSERT_TRUE(later.findValueByPath("p|q", value));
    EXPECT_EQ(value.getInt(), 2);
    EXPECT_FALSE(later.findValueByPath("r|q", value)); // "q" alone is not the path
}

TEST_F(IoAttributesPath, AStateThatRefersToItselfEndsTheSearch) {
    // An object whose stored state holds a reference to the object itself, as an archive gives it back.
    auto* state = new FAttributes;
    auto* instance = new FXmlInstance(7, "IoAttributesItem", state);
    state->setInt("value", 1);
    state->setObject("self", new FXmlReference(instance), true);
    FAttributes holder;
    holder.setObject("item", instance, true);
    AttrVariant value;
    EXPECT_FALSE(holder.findValueByPath("absent", value));
    EXPECT_EQ(holder.findAttributesByPath("absent"), nullptr);
    EXPECT_EQ(holder.findAttributesByPath("self"), state);
    // Break the cycle of references so that the tree can go.
    state->remove("self");
}

} // namespace
} // namespace Korvane

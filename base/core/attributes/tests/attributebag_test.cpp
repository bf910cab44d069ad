#include "base/core/attributes/attributebag.h"

#include "base/core/attributes/tests/attributestesthelpers.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Korvane {
namespace {

using TestSupport::refCountOf;

// A bag made through the class factory, as components make it, held by its interface.
class AttributesBagTest : public ::testing::Test {
protected:
    void SetUp() override { bag = makeBag(IAttributeBag::iid); }
    void TearDown() override {
        if (bag) bag->release();
    }

    static IAttributeBag* makeBag(const FUID& classId) {
        FObject* made = ClassFactory::instance()->createInstance(classId.toTUID());
        if (!made) return nullptr;
        void* answer = nullptr;
        made->queryInterface(IAttributeBag::iid.toTUID(), &answer);
        made->release();
        return static_cast<IAttributeBag*>(answer);
    }

    IAttributeBag* bag = nullptr;
};

TEST_F(AttributesBagTest, BothClassIdentifiersMakeABagAnsweringBothInterfaceIdentifiers) {
    for (const FUID* id : {&IAttributeBag::iid, &IAttributeBag::iidAlternate}) {
        const MetaClass* record = ClassFactory::instance()->findClassById(id->toTUID());
        ASSERT_NE(record, nullptr);
        IAttributeBag* made = makeBag(*id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->isEmpty(), 1);
        made->release();
    }
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(bag->queryInterface(IAttributeBag::iid.toTUID(), &first), kResultOk);
    ASSERT_EQ(bag->queryInterface(IAttributeBag::iidAlternate.toTUID(), &second), kResultOk);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, bag);
    static_cast<FUnknown*>(first)->release();
    static_cast<FUnknown*>(second)->release();

    void* object = nullptr;
    ASSERT_EQ(bag->queryInterface(FObject::iid.toTUID(), &object), kResultOk);
    auto* asObject = static_cast<FObject*>(object);
    asObject->release();
}

TEST_F(AttributesBagTest, NumbersAndTextsConvertAsTheValuesDo) {
    EXPECT_EQ(bag->setString("n", u"12"), 1);
    EXPECT_EQ(bag->getInt("n"), 12);
    double asFloat = 0;
    EXPECT_EQ(bag->findFloat("n", asFloat), 1);
    EXPECT_EQ(asFloat, 12.0);
    EXPECT_EQ(std::u16string(bag->getString("n")), u"12");

    EXPECT_EQ(bag->setInt("i", 12), 1);
    EXPECT_EQ(bag->getFloat("i"), 0.0);
    EXPECT_EQ(bag->getString("i"), nullptr);
    int64 asInt = 0;
    EXPECT_EQ(bag->findInt("i", asInt), 1);
    EXPECT_EQ(asInt, 12);

    EXPECT_EQ(bag->setFloat("f", 0.25), 1);
    EXPECT_EQ(bag->getFloat("f"), 0.25);
    EXPECT_EQ(bag->getInt("f"), 0);
}

TEST_F(AttributesBagTest, MissingNamesGiveZeroAndOnlyFindersTellThemApart) {
    int64 asInt = 77;
    double asFloat = 7.7;
    EXPECT_EQ(bag->findInt("none", asInt), 0);
    EXPECT_EQ(bag->findFloat("none", asFloat), 0);
    EXPECT_EQ(asInt, 77);
    EXPECT_EQ(asFloat, 7.7);
    EXPECT_EQ(bag->getInt("none"), 0);
    EXPECT_EQ(bag->getFloat("none"), 0.0);
    EXPECT_EQ(bag->getString("none"), nullptr);
    EXPECT_EQ(bag->getObject("none"), nullptr);
    EXPECT_EQ(bag->contains("none"), 0);
    EXPECT_EQ(bag->remove("none"), 0);
}

TEST_F(AttributesBagTest, SetThenRemoveLeavesTheBagEmpty) {
    EXPECT_EQ(bag->isEmpty(), 1);
    bag->setInt("a", 1);
    EXPECT_EQ(bag->isEmpty(), 0);
    EXPECT_EQ(bag->contains("a"), 1);
    EXPECT_EQ(bag->remove("a"), 1);
    EXPECT_EQ(bag->isEmpty(), 1);
}

TEST_F(AttributesBagTest, CopyValuesToCopiesOnlyNumbersAndTexts) {
    IPtr<CmObject> object(new CmObject, false);
    const uint8 block[] = {1, 2, 3};
    bag->setInt("i", 5);
    bag->setFloat("f", 1.5);
    bag->setString("s", u"text");
    bag->setObject("o", static_cast<FObject*>(object.get()));
    bag->setBlock("b", block, 3);

    IAttributeBag* target = makeBag(IAttributeBag::iidAlternate);
    ASSERT_NE(target, nullptr);
    bag->copyValuesTo(target);
    EXPECT_EQ(target->getInt("i"), 5);
    EXPECT_EQ(target->getFloat("f"), 1.5);
    EXPECT_EQ(std::u16string(target->getString("s")), u"text");
    EXPECT_EQ(target->contains("o"), 0);
    EXPECT_EQ(target->contains("b"), 0);
    target->release();

    bag->copyValuesTo(bag); // onto itself: the same values again
    EXPECT_EQ(bag->getInt("i"), 5);
}

TEST_F(AttributesBagTest, BlocksAreCopiedAndCheckedForSize) {
    const uint8 data[] = {9, 8, 7, 6};
    EXPECT_EQ(bag->setBlock(nullptr, data, 4), 0);
    EXPECT_EQ(bag->setBlock("b", nullptr, 4), 0);
    EXPECT_EQ(bag->setBlock("b", data, 0), 0);
    EXPECT_EQ(bag->setBlock("b", data, -1), 0);
    EXPECT_EQ(bag->contains("b"), 0);

    ASSERT_EQ(bag->setBlock("b", data, 4), 1);
    void* stored = bag->getBlockData("b", 4);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, static_cast<const void*>(data));
    EXPECT_EQ(std::memcmp(stored, data, 4), 0);
    EXPECT_EQ(bag->getBlockData("b", 5), nullptr);

    void* pointer = nullptr;
    uint32 size = 0;
    EXPECT_EQ(bag->getBlock("b", pointer, size), 1);
    EXPECT_EQ(pointer, stored);
    EXPECT_EQ(size, 4u);

    bag->setInt("n", 1);
    EXPECT_EQ(bag->getBlock("n", pointer, size), 0);
    EXPECT_EQ(bag->getBlockData("n", 0), nullptr);
}

TEST_F(AttributesBagTest, ObjectsOfOursArePlainForeignOnesAreWrapped) {
    IPtr<CmObject> object(new CmObject, false);
    EXPECT_EQ(bag->setObject("mine", static_cast<FObject*>(object.get())), 1);
    EXPECT_EQ(refCountOf(object), 1u); // a plain pointer
    EXPECT_EQ(bag->getObject("mine"), static_cast<FUnknown*>(static_cast<FObject*>(object.get())));
    EXPECT_EQ(bag->remove("mine"), 1);
    EXPECT_EQ(refCountOf(object), 1u); // never released by the entry

    // A foreign object: no FObject behind it.
    AttributesTest::CountedUnknown foreign;
    foreign.addRef(); // the reference handed to the bag
    EXPECT_EQ(bag->setObject("theirs", &foreign), 1);
    EXPECT_EQ(foreign.refs, 2); // the wrapper's reference replaced the caller's
    FUnknown* wrapper = bag->getObject("theirs");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(wrapper, &foreign);
    EXPECT_EQ(bag->setObject("theirs", nullptr), 1); // removes and releases the wrapper
    EXPECT_EQ(foreign.refs, 1);
    EXPECT_EQ(bag->contains("theirs"), 0);
}

TEST(AttributesBagOwnershipTest, BorrowedListsOutliveTheBag) {
    AttributeBag::List list;
    {
        auto* bag = new AttributeBag(&list);
        bag->setInt("n", 3);
        bag->release();
    }
    ASSERT_NE(list.find("n"), nullptr);
    EXPECT_EQ(list.find("n")->getInt(), 3);
}

} // namespace
} // namespace Korvane

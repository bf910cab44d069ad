#include "base/audiofiles/mediaattributes/pattributes.h"

#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Korvane::KrMedia {
namespace {

TEST(AfFileMediaAttributes, SetGetRemoveKeepFlags) {
    PAttributes set;
    EXPECT_FALSE(set.has("A"));
    AttrVariant value;
    EXPECT_EQ(set.getAttribute("A", value), kResultFalse);

    EXPECT_TRUE(set.setInt("A", 42, 2));
    EXPECT_TRUE(set.setString8("T", "Audio", 6));
    int64 number = 0;
    EXPECT_TRUE(set.getInt("A", number));
    EXPECT_EQ(number, 42);
    double real = 0;
    EXPECT_FALSE(set.getFloat("A", real)); // not a float
    EXPECT_STREQ(set.getString8("T"), "Audio");
    int32 flags = 0;
    EXPECT_EQ(set.getAttributeFlags("T", flags), kResultOk);
    EXPECT_EQ(flags, 6);

    // Removing marks the entry; the name is then missing for has/get but still counted.
    EXPECT_EQ(set.removeAttribute("A"), kResultOk);
    EXPECT_EQ(set.removeAttribute("A"), kResultFalse);
    EXPECT_FALSE(set.hasAttribute("A"));
    EXPECT_EQ(set.getAttribute("A", value), kResultFalse);
    EXPECT_EQ(set.getAttributeFlags("A", flags), kResultOk);
    EXPECT_EQ(flags & IAttributes::kRemovedFlag, IAttributes::kRemovedFlag);
    EXPECT_EQ(set.countAttributes(), 2);

    // Setting again revives it without the removed mark; an empty value removes.
    EXPECT_TRUE(set.setFloat("A", 1.5, 1));
    EXPECT_TRUE(set.getFloat("A", real));
    EXPECT_EQ(real, 1.5);
    EXPECT_EQ(set.getAttributeFlags("A", flags), kResultOk);
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(set.setAttribute("A", AttrVariant(), 0), kResultOk);
    EXPECT_FALSE(set.has("A"));

    set.removeAll();
    EXPECT_EQ(set.countAttributes(), 0);
}

TEST(AfFileMediaAttributes, NumbersFromIntegersAndFloats) {
    PAttributes set;
    set.setInt("I", -7, 0);
    set.setFloat("F", 2.25, 0);
    set.setString8("S", "3", 0);
    double number = 99.0;
    EXPECT_TRUE(getNumberAttribute(set, "I", number));
    EXPECT_EQ(number, -7.0);
    EXPECT_TRUE(getNumberAttribute(set, "F", number));
    EXPECT_EQ(number, 2.25);
    // A text is no number, and a miss leaves the number as it was.
    EXPECT_FALSE(getNumberAttribute(set, "S", number));
    EXPECT_FALSE(getNumberAttribute(set, "missing", number));
    EXPECT_EQ(number, 2.25);
    set.removeAttribute("F");
    EXPECT_FALSE(getNumberAttribute(set, "F", number));
}

TEST(AfFileMediaAttributes, ObjectsAreSharedOrClonedOnCopy) {
    IPtr<UHostList> list(new UHostList, false);
    PAttributes source;
    source.setObject("L", static_cast<FObject*>(list.get()), 2);
    EXPECT_EQ(source.getObject("L"), static_cast<FUnknown*>(static_cast<FObject*>(list.get())));

    PAttributes shared(source); // a whole copy shares the object
    EXPECT_EQ(shared.getObject("L"), source.getObject("L"));

    PAttributes cloned;
    EXPECT_TRUE(cloned.copyAttribute("L", source)); // one key: a CmObject is cloned
    EXPECT_NE(cloned.getObject("L"), nullptr);
    EXPECT_NE(cloned.getObject("L"), source.getObject("L"));
    int32 flags = 0;
    EXPECT_EQ(cloned.getAttributeFlags("L", flags), kResultOk);
    EXPECT_EQ(flags, 2);
    EXPECT_FALSE(cloned.copyAttribute("missing", source));
}

TEST(AfFileMediaAttributes, FactoryMakesSetsAndHostLists) {
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    FObject* made = factory->createInstance(PAttributes::cid.toTUID());
    ASSERT_NE(made, nullptr);
    made->release();

    FObject* listObject = factory->createInstance(IHostList::iid.toTUID());
    ASSERT_NE(listObject, nullptr);
    IHostList* list = nullptr;
    ASSERT_EQ(listObject->queryInterface(IHostList::iid.toTUID(), reinterpret_cast<void**>(&list)), kResultOk);
    IPtr<PAttributes> element(new PAttributes, false);
    EXPECT_TRUE(list->append(static_cast<FObject*>(element.get())));
    EXPECT_FALSE(list->append(nullptr));
    EXPECT_EQ(list->count(), 1);
    EXPECT_NE(list->at(0), nullptr);
    EXPECT_EQ(list->at(1), nullptr);
    list->release();
    listObject->release();
}

} // namespace
} // namespace Korvane::KrMedia

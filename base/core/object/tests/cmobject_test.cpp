#include "base/core/object/classfactory.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/object/objectfilter.h"
#include "base/core/object/tests/refcount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Korvane {

// Records the typed changes it is told about.
class ObjectTestObserver : public CmObject {
public:
    KR_DECLARE_CMOBJECT(ObjectTestObserver, CmObject)
    using CmObject::update;
    void update(CmObject* changed, int32 message) override { calls.emplace_back(changed, message); }
    std::vector<std::pair<CmObject*, int32>> calls;
};
KR_IMPLEMENT_CMOBJECT(ObjectTestObserver, CmObject)

class ObjectTestDerived : public ObjectTestObserver {
public:
    KR_DECLARE_CMOBJECT(ObjectTestDerived, ObjectTestObserver)
};
KR_IMPLEMENT_CMOBJECT(ObjectTestDerived, ObjectTestObserver)

namespace {

using TestSupport::refCountOf;

// A foreign interface implementation: answers only FUnknown.
class ForeignUnknown : public FUnknown {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        if (iidEqual(iid, FUnknown::iid.toTUID())) {
            ++queries;
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    int queries = 0;
};

TEST(ObjectCmObject, EqualityIsIdentity) {
    IPtr<CmObject> a(new CmObject, false);
    IPtr<CmObject> b(new CmObject, false);
    EXPECT_TRUE(a->equals(a));
    EXPECT_FALSE(a->equals(b));
    EXPECT_FALSE(a->equals(nullptr));
}

TEST(ObjectCmObject, CompareOrdersByAddress) {
    IPtr<CmObject> a(new CmObject, false);
    IPtr<CmObject> b(new CmObject, false);
    if (reinterpret_cast<std::uintptr_t>(a.get()) > reinterpret_cast<std::uintptr_t>(b.get())) a.swap(b);
    EXPECT_EQ(a->compare(b), -1);
    EXPECT_EQ(b->compare(a), 1);
    EXPECT_EQ(a->compare(a), 0);
    EXPECT_EQ(a->compare(nullptr), 1);
}

TEST(ObjectCmObject, HashIsTheAddressBy16ModuloSize) {
    IPtr<CmObject> object(new CmObject, false);
    auto address = static_cast<uint64>(reinterpret_cast<std::uintptr_t>(object.get()));
    for (uint32 size : {1u, 7u, 50u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(object->hash(size), static_cast<uint32>((address / 16) % size)) << size;
    EXPECT_EQ(object->hash(0), 0u);
}

TEST(ObjectCmObject, ClassTestsAndRecords) {
    IPtr<CmObject> plain(new CmObject, false);
    EXPECT_STREQ(plain->className(), "CmObject");
    EXPECT_TRUE(plain->isTypeOf("CmObject", false));
    EXPECT_FALSE(plain->isTypeOf("FObject", false));
    EXPECT_TRUE(plain->isTypeOf("FObject", true));
    EXPECT_EQ(plain->getMetaClass(), &CmObject::metaClassRecord);

    IPtr<CmObject> derived(new ObjectTestDerived, false);
    EXPECT_STREQ(derived->className(), "ObjectTestDerived");
    for (const char8* name : {"ObjectTestDerived", "ObjectTestObserver", "CmObject", "FObject"})
        EXPECT_TRUE(derived->isTypeOf(name, true)) << name;
    EXPECT_FALSE(derived->isTypeOf("ObjectTestObserver", false));
    EXPECT_EQ(derived->getMetaClass(), &ObjectTestDerived::metaClassRecord);
    EXPECT_EQ(derived->getMetaClass()->getParent(), &ObjectTestObserver::metaClassRecord);
}

TEST(ObjectCmObject, CloneIsANewObjectOfTheSameClassWithItsOwnCount) {
    IPtr<CmObject> object(new ObjectTestDerived, false);
    object->addRef();
    object->addRef();
    ASSERT_EQ(refCountOf(object), 3u);
    IPtr<CmObject> copy(object->clone(), false);
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), object.get());
    EXPECT_EQ(refCountOf(copy), 1u);
    EXPECT_STREQ(copy->className(), "ObjectTestDerived");
    object->release();
    object->release();

    IPtr<CmObject> plain(new CmObject, false);
    IPtr<CmObject> plainCopy(plain->clone(), false);
    ASSERT_NE(plainCopy.get(), nullptr);
    EXPECT_STREQ(plainCopy->className(), "CmObject");
}

TEST(ObjectCmObject, ChangeOfACmObjectReachesTypedUpdateOnce) {
    IPtr<ObjectTestObserver> observer(new ObjectTestObserver, false);
    IPtr<CmObject> changed(new CmObject, false);
    IDependent* entry = observer.get();
    entry->update(static_cast<FUnknown*>(changed.get()), 42);
    ASSERT_EQ(observer->calls.size(), 1u);
    EXPECT_EQ(observer->calls[0].first, changed.get());
    EXPECT_EQ(observer->calls[0].second, 42);
    EXPECT_EQ(refCountOf(changed), 1u);
}

TEST(ObjectCmObject, ChangesOfOtherObjectsAreIgnored) {
    IPtr<ObjectTestObserver> observer(new ObjectTestObserver, false);
    IDependent* entry = observer.get();

    entry->update(nullptr, 1);

    ForeignUnknown foreign;
    entry->update(&foreign, 2);

    IPtr<FObject> plain(new FObject, false); // an FObject, but not a CmObject
    entry->update(static_cast<FUnknown*>(plain.get()), 3);
    EXPECT_EQ(refCountOf(plain), 1u);

    EXPECT_TRUE(observer->calls.empty());
}

TEST(ObjectCmObject, FactoryMakesRegisteredSubclassesByName) {
    ClassFactory* factory = ClassFactory::instance(false);
    ASSERT_NE(factory, nullptr);
    IPtr<FObject> object(factory->createInstanceByName("ObjectTestDerived"), false);
    ASSERT_NE(object.get(), nullptr);
    ASSERT_TRUE(object->isTypeOf("CmObject", true));
    EXPECT_EQ(static_cast<CmObject*>(object.get())->getMetaClass(), factory->findClass("ObjectTestDerived"));
}

TEST(ObjectCmObject, TypeFilterAcceptsTheClassAndItsSubclasses) {
    IPtr<CmObject> plain(new CmObject, false);
    IPtr<CmObject> observer(new ObjectTestObserver, false);
    IPtr<CmObject> derived(new ObjectTestDerived, false);
    IPtr<FObject> object(new FObject, false);

    CmTypeFilter observers("ObjectTestObserver");
    EXPECT_TRUE(observers.accept(observer));
    EXPECT_TRUE(observers.accept(derived));
    EXPECT_FALSE(observers.accept(plain));
    EXPECT_FALSE(observers.accept(nullptr));

    CmTypeFilter cmObjects("CmObject");
    CmObjectFilter& filter = cmObjects;
    EXPECT_TRUE(filter.accept(plain));
    EXPECT_TRUE(filter.accept(derived));
    EXPECT_FALSE(filter.accept(object));
}

} // namespace
} // namespace Korvane

#include "base/core/attributes/fattributes.h"
#include "base/core/object/ipersistent.h"
#include "base/core/object/iptr.h"
#include "base/core/values/cmdelegatingunknown.h"
#include "base/core/values/cmuid.h"
#include "base/core/values/tests/valuestesthelpers.h"
#include "base/platform/components/fcomponentregistry.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

using namespace ValuesTest;

// A foreign component: stores one integer as the attribute "value" and names itself by identifier.
class ValuesTestComponent : public FObject, public IPersistent {
public:
    static constexpr FUID cid{0x0A1B2C3D, 0x4E5F6071, 0x8293A4B5, 0xC6D7E8F9};

    tresult queryInterface(const TUID queryIid, void** obj) override {
        KR_QUERY_INTERFACE(queryIid, obj, IPersistent)
        return FObject::queryInterface(queryIid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)

    tresult getClassID(char8* classId) override {
        if (refuseClassId) return kResultFalse;
        cid.copyBytesTo(classId);
        return kResultOk;
    }
    tresult saveAttributes(IAttributes* attributes) override {
        if (refuseSave || !attributes) return kResultFalse;
        AttrVariant v;
        v.setInt(value);
        return attributes->setValue("value", v);
    }
    tresult loadAttributes(IAttributes* attributes) override {
        AttrVariant v;
        if (!attributes || attributes->getValue("value", v) != kResultOk || v.getType() != AttrVariant::kInteger)
            return kResultFalse;
        value = v.intValue;
        return kResultOk;
    }

    int64 value = 0;
    bool refuseClassId = false;
    bool refuseSave = false;
};

// Not persistent at all.
class ValuesTestPlain : public FObject {};

// Registers the test component with the component registry for the test's duration.
class ComponentRegistryStandIn {
public:
    ComponentRegistryStandIn() {
        FComponentRegistry::instance().registerComponent(
            "ValuesTest", "ValuesTestComponent", FComponentDescription::kAnyNumber, &create, &ValuesTestComponent::cid);
    }
    ~ComponentRegistryStandIn() { FComponentRegistry::instance().removeComponent(ValuesTestComponent::cid); }
    ComponentRegistryStandIn(const ComponentRegistryStandIn&) = delete;
    ComponentRegistryStandIn& operator=(const ComponentRegistryStandIn&) = delete;

    static FUnknown* create(FUnknown* /*context*/, FComponentDescription* /*description*/) {
        return static_cast<FObject*>(new ValuesTestComponent);
    }
};

struct CountingObserver : IWrapperObserver {
    void addUse(CmDelegatingUnknown* wrapper) override {
        ++uses;
        last = wrapper;
    }
    void releaseUse(CmDelegatingUnknown* wrapper) override {
        --uses;
        last = wrapper;
    }
    int uses = 0;
    CmDelegatingUnknown* last = nullptr;
};

ValuesTestComponent* componentIn(const CmDelegatingUnknown& wrapper) {
    IPtr<IPersistent> persistent;
    persistent.queryFrom(wrapper.getWrapped());
    return static_cast<ValuesTestComponent*>(persistent.get());
}

TEST(ValuesDelegatingUnknown, HoldsAReferenceAndTellsItsObserver) {
    IPtr<ValuesTestComponent> component(new ValuesTestComponent, false);
    CountingObserver observer;
    {
        CmDelegatingUnknown wrapper(static_cast<FObject*>(component.get()), &observer);
        EXPECT_EQ(observer.uses, 1);
        EXPECT_EQ(observer.last, &wrapper);
        EXPECT_EQ(refCountOf(component.get()), 2u);

        IPtr<CmObject> copy(wrapper.clone(), false);
        ASSERT_TRUE(copy->isA("CmDelegatingUnknown"));
        EXPECT_EQ(static_cast<CmDelegatingUnknown*>(copy.get())->getWrapped(), wrapper.getWrapped());
        EXPECT_EQ(refCountOf(component.get()), 3u);
        EXPECT_EQ(observer.uses, 1); // the copy has no observer
    }
    EXPECT_EQ(observer.uses, 0);
    EXPECT_EQ(refCountOf(component.get()), 1u);
}

TEST(ValuesDelegatingUnknown, QueriesGoToTheWrappedObject) {
    IPtr<ValuesTestComponent> component(new ValuesTestComponent, false);
    CmDelegatingUnknown wrapper(static_cast<FObject*>(component.get()));
    void* answer = nullptr;
    ASSERT_EQ(wrapper.queryInterface(IPersistent::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<IPersistent*>(component.get()));
    static_cast<IPersistent*>(answer)->release();
    ASSERT_EQ(wrapper.queryInterface(FObject::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<FObject*>(component.get()));
    static_cast<FObject*>(answer)->release();

    CmDelegatingUnknown empty;
    answer = &wrapper;
    EXPECT_EQ(empty.queryInterface(FUnknown::iid.toTUID(), &answer), kNoInterface);
    EXPECT_EQ(answer, nullptr);
}

TEST(ValuesDelegatingUnknown, WrappersOfTheSameObjectAreEqual) {
    IPtr<ValuesTestComponent> one(new ValuesTestComponent, false), two(new ValuesTestComponent, false);
    CmDelegatingUnknown a(static_cast<FObject*>(one.get())), b(static_cast<FObject*>(one.get())),
        c(static_cast<FObject*>(two.get()));
    CmDelegatingUnknown emptyA, emptyB;
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&c));
    EXPECT_FALSE(emptyA.equals(&emptyB));
    EXPECT_TRUE(emptyA.equals(&emptyA));
    CmUID other;
    EXPECT_FALSE(a.equals(&other));
}

TEST(ValuesDelegatingUnknown, WithoutPersistenceNothingIsWritten) {
    IPtr<ValuesTestPlain> plain(new ValuesTestPlain, false);
    IPtr<ValuesTestComponent> refusing(new ValuesTestComponent, false);
    refusing->refuseClassId = true;
    IPtr<ValuesTestComponent> failing(new ValuesTestComponent, false);
    failing->refuseSave = true;
    FObject* objects[] = {plain.get(), refusing.get(), failing.get(), nullptr};
    for (FObject* object : objects) {
        CmDelegatingUnknown wrapper(object);
        FMemoryStream out;
        StreamOnlyArchive archive(&out, true);
        EXPECT_FALSE(wrapper.write(archive));
        EXPECT_EQ(out.getSize(), 0);
        IPtr<FAttributes> attributes(new FAttributes, false);
        EXPECT_FALSE(wrapper.storeAttributes(*attributes));
        EXPECT_FALSE(attributes->contains("ObjData"));
    }
}

// The wrapper's record for a component holding the value 1234.
Bytes writtenWrapper() {
    IPtr<ValuesTestComponent> component(new ValuesTestComponent, false);
    component->value = 1234;
    CmDelegatingUnknown wrapper(static_cast<FObject*>(component.get()));
    FMemoryStream out;
    StreamOnlyArchive writer(&out, true);
    EXPECT_TRUE(wrapper.write(writer));
    return contentOf(out);
}

TEST(ValuesDelegatingUnknown, ArchiveFormStartsWithTheClassIdentifierRecord) {
    Bytes written = writtenWrapper();
    Bytes uidRecord = textRecord("3D2C1B0A5F4E71608293A4B5C6D7E8F9");
    ASSERT_GE(written.size(), uidRecord.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + uidRecord.size()), uidRecord);
}

TEST(ValuesDelegatingUnknown, ArchiveRoundTripMakesTheObjectAnew) {
    ComponentRegistryStandIn registry;
    Bytes written = writtenWrapper();
    ASSERT_GT(written.size(), textRecord("3D2C1B0A5F4E71608293A4B5C6D7E8F9").size()); // the attributes follow

    ByteSource source(written);
    CmDelegatingUnknown read;
    ASSERT_TRUE(read.read(source.archive));
    ValuesTestComponent* made = componentIn(read);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->value, 1234);
    EXPECT_EQ(source.stream.tell(), int64(written.size()));
}

TEST(ValuesDelegatingUnknown, ReadingAnUnknownClassLeavesNothingWrapped) {
    ComponentRegistryStandIn registry;
    IPtr<ValuesTestComponent> old(new ValuesTestComponent, false);
    CmDelegatingUnknown wrapper(static_cast<FObject*>(old.get()));
    ByteSource source(textRecord("00000000000000000000000000000001"));
    EXPECT_FALSE(wrapper.read(source.archive));
    EXPECT_EQ(wrapper.getWrapped(), nullptr);
    EXPECT_EQ(refCountOf(old.get()), 1u);

    // An unreadable identifier record changes nothing.
    CmDelegatingUnknown kept(static_cast<FObject*>(old.get()));
    ByteSource broken(record(40, {0x30}));
    EXPECT_FALSE(kept.read(broken.archive));
    EXPECT_EQ(componentIn(kept), old.get());
}

TEST(ValuesDelegatingUnknown, AttributeForm) {
    ComponentRegistryStandIn registry;
    IPtr<ValuesTestComponent> component(new ValuesTestComponent, false);
    component->value = -77;
    CmDelegatingUnknown wrapper(static_cast<FObject*>(component.get()));

    IPtr<FAttributes> attributes(new FAttributes, false);
    ASSERT_TRUE(wrapper.storeAttributes(*attributes));
    String guid;
    ASSERT_TRUE(attributes->getString("GUID", guid));
    EXPECT_TRUE(guid.isWide());
    EXPECT_TRUE(guid.equals8("0A1B2C3D4E5F60718293A4B5C6D7E8F9"));
    FAttributes* objectData = attributes->getAttributes("ObjData");
    ASSERT_NE(objectData, nullptr);
    int64 stored = 0;
    EXPECT_TRUE(objectData->getInt64("value", stored));
    EXPECT_EQ(stored, -77);

    CmDelegatingUnknown restored;
    ASSERT_TRUE(restored.restoreAttributes(*attributes));
    ValuesTestComponent* made = componentIn(restored);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->value, -77);

    // Without "ObjData" the object is made but reports failure; the wrapper keeps it.
    attributes->remove("ObjData");
    CmDelegatingUnknown partial;
    EXPECT_FALSE(partial.restoreAttributes(*attributes));
    EXPECT_NE(componentIn(partial), nullptr);

    // An identifier no component has: nothing wrapped, failure.
    attributes->setString8("GUID", "00000000000000000000000000000001");
    CmDelegatingUnknown unknown(static_cast<FObject*>(component.get()));
    EXPECT_FALSE(unknown.restoreAttributes(*attributes));
    EXPECT_EQ(unknown.getWrapped(), nullptr);

    // A missing identifier changes nothing.
    attributes->remove("GUID");
    CmDelegatingUnknown untouched(static_cast<FObject*>(component.get()));
    EXPECT_FALSE(untouched.restoreAttributes(*attributes));
    EXPECT_EQ(componentIn(untouched), component.get());
}

} // namespace
} // namespace Korvane

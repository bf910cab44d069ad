#include "base/core/object/classfactory.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/ipersistent.h"
#include "base/core/object/iptr.h"
#include "base/core/object/istring.h"
#include "base/core/object/tests/refcount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Korvane {

// Test classes registered with the class factory at load. Names are unique to these tests.
class ObjectTestShape : public CmObject {
public:
    KR_DECLARE_CMOBJECT(ObjectTestShape, CmObject)
    static constexpr FUID cid{0x6A1F0C52, 0x33D84E71, 0x9B02C4E5, 0x7D18A6F3};
};
KR_IMPLEMENT_CMOBJECT_EX(ObjectTestShape, CmObject, "ObjectTestShape", ObjectTestShape::cid.toTUID(), 0)

class ObjectTestCircle : public ObjectTestShape {
public:
    KR_DECLARE_CMOBJECT(ObjectTestCircle, ObjectTestShape)
};
KR_IMPLEMENT_CMOBJECT_EX(ObjectTestCircle, ObjectTestShape, "ObjectTestCircle", nullptr, 3)
// The circle is stored under its alias name from now on, and both names create it.
static MetaClass objectTestCircleAlias(ObjectTestCircle::metaClassRecord, "ObjectTestRound");

class ObjectTestAbstract : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(ObjectTestAbstract, CmObject)
    virtual void draw() = 0;
};
KR_IMPLEMENT_ABSTRACT_CMOBJECT(ObjectTestAbstract, CmObject)

namespace {

using TestSupport::refCountOf;

// Collects the text handed to it.
class TextResult : public IStringResult {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    void assign8(const char8* value) override { text = value ? value : "(null)"; }
    std::string text;
};

// A foreign object (not an FObject) that names its class through IPersistent.
class PersistentThing : public IPersistent {
public:
    explicit PersistentThing(const FUID& classId, tresult answer = kResultOk) : classId(classId), answer(answer) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IPersistent::iid.toTUID())) {
            addRef();
            *obj = static_cast<IPersistent*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return static_cast<uint32>(++count); }
    uint32 release() override { return static_cast<uint32>(--count); }
    tresult getClassID(char8* bytes) override {
        classId.copyBytesTo(bytes);
        return answer;
    }
    tresult saveAttributes(IAttributes*) override { return kNotImplemented; }
    tresult loadAttributes(IAttributes*) override { return kNotImplemented; }
    FUID classId;
    tresult answer;
    int count = 1;
};

ClassFactory& factory() {
    ClassFactory* instance = ClassFactory::instance(false);
    EXPECT_NE(instance, nullptr);
    return *instance;
}

std::string plainText(const FUID& id) {
    char8 text[FUID::kStringSize];
    id.toString(text);
    return text;
}

TEST(ObjectClassFactory, HashesOfNamesAndIdentifiers) {
    EXPECT_EQ(MetaClasses::nameHash("CmObject", 50), 18u);
    EXPECT_EQ(MetaClasses::nameHash(nullptr, 50), 0u);
    // Bytes above 0x7F count as negative values.
    EXPECT_EQ(MetaClasses::nameHash("\xE9", 50), static_cast<uint32>(-23) % 50);

    const char8 bytes[16] = {1, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 5};
    MetaClass key(nullptr, nullptr, bytes);
    EXPECT_EQ(MetaClasses::SorterByCID::hash({&key}, 20), 5u);
    // The sum of the words wraps in 32 bits.
    MetaClass wrapping(nullptr, nullptr, FUID(0xFFFFFFFF, 0x00000000, 0x00000000, 0x00000002).toTUID());
    EXPECT_EQ(MetaClasses::SorterByCID::hash({&wrapping}, 20), 1u);
}

TEST(ObjectClassFactory, FactoryExistsFromLoadAndIsItselfAnFObject) {
    ClassFactory* instance = ClassFactory::instance(false);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(ClassFactory::instance(true), instance);
    EXPECT_STREQ(instance->className(), "ClassFactory");
    EXPECT_TRUE(instance->isTypeOf("FObject", true));
    EXPECT_FALSE(instance->isTypeOf("FObject", false));
}

TEST(ObjectClassFactory, CreatesByClassName) {
    IPtr<FObject> object(factory().createInstanceByName("CmObject"), false);
    ASSERT_NE(object.get(), nullptr);
    EXPECT_STREQ(object->className(), "CmObject");
    EXPECT_EQ(refCountOf(object), 1u);
    EXPECT_EQ(static_cast<CmObject*>(object.get())->getMetaClass(), &CmObject::metaClassRecord);
    EXPECT_EQ(factory().findClass("CmObject"), &CmObject::metaClassRecord);

    IPtr<FObject> circle(factory().createInstanceByName("ObjectTestCircle"), false);
    ASSERT_NE(circle.get(), nullptr);
    EXPECT_STREQ(circle->className(), "ObjectTestCircle");
}

TEST(ObjectClassFactory, CreatesByIdentifierAndByIdentifierText) {
    EXPECT_EQ(factory().findClassById(ObjectTestShape::cid.toTUID()), &ObjectTestShape::metaClassRecord);

    IPtr<FObject> byId(factory().createInstance(ObjectTestShape::cid.toTUID()), false);
    ASSERT_NE(byId.get(), nullptr);
    EXPECT_STREQ(byId->className(), "ObjectTestShape");

    std::string text = plainText(ObjectTestShape::cid);
    IPtr<FObject> byText(factory().createInstanceByName(text.c_str()), false);
    ASSERT_NE(byText.get(), nullptr);
    EXPECT_STREQ(byText->className(), "ObjectTestShape");
    EXPECT_EQ(refCountOf(byText), 1u);
}

TEST(ObjectClassFactory, UnknownNamesAndIdentifiersGiveNull) {
    std::string text = plainText(ObjectTestShape::cid);
    char8 braced[FUID::kBracedStringSize];
    ObjectTestShape::cid.toBracedString(braced);
    FUID unknown(0x11111111, 0x22222222, 0x33333333, 0x44444444);
    const std::string names[] = {
        "NoSuchClass",
        "cmobject",
        "CMOBJECT",
        "",
        braced,
        text.substr(0, 31),
        text + "0",
        plainText(unknown),
        // The zero identifier's text is not a valid identifier.
        "00000000000000000000000000000000",
    };
    for (const std::string& name : names) {
        EXPECT_EQ(factory().createInstanceByName(name.c_str()), nullptr) << name;
        EXPECT_EQ(factory().findClass(name.c_str()), nullptr) << name;
    }
    EXPECT_EQ(factory().createInstanceByName(nullptr), nullptr);
    EXPECT_EQ(factory().findClass(nullptr), nullptr);
    EXPECT_EQ(factory().createInstance(unknown.toTUID()), nullptr);
    EXPECT_EQ(factory().findClassById(unknown.toTUID()), nullptr);
    EXPECT_EQ(factory().findClassById(FUID().toTUID()), nullptr);
}

TEST(ObjectClassFactory, AbstractClassesAreFindableButNotCreatable) {
    const MetaClass* record = factory().findClass("ObjectTestAbstract");
    ASSERT_EQ(record, &ObjectTestAbstract::metaClassRecord);
    EXPECT_EQ(record->getCreateFunction(), nullptr);
    EXPECT_EQ(record->createInstance(), nullptr);
    EXPECT_EQ(factory().createInstanceByName("ObjectTestAbstract"), nullptr);
}

TEST(ObjectClassFactory, LookupKeysAreNotRegistered) {
    MetaClass key("ObjectTestKeyOnly", nullptr, ObjectTestShape::cid.toTUID());
    EXPECT_EQ(factory().findClass("ObjectTestKeyOnly"), nullptr);
    EXPECT_EQ(factory().findClassById(ObjectTestShape::cid.toTUID()), &ObjectTestShape::metaClassRecord);
}

TEST(ObjectClassFactory, RecordsDescribeTheirClassHierarchy) {
    const MetaClass& circle = ObjectTestCircle::metaClassRecord;
    EXPECT_STREQ(circle.getClassName(), "ObjectTestCircle");
    EXPECT_EQ(circle.getParent(), &ObjectTestShape::metaClassRecord);
    EXPECT_EQ(circle.getVersion(), 3);
    EXPECT_FALSE(circle.getClassId().isValid());
    EXPECT_TRUE(circle.isTypeOf("ObjectTestCircle"));
    EXPECT_TRUE(circle.isTypeOf("ObjectTestShape"));
    EXPECT_TRUE(circle.isTypeOf("CmObject"));
    EXPECT_FALSE(circle.isTypeOf("objecttestshape"));
    EXPECT_FALSE(circle.isTypeOf("ObjectTestRound"));
    EXPECT_FALSE(circle.isTypeOf(nullptr));
    EXPECT_EQ(CmObject::metaClassRecord.getParent(), nullptr);
    EXPECT_EQ(CmObject::metaClassRecord.getVersion(), 0);
}

TEST(ObjectClassFactory, AliasCreatesTheAliasedClassAndBecomesItsPersistentName) {
    EXPECT_STREQ(ObjectTestCircle::metaClassRecord.getPersistentName(), "ObjectTestRound");
    EXPECT_STREQ(ObjectTestCircle::metaClassRecord.getClassName(), "ObjectTestCircle");
    const MetaClass* alias = factory().findClass("ObjectTestRound");
    ASSERT_EQ(alias, &objectTestCircleAlias);
    EXPECT_EQ(alias->getParent(), nullptr);
    EXPECT_FALSE(alias->getClassId().isValid());

    IPtr<FObject> circle(factory().createInstanceByName("ObjectTestRound"), false);
    ASSERT_NE(circle.get(), nullptr);
    EXPECT_STREQ(circle->className(), "ObjectTestCircle");

    TextResult result;
    EXPECT_TRUE(factory().getClassName(circle.get(), &result, false));
    EXPECT_EQ(result.text, "ObjectTestCircle");
    EXPECT_TRUE(factory().getClassName(circle.get(), &result, true));
    EXPECT_EQ(result.text, "ObjectTestRound");
    EXPECT_EQ(refCountOf(circle), 1u);
}

TEST(ObjectClassFactory, ClassNamesOfUnregisteredAndForeignObjects) {
    // An FObject whose class is not registered: its class name, but no persistent name.
    IPtr<FObject> plain(new FObject, false);
    TextResult result;
    EXPECT_TRUE(factory().getClassName(plain.get(), &result, false));
    EXPECT_EQ(result.text, "FObject");
    result.text.clear();
    EXPECT_FALSE(factory().getClassName(plain.get(), &result, true));
    EXPECT_EQ(result.text, "");

    // Foreign objects name their class by identifier text.
    PersistentThing registered(ObjectTestShape::cid);
    EXPECT_TRUE(factory().getClassName(&registered, &result, false));
    EXPECT_EQ(result.text, plainText(ObjectTestShape::cid));
    result.text.clear();
    EXPECT_TRUE(factory().getClassName(&registered, &result, true));
    EXPECT_EQ(result.text, plainText(ObjectTestShape::cid));
    EXPECT_EQ(registered.count, 1);

    FUID unknownId(0x0BADF00D, 0x0BADF00D, 0x0BADF00D, 0x0BADF00D);
    PersistentThing unregistered(unknownId);
    EXPECT_TRUE(factory().getClassName(&unregistered, &result, false));
    EXPECT_EQ(result.text, plainText(unknownId));
    result.text.clear();
    EXPECT_FALSE(factory().getClassName(&unregistered, &result, true));
    EXPECT_EQ(result.text, "");

    PersistentThing refusing(ObjectTestShape::cid, kResultFalse);
    EXPECT_FALSE(factory().getClassName(&refusing, &result, false));
    EXPECT_EQ(refusing.count, 1);

    EXPECT_FALSE(factory().getClassName(nullptr, &result, false));
    EXPECT_FALSE(factory().getClassName(plain.get(), nullptr, false));
}

TEST(ObjectClassFactory, RegisterAndUnregisterByHand) {
    MetaClass first("ObjectTestByHand", nullptr);
    MetaClass second("ObjectTestByHand", nullptr);
    // Registered by name only: the result reports the missing identifier.
    EXPECT_FALSE(factory().registerClass(&first));
    EXPECT_FALSE(factory().registerClass(&second));
    EXPECT_EQ(factory().findClass("ObjectTestByHand"), &first); // the earliest registration wins
    factory().unregisterClass(&first);
    EXPECT_EQ(factory().findClass("ObjectTestByHand"), &second);
    factory().unregisterClass(&second);
    EXPECT_EQ(factory().findClass("ObjectTestByHand"), nullptr);

    FUID id(0x5EED5EED, 0x00010002, 0x00030004, 0x00050006);
    MetaClass byId(nullptr, nullptr, id.toTUID());
    EXPECT_TRUE(factory().registerClass(&byId));
    EXPECT_EQ(factory().findClassById(id.toTUID()), &byId);
    EXPECT_EQ(factory().createInstance(id.toTUID()), nullptr); // no creation function
    EXPECT_TRUE(factory().unregisterClass(&byId));
    EXPECT_EQ(factory().findClassById(id.toTUID()), nullptr);
    EXPECT_FALSE(factory().unregisterClass(&byId));
}

// Every record the factory holds, as getClasses lists them.
std::vector<const MetaClass*> listedClasses() {
    std::vector<const MetaClass*> records(static_cast<size_t>(factory().getClasses(nullptr, 0)));
    EXPECT_EQ(factory().getClasses(records.data(), static_cast<int32>(records.size())),
              static_cast<int32>(records.size()));
    return records;
}

TEST(ObjectClassFactory, ListsEveryRecordOnce) {
    auto countOf = [](const std::vector<const MetaClass*>& records, const MetaClass* record) {
        return std::count(records.begin(), records.end(), record);
    };
    const std::vector<const MetaClass*> before = listedClasses();
    // With name and identifier, with name only, abstract, alias: each once.
    EXPECT_EQ(countOf(before, &ObjectTestShape::metaClassRecord), 1);
    EXPECT_EQ(countOf(before, &ObjectTestCircle::metaClassRecord), 1);
    EXPECT_EQ(countOf(before, &ObjectTestAbstract::metaClassRecord), 1);
    EXPECT_EQ(countOf(before, &objectTestCircleAlias), 1);
    EXPECT_EQ(countOf(before, &CmObject::metaClassRecord), 1);
    EXPECT_EQ(countOf(before, nullptr), 0);

    const FUID firstId(0x5EED5EED, 0x00070008, 0x0009000A, 0x000B000C);
    const FUID secondId(0x5EED5EED, 0x000D000E, 0x000F0010, 0x00110012);
    MetaClass byId(nullptr, nullptr, firstId.toTUID());
    MetaClass named("ObjectTestListed", nullptr, secondId.toTUID());
    ASSERT_TRUE(factory().registerClass(&byId));
    ASSERT_TRUE(factory().registerClass(&named));
    const std::vector<const MetaClass*> after = listedClasses();
    EXPECT_EQ(after.size(), before.size() + 2);
    EXPECT_EQ(countOf(after, &byId), 1);
    EXPECT_EQ(countOf(after, &named), 1);

    // A short buffer gets as many records as fit, and the full count.
    const MetaClass* firstTwo[3] = {nullptr, nullptr, &named};
    EXPECT_EQ(factory().getClasses(firstTwo, 2), static_cast<int32>(after.size()));
    EXPECT_EQ(firstTwo[0], after[0]);
    EXPECT_EQ(firstTwo[1], after[1]);
    EXPECT_EQ(firstTwo[2], &named);

    factory().unregisterClass(&byId);
    factory().unregisterClass(&named);
    EXPECT_EQ(listedClasses(), before);
}

} // namespace
} // namespace Korvane

// The class factory: class lists by host mode, class information in both widths, creation, growth.
#include "base/core/object/iptr.h"
#include "base/plugininterface/entry/cpluginfactory.h"
#include "base/plugininterface/entry/qevmessage.h"
#include "base/plugininterface/entry/virtualfilesystemdefaults.h"
#include "base/plugininterface/interfaces/iframeworkhost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Korvane;
using namespace Korvane::Qev;

namespace {

FUnknown* createMessage(void* context) {
    if (context) ++*static_cast<int*>(context);
    return static_cast<IMessage*>(new QevMessage("made"));
}

FUnknown* createNothing(void*) {
    return nullptr;
}

FUID classId(uint32 n) {
    return FUID(0x10000000 + n, 0x20003000, 0x40005000, 0x60007000);
}

PluginClassInfo2 classInfo(uint32 n, const char8* name = nullptr) {
    PluginClassInfo2 info{};
    classId(n).copyBytesTo(info.cid);
    info.cardinality = PluginClassInfo::kManyInstances;
    std::strcpy(info.category, "Audio Module Class");
    std::string text = name ? name : "Class " + std::to_string(n);
    std::strncpy(info.name, text.c_str(), sizeof(info.name) - 1);
    info.classFlags = 3;
    std::strcpy(info.subCategories, "Fx|Delay");
    std::strcpy(info.vendor, "Vendor\xE9");
    std::strcpy(info.version, "1.2.3");
    std::strcpy(info.kitVersion, "QEV 3.5.2");
    return info;
}

IPtr<CPluginFactory> makeFactory(int classes) {
    PluginFactoryInfo info{};
    std::strcpy(info.vendor, "Korvane");
    std::strcpy(info.url, "https://example.invalid");
    info.flags = 16;
    IPtr<CPluginFactory> factory(new CPluginFactory(info), false);
    for (int i = 0; i < classes; ++i) {
        PluginClassInfo2 c = classInfo(static_cast<uint32>(i));
        factory->registerClass(&c, &createMessage);
    }
    return factory;
}

// A host context that offers the framework host interface and answers its question as told.
class FrameworkHost : public FObject, public IFrameworkHost {
public:
    explicit FrameworkHost(int32 answer) : answer(answer) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IFrameworkHost)
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)
    tresult frameworkOperation1() override { return kResultOk; }
    tresult frameworkOperation2() override { return kResultOk; }
    tresult frameworkOperation3() override { return kResultOk; }
    tresult frameworkOperation4() override { return kResultOk; }
    int32 askHost() override { return answer; }

private:
    int32 answer;
};

} // namespace

TEST(KitFactory, ClassCountDependsOnHostModeAndListAlways) {
    IPtr<CPluginFactory> factory = makeFactory(3);
    EXPECT_EQ(factory->getClassCount(), 0);
    IPtr<FObject> plain(new FObject, false);
    EXPECT_EQ(factory->setHostContext(plain.get()), kResultOk);
    EXPECT_EQ(factory->getHostMode(), 0);
    EXPECT_EQ(factory->getClassCount(), 0);
    factory->setListAlways(true);
    EXPECT_EQ(factory->getClassCount(), 3);

    struct Case {
        int32 answer;
        int32 mode;
        int32 count;
    } cases[] = {{0, 1, 3}, {7, 2, 0}};
    for (const Case& c : cases) {
        IPtr<CPluginFactory> f = makeFactory(3);
        IPtr<FrameworkHost> host(new FrameworkHost(c.answer), false);
        EXPECT_EQ(f->setHostContext(static_cast<IDependent*>(host.get())), kResultOk);
        EXPECT_EQ(f->getHostMode(), c.mode);
        EXPECT_EQ(f->getClassCount(), c.count);
    }
}

TEST(KitFactory, ClassInfoIndexAndOutputChecks) {
    IPtr<CPluginFactory> factory = makeFactory(3);
    PluginClassInfo info{};
    PluginClassInfo2 info2{};
    PluginClassInfoWide wide{};
    for (int32 index : {-1, 3}) {
        EXPECT_EQ(factory->getClassInfo(index, &info), E_INVALIDARG);
        EXPECT_EQ(factory->getClassInfo2(index, &info2), E_INVALIDARG);
        EXPECT_EQ(factory->getClassInfoWide(index, &wide), E_INVALIDARG);
    }
    EXPECT_EQ(factory->getClassInfo(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(factory->getClassInfo2(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(factory->getClassInfoWide(0, nullptr), E_INVALIDARG);

    ASSERT_EQ(factory->getClassInfo(2, &info), kResultOk);
    EXPECT_EQ(FUID(info.cid), classId(2));
    EXPECT_STREQ(info.name, "Class 2");
    EXPECT_STREQ(info.category, "Audio Module Class");
    ASSERT_EQ(factory->getClassInfo2(2, &info2), kResultOk);
    EXPECT_STREQ(info2.subCategories, "Fx|Delay");
    EXPECT_EQ(info2.classFlags, 3u);

    PluginFactoryInfo factoryInfo{};
    EXPECT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Korvane");
    EXPECT_EQ(factoryInfo.flags, 16);
    EXPECT_EQ(factory->getFactoryInfo(nullptr), kResultOk);
}

TEST(KitFactory, WideInformationIsWidenedByteForByte) {
    PluginFactoryInfo info{};
    CPluginFactory* factory = new CPluginFactory(info);
    std::string longName(63, 'n');
    PluginClassInfo2 c = classInfo(1, longName.c_str());
    ASSERT_TRUE(factory->registerClass(&c, &createMessage));
    PluginClassInfoWide wide;
    std::memset(&wide, 0x55, sizeof(wide));
    ASSERT_EQ(factory->getClassInfoWide(0, &wide), kResultOk);
    EXPECT_EQ(FUID(wide.cid), classId(1));
    EXPECT_EQ(wide.cardinality, PluginClassInfo::kManyInstances);
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ(wide.name[i], u'n') << i;
    EXPECT_EQ(wide.name[63], 0);
    EXPECT_EQ(std::u16string(wide.vendor), u"Vendor\u00E9");
    EXPECT_EQ(std::u16string(wide.version), u"1.2.3");
    EXPECT_EQ(std::u16string(wide.kitVersion), u"QEV 3.5.2");
    EXPECT_STREQ(wide.category, "Audio Module Class");
    EXPECT_EQ(wide.category[sizeof(wide.category) - 1], 0); // zero-filled, not the 0x55 pattern
    EXPECT_STREQ(wide.subCategories, "Fx|Delay");
    EXPECT_EQ(wide.classFlags, 3u);
    EXPECT_EQ(factory->release(), 0u);
}

TEST(KitFactory, WideOnlyAndShortFormRegistrations) {
    PluginFactoryInfo info{};
    IPtr<CPluginFactory> factory(new CPluginFactory(info), false);
    PluginClassInfoWide wide{};
    classId(7).copyBytesTo(wide.cid);
    std::memcpy(wide.name, u"Wide", sizeof(u"Wide"));
    ASSERT_TRUE(factory->registerClass(&wide, &createMessage));
    PluginClassInfo shortForm{};
    classId(8).copyBytesTo(shortForm.cid);
    std::strcpy(shortForm.name, "Short");
    ASSERT_TRUE(factory->registerClass(&shortForm, &createMessage));

    PluginClassInfo info8;
    std::memset(&info8, 0x55, sizeof(info8));
    EXPECT_EQ(factory->getClassInfo(0, &info8), kResultFalse);
    EXPECT_FALSE(FUID(info8.cid).isValid()); // cleared
    PluginClassInfo2 info2;
    EXPECT_EQ(factory->getClassInfo2(0, &info2), kResultFalse);
    PluginClassInfoWide back{};
    ASSERT_EQ(factory->getClassInfoWide(0, &back), kResultOk);
    EXPECT_EQ(std::u16string(back.name), u"Wide");

    ASSERT_EQ(factory->getClassInfo2(1, &info2), kResultOk);
    EXPECT_STREQ(info2.name, "Short");
    EXPECT_STREQ(info2.vendor, "");
    EXPECT_STREQ(info2.subCategories, "");
    EXPECT_TRUE(factory->isClassRegistered(classId(7)));
    EXPECT_TRUE(factory->isClassRegistered(classId(8)));
    EXPECT_FALSE(factory->isClassRegistered(classId(9)));
    // Creation by identifier works for wide-only classes too.
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(classId(7).toTUID(), IMessage::iid.toTUID(), &obj), kResultOk);
    static_cast<IMessage*>(obj)->release();
}

TEST(KitFactory, RegistrationRefusesNullsAndGrowsInStepsOfTen) {
    PluginFactoryInfo info{};
    IPtr<CPluginFactory> factory(new CPluginFactory(info), false);
    factory->setListAlways(true);
    PluginClassInfo2 c = classInfo(0);
    EXPECT_FALSE(factory->registerClass(static_cast<const PluginClassInfo2*>(nullptr), &createMessage));
    EXPECT_FALSE(factory->registerClass(&c, nullptr));
    EXPECT_EQ(factory->getClassCount(), 0);
    for (uint32 i = 0; i < 10; ++i) {
        PluginClassInfo2 next = classInfo(i);
        ASSERT_TRUE(factory->registerClass(&next, &createMessage));
    }
    EXPECT_EQ(factory->getClassCapacity(), 10);
    PluginClassInfo2 eleventh = classInfo(10);
    ASSERT_TRUE(factory->registerClass(&eleventh, &createMessage));
    EXPECT_EQ(factory->getClassCapacity(), 20);
    EXPECT_EQ(factory->getClassCount(), 11);
    for (int32 i = 0; i < 11; ++i) {
        PluginClassInfo2 back{};
        ASSERT_EQ(factory->getClassInfo2(i, &back), kResultOk);
        EXPECT_EQ(FUID(back.cid), classId(static_cast<uint32>(i)));
        EXPECT_EQ(std::string(back.name), "Class " + std::to_string(i));
    }
    factory->removeAllClasses();
    EXPECT_EQ(factory->getClassCount(), 0);
    EXPECT_EQ(factory->getClassCapacity(), 20);
    EXPECT_FALSE(factory->isClassRegistered(classId(0)));
    ASSERT_TRUE(factory->registerClass(&eleventh, &createMessage));
    EXPECT_EQ(factory->getClassCount(), 1);
}

TEST(KitFactory, CreateInstanceByClassAndInterface) {
    PluginFactoryInfo info{};
    IPtr<CPluginFactory> factory(new CPluginFactory(info), false);
    int created = 0;
    PluginClassInfo2 first = classInfo(1, "first");
    PluginClassInfo2 duplicate = classInfo(1, "duplicate");
    PluginClassInfo2 empty = classInfo(2);
    ASSERT_TRUE(factory->registerClass(&first, &createMessage, &created));
    ASSERT_TRUE(factory->registerClass(&duplicate, &createMessage));
    ASSERT_TRUE(factory->registerClass(&empty, &createNothing));

    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(classId(1).toTUID(), IMessage::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(created, 1); // the first registration with that identifier wins
    auto* message = static_cast<IMessage*>(obj);
    EXPECT_STREQ(message->getMessageId(), "made");
    // The creation reference was dropped: the caller holds the only one.
    EXPECT_EQ(message->release(), 0u);

    struct Case {
        const char8* what;
        FUID cid;
        FUID iid;
    } failures[] = {
        {"unknown class", classId(99), IMessage::iid},
        {"unknown interface", classId(1), IAttributeList::iid},
        {"creation gives null", classId(2), IMessage::iid},
    };
    for (const Case& c : failures) {
        obj = &created;
        EXPECT_EQ(factory->createInstance(c.cid.toTUID(), c.iid.toTUID(), &obj), E_NOINTERFACE) << c.what;
        EXPECT_EQ(obj, nullptr) << c.what;
    }
    EXPECT_EQ(created, 2); // the unknown-interface case made (and dropped) an object
}

TEST(KitFactory, QueryAndReferenceCounting) {
    PluginFactoryInfo info{};
    CPluginFactory* factory = new CPluginFactory(info);
    for (const FUID* id : {&IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid, &FUnknown::iid}) {
        void* obj = nullptr;
        ASSERT_EQ(factory->queryInterface(id->toTUID(), &obj), kResultOk);
        EXPECT_EQ(obj, static_cast<IPluginFactory3*>(factory));
    }
    EXPECT_EQ(factory->addRef(), 6u);
    void* obj = factory;
    EXPECT_EQ(factory->queryInterface(FObject::iid.toTUID(), &obj), E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);
    for (uint32 expected = 5; expected > 0; --expected)
        EXPECT_EQ(factory->release(), expected);
    EXPECT_EQ(factory->release(), 0u);
}

namespace {
// A file system that implements nothing of its own.
class EmptyFileSystem : public FObject, public VirtualFileSystemDefaults {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IVirtualFileSystem)
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)
};
} // namespace

TEST(KitVirtualFileSystemDefaults, EveryOperationIsNotImplemented) {
    IPtr<EmptyFileSystem> fs(new EmptyFileSystem, false);
    IVirtualFileSystem& v = *fs;
    IBStream* stream = reinterpret_cast<IBStream*>(&v);
    int64 size = 0;
    EXPECT_EQ(v.openStream(nullptr, 1, &stream), E_NOTIMPL);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(v.exists(nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(v.getFileSize(nullptr, &size), E_NOTIMPL);
    EXPECT_EQ(v.createIterator(0, nullptr), nullptr);
    stream = reinterpret_cast<IBStream*>(&v);
    EXPECT_EQ(v.createStream(nullptr, 2, &stream), E_NOTIMPL);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(v.removeFile(nullptr), E_NOTIMPL);
    EXPECT_EQ(v.rename(nullptr, u"x"), E_NOTIMPL);
    EXPECT_EQ(v.move(nullptr, nullptr, false), E_NOTIMPL);
    EXPECT_EQ(v.createFolder(nullptr), E_NOTIMPL);
}

#include "base/core/object/iptr.h"
#include "base/core/values/cmdelegatingunknown.h"
#include "base/io/paths/fnpath.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/io/preferences/fdefaults.h"
#include "base/os/module/osmodule.h"
#include "base/os/tests/temporaryfolder.h"
#include "base/platform/components/fcomponentregistry.h"
#include "base/platform/components/fplugincomponent.h"
#include "base/platform/components/fpluginwrapper.h"
#include "base/platform/components/iplugininithook.h"
#include "base/platform/modules/fmodule.h"
#include "base/plugininterface/interfaces/imessage.h"
#include "base/plugininterface/testmodule/testmoduleids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Korvane {
namespace {

std::string narrow(const ConstString& text) {
    String copy(text);
    copy.toMultiByte(0);
    return copy.text8() ? copy.text8() : "";
}

// ---- Class records and vendor texts (no module file needed) ----

TEST(CompPluginRecords, EightBitFormsWidenAndCutFullFields) {
    PluginClassInfo basic{};
    const FUID id{0x11111111, 0x22222222, 0x33333333, 0x44444444};
    id.copyBytesTo(basic.cid);
    basic.cardinality = 1;
    std::memset(basic.category, 'c', sizeof(basic.category)); // no terminating zero
    std::memset(basic.name, 'n', sizeof(basic.name));
    basic.name[0] = static_cast<char8>(0xE9); // widened character by character

    PluginClassInfoWide wide;
    std::memset(&wide, 0x7F, sizeof(wide));
    PluginClassRecords::toWide(basic, wide);
    EXPECT_EQ(FUID(wide.cid), id);
    EXPECT_EQ(wide.cardinality, 1);
    EXPECT_EQ(std::strlen(wide.category), 31u);
    EXPECT_EQ(wide.name[0], u'\u00E9');
    EXPECT_EQ(wide.name[62], u'n');
    EXPECT_EQ(wide.name[63], 0);
    // Beyond the basic fields all is zero.
    EXPECT_EQ(wide.classFlags, 0u);
    EXPECT_EQ(wide.subCategories[0], 0);
    EXPECT_EQ(wide.vendor[0], 0);
    EXPECT_EQ(wide.kitVersion[0], 0);

    PluginClassInfo2 full{};
    std::strcpy(full.category, "Cat");
    std::strcpy(full.name, "Name");
    full.classFlags = 5;
    std::memset(full.subCategories, 's', sizeof(full.subCategories));
    std::strcpy(full.vendor, "Vend");
    std::memset(full.version, 'v', sizeof(full.version));
    std::strcpy(full.kitVersion, "K");
    PluginClassRecords::toWide(full, wide);
    EXPECT_STREQ(wide.category, "Cat");
    EXPECT_EQ(wide.classFlags, 5u);
    EXPECT_EQ(std::strlen(wide.subCategories), 127u);
    EXPECT_EQ(narrow(ConstString(wide.vendor)), "Vend");
    EXPECT_EQ(ConstString(wide.version).length(), 63u);
    EXPECT_EQ(narrow(ConstString(wide.kitVersion)), "K");
}

PluginClassInfoWide recordOf(const char8* category, const char16* name, const char16* vendor, int32 cardinality) {
    PluginClassInfoWide info{};
    FUID{0x0C0C0C0C, 1, 2, 3}.copyBytesTo(info.cid);
    info.cardinality = cardinality;
    PluginClassRecords::copy8(info.category, category, PluginClassInfoWide::kCategorySize);
    PluginClassRecords::copyWide(info.name, name, PluginClassInfoWide::kNameSize);
    PluginClassRecords::copyWide(info.vendor, vendor, PluginClassInfoWide::kVendorSize);
    return info;
}

TEST(CompPluginRecords, VendorTextsFallBackToTheFactory) {
    IPtr<FModule> module(new FModule(nullptr), false);
    PluginFactoryInfo info{};
    std::strcpy(info.vendor, "Factory Vendor");
    std::strcpy(info.url, "https://factory.invalid");
    std::strcpy(info.email, "mail@factory.invalid");
    module->setFactoryInfo(info);

    struct Case {
        const char16* classVendor;
        bool factoryVendor;
        const char8* vendor;
        const char8* url;
    };
    for (const Case& c :
         {Case{u"", true, "Factory Vendor", "https://factory.invalid"},
          Case{u"Class Vendor", true, "Class Vendor", "https://factory.invalid"}, Case{u"", false, "", ""}}) {
        if (!c.factoryVendor) {
            info.vendor[0] = 0;
            module->setFactoryInfo(info);
        }
        IPtr<FPluginComponent> component(
            new FPluginComponent(module, recordOf("Cat", u"Name", c.classVendor, 7), nullptr), false);
        EXPECT_STREQ(component->getVendor(), c.vendor);
        EXPECT_STREQ(component->getUrl(), c.url);
        EXPECT_STREQ(component->getEmail(), c.url[0] ? "mail@factory.invalid" : "");
    }

    // Cardinality 1 stays, anything else is any number; a given path stands for the component.
    IPtr<FPluginComponent> single(
        new FPluginComponent(module, recordOf("Cat", u"One", u"", 1), u"/opt/Korvane/Single.so"), false);
    EXPECT_EQ(single->getCardinality(), 1);
    EXPECT_EQ(narrow(single->getFileName()), "Single.so");
    IPtr<FPluginComponent> many(new FPluginComponent(module, recordOf("Cat", u"Many", u"", 7), nullptr), false);
    EXPECT_EQ(many->getCardinality(), FComponentDescription::kAnyNumber);
    EXPECT_EQ(many->getPath(), nullptr); // neither a path nor a module path
    EXPECT_STREQ(many->getName8(), "Many");
    // Without a loadable module nothing is made.
    EXPECT_EQ(many->createInstance(nullptr), nullptr);
    EXPECT_EQ(many->createObject(false), nullptr);
}

// ---- Components of a real plug-in module (the kit's test module) ----

#ifdef KR_MODULE_TEST_KIT

struct HookCall {
    bool restored;
    int32 index;
    std::string name;
    FDefaults* group;
};

class RecordingHook : public IPluginInitHook {
public:
    void classRestored(FModule*, const PluginClassInfoWide& info, int32 index, FDefaults* group) override {
        calls.push_back({true, index, narrow(ConstString(info.name)), group});
    }
    void classRegistered(FModule*, const PluginClassInfoWide& info, int32 index, FDefaults* group) override {
        calls.push_back({false, index, narrow(ConstString(info.name)), group});
    }
    std::vector<HookCall> calls;
};

// Presents controllers: keeps the holder's reference it is handed.
class ControllerPresenter : public CmObject {
public:
    KR_DECLARE_CLASS(ControllerPresenter, CmObject)
    ControllerPresenter(FUnknown* holder, FComponentDescription* description)
        : holder(holder), description(description) {}
    ~ControllerPresenter() override { holder->release(); }
    FUnknown* holder;
    FComponentDescription* description;
};

FUnknown* presentController(FUnknown* holder, FComponentDescription* description, FUnknown*) {
    return static_cast<FObject*>(new ControllerPresenter(holder, description));
}

// Answers a file path and a location for every class.
class LocationProvider : public CmObject, public IClassLocationProvider {
public:
    KR_DECLARE_CLASS(LocationProvider, CmObject)
    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IClassLocationProvider)
        return CmObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(CmObject)
    tresult reserved1() override { return kNotImplemented; }
    tresult reserved2() override { return kNotImplemented; }
    tresult getClassFilePath(const PluginClassInfoWide*, char16* buffer, int32 size) override {
        PluginClassRecords::copyWide(buffer, u"/opt/Provided/Provided.so", size);
        return kResultOk;
    }
    tresult getClassLocation(const PluginClassInfoWide* info, char16* buffer, int32 size) override {
        String text(u"Provided/");
        text.append(ConstString(info->name));
        PluginClassRecords::copyWide(buffer, text.text16(), size);
        return kResultOk;
    }
};

class CompPluginModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (module) return;
        // One load of our own for the program's life, as a host keeps the plug-ins it uses: the module's
        // process-wide objects stay reachable for the leak checker after the registry unloads it.
        static Os::ModuleHandle kept = Os::loadModule(KR_MODULE_TEST_KIT);
        ASSERT_NE(kept, nullptr);
        // The module cache goes into a folder of the test run.
        cacheFolder = std::make_unique<TestSupport::TemporaryFolder>();
        String text;
        text.assignFromUtf8(cacheFolder->text().c_str());
        const FNPath folder(text, FPath::kFolder);
        FDefaultPool::setFolder(&folder);

        FPluginWrapper::registerWrapper("Component Controller Class", &presentController);
        FComponentRegistry& registry = FComponentRegistry::instance();
        registry.addInitHook(&hook);
        FNPath path(ConstString(KR_MODULE_TEST_KIT), FPath::kFile);
        added = registry.addModule(&path);
        registry.removeInitHook(&hook);
        auto* component = registry.findComponentByID(KitTestModule::kMessageClass);
        if (component && component->isTypeOf("FPluginComponent"))
            module = static_cast<FPluginComponent*>(component)->getModule();
    }

    static void TearDownTestSuite() {
        FDefaultPool::setFolder(&previousFolder);
        cacheFolder.reset();
    }

    FPluginComponent* pluginComponent(const FUID& id) {
        FComponentDescription* found = registry.findComponentByID(id);
        return found && found->isTypeOf("FPluginComponent") ? static_cast<FPluginComponent*>(found) : nullptr;
    }

    FComponentRegistry& registry = FComponentRegistry::instance();
    static inline RecordingHook hook;
    static inline bool added = false;
    static inline FModule* module = nullptr;
    static inline std::unique_ptr<TestSupport::TemporaryFolder> cacheFolder;
    static inline FNPath previousFolder = FDefaultPool::getFolder();
};

TEST_F(CompPluginModule, LoadedModuleContributesItsClasses) {
    ASSERT_TRUE(added);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(registry.countComponents("Kit Test Class"), 2);
    EXPECT_EQ(registry.countComponents("Audio Module Class"), 1);

    FPluginComponent* message = pluginComponent(KitTestModule::kMessageClass);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->getName8(), "Test Message");
    EXPECT_STREQ(message->getCategory(), "Kit Test Class");
    EXPECT_TRUE(message->subCategories.equals8("Test|Message"));
    EXPECT_EQ(narrow(message->version), "1.0.0");
    EXPECT_EQ(narrow(message->sdkVersion), "QEV 3.5.2");
    EXPECT_STREQ(message->getVendor(), KitTestModule::kVendor);
    EXPECT_STREQ(message->getUrl(), "https://example.invalid");
    EXPECT_STREQ(message->getEmail(), "kit@example.invalid");
    EXPECT_EQ(message->getCardinality(), FComponentDescription::kAnyNumber);
    EXPECT_EQ(narrow(message->getFileName()), std::filesystem::path(KR_MODULE_TEST_KIT).filename().string());
    EXPECT_EQ(message->getPath(), module->getPath());
    EXPECT_TRUE(message->location.isEmpty()); // added by path, not found in a scanned folder

    // Every class was announced, in factory order, with the module's cache group.
    ASSERT_EQ(hook.calls.size(), 4u);
    for (int32 i = 0; i < 4; ++i) {
        EXPECT_FALSE(hook.calls[static_cast<size_t>(i)].restored);
        EXPECT_EQ(hook.calls[static_cast<size_t>(i)].index, i);
    }
    EXPECT_EQ(hook.calls[2].name, "Test Gain");
    FDefaults* group = hook.calls[0].group;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getInt("NumClasses"), 4);
    EXPECT_EQ(group->getInt("Flags"), 16);
    EXPECT_STREQ(group->getString8("Vendor"), KitTestModule::kVendor);
    String cid;
    ASSERT_TRUE(group->getString16("Class 00 - CID", cid));
    char8 expected[FUID::kStringSize];
    KitTestModule::kMessageClass.toString(expected);
    EXPECT_EQ(narrow(cid), expected);
    EXPECT_STREQ(group->getString8("Class 02 - Category"), "Audio Module Class");
    EXPECT_EQ(narrow(ConstString(group->getString16("Class 01 - Name"))), "Test Attribute List");
    EXPECT_EQ(group->getInt("Class 03 - Cardinality"), PluginClassInfo::kManyInstances);

    // Without the any-category flag a factory's classes would need accepted categories (none by default).
    IPluginFactory* factory = module->getFactory(false);
    ASSERT_NE(factory, nullptr);
    EXPECT_FALSE(registry.allCategoriesAccepted(factory));
    for (const char8* category : {"Kit Test Class", "Audio Module Class", "Component Controller Class"})
        registry.getAcceptedCategories().push_back(String(category));
    EXPECT_TRUE(registry.allCategoriesAccepted(factory));
    registry.getAcceptedCategories().clear();

    // Registration gave back the use it took; the module stays loaded as its factory was obtained.
    EXPECT_EQ(module->getUseCount(), 0);
    EXPECT_TRUE(module->isLoaded());
    EXPECT_TRUE(registry.setModuleResident(KitTestModule::kMessageClass, true));
    EXPECT_TRUE(module->isResident());
}

TEST_F(CompPluginModule, InstancesKeepTheModuleInUse) {
    ASSERT_NE(module, nullptr);
    FPluginComponent* message = pluginComponent(KitTestModule::kMessageClass);
    ASSERT_NE(message, nullptr);
    const int32 uses = module->getUseCount();

    // createInstance: a holder over the factory's object (no wrapper serves this category).
    message->setActive(false);
    FUnknown* made = registry.createComponentByID(nullptr, KitTestModule::kMessageClass);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(message->isActive());
    EXPECT_NE(dynamic_cast<CmDelegatingUnknown*>(static_cast<FObject*>(made)), nullptr);
    void* answer = nullptr;
    ASSERT_EQ(made->queryInterface(Qev::IMessage::iid.toTUID(), &answer), kResultOk);
    auto* asMessage = static_cast<Qev::IMessage*>(answer);
    EXPECT_STREQ(asMessage->getMessageId(), "created by factory");
    asMessage->release();
    EXPECT_EQ(module->getUseCount(), uses + 1);
    made->release();
    EXPECT_EQ(module->getUseCount(), uses);

    // createObject (false): the object itself, counted until it is given back.
    message->setActive(false);
    FUnknown* object = registry.createObject(KitTestModule::kMessageClass, false);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(message->isActive());
    EXPECT_EQ(dynamic_cast<CmDelegatingUnknown*>(static_cast<FObject*>(object)), nullptr);
    EXPECT_EQ(message->countInstances(), 1);
    EXPECT_EQ(module->getUseCount(), uses + 1);
    registry.releaseComponent(object);
    EXPECT_EQ(message->countInstances(), 0);
    EXPECT_EQ(module->getUseCount(), uses);

    // Through the interface, by class identifier text.
    char8 text[FUID::kStringSize];
    KitTestModule::kMessageClass.toString(text);
    IComponentRegistry* itf = &registry;
    FUnknown* byText = itf->createComponentByName("UID", text);
    ASSERT_NE(byText, nullptr);
    EXPECT_EQ(message->countInstances(), 1);
    itf->releaseComponent(byText);
    EXPECT_EQ(message->countInstances(), 0);

    // createObject (true): a holder.
    FUnknown* held = registry.createObject(KitTestModule::kMessageClass, true);
    ASSERT_NE(dynamic_cast<CmDelegatingUnknown*>(static_cast<FObject*>(held)), nullptr);
    EXPECT_EQ(module->getUseCount(), uses + 1);
    held->release();
    EXPECT_EQ(module->getUseCount(), uses);
}

TEST_F(CompPluginModule, WrapperOfTheCategoryPresentsNewInstances) {
    ASSERT_NE(module, nullptr);
    const int32 uses = module->getUseCount();
    FObject context;
    FUnknown* made = registry.createComponentByID(&context, KitTestModule::kControllerClass);
    ASSERT_NE(made, nullptr);
    auto* presenter = dynamic_cast<ControllerPresenter*>(static_cast<FObject*>(made));
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->description, registry.findComponentByID(KitTestModule::kControllerClass));
    EXPECT_NE(dynamic_cast<CmDelegatingUnknown*>(static_cast<FObject*>(presenter->holder)), nullptr);
    EXPECT_EQ(module->getUseCount(), uses + 1);
    made->release();
    EXPECT_EQ(module->getUseCount(), uses);
}

TEST_F(CompPluginModule, CacheGroupRestoresWithoutLoading) {
    ASSERT_NE(module, nullptr);
    ASSERT_FALSE(hook.calls.empty());
    FDefaults* group = hook.calls[0].group;
    ASSERT_NE(group, nullptr);
    const FUID ids[] = {KitTestModule::kMessageClass, KitTestModule::kAttributeListClass,
                        KitTestModule::kProcessorClass, KitTestModule::kControllerClass};

    // What registration wrote brings the classes back for another module object of the same file.
    for (const FUID& id : ids)
        ASSERT_TRUE(registry.removeComponent(id));
    IPtr<FModule> again(new FModule(module->getPath()), false);
    RecordingHook restoreHook;
    registry.addInitHook(&restoreHook);
    EXPECT_TRUE(registry.restoreModule(group, again));
    registry.removeInitHook(&restoreHook);
    EXPECT_FALSE(again->isLoaded()); // the factory takes any category: nothing loaded
    ASSERT_EQ(restoreHook.calls.size(), 4u);
    EXPECT_TRUE(restoreHook.calls[3].restored);
    FPluginComponent* message = pluginComponent(KitTestModule::kMessageClass);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getModule(), again.get());
    EXPECT_STREQ(message->getVendor(), KitTestModule::kVendor);
    EXPECT_TRUE(message->subCategories.equals8("Test|Message"));
    EXPECT_EQ(narrow(message->sdkVersion), "QEV 3.5.2");

    // A refused class name stops the restore.
    for (const FUID& id : ids)
        ASSERT_TRUE(registry.removeComponent(id));
    registry.getRefusedClassNames().push_back(String("Test Gain"));
    EXPECT_FALSE(registry.restoreModule(group, again));
    registry.getRefusedClassNames().clear();
    EXPECT_EQ(registry.findComponentByID(KitTestModule::kMessageClass), nullptr);

    // The factory hands its classes over itself: located by the provider, no hooks.
    // Not a factory of the registry's modules.
    EXPECT_EQ(registry.registerFactoryClasses(static_cast<CmObject*>(again.get()), nullptr), kInvalidArgument);
    IPtr<LocationProvider> provider(new LocationProvider, false);
    IPluginFactory* factory = module->getFactory(false);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(registry.registerFactoryClasses(factory, static_cast<CmObject*>(provider.get())), kResultOk);
    message = pluginComponent(KitTestModule::kMessageClass);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getModule(), module);
    EXPECT_EQ(narrow(message->location), "Provided/Test Message");
    EXPECT_EQ(narrow(message->getFileName()), "Provided.so");
    EXPECT_EQ(registry.countComponents("Kit Test Class"), 2);
}

TEST_F(CompPluginModule, UnusableCacheGroupsAreRefused) {
    ASSERT_NE(module, nullptr);
    IPtr<FModule> unloaded(new FModule(module->getPath()), false);
    const FUID id{0x0CAC4E00, 1, 2, 3};
    char8 idText[FUID::kStringSize];
    id.toString(idText);
    String wideId(idText);
    wideId.toWideString();

    auto makeGroup = [&]() {
        IPtr<FDefaults> group(new FDefaults("CompCache", 1), false);
        group->setString8("Vendor", "Cached Vendor");
        group->setInt("Flags", 16);
        group->setInt("NumClasses", 1);
        group->setString16("Class 00 - CID", wideId.text16());
        group->setInt("Class 00 - Cardinality", 1);
        group->setString8("Class 00 - Category", "CompCache Test");
        group->setString16("Class 00 - Name", u"Cached");
        return group;
    };
    struct Case {
        const char8* what;
        void (*spoil)(FDefaults&);
    };
    const Case cases[] = {
        {"classes vary", [](FDefaults& g) { g.setInt("Flags", 17); }},
        {"no classes", [](FDefaults& g) { g.setInt("NumClasses", 0); }},
        {"missing count", [](FDefaults& g) { g.removeKey("NumClasses"); }},
        {"missing name", [](FDefaults& g) { g.removeKey("Class 00 - Name"); }},
        {"missing category", [](FDefaults& g) { g.removeKey("Class 00 - Category"); }},
        {"short identifier", [](FDefaults& g) { g.setString16("Class 00 - CID", u"0CAC4E00"); }},
        {"bad identifier", [](FDefaults& g) { g.setString16("Class 00 - CID", u"0CAC4E000001000200000002000000XX"); }},
        {"two classes claimed", [](FDefaults& g) { g.setInt("NumClasses", 2); }},
        {"huge count", [](FDefaults& g) { g.setInt("NumClasses", 0x7FFFFFFF); }},
    };
    for (const Case& c : cases) {
        IPtr<FDefaults> group = makeGroup();
        c.spoil(*group);
        EXPECT_FALSE(registry.restoreModule(group, unloaded)) << c.what;
        EXPECT_EQ(registry.findComponentByID(id), nullptr) << c.what;
    }
    EXPECT_FALSE(registry.restoreModule(nullptr, unloaded));

    IPtr<FDefaults> good = makeGroup();
    ASSERT_TRUE(registry.restoreModule(good, unloaded));
    FComponentDescription* cached = registry.findComponentByID(id);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getCardinality(), 1);
    EXPECT_STREQ(cached->getVendor(), "Cached Vendor");
    EXPECT_EQ(cached->classFlags, 0u); // absent: 0
    EXPECT_FALSE(unloaded->isLoaded());
    EXPECT_TRUE(registry.removeComponent(id));
}

#endif // KR_MODULE_TEST_KIT

#ifdef KR_MODULE_TEST_STUB_PLAIN
TEST(CompPluginFailures, LibraryWithoutFactoryIsRememberedAsFailed) {
    FComponentRegistry& registry = FComponentRegistry::instance();
    FNPath path(ConstString(KR_MODULE_TEST_STUB_PLAIN), FPath::kFile);
    EXPECT_FALSE(registry.isFailedModule(&path));
    IPtr<FModule> module(new FModule(&path), false);
    EXPECT_FALSE(registry.registerModule(nullptr, module));
    EXPECT_TRUE(registry.isFailedModule(&path));
    EXPECT_FALSE(registry.registerModule(nullptr, module)); // not loaded again during the run
    EXPECT_FALSE(registry.registerModule(nullptr, nullptr));
}
#endif

} // namespace
} // namespace Korvane

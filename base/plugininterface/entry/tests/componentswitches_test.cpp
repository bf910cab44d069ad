#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/object/iptr.h"
#include "base/core/values/cmdelegatingunknown.h"
#include "base/io/paths/fnpath.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/os/module/osmodule.h"
#include "base/os/tests/temporaryfolder.h"
#include "base/platform/components/fcomponentregistry.h"
#include "base/platform/components/fpluginwrapper.h"
#include "base/plugininterface/testmodule/testmoduleids.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Korvane {
namespace {

class Widget : public CmObject {
public:
    KR_DECLARE_CLASS(Widget, CmObject)
};

class FancyWidget : public Widget {
public:
    KR_DECLARE_CLASS(FancyWidget, Widget)
};

FUnknown* makeWidget(FUnknown*, FComponentDescription*) {
    return static_cast<FObject*>(new Widget);
}

// A view: remembers which view component made it.
class View : public CmObject {
public:
    KR_DECLARE_CLASS(View, CmObject)
    explicit View(int madeBy) : madeBy(madeBy) {}
    int madeBy;
};

template <int Id> FUnknown* makeView(FObject*, FUnknown*) {
    return static_cast<FObject*>(new View(Id));
}

int viewOf(FUnknown* made) {
    if (!made) return -1;
    auto* view = static_cast<View*>(CmObject::fromUnknown(made));
    const int id = view ? view->madeBy : -2;
    made->release();
    return id;
}

constexpr FUID kOnId{0x2C000001, 0x00000001, 0x00000001, 0x00000001};
constexpr FUID kOffId{0x2C000002, 0x00000002, 0x00000002, 0x00000002};

// A fresh folder for the preferences files of one test.
class PreferencesFolder {
public:
    PreferencesFolder() {
        String text;
        text.assignFromUtf8(root.string().c_str());
        const FNPath folder(text, FPath::kFolder);
        FDefaultPool::setFolder(&folder);
    }
    ~PreferencesFolder() { FDefaultPool::setFolder(&previous); }
    TestSupport::TemporaryFolder temporary;
    const std::filesystem::path root = temporary.path();
    FNPath previous = FDefaultPool::getFolder();
};

class CompSwitches : public ::testing::Test {
protected:
    void TearDown() override {
        for (const FUID& id : {kOnId, kOffId})
            while (registry.removeComponent(id)) {
            }
        FDefaultPool::getMainStore().removeDefaults(group.text8());
    }
    FComponentRegistry& registry = FComponentRegistry::instance();
    const char8* category = "CompSwitches Test";
    String group = FComponentRegistry::makeActivationGroupName("CompSwitches Test");
};

TEST_F(CompSwitches, StoredSwitchIsReadAtRegistrationAndWrittenBack) {
    EXPECT_TRUE(group.equals8("Components\\Category CompSwitches Test\\Available"));
    FDefaultPool& store = FDefaultPool::getMainStore();
    ASSERT_TRUE(store.setInt(group.text8(), "switched off", 0));

    ASSERT_TRUE(registry.registerComponent(category, "switched off", 1, &makeWidget, &kOffId));
    ASSERT_TRUE(registry.registerComponent(category, "switched on", 1, &makeWidget, &kOnId));
    // Off components are still counted and found.
    EXPECT_FALSE(registry.isComponentActive(kOffId));
    EXPECT_TRUE(registry.isComponentActive(kOnId)); // no key: on
    EXPECT_EQ(registry.countComponents(category), 2);
    EXPECT_EQ(registry.findComponent(category, "SWITCHED OFF"), registry.findComponentByID(kOffId));

    // Making an object switches it on again (in memory).
    IPtr<FUnknown> made(registry.createComponentByID(nullptr, kOffId), false);
    ASSERT_TRUE(made);
    EXPECT_TRUE(registry.isComponentActive(kOffId));
    int32 value = -1;
    ASSERT_TRUE(store.getInt(group.text8(), "switched off", value));
    EXPECT_EQ(value, 0);

    registry.findComponentByID(kOnId)->setActive(false);
    registry.saveActiveStates(category);
    ASSERT_TRUE(store.getInt(group.text8(), "switched off", value));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(store.getInt(group.text8(), "switched on", value));
    EXPECT_EQ(value, 0);

    // A component registered again takes the stored switch.
    ASSERT_TRUE(registry.removeComponent(kOnId));
    ASSERT_TRUE(registry.registerComponent(category, "switched on", 1, &makeWidget, &kOnId));
    EXPECT_FALSE(registry.isComponentActive(kOnId));
}

TEST_F(CompSwitches, SwitchesPersistInThePreferencesFile) {
    PreferencesFolder folder;
    ASSERT_TRUE(registry.registerComponent(category, "kept off", 1, &makeWidget, &kOffId));
    registry.findComponentByID(kOffId)->setActive(false);
    registry.saveActiveStates(category);
    ASSERT_TRUE(FDefaultPool::getMainStore().save("CompSwitches", "Defaults"));

    // Read back from the file by another store.
    IPtr<FDefaultPool> reread(new FDefaultPool, false);
    ASSERT_TRUE(reread->load("CompSwitches", "Defaults"));
    int32 value = -1;
    ASSERT_TRUE(reread->getInt(group.text8(), "kept off", value));
    EXPECT_EQ(value, 0);
}

TEST_F(CompSwitches, SharedComponentsFolderComesFromThePreferences) {
    PreferencesFolder folder;
    FDefaultPool& store = FDefaultPool::getMainStore();
    const char8* group = FComponentRegistry::kSharedComponentsGroup;
    const char8* key = FComponentRegistry::kSharedComponentsKey;
    store.removeDefaults(group);

    // Without a stored folder the default one is written there.
    registry.scanSharedComponents();
    const char16* stored = store.getString16(group, key);
    ASSERT_NE(stored, nullptr);
    String text(stored);
    EXPECT_TRUE(text.endsWith(ConstString(u"/Korvane/Shared Components")));

    // A stored folder is scanned: an empty one adds nothing.
    std::filesystem::create_directories(folder.root / "shared" / "Sub");
    String shared;
    shared.assignFromUtf8((folder.root / "shared").string().c_str());
    shared.toWideString();
    store.setString16(group, key, shared.text16());
    EXPECT_EQ(registry.scanSharedComponents(), 0);

#ifdef KR_MODULE_TEST_KIT
    // A plug-in module in a sub-folder: its classes are located by the sub-folder.
    if (!registry.findComponentByID(KitTestModule::kMessageClass)) {
        const auto copy = folder.root / "shared" / "Sub" / "kitcopy.so";
        std::filesystem::copy_file(KR_MODULE_TEST_KIT, copy);
        // One load of our own for the program's life keeps the module's objects reachable at exit.
        static Os::ModuleHandle kept = Os::loadModule(copy.string());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(registry.scanSharedComponents(), 1);
        FComponentDescription* message = registry.findComponentByID(KitTestModule::kMessageClass);
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->location.equals8("Sub"));
        for (const FUID& id : {KitTestModule::kMessageClass, KitTestModule::kAttributeListClass,
                               KitTestModule::kProcessorClass, KitTestModule::kControllerClass})
            EXPECT_TRUE(registry.removeComponent(id));
    }
#endif
    store.removeDefaults(group);
}

TEST_F(CompSwitches, CategoryMenuAndNameList) {
    ASSERT_TRUE(registry.registerComponent(category, "b", 1, &makeWidget, &kOnId));
    ASSERT_TRUE(registry.registerComponent(category, "a", 1, &makeWidget, &kOffId));
    std::unique_ptr<UMenu> menu(registry.makeCategoryMenu(category, nullptr));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->countItems(), 2);
    EXPECT_TRUE(menu->getItem(0)->text.equals8("a"));
    EXPECT_EQ(menu->getItem(1)->tag, 1);
    IPtr<UStringListValue> list(registry.makeCategoryNameList(category), false);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->countStrings(), 2);
    EXPECT_TRUE(ConstString(list->getString(1)).equals8("b"));

    EXPECT_EQ(registry.makeCategoryMenu("CompSwitches Empty", nullptr), nullptr);
    EXPECT_EQ(registry.makeCategoryNameList("CompSwitches Empty"), nullptr);
}

// ---- View components ----

class CompViews : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char8* cls : {"Widget", "FancyWidget", "CmObject", "widget"})
            for (const char8* kind : {"CompViews Editor", "CompViews Other", "compviews editor"})
                while (registry.removeViewComponent(cls, kind)) {
                }
    }
    FComponentRegistry& registry = FComponentRegistry::instance();
    const char8* kind = "CompViews Editor";
};

TEST_F(CompViews, ExactClassComesFirstWhateverTheOrder) {
    ASSERT_TRUE(registry.registerViewComponent("CmObject", kind, &makeView<1>));
    ASSERT_TRUE(registry.registerViewComponent("Widget", kind, &makeView<2>));
    ASSERT_TRUE(registry.registerViewComponent("FancyWidget", kind, &makeView<3>));
    ASSERT_TRUE(registry.registerViewComponent("FancyWidget", "CompViews Other", &makeView<4>));
    FancyWidget fancy;
    Widget plain;
    CmObject other;

    EXPECT_EQ(viewOf(registry.createView(&fancy, nullptr, kind, 0)), 3);
    EXPECT_EQ(viewOf(registry.createView(&plain, nullptr, kind, 0)), 2);
    EXPECT_EQ(viewOf(registry.createView(&other, nullptr, kind, 0)), 1);
    // After the exact matches the count runs on over every class of the object (exact included).
    EXPECT_EQ(viewOf(registry.createView(&fancy, nullptr, kind, 1)), 1);
    EXPECT_EQ(viewOf(registry.createView(&fancy, nullptr, kind, 2)), 2);
    EXPECT_EQ(viewOf(registry.createView(&fancy, nullptr, kind, 3)), 3);
    EXPECT_EQ(registry.createView(&fancy, nullptr, kind, 4), nullptr);
    EXPECT_EQ(registry.createView(&plain, nullptr, "CompViews None", 0), nullptr);

    EXPECT_EQ(registry.countViewComponents(&fancy, kind), 3);
    EXPECT_EQ(registry.countViewComponents(&plain, kind), 2);
    EXPECT_EQ(registry.countViewComponents(&fancy, "CompViews Other"), 1);
    EXPECT_EQ(registry.countViewComponents(&plain, "CompViews Other"), 0);
}

TEST_F(CompViews, LookupIsCaseSensitiveAndRemovalTakesTheFirst) {
    ASSERT_TRUE(registry.registerViewComponent("Widget", kind, &makeView<1>));
    ASSERT_TRUE(registry.registerViewComponent("Widget", kind, &makeView<2>));
    EXPECT_TRUE(registry.hasViewComponent("Widget", kind));
    EXPECT_FALSE(registry.hasViewComponent("widget", kind));
    EXPECT_FALSE(registry.hasViewComponent("Widget", "compviews editor"));
    EXPECT_FALSE(registry.removeViewComponent("widget", kind));

    Widget plain;
    EXPECT_TRUE(registry.removeViewComponent("Widget", kind));
    EXPECT_EQ(viewOf(registry.createView(&plain, nullptr, kind, 0)), 2);
    EXPECT_TRUE(registry.removeViewComponent("Widget", kind));
    EXPECT_FALSE(registry.hasViewComponent("Widget", kind));
}

TEST_F(CompViews, ViewComponentClassAndClone) {
    IPtr<FViewComponent> original(new FViewComponent("Widget", kind, &makeView<7>), false);
    IPtr<CmObject> copy(original->clone(), false);
    ASSERT_TRUE(copy);
    auto* view = static_cast<FViewComponent*>(copy.get());
    EXPECT_TRUE(view->matches("Widget", kind));
    EXPECT_EQ(view->createFunction, original->createFunction);
    EXPECT_STREQ(view->getMetaClass()->getClassName(), "FViewComponent");
}

// ---- Plug-in wrappers ----

class ICompProbe : public FUnknown {
public:
    static constexpr FUID iid{0x2C0000A1, 0x000000A1, 0x000000A1, 0x000000A1};
};
class ICompSecondProbe : public FUnknown {
public:
    static constexpr FUID iid{0x2C0000A2, 0x000000A2, 0x000000A2, 0x000000A2};
};
class ICompThirdProbe : public FUnknown {
public:
    static constexpr FUID iid{0x2C0000A3, 0x000000A3, 0x000000A3, 0x000000A3};
};

// Answers the probe interfaces it was made with.
class Probed : public CmObject, public ICompProbe, public ICompSecondProbe, public ICompThirdProbe {
public:
    KR_DECLARE_CLASS(Probed, CmObject)
    explicit Probed(int answers) : answers(answers) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        if ((answers & 1) && iidEqual(iid, ICompProbe::iid.toTUID())) {
            addRef();
            *obj = static_cast<ICompProbe*>(this);
            return kResultOk;
        }
        if ((answers & 2) && iidEqual(iid, ICompSecondProbe::iid.toTUID())) {
            addRef();
            *obj = static_cast<ICompSecondProbe*>(this);
            return kResultOk;
        }
        if ((answers & 4) && iidEqual(iid, ICompThirdProbe::iid.toTUID())) {
            addRef();
            *obj = static_cast<ICompThirdProbe*>(this);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(CmObject)
    int answers;
};

// What the wrappers saw.
int firstWrapperCalls = 0;
int laterWrapperCalls = 0;
bool holderWrapsProbe = false;

// Keeps a reference to the holder, as a wrapper that presents the object must.
class Presenter : public CmObject {
public:
    KR_DECLARE_CLASS(Presenter, CmObject)
    explicit Presenter(FUnknown* held) : held(held) { held->addRef(); }
    ~Presenter() override { held->release(); }
    FUnknown* held;
};

FUnknown* presentFirst(FUnknown* holder, FComponentDescription* description, FUnknown* context) {
    ++firstWrapperCalls;
    auto* asHolder = dynamic_cast<CmDelegatingUnknown*>(static_cast<FObject*>(holder));
    holderWrapsProbe = asHolder && asHolder->getWrapped() && !description && !context;
    return static_cast<FObject*>(new Presenter(holder));
}
FUnknown* presentNothing(FUnknown*, FComponentDescription*, FUnknown*) {
    ++firstWrapperCalls;
    return nullptr;
}
FUnknown* presentLater(FUnknown* holder, FComponentDescription*, FUnknown*) {
    ++laterWrapperCalls;
    return static_cast<FObject*>(new Presenter(holder));
}

TEST(CompWrappers, FirstMatchingInterfaceWrapperDecides) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        // A name wrapper never matches in wrapObject, even for a category named like nothing else.
        FPluginWrapper::registerWrapper("CompWrappers Category", &presentLater);
        FPluginWrapper::registerInterfaceWrapper(ICompProbe::iid, &presentFirst);
        FPluginWrapper::registerInterfaceWrapper(ICompSecondProbe::iid, &presentNothing);
        FPluginWrapper::registerInterfaceWrapper(ICompSecondProbe::iid, &presentLater);
        FPluginWrapper::registerInterfaceWrapper(ICompThirdProbe::iid, &presentLater);
    }
    firstWrapperCalls = laterWrapperCalls = 0;

    IPtr<Probed> none(new Probed(0), false);
    EXPECT_EQ(FPluginWrapper::wrapObject(static_cast<CmObject*>(none.get())), nullptr);
    EXPECT_EQ(firstWrapperCalls + laterWrapperCalls, 0);

    // The matching wrapper presents the object; the temporary holder goes, the presenter keeps its own.
    IPtr<Probed> probed(new Probed(1 | 4), false);
    FUnknown* presented = FPluginWrapper::wrapObject(static_cast<CmObject*>(probed.get()));
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(firstWrapperCalls, 1);
    EXPECT_EQ(laterWrapperCalls, 0); // the third probe's wrapper comes later in the list
    EXPECT_TRUE(holderWrapsProbe);
    auto* presenter = static_cast<Presenter*>(CmObject::fromUnknown(presented));
    ASSERT_NE(presenter, nullptr);
    auto* holder = dynamic_cast<CmDelegatingUnknown*>(static_cast<FObject*>(presenter->held));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getWrapped(), static_cast<FUnknown*>(static_cast<CmObject*>(probed.get())));
    presented->release();

    // The first matching wrapper makes nothing: null, later wrappers of the same interface not tried.
    IPtr<Probed> second(new Probed(2), false);
    EXPECT_EQ(FPluginWrapper::wrapObject(static_cast<CmObject*>(second.get())), nullptr);
    EXPECT_EQ(firstWrapperCalls, 2);
    EXPECT_EQ(laterWrapperCalls, 0);
}

TEST(CompWrappers, WrapperClassAndMatching) {
    IPtr<FPluginWrapper> byName(new FPluginWrapper("Cat", FUID(), &presentLater), false);
    EXPECT_TRUE(byName->servesCategory("Cat"));
    EXPECT_FALSE(byName->servesCategory("cat"));
    EXPECT_FALSE(byName->isInterfaceWrapper());
    IPtr<FPluginWrapper> byInterface(new FPluginWrapper("", ICompProbe::iid, &presentLater), false);
    EXPECT_FALSE(byInterface->servesCategory(""));
    IPtr<Probed> probed(new Probed(1), false);
    EXPECT_TRUE(byInterface->servesObject(static_cast<CmObject*>(probed.get())));
    EXPECT_FALSE(byName->servesObject(static_cast<CmObject*>(probed.get())));

    IPtr<CmObject> copy(byInterface->clone(), false);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isTypeOf("FPluginWrapper", false));
    EXPECT_EQ(static_cast<FPluginWrapper*>(copy.get())->interfaceID, ICompProbe::iid);
}

} // namespace
} // namespace Korvane

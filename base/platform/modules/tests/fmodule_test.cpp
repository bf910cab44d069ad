// Modules: loading, starting and stopping a library, its factory, use counts and residency.
#include "base/core/object/classfactory.h"
#include "base/platform/modules/fmodule.h"
#include "base/platform/modules/tests/moduletesthelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Korvane;
using namespace Korvane::ModuleTests;

namespace {

class ModuleTest : public ::testing::Test {
protected:
    // Installs a library under the name and answers a module of the class for it.
    template <typename Module> Module* makeModule(const char* source, const char* name, Os::ModuleHandle* kept) {
        fs::path target = folder / name;
        Os::ModuleHandle handle = installLibrary(source, target);
        if (kept) *kept = handle;
        FNPath* path = nativePath(target);
        auto* module = new Module(path);
        path->release();
        return module;
    }

    TemporaryFolder folder;
};

} // namespace

TEST_F(ModuleTest, LibraryWithoutStartEntryLoadsAndLastReleaseUseUnloads) {
    Os::ModuleHandle kept = nullptr;
    auto* module = makeModule<FModuleBase>(KR_MODULE_TEST_STUB_PLAIN, "plain.so", &kept);
    int stops = callCount(kept, "stubModuleStops");
    ASSERT_TRUE(module->load()) << module->getLoadError();
    EXPECT_TRUE(module->isLoaded());
    EXPECT_EQ(module->addUse(), 1);
    EXPECT_EQ(module->addUse(), 2);
    EXPECT_EQ(module->releaseUse(), 1);
    EXPECT_TRUE(module->isLoaded());
    // Falling to zero unloads a module that is not resident, stopping it; the count is reset.
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_FALSE(module->isLoaded());
    EXPECT_EQ(module->getUseCount(), 0);
    EXPECT_EQ(callCount(kept, "stubModuleStops"), stops + 1);
    // Without a library the count simply goes below zero.
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_EQ(module->getUseCount(), -1);
    EXPECT_EQ(callCount(kept, "stubModuleStops"), stops + 1);
    module->release();
}

TEST_F(ModuleTest, ResidentModuleStaysLoadedAtZeroUses) {
    auto* module = makeModule<FModuleBase>(KR_MODULE_TEST_STUB_PLAIN, "plain.so", nullptr);
    module->setResident(true);
    EXPECT_EQ(module->getFlags(), FModuleBase::kResident);
    ASSERT_TRUE(module->load());
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_TRUE(module->isLoaded());
    // A second load of a loaded module changes nothing.
    EXPECT_TRUE(module->load());
    module->setResident(false);
    EXPECT_FALSE(module->isResident());
    module->unload();
    EXPECT_FALSE(module->isLoaded());
    module->release();
}

TEST_F(ModuleTest, RefusedStartFreesWithoutStopping) {
    Os::ModuleHandle kept = nullptr;
    auto* module = makeModule<FModuleBase>(KR_MODULE_TEST_STUB_REFUSING, "refusing.so", &kept);
    int starts = callCount(kept, "stubModuleStarts");
    int stops = callCount(kept, "stubModuleStops");
    EXPECT_FALSE(module->load());
    EXPECT_FALSE(module->isLoaded());
    EXPECT_FALSE(module->getLoadError().empty());
    EXPECT_EQ(callCount(kept, "stubModuleStarts"), starts + 1);
    EXPECT_EQ(callCount(kept, "stubModuleStops"), stops);
    module->release();
}

// A library that starts but gives no factory is stopped and unloaded again.
TEST_F(ModuleTest, PluginModuleWithoutUsableFactoryIsUnloaded) {
    struct Case {
        const char* source;
        const char* name;
        int startsAdded;
    };
    const Case cases[] = {
        {KR_MODULE_TEST_STUB_PLAIN, "nofactory.so", 0},
        {KR_MODULE_TEST_STUB_NULLFACTORY, "nullfactory.so", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Os::ModuleHandle kept = nullptr;
        auto* module = makeModule<FModule>(c.source, c.name, &kept);
        int stops = callCount(kept, "stubModuleStops");
        int starts = callCount(kept, "stubModuleStarts");
        EXPECT_FALSE(module->load());
        EXPECT_FALSE(module->isLoaded());
        EXPECT_FALSE(module->isResident());
        EXPECT_EQ(module->getFactory(false), nullptr);
        EXPECT_EQ(callCount(kept, "stubModuleStarts"), starts + c.startsAdded);
        EXPECT_EQ(callCount(kept, "stubModuleStops"), stops + 1);
        EXPECT_NE(module->getLoadError().find("factory"), std::string::npos) << module->getLoadError();
        module->release();
    }
}

TEST_F(ModuleTest, PluginModuleGivesItsFactoryAndBecomesResident) {
    Os::ModuleHandle kept = nullptr;
    auto* module = makeModule<FModule>(KR_MODULE_TEST_KIT, "kit.so", &kept);
    int starts = callCount(kept, "kitTestModuleStartCount");
    int stops = callCount(kept, "kitTestModuleStopCount");
    // Without loadIfNeeded nothing is loaded.
    EXPECT_EQ(module->getFactory(false), nullptr);
    EXPECT_FALSE(module->isLoaded());
    IPluginFactory* factory = module->getFactory(true);
    ASSERT_NE(factory, nullptr) << module->getLoadError();
    EXPECT_EQ(callCount(kept, "kitTestModuleStartCount"), starts + 1);
    EXPECT_TRUE(module->isResident());
    EXPECT_EQ(module->getFactory(false), factory);
    PluginFactoryInfo info{};
    EXPECT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Korvane Kit Tests");
    // Resident: the last use leaves it loaded.
    module->addUse();
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_TRUE(module->isLoaded());
    // An explicit unload releases the factory and stops the module; it can be loaded again.
    module->unload();
    EXPECT_FALSE(module->isLoaded());
    EXPECT_EQ(module->getFactory(false), nullptr);
    EXPECT_EQ(callCount(kept, "kitTestModuleStopCount"), stops + 1);
    EXPECT_TRUE(module->isResident());
    ASSERT_NE(module->getFactory(true), nullptr);
    EXPECT_EQ(callCount(kept, "kitTestModuleStartCount"), starts + 2);
    // Destruction unloads.
    module->release();
    EXPECT_EQ(callCount(kept, "kitTestModuleStopCount"), stops + 2);
}

TEST_F(ModuleTest, LoadFailsForMissingFilesAndPathsThatAreNotNative) {
    FNPath* missing = nativePath(folder / "missing.so");
    auto* module = new FModule(missing);
    EXPECT_FALSE(module->load());
    EXPECT_NE(module->getLoadError().find("missing.so"), std::string::npos) << module->getLoadError();
    module->release();
    missing->release();

    installLibrary(KR_MODULE_TEST_STUB_PLAIN, folder / "plain.so");
    String text((folder / "plain.so").string().c_str());
    auto* generic = new FPath(text, FPath::kFile);
    auto* notNative = new FModuleBase(generic);
    EXPECT_FALSE(notNative->load());
    notNative->release();
    generic->release();

    auto* withoutPath = new FModule;
    EXPECT_FALSE(withoutPath->load());
    String name(u"x");
    withoutPath->getName(name);
    EXPECT_TRUE(name.isEmpty());
    withoutPath->release();
}

TEST_F(ModuleTest, ModulesOfEqualPathsAreEqual) {
    FNPath* path = nativePath(folder / "Name.so");
    FNPath* otherPath = nativePath(folder / "Other.so");
    auto* a = new FModuleBase(path);
    auto* b = new FModule(path);
    auto* c = new FModule(otherPath);
    EXPECT_TRUE(a->equals(b));
    EXPECT_TRUE(b->equals(a));
    EXPECT_FALSE(b->equals(c));
    // Any other object: identity only.
    EXPECT_FALSE(a->equals(path));
    EXPECT_TRUE(a->equals(a));
    auto* unnamed1 = new FModule;
    auto* unnamed2 = new FModule;
    EXPECT_FALSE(unnamed1->equals(unnamed2));
    // The module keeps its own copy of the path.
    EXPECT_NE(a->getPath(), path);
    String name;
    a->getName(name);
    EXPECT_TRUE(name.equals8("Name"));
    for (CmObject* object : {static_cast<CmObject*>(a), static_cast<CmObject*>(b), static_cast<CmObject*>(c),
                             static_cast<CmObject*>(unnamed1), static_cast<CmObject*>(unnamed2)})
        object->release();
    path->release();
    otherPath->release();
}

TEST_F(ModuleTest, FactoryInfoResidentBitAndClone) {
    FNPath* path = nativePath(folder / "Name.so");
    auto* module = new FModule(path);
    PluginFactoryInfo info{};
    std::strcpy(info.vendor, "Vendor");
    info.flags = 16;
    module->setFactoryInfo(info);
    EXPECT_STREQ(module->getFactoryInfo().vendor, "Vendor");
    EXPECT_FALSE(module->isResident());
    info.flags = FModule::kResidentFactoryFlag;
    module->setFactoryInfo(info);
    EXPECT_TRUE(module->isResident());

    auto* copy = static_cast<FModule*>(module->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isTypeOf("FModule", false));
    EXPECT_TRUE(copy->equals(module));
    EXPECT_NE(copy->getPath(), module->getPath());
    EXPECT_TRUE(copy->isResident());
    EXPECT_FALSE(copy->isLoaded());
    EXPECT_STREQ(copy->getFactoryInfo().vendor, "Vendor");
    copy->release();
    module->release();
    path->release();
}

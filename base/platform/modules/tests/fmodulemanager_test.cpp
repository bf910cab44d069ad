// The module manager: scanning a folder of modules, the module cache across runs, rejected files.
#include "base/io/preferences/fdefaultpool.h"
#include "base/platform/modules/fmodule.h"
#include "base/platform/modules/fmodulemanager.h"
#include "base/platform/modules/tests/moduletesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

using namespace Korvane;
using namespace Korvane::ModuleTests;

namespace {

// Registers plug-in modules by loading them and noting their vendor in the cache group; restores them
// from a group that has the vendor.
class TestModuleManager : public FModuleManager {
public:
    TestModuleManager() : FModuleManager(u"Components") {}

    FModuleBase* createModule(FPath* path) override { return new FModule(path); }
    bool registerModule(FDefaults* group, FModuleBase* module) override {
        ++registered;
        IPluginFactory* factory = static_cast<FModule*>(module)->getFactory(true);
        if (!factory) return false;
        PluginFactoryInfo info{};
        if (factory->getFactoryInfo(&info) != kResultOk) return false;
        if (group) group->setString8("Vendor", info.vendor);
        return true;
    }
    bool restoreModule(FDefaults* group, FModuleBase* /*module*/) override {
        ++restored;
        const char8* vendor = group->getString8("Vendor");
        return vendor && vendor[0];
    }

    int registered = 0;
    int restored = 0;
};

class ModuleManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        components = root / "Components";
        settings = root / "settings";
        fs::create_directories(settings);
        FNPath* rootPath = nativePath(root, FPath::kFolder);
        FNPath::setSpecialFolder(FNPath::SpecialFolder::Module, *rootPath);
        rootPath->release();
        FNPath* settingsPath = nativePath(settings, FPath::kFolder);
        FDefaultPool::setFolder(settingsPath);
        settingsPath->release();

        alpha = installLibrary(KR_MODULE_TEST_KIT, components / "Alpha.so");
        installLibrary(KR_MODULE_TEST_KIT, components / "Sub" / "Beta.so");
        installLibrary(KR_MODULE_TEST_STUB_REFUSING, components / "Refusing.so");
        std::ofstream(components / "Broken.so") << "not a library";
        std::ofstream(components / "readme.txt") << "not a module either";
    }
    void TearDown() override { FDefaultPool::setFolder(nullptr); }

    fs::path cacheFile() const { return settings / "Module Cache.xml"; }
    int alphaStarts() const { return callCount(alpha, "kitTestModuleStartCount"); }
    static std::string nameOf(FModuleBase* module) {
        String name;
        module->getName(name);
        return toUtf8Text(name);
    }
    static std::string toUtf8Text(const String& text) {
        std::string result;
        for (uint32 i = 0; i < text.length(); ++i)
            result += static_cast<char>(text.charAt(i));
        return result;
    }
    static std::vector<std::string> rejectedNames(const FModuleManager& manager) {
        std::vector<std::string> names;
        for (int32 i = 0; i < manager.getRejectedFiles().count(); ++i)
            names.push_back(toUtf8Text(static_cast<FPath*>(manager.getRejectedFiles().at(i))->name()));
        std::sort(names.begin(), names.end());
        return names;
    }
    // A complete run: a new manager scans, then goes away.
    void run(int expectedAdded, int expectedRegistered, int expectedRestored) {
        auto* manager = new TestModuleManager;
        EXPECT_EQ(manager->scan(), expectedAdded);
        EXPECT_EQ(manager->registered, expectedRegistered);
        EXPECT_EQ(manager->restored, expectedRestored);
        manager->release();
    }

    TemporaryFolder temporary;
    const fs::path root = temporary.path();
    fs::path components;
    fs::path settings;
    Os::ModuleHandle alpha = nullptr;
};

} // namespace

TEST_F(ModuleManagerTest, ScanAddsModulesAndReportsUnusableFiles) {
    auto* manager = new TestModuleManager;
    EXPECT_FALSE(manager->isScanned());
    EXPECT_EQ(manager->scan(), 2);
    EXPECT_TRUE(manager->isScanned());
    EXPECT_EQ(manager->getModuleCount(), 2);
    EXPECT_EQ(manager->registered, 4); // Alpha, Beta, Broken, Refusing
    ASSERT_NE(manager->findModule(u"Alpha"), nullptr);
    ASSERT_NE(manager->findModule(u"Beta"), nullptr);
    EXPECT_EQ(manager->findModule(u"alpha"), nullptr);
    EXPECT_EQ(manager->findModule(u"Refusing"), nullptr);
    EXPECT_EQ(rejectedNames(*manager), (std::vector<std::string>{"Broken.so", "Refusing.so"}));
    EXPECT_EQ(manager->cacheKey(manager->findModule(u"Alpha")), "Components/Alpha");
    EXPECT_EQ(manager->cacheKey(manager->findModule(u"Beta")), "Components/Sub/Beta");
    // Refused modules leave no group behind; used ones are stamped with the file's time.
    FDefaultPool* cache = manager->getCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->findDefaults("Components/Refusing", 1, false), nullptr);
    EXPECT_EQ(cache->findDefaults("Components/Broken", 1, false), nullptr);
    FDefaults* group = cache->findDefaults("Components/Alpha", 1, false);
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->getInt(FModuleManager::kLastModifiedKey), 0);
    EXPECT_STREQ(group->getString8("Vendor"), "Korvane Kit Tests");
    EXPECT_TRUE(fs::exists(cacheFile()));
    // A second scan does nothing.
    EXPECT_EQ(manager->scan(), 0);
    EXPECT_EQ(manager->registered, 4);
    manager->release();
}

TEST_F(ModuleManagerTest, UnchangedModulesAreRestoredFromTheCacheWithoutLoading) {
    run(2, 4, 0);
    int starts = alphaStarts();
    auto* manager = new TestModuleManager;
    EXPECT_EQ(manager->scan(), 2);
    // Only the unusable files are tried again (they have no group).
    EXPECT_EQ(manager->registered, 2);
    EXPECT_EQ(manager->restored, 2);
    EXPECT_EQ(alphaStarts(), starts);
    for (int32 i = 0; i < manager->getModuleCount(); ++i)
        EXPECT_FALSE(manager->getModuleAt(i)->isLoaded()) << nameOf(manager->getModuleAt(i));
    manager->release();
}

TEST_F(ModuleManagerTest, TouchedModuleIsRegisteredAgain) {
    run(2, 4, 0);
    fs::path file = components / "Alpha.so";
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(30));
    int starts = alphaStarts();
    auto* manager = new TestModuleManager;
    EXPECT_EQ(manager->scan(), 2);
    EXPECT_EQ(manager->restored, 1);      // Beta
    EXPECT_EQ(manager->registered, 3);    // Alpha, and the two unusable files
    EXPECT_EQ(alphaStarts(), starts + 1); // loaded again
    EXPECT_TRUE(manager->findModule(u"Alpha")->isLoaded());
    EXPECT_FALSE(manager->findModule(u"Beta")->isLoaded());
    manager->release();
    // The group was rewritten with the new time: the next run restores both.
    run(2, 2, 2);
}

TEST_F(ModuleManagerTest, GroupWithoutTimeOrRefusedByTheSubclassIsRegisteredAgain) {
    run(2, 4, 0);
    {
        auto* manager = new TestModuleManager;
        FDefaultPool* cache = manager->getCache();
        cache->findDefaults("Components/Alpha", 1, false)->removeKey(FModuleManager::kLastModifiedKey);
        cache->findDefaults("Components/Sub/Beta", 1, false)->removeKey("Vendor");
        manager->saveCache(); // no modules listed: writes nothing
        manager->release();
    }
    run(2, 2, 2); // the file is as before: both restored
    auto* manager = new TestModuleManager;
    FDefaultPool* cache = manager->getCache();
    cache->findDefaults("Components/Alpha", 1, false)->removeKey(FModuleManager::kLastModifiedKey);
    cache->findDefaults("Components/Sub/Beta", 1, false)->removeKey("Vendor");
    EXPECT_EQ(manager->scan(), 2);
    EXPECT_EQ(manager->restored, 1);   // Beta's group is refused by the subclass; Alpha's never matches
    EXPECT_EQ(manager->registered, 4); // so both are registered again
    manager->release();
    run(2, 2, 2);
}

// The cache file is outside input: whatever it holds, the scan registers what it cannot restore and
// rewrites the file, after which the next run restores everything.
TEST_F(ModuleManagerTest, DamagedCacheIsIgnoredAndRebuilt) {
    run(2, 4, 0);
    std::string good;
    {
        std::ifstream in(cacheFile());
        std::stringstream text;
        text << in.rdbuf();
        good = text.str();
    }
    ASSERT_NE(good.find("LastModified"), std::string::npos);
    auto replaced = [&](const std::regex& pattern, const char* by) { return std::regex_replace(good, pattern, by); };
    struct Case {
        std::string content;
        int registered; // in the first run: the unusable files are always tried again
        int restored;
    };
    const Case cases[] = {
        {"", 4, 0},
        {"\x01\x02garbage\xff\xfe", 4, 0},
        {good.substr(0, good.size() / 2), 4, 0},
        {"<?xml version=\"1.0\"?><ModuleManager><list name=\"Entries\" type=\"list\"><item/></list></ModuleManager>", 4,
         0},
        {"<?xml version=\"1.0\"?><Other/>", 4, 0},
        // The time as text, as a number out of range, or under another key never matches.
        {replaced(std::regex("<int name=\"LastModified\" value=\"[^\"]*\""),
                  "<string name=\"LastModified\" value=\"abc\""),
         4, 0},
        {replaced(std::regex("name=\"LastModified\" value=\"[^\"]*\""),
                  "name=\"LastModified\" value=\"99999999999999999999999\""),
         4, 0},
        {replaced(std::regex("LastModified"), "LastModifieX"), 4, 0},
        // A group without a name: that module is registered, the other restored.
        {replaced(std::regex("value=\"Components/Alpha\""), "value=\"\""), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 80));
        std::error_code ignored;
        fs::remove(settings / "Module Cache_old.xml", ignored);
        std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc) << c.content;
        run(2, c.registered, c.restored);
        run(2, 2, 2);
    }
}

TEST_F(ModuleManagerTest, RescanAddsOnlyNewFilesAndShortcutsGiveNoSecondModule) {
    auto* manager = new TestModuleManager;
    EXPECT_EQ(manager->scan(), 2);
    installLibrary(KR_MODULE_TEST_KIT, components / "Gamma.so");
    fs::create_symlink(components / "Alpha.so", components / "AlphaLink.so");
    EXPECT_EQ(manager->scan(), 0);
    EXPECT_EQ(manager->rescan(), 1);
    EXPECT_EQ(manager->getModuleCount(), 3);
    EXPECT_NE(manager->findModule(u"Gamma"), nullptr);
    EXPECT_EQ(manager->findModule(u"AlphaLink"), nullptr);
    manager->release();
}

TEST_F(ModuleManagerTest, ListOperations) {
    auto* manager = new TestModuleManager;
    ASSERT_EQ(manager->scan(), 2);
    int32 alphaIndex = manager->indexOfModule(u"Alpha");
    ASSERT_GE(alphaIndex, 0);
    EXPECT_EQ(manager->indexOfModule(u"Nothing"), -1);
    EXPECT_EQ(manager->indexOfModule(nullptr), -1);
    EXPECT_EQ(manager->getModuleAt(5), nullptr);
    EXPECT_EQ(manager->getModuleAt(-1), nullptr);

    UStringListValue* names = manager->makeModuleNameList(true);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->countStrings(), 3);
    EXPECT_TRUE(String(names->getString(0)).equals8("~-~"));
    EXPECT_TRUE(String(names->getString(1 + alphaIndex)).equals8("Alpha"));
    names->release();
    UMenu* menu = manager->makeModuleMenu(nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->countItems(), 2);
    EXPECT_TRUE(menu->getItem(alphaIndex)->text.equals8("Alpha"));
    EXPECT_EQ(menu->getItem(alphaIndex)->tag, alphaIndex);
    delete menu;

    FModuleBase* taken = manager->takeModuleAt(alphaIndex);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(nameOf(taken), "Alpha");
    EXPECT_EQ(manager->getModuleCount(), 1);
    EXPECT_EQ(manager->takeModuleAt(7), nullptr);
    EXPECT_EQ(taken->release(), 0u);

    // A module for a file already listed is refused.
    FNPath* beta = nativePath(components / "Sub" / "Beta.so");
    EXPECT_FALSE(manager->addModule(beta));
    beta->release();
    FNPath* alphaPath = nativePath(components / "Alpha.so");
    EXPECT_TRUE(manager->addModule(alphaPath));
    alphaPath->release();
    EXPECT_EQ(manager->getModuleCount(), 2);

    // A copy shares the modules and the cache; each releases only its own references.
    auto* copy = static_cast<FModuleManager*>(manager->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getModuleCount(), 2);
    EXPECT_EQ(copy->getModuleAt(0), manager->getModuleAt(0));
    EXPECT_EQ(copy->getCache(), manager->getCache());
    EXPECT_TRUE(copy->isScanned());
    copy->release();

    manager->removeAllModules();
    EXPECT_EQ(manager->getModuleCount(), 0);
    manager->release();
}

TEST_F(ModuleManagerTest, MissingOrEmptyFolderAddsNothingAndWritesNoCache) {
    std::error_code ignored;
    fs::remove_all(components, ignored);
    auto* manager = new TestModuleManager;
    EXPECT_EQ(manager->scan(), 0);
    fs::create_directories(components);
    EXPECT_EQ(manager->rescan(), 0);
    manager->saveCache();
    EXPECT_FALSE(fs::exists(cacheFile()));
    manager->release();
}

TEST_F(ModuleManagerTest, FileTypeFilterAndModuleFileTest) {
    auto* manager = new TestModuleManager;
    const FFileType& type = manager->getModuleFileType();
    EXPECT_TRUE(type.getDosType().equals8("so"));
    EXPECT_EQ(&type, &manager->getModuleFileType());
    FNPath* module = nativePath(components / "Alpha.so");
    FNPath* text = nativePath(components / "readme.txt");
    EXPECT_TRUE(manager->isModuleFile(module));
    EXPECT_FALSE(manager->isModuleFile(text));
    EXPECT_FALSE(manager->isModuleFile(nullptr));
    // With a filter of text files, the readme is tried (and refused: it is not a library).
    FPath* folder = nativePath(components, FPath::kFolder);
    FFileType textType(nullptr, nullptr, "txt", "txt");
    EXPECT_EQ(manager->scanFolder(folder, &textType), 0);
    EXPECT_EQ(rejectedNames(*manager), (std::vector<std::string>{"readme.txt"}));
    folder->release();
    module->release();
    text->release();
    manager->release();
}

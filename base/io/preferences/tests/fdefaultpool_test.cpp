#include "base/io/preferences/fdefaultpool.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fstream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/preferences/preferencesfile.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace Korvane {
namespace {

int32 countEntries(FAttributes& attributes) {
    return attributes.getQueueCount("Entries");
}

// ---- groups and values ----

TEST(IoPreferencesGroups, VersionChangeDiscardsValuesAndFirstOfTwoNamesWins) {
    FDefaultPool pool;
    FDefaults* a1 = pool.findDefaults("A", 1, true);
    ASSERT_NE(a1, nullptr);
    a1->setInt("x", 7);
    EXPECT_EQ(pool.findDefaults("A", 1, false), a1);
    EXPECT_EQ(pool.findDefaults("a", 1, false), nullptr); // lookup is case-sensitive

    FDefaults* a2 = pool.findDefaults("A", 2, true);
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->getVersion(), 2);
    EXPECT_FALSE(a2->hasKey("x"));
    EXPECT_EQ(pool.countGroups(), 1);

    // Two groups of one name and version (as a file may hold): only the first is found.
    FAttributes attributes;
    FDefaults first("B"), second("B");
    first.setInt("n", 1);
    second.setInt("n", 2);
    attributes.queueStoredObject("Entries", &first);
    attributes.queueStoredObject("Entries", &second);
    ASSERT_TRUE(pool.restoreAttributes(attributes));
    EXPECT_EQ(pool.countGroups(), 2);
    EXPECT_EQ(pool.findDefaults("B", 0, false)->getInt("n"), 1);
    pool.removeDefaults("B", 0);
    EXPECT_EQ(pool.findDefaults("B", 0, false)->getInt("n"), 2);
}

TEST(IoPreferencesGroups, TypedAccessAndShutdown) {
    FDefaultPool pool;
    EXPECT_EQ(pool.findDefaults("", 0, true), nullptr);
    EXPECT_EQ(pool.findDefaults(nullptr, 0, true), nullptr);
    EXPECT_FALSE(pool.setInt("", "k", 1));

    EXPECT_TRUE(pool.setInt("G", "i", -5));
    EXPECT_TRUE(pool.setFloat("G", "f", 0.25));
    EXPECT_TRUE(pool.setString8("G", "s", "text"));
    EXPECT_TRUE(pool.setString16("G", "w", u"wide"));
    int32 i = 0;
    double f = 0;
    EXPECT_TRUE(pool.getInt("G", "i", i));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(pool.getFloat("G", "f", f));
    EXPECT_EQ(f, 0.25);
    EXPECT_STREQ(pool.getString8("G", "s"), "text");
    EXPECT_EQ(std::u16string(pool.getString("G", "w")), u"wide");
    EXPECT_FALSE(pool.getInt("G", "missing", i));

    FDefaults* group = pool.findDefaults("G");
    EXPECT_FALSE(group->setIntIfAbsent("i", 9));
    EXPECT_EQ(group->getInt("i"), -5);
    EXPECT_TRUE(group->setIntIfAbsent("j", 9));
    EXPECT_TRUE(group->removeKey("j"));
    EXPECT_FALSE(group->removeKey("j"));

    auto* object = new FAttributes;
    EXPECT_TRUE(pool.setObject("G", "o", object, 0));
    EXPECT_EQ(pool.getObject("G", "o", "FAttributes", 0), object);
    EXPECT_EQ(pool.getObject("G", "o", "FDefaults", 0), nullptr);
    EXPECT_EQ(pool.getObject("G", "o"), static_cast<FUnknown*>(static_cast<CmObject*>(object)));

    pool.shutdown();
    EXPECT_TRUE(pool.isDisabled());
    EXPECT_EQ(pool.findDefaults("G"), nullptr);
    EXPECT_FALSE(pool.getInt("G", "i", i));
    EXPECT_EQ(pool.getString8("G", "s"), nullptr);
}

TEST(IoPreferencesGroups, InterfaceIdentifiersAndMainStoreCounting) {
    IPtr<FDefaultPool> pool(new FDefaultPool, false);
    for (const FUID* id : {&IDefaultPool::iid, &kDefaultPoolIid2, &kDefaultPoolIid3}) {
        void* answer = nullptr;
        ASSERT_EQ(pool->queryInterface(id->toTUID(), &answer), kResultOk);
        EXPECT_EQ(answer, static_cast<IDefaultPool*>(pool.get()));
        pool->release();
    }
    void* file = nullptr;
    ASSERT_EQ(pool->queryInterface(IDefaultPoolFile::iid.toTUID(), &file), kResultOk);
    pool->release();

    FDefaultPool& main = FDefaultPool::getMainStore();
    EXPECT_EQ(main.addRef(), 1u);
    EXPECT_EQ(main.release(), 1u);
    EXPECT_EQ(&main, &FDefaultPool::getMainStore());

    // Through the class registry: three identifiers give the main store, the fourth a new store each time.
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory, nullptr);
    for (const FUID* id : {&IDefaultPool::iid, &kDefaultPoolIid2, &kDefaultPoolIid3})
        EXPECT_EQ(factory->createInstance(id->toTUID()), static_cast<FObject*>(&main));
    FObject* standalone = factory->createInstance(IDefaultPoolFile::iid.toTUID());
    ASSERT_NE(standalone, nullptr);
    EXPECT_NE(standalone, static_cast<FObject*>(&main));
    void* fileInterface = nullptr;
    EXPECT_EQ(standalone->queryInterface(IDefaultPoolFile::iid.toTUID(), &fileInterface), kResultOk);
    standalone->release();
    standalone->release();
}

// ---- the stored layout ----

class Saver : public CmObject {
public:
    int64 value = 0;
    bool storeAttributes(FAttributes& attributes) override { return attributes.setInt("v", value); }
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt64("v", value); }
};

TEST(IoPreferencesLayout, EmptyGroupsVersionsSecretsAndAutoSavers) {
    FDefaultPool pool;
    pool.findDefaults("Empty");                 // a getter made it; it must not be written
    pool.findDefaults("V0")->setInt("a", 1);    // version 0: no "Version"
    pool.findDefaults("V2", 2)->setInt("b", 2); // written with "Version" 2
    FDefaults* proxy = pool.findDefaults("Proxy");
    proxy->setString8("User", "me");
    proxy->setString8("Password", "secret", FAttributeValue::kOptionNoExport);

    FAttributes stored;
    ASSERT_TRUE(pool.storeAttributes(stored));
    EXPECT_EQ(countEntries(stored), 3);
    EXPECT_FALSE(stored.contains("AutoSavers"));

    FDefaultPool copy;
    ASSERT_TRUE(copy.restoreAttributes(stored));
    EXPECT_EQ(copy.countGroups(), 3);
    EXPECT_EQ(copy.findDefaults("Empty", 0, false), nullptr);
    EXPECT_EQ(copy.findDefaults("V2", 2, false)->getInt("b"), 2);
    EXPECT_STREQ(copy.findDefaults("Proxy", 0, false)->getString8("User"), "me");
    EXPECT_FALSE(copy.findDefaults("Proxy", 0, false)->hasKey("Password"));
    // The secret stays usable in the running store.
    EXPECT_STREQ(pool.getString8("Proxy", "Password"), "secret");

    // The entries in their own form: "Version" only where it is not 0.
    FAttributes again;
    pool.storeAttributes(again);
    std::vector<bool> hasVersion;
    for (int32 n = 0; n < 3; ++n) {
        FAttributes entry;
        ASSERT_TRUE(again.unqueueRestore("Entries", &entry));
        hasVersion.push_back(entry.contains("Version"));
    }
    EXPECT_EQ(hasVersion, (std::vector<bool>{false, true, false}));

    Saver saver, restored;
    saver.value = 42;
    pool.addAutoSaver(&saver);
    FAttributes withSavers;
    pool.storeAttributes(withSavers);
    ASSERT_TRUE(withSavers.contains("AutoSavers"));
    FDefaultPool target;
    target.addAutoSaver(&restored);
    target.restoreAttributes(withSavers);
    EXPECT_FALSE(target.isLoaded());
    target.restoreAutoSavers();
    EXPECT_TRUE(target.isLoaded());
    EXPECT_EQ(restored.value, 42);
}

// ---- the file ----

// Accepts a number of bytes, then fails every write.
class FailingStream : public FStream {
public:
    FailingStream(FStream* target, int64 budget) : target(target), budget(budget) {}
    int64 readRaw(void*, int64) override { return -1; }
    int64 writeRaw(const void* buffer, int64 size) override {
        if (size > budget) {
            target->writeRaw(buffer, budget);
            budget = 0;
            return -1;
        }
        budget -= size;
        return target->writeRaw(buffer, size);
    }
    int64 seek(int64, int32) override { return -1; }
    int64 tell() override { return -1; }
    CmObject* clone() const override { return nullptr; }
    void reset() override {}

private:
    FStream* target;
    int64 budget;
};

int64 failAfter = 0;
FStream* failingFilter(FStream* stream) {
    return new FailingStream(stream, failAfter);
}

std::atomic<int32> preSaveCalls{0}, postLoadCalls{0};
void onPreSave() {
    ++preSaveCalls;
}
void onPostLoad() {
    ++postLoadCalls;
}

class IoPreferencesFile : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!GetParam()) PreferencesFile::setFormat(&PreferencesFile::writeBinary, &PreferencesFile::readBinary);
        // The preferences folder is made through the file system inside a temporary folder of the test's own.
        String text;
        text.assignFromUtf8(temporary.file("prefs").c_str());
        folder = FNPath(text, FPath::kFolder);
        ASSERT_TRUE(files().createFolder(&folder));
        FDefaultPool::setFolder(&folder);
        FDefaultPool::setIgnored(false);
    }
    void TearDown() override {
        PreferencesFile::setFormat(nullptr, nullptr);
        PreferencesFile::setWriteStreamFilter(nullptr);
        FDefaultPool::setFolder(nullptr);
        FDefaultPool::setIgnored(false);
    }
    static FNFileSystem& files() { return FNFileSystem::instance(); }
    PreferencesFile file() { return PreferencesFile(folder, FDefaultPool::kFileName); }
    bool exists(FNPath path) { return files().exists(&path); }
    std::string contents(FNPath path) {
        FStream* stream = files().openStream(&path, FFileSystem::kOpenRead);
        if (!stream) return "<missing>";
        std::string text;
        char buffer[512];
        for (int64 got; (got = stream->readRaw(buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(got));
        files().closeStream(stream);
        return text;
    }
    void writeRaw(FNPath path, const std::string& text) {
        if (files().exists(&path)) files().removeFile(&path);
        FStream* stream = files().createStream(&path, FFileSystem::kOpenWrite);
        ASSERT_NE(stream, nullptr);
        stream->writeRaw(text.data(), int64(text.size()));
        files().closeStream(stream);
    }
    // A store that went through start-up, holding one value.
    static void startStore(FDefaultPool& pool, int32 value) {
        pool.load();
        pool.restoreAutoSavers();
        pool.setInt("Main", "Value", value);
    }
    static int32 valueAfterLoad() {
        FDefaultPool pool;
        int32 value = -1;
        if (!pool.load()) return -2;
        pool.getInt("Main", "Value", value);
        return value;
    }

    TestSupport::TemporaryFolder temporary;
    FNPath folder;
};

TEST_P(IoPreferencesFile, SaveNeedsLoadedStoreAndRoundTrips) {
    FDefaultPool pool;
    pool.setInt("Main", "Value", 3);
    EXPECT_FALSE(pool.save(true)); // auto savers not restored yet: nothing is written
    EXPECT_FALSE(exists(file().getPath()));

    FDefaultPool::addPreSaveCallback(&onPreSave);
    FDefaultPool::addPostLoadCallback(&onPostLoad);
    const int32 pre = preSaveCalls, post = postLoadCalls;
    pool.restoreAutoSavers();
    EXPECT_EQ(postLoadCalls, post + 1);
    EXPECT_TRUE(pool.save(false));
    EXPECT_EQ(preSaveCalls, pre);
    EXPECT_TRUE(pool.save(true));
    EXPECT_EQ(preSaveCalls, pre + 1);
    EXPECT_EQ(valueAfterLoad(), 3);
    if (GetParam()) {
        const std::string text = contents(file().getPath());
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Defaults>\r\n", 0), 0u) << text;
    }
}

TEST_P(IoPreferencesFile, KeepsOldCopyAndFallsBackWhenFileIsDamaged) {
    FDefaultPool first;
    startStore(first, 1);
    ASSERT_TRUE(first.save(false));
    first.setInt("Main", "Value", 2);
    ASSERT_TRUE(first.save(false));
    EXPECT_TRUE(exists(file().getOldPath()));
    EXPECT_EQ(valueAfterLoad(), 2);

    for (const std::string& damage : {std::string("<?xml version=\"1.0\"?><Defaults><int name="), std::string(""),
                                      std::string("\x01\x02garbage", 9)}) {
        writeRaw(file().getPath(), damage);
        EXPECT_EQ(valueAfterLoad(), 1) << "damaged file: the copy kept by the last save is read";
    }
    file().remove();
    EXPECT_EQ(valueAfterLoad(), 1);
}

TEST_P(IoPreferencesFile, FailedSaveLeavesTheOldFileWhole) {
    FDefaultPool pool;
    startStore(pool, 10);
    ASSERT_TRUE(pool.save(false));
    const std::string before = contents(file().getPath());
    ASSERT_FALSE(before.empty());

    pool.setInt("Main", "Value", 11);
    for (int64 budget : {int64(0), int64(5), int64(before.size() / 2)}) {
        failAfter = budget;
        PreferencesFile::setWriteStreamFilter(&failingFilter);
        FAttributes attributes;
        pool.storeAttributes(attributes);
        EXPECT_FALSE(file().save(attributes, FDefaultPool::kRootName));
        failAfter = budget;
        EXPECT_FALSE(pool.save(false)) << "the store reports the failed write";
        PreferencesFile::setWriteStreamFilter(nullptr);
        EXPECT_EQ(contents(file().getPath()), before);
        EXPECT_FALSE(exists(FNPath(String("Defaults.xml.tmp"), folder, FPath::kFile)));
    }
    EXPECT_EQ(valueAfterLoad(), 10);
}

TEST_P(IoPreferencesFile, IgnoreKeepsFileForNextStartAndTrashStartsFresh) {
    FDefaultPool old;
    startStore(old, 5);
    ASSERT_TRUE(old.save(false));

    // Ignore: a backup is made, the run writes nothing, the next start reads the old preferences.
    FDefaultPool ignoring;
    ASSERT_TRUE(ignoring.ignorePreferences());
    EXPECT_TRUE(exists(file().getBackupPath()));
    ignoring.restoreAutoSavers();
    ignoring.setInt("Main", "Value", 99);
    EXPECT_TRUE(ignoring.save(true));
    FDefaultPool::setIgnored(false);
    file().remove(); // even when the file went missing meanwhile
    EXPECT_EQ(valueAfterLoad(), 5);
    EXPECT_FALSE(exists(file().getBackupPath()));

    // Trash: the file is renamed, the store starts empty and writes a new file at exit.
    FDefaultPool trashing;
    ASSERT_TRUE(trashing.trashPreferences());
    EXPECT_TRUE(exists(PreferencesFile(folder, FDefaultPool::kTrashedName).getPath()));
    EXPECT_FALSE(exists(file().getPath()));
    trashing.restoreAutoSavers();
    trashing.setInt("Main", "Value", 6);
    ASSERT_TRUE(trashing.save(false));
    EXPECT_EQ(valueAfterLoad(), 6);
}

TEST_P(IoPreferencesFile, SecretIsNotWritten) {
    FDefaultPool pool;
    startStore(pool, 1);
    pool.findDefaults("HttpHandlerDefaults")->setString8("ProxyPassword", "hunter2", FAttributeValue::kOptionNoExport);
    ASSERT_TRUE(pool.save(false));
    EXPECT_EQ(contents(file().getPath()).find("hunter2"), std::string::npos);
    EXPECT_EQ(contents(file().getPath()).find("ProxyPassword"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(IoPreferences, IoPreferencesFile, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Xml" : "Binary"; });

} // namespace
} // namespace Korvane

#include "base/io/registry/registryaccess.h"

#include "base/core/object/iptr.h"
#include "base/io/paths/fnpath.h"
#include "base/io/registry/fregistry.h"
#include "base/io/registry/registrystore.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Korvane {
namespace {

using TestSupport::readFile;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

// Every test works on a settings file of its own.
class IoRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        file = (folder / "config" / "registry.dat").string();
        RegistryAccess::setStoreFile(file);
    }
    void TearDown() override { RegistryAccess::setStoreFile(""); }

    static IPtr<FPath> key(const char16* text) { return IPtr<FPath>(new FNPath(String(text), FPath::kFolder), false); }
    static IPtr<FPath> value(const char16* text) { return IPtr<FPath>(new FNPath(String(text), FPath::kFile), false); }
    static std::u16string read(FPath* path) {
        String text;
        if (!RegistryAccess::instance().readString(1, path, text)) return u"<none>";
        text.toWideString();
        return text.text16() ? text.text16() : u"";
    }

    RegistryAccess& registry = RegistryAccess::instance();
    TemporaryFolder folder;
    std::string file;
};

TEST_F(IoRegistry, FolderPathsNameTheDefaultValueFilePathsANamedOne) {
    IPtr<FPath> settings = key(u"Software/App/Settings");
    IPtr<FPath> volume = value(u"Software/App/Volume");
    ASSERT_TRUE(registry.writeString(1, settings, u"default"));
    ASSERT_TRUE(registry.writeString(1, volume, u"loud"));
    EXPECT_EQ(read(settings), u"default");
    EXPECT_EQ(read(volume), u"loud");
    IPtr<FPath> app = key(u"Software/App");
    EXPECT_EQ(registry.countEntries(1, app, true), 1) << "Volume is a value of Software\\App";
    EXPECT_EQ(registry.countEntries(1, app, false), 1) << "Settings is its sub-key";
    EXPECT_EQ(registry.countEntries(1, settings, true), 1);
    EXPECT_TRUE(registry.isEmptyKey(1, settings)) << "only its default value";
    EXPECT_FALSE(registry.isEmptyKey(1, app));
    EXPECT_EQ(read(value(u"Software/App/Other")), u"<none>");
    // Another root is another tree.
    String text;
    EXPECT_FALSE(registry.readString(0, volume, text));
}

TEST_F(IoRegistry, TypedValues) {
    IPtr<FPath> number = value(u"Software/App/Number");
    IPtr<FPath> text = value(u"Software/App/Text");
    ASSERT_TRUE(registry.writeInt(1, number, -7));
    int32 result = 0;
    EXPECT_TRUE(registry.readInt(1, number, result));
    EXPECT_EQ(result, -7);
    ASSERT_TRUE(registry.writeString(1, text, u"level 42"));
    result = 5;
    EXPECT_FALSE(registry.readInt(1, text, result)) << "a text is not a number";
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(registry.readIntText(1, text, result));
    EXPECT_EQ(result, 42);
    String unchanged(u"kept");
    EXPECT_FALSE(registry.readString(1, number, unchanged));
    EXPECT_EQ(std::u16string(unchanged.text16()), u"kept");

    ASSERT_TRUE(registry.writeFloatText(1, text, 2.5));
    double real = 0;
    EXPECT_TRUE(registry.readFloatText(1, text, real));
    EXPECT_DOUBLE_EQ(real, 2.5);
    EXPECT_EQ(read(text), u"2.500000");
    ASSERT_TRUE(registry.writeIntText(1, text, -12));
    EXPECT_EQ(read(text), u"-12");

    ASSERT_TRUE(registry.writeString(1, text, u""));
    char16 buffer[8];
    EXPECT_EQ(registry.readValue(1, text, buffer, sizeof buffer, RegistryAccess::kAnyType), 2) << "just the zero";
    EXPECT_EQ(registry.readValue(1, text, buffer, sizeof buffer, RegistryAccess::kTypeBinary), 0);

    const uint8 bytes[] = {1, 2, 3, 0, 255};
    EXPECT_EQ(registry.writeBinary(1, number, bytes, 5), 5);
    uint8 back[5] = {};
    EXPECT_EQ(registry.readBinary(1, number, back, 5), 5);
    EXPECT_EQ(std::memcmp(back, bytes, 5), 0);
    EXPECT_EQ(registry.readBinary(1, number, back, 4), 0) << "a buffer too small reads nothing";
    EXPECT_EQ(registry.maxValueSize(1, number), 5);
}

TEST_F(IoRegistry, RootsOutsideTheThreeAndEmptyKeysTouchNothing) {
    IPtr<FPath> path = value(u"Software/App/Volume");
    for (int32 root : {3, -1}) {
        EXPECT_FALSE(registry.writeString(root, path, u"x"));
        EXPECT_EQ(registry.writeInt(root, path, 1), false);
        EXPECT_EQ(registry.countEntries(root, path, true), 0);
        EXPECT_TRUE(registry.isEmptyKey(root, path));
    }
    EXPECT_FALSE(registry.writeString(1, value(u"NoFolder"), u"x")) << "empty key text";
    EXPECT_FALSE(std::filesystem::exists(file)) << "the store was not touched";
}

TEST_F(IoRegistry, EnumerateAndDeleteKeys) {
    for (const char16* name : {u"Software/App/B/x", u"Software/App/A/y", u"Software/App/A/Deep/z"})
        ASSERT_TRUE(registry.writeString(1, value(name), u"1"));
    IPtr<FPath> app = key(u"Software/App");
    FNPath entry;
    std::vector<std::u16string> names;
    for (int32 i = 0; registry.enumerate(1, entry, app, i, false); i++)
        names.push_back(entry.name().text16());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_TRUE(registry.enumerate(1, entry, key(u"Software/App/A"), 0, true));
    EXPECT_EQ(std::u16string(entry.name().text16()), u"y");
    EXPECT_FALSE(registry.enumerate(1, entry, key(u"Software/App/A"), 1, true));

    EXPECT_TRUE(registry.deleteKey(1, value(u"Software/App/B/x"))) << "a file path deletes its value";
    EXPECT_EQ(read(value(u"Software/App/B/x")), u"<none>");
    EXPECT_TRUE(registry.deleteKey(1, key(u"Software/App/A")));
    EXPECT_EQ(registry.countEntries(1, app, false), 1);
    EXPECT_EQ(read(value(u"Software/App/A/Deep/z")), u"<none>");
    EXPECT_FALSE(registry.deleteKey(1, key(u"Software/App/A")));
    EXPECT_TRUE(registry.deleteValue(1, value(u"Software/App/A/y")) == false);
}

TEST_F(IoRegistry, BackupAndRestore) {
    FRegistryBackup backup(u"App.bak");
    IPtr<FPath> volume = value(u"Software/App/Volume");
    IPtr<FPath> kept = value(u"Software/App/App.bak.Volume");
    // Over a missing value the marker is kept; restoring deletes both.
    ASSERT_TRUE(registry.backupAndWrite(backup, 1, volume, u"loud"));
    EXPECT_EQ(read(kept), u"~~~");
    EXPECT_EQ(read(volume), u"loud");
    ASSERT_TRUE(registry.backupAndWrite(backup, 1, volume, u"louder"));
    EXPECT_EQ(read(kept), u"loud") << "the second write keeps the text written the first time";
    ASSERT_TRUE(registry.restoreFromBackup(backup, 1, volume));
    EXPECT_EQ(read(volume), u"loud");
    EXPECT_EQ(read(kept), u"<none>");

    // An equal text writes nothing, not even a backup.
    ASSERT_TRUE(registry.backupAndWrite(backup, 1, volume, u"loud"));
    EXPECT_EQ(read(kept), u"<none>");
    EXPECT_FALSE(registry.restoreFromBackup(backup, 1, volume));

    ASSERT_TRUE(registry.writeString(1, kept, u"~~~"));
    ASSERT_TRUE(registry.restoreFromBackup(backup, 1, volume));
    EXPECT_EQ(read(volume), u"<none>");

    // A folder path keeps its backup under the backup name in its own key.
    IPtr<FPath> settings = key(u"Software/App/Settings");
    ASSERT_TRUE(registry.backupAndWrite(backup, 1, settings, u"new"));
    EXPECT_EQ(read(value(u"Software/App/Settings/App.bak")), u"~~~");
}

TEST_F(IoRegistry, EntriesApplyAndRestore) {
    FRegistryBackup::setApplicationName(u"Quill");
    FRegistryBackup defaultBackup;
    EXPECT_EQ(std::u16string(defaultBackup.getBackupName().text16()), u"Quill.bak");
    FRegistryBackup::setApplicationName(u"Korvane");
    EXPECT_TRUE(defaultBackup.isTypeOf("CmObject") && defaultBackup.isTypeOf("FObject"));
    IPtr<CmObject> backupCopy(defaultBackup.clone(), false);
    EXPECT_EQ(std::u16string(static_cast<FRegistryBackup*>(backupCopy.get())->getBackupName().text16()), u"Quill.bak");

    IPtr<FRegistryEntry> entry(new FRegistryEntry(1, new FNPath(String(u"Software/App/Mode"), FPath::kFile), u"on"),
                               false);
    EXPECT_FALSE(entry->isApplied());
    EXPECT_TRUE(entry->apply(&defaultBackup));
    EXPECT_TRUE(entry->isApplied());
    IPtr<FRegistryEntry> copy(static_cast<FRegistryEntry*>(entry->clone()), false);
    EXPECT_EQ(copy->path, entry->path);
    EXPECT_TRUE(copy->isApplied());
    EXPECT_FALSE(entry->restore(nullptr));
    EXPECT_TRUE(entry->restore(&defaultBackup));
    EXPECT_FALSE(entry->isApplied());
    EXPECT_TRUE(entry->apply(nullptr));
    EXPECT_TRUE(entry->isApplied());
}

TEST_F(IoRegistry, ADamagedSettingsFileLeavesTheOldOneReadable) {
    IPtr<FPath> a = value(u"Software/App/A");
    IPtr<FPath> b = value(u"Software/App/B");
    ASSERT_TRUE(registry.writeString(1, a, u"1"));
    ASSERT_TRUE(registry.writeString(1, b, u"2"));
    std::string bytes = readFile(file);
    bytes[bytes.size() / 2] ^= 0x55;
    writeFile(file, bytes);
    EXPECT_EQ(read(a), u"1") << "read from the kept copy";
    EXPECT_EQ(read(b), u"<none>") << "the kept copy is from before the last change";

    IPtr<FPath> c = value(u"Software/App/C");
    ASSERT_TRUE(registry.writeString(1, c, u"3"));
    EXPECT_EQ(readFile(file + ".corrupt"), bytes) << "the damaged file is preserved";
    EXPECT_EQ(read(a), u"1");
    EXPECT_EQ(read(c), u"3");
    RegistryStore kept;
    EXPECT_TRUE(kept.parse(readFile(file + ".bak")));
    EXPECT_EQ(kept.findValue(1, "Software\\App", "C"), nullptr) << "the good kept copy stays";
    EXPECT_NE(kept.findValue(1, "Software\\App", "A"), nullptr);

    // Without a kept copy a damaged file reads as empty and is never used in part.
    std::filesystem::remove(file + ".bak");
    writeFile(file, bytes.substr(0, bytes.size() - 3));
    EXPECT_EQ(read(a), u"<none>");
}

TEST(IoRegistryStore, RoundTripAndEveryCutIsRefused) {
    RegistryStore store;
    store.setValue(1, "Software\\App", "Volume", 1, std::string("l\0o\0u\0d\0\0\0", 10));
    store.setValue(1, "Software\\App\\Deep", "", 4, std::string("\x07\0\0\0", 4));
    store.setValue(0, "System", "bin", 3, std::string(300, '\xAB'));
    const std::string bytes = store.serialize();
    RegistryStore back;
    ASSERT_TRUE(back.parse(bytes));
    EXPECT_TRUE(back == store);
    EXPECT_EQ(back.serialize(), bytes);
    for (size_t cut = 0; cut < bytes.size(); cut++) {
        RegistryStore partial;
        EXPECT_FALSE(partial.parse(bytes.substr(0, cut))) << cut;
        EXPECT_TRUE(partial.getKeys().empty());
    }
    std::string flipped = bytes;
    flipped[20] ^= 1;
    EXPECT_FALSE(back.parse(flipped));
    EXPECT_TRUE(back.getKeys().empty());
}

} // namespace
} // namespace Korvane

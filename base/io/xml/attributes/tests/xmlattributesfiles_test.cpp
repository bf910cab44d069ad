// Attribute documents saved to and loaded from the application's data folder.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/tests/ioattributestestitem.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/text/fstring.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/paths/fnpath.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace Korvane {
namespace {

namespace fs = std::filesystem;

class IoXmlAttributesFiles : public ::testing::Test {
protected:
    void SetUp() override {
        previous = FNPath::getSpecialFolder(FNPath::SpecialFolder::ApplicationData);
        FNPath::setSpecialFolder(FNPath::SpecialFolder::ApplicationData,
                                 NativeFilesTest::nativePath(folder, FPath::kFolder));
        answer = false;
        XmlAttributesArchive::setConfirmReplaceHook(nullptr);
    }
    void TearDown() override {
        FNPath::setSpecialFolder(FNPath::SpecialFolder::ApplicationData, previous);
        XmlAttributesArchive::setConfirmReplaceHook(nullptr);
    }
    std::string file(const char* name) { return NativeFilesTest::readFile(folder / name); }
    NativeFilesTest::TemporaryFolder temporary;
    const fs::path& folder = temporary.path();
    FNPath previous;
    static inline bool answer = false;
    static bool confirm(const char8*) { return answer; }
};

TEST_F(IoXmlAttributesFiles, SaveLoadReplaceAndBackup) {
    XFAttributes first;
    first.setInt("n", 1);
    ASSERT_TRUE(XmlAttributesArchive::saveAttributesToFile("settings", "config", first, true));
    EXPECT_TRUE(XmlAttributesArchive::attributesFileExists("settings"));
    const std::string saved = file("settings.xml");
    EXPECT_EQ(saved.rfind("<?xml", 0), 0u);

    // Confirmation refused (and no hook at all): nothing changes.
    XFAttributes second;
    second.setInt("n", 2);
    EXPECT_FALSE(XmlAttributesArchive::saveAttributesToFile("settings", "config", second, true));
    XmlAttributesArchive::setConfirmReplaceHook(&confirm);
    EXPECT_FALSE(XmlAttributesArchive::saveAttributesToFile("settings", "config", second, true));
    EXPECT_EQ(file("settings.xml"), saved);
    answer = true;
    ASSERT_TRUE(XmlAttributesArchive::saveAttributesToFile("settings", "config", second, true));
    EXPECT_FALSE(fs::exists(folder / "settings_old.xml"));
    EXPECT_FALSE(fs::exists(folder / "settings.xml.tmp"));

    XFAttributes loaded;
    ASSERT_TRUE(XmlAttributesArchive::loadAttributesFromFile("settings", "config", loaded));
    EXPECT_EQ(loaded.getIntValue("n"), 2);

    EXPECT_TRUE(XmlAttributesArchive::backupAttributesFile("settings"));
    ASSERT_TRUE(XmlAttributesArchive::saveAttributesToFile("settings", "config", first, false));
    EXPECT_TRUE(XmlAttributesArchive::restoreAttributesBackup("settings"));
    EXPECT_FALSE(fs::exists(folder / "settings.xml.backup"));
    XFAttributes restored;
    ASSERT_TRUE(XmlAttributesArchive::loadAttributesFromFile("settings", "config", restored));
    EXPECT_EQ(restored.getIntValue("n"), 2);

    EXPECT_TRUE(XmlAttributesArchive::renameAttributesFile("settings", "other"));
    EXPECT_TRUE(XmlAttributesArchive::attributesFileExists("other"));
    EXPECT_TRUE(XmlAttributesArchive::deleteAttributesFile("other"));
    EXPECT_NE(&XmlAttributesArchive::getFileType(), &XmlAttributesArchive::getBackupFileType());
    EXPECT_FALSE(XmlAttributesArchive::attributesFileExists("other"));
}

TEST_F(IoXmlAttributesFiles, FailedSaveKeepsOldFileAndBadFileLoadsNothing) {
    XFAttributes good;
    good.setInt("value", 1);
    ASSERT_TRUE(XmlAttributesArchive::saveAttributesToFile("state", "config", good, false));
    const std::string saved = file("state.xml");
    IoAttributesTest::IoAttributesItem refusing;
    refusing.refuseStore = true;
    EXPECT_FALSE(XmlAttributesArchive::saveAttributesFile("state", "config", &refusing, false));
    EXPECT_EQ(file("state.xml"), saved);
    EXPECT_FALSE(fs::exists(folder / "state.xml.tmp"));

    std::ofstream(folder / "broken.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n   <int name=\"n\" value=\"5\"/>\r\n   "
           "<color/>\r\n";
    XFAttributes target;
    target.setInt("kept", 3);
    EXPECT_FALSE(XmlAttributesArchive::loadAttributesFromFile("broken", "config", target));
    EXPECT_EQ(target.countAttributes(), 1);
    EXPECT_FALSE(XmlAttributesArchive::loadAttributesFromFile("missing", "config", target));

    IoAttributesTest::IoAttributesItem item;
    EXPECT_TRUE(XmlAttributesArchive::loadAttributesFile("state", "config", &item));
    EXPECT_EQ(item.value, 1);
}

} // namespace
} // namespace Korvane

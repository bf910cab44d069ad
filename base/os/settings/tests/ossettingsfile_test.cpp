#include "base/os/settings/ossettingsfile.h"

#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace Korvane::Os {
namespace {

using TestSupport::readFile;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

TEST(OsSettingsFile, ReplaceKeepsThePreviousContent) {
    TemporaryFolder folder;
    const std::string path = (folder / "deeper" / "settings.dat").string();
    const std::string kept = path + ".bak";
    ASSERT_EQ(replaceWholeFile(path.c_str(), "first", kept.c_str()), 0);
    EXPECT_EQ(readFile(path), "first");
    EXPECT_FALSE(std::filesystem::exists(kept)) << "nothing to keep the first time";
    ASSERT_EQ(replaceWholeFile(path.c_str(), "second", kept.c_str()), 0);
    ASSERT_EQ(replaceWholeFile(path.c_str(), "third", kept.c_str()), 0);
    std::string bytes;
    ASSERT_EQ(readWholeFile(path.c_str(), bytes, 100), 0);
    EXPECT_EQ(bytes, "third");
    ASSERT_EQ(readWholeFile(kept.c_str(), bytes, 100), 0);
    EXPECT_EQ(bytes, "second");
    // Only the two files remain: no temporaries are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "deeper"), {}), 2);
}

TEST(OsSettingsFile, ReadLimitsAndErrors) {
    TemporaryFolder folder;
    writeFile(folder / "big", std::string(64, 'x'));
    std::string bytes = "unchanged";
    EXPECT_EQ(readWholeFile((folder / "big").c_str(), bytes, 63), EFBIG);
    EXPECT_EQ(bytes, "unchanged");
    EXPECT_EQ(readWholeFile((folder / "missing").c_str(), bytes, 100), ENOENT);
    EXPECT_NE(readWholeFile(folder.path().c_str(), bytes, 100), 0);
    EXPECT_EQ(replaceWholeFile("relative", "x", nullptr), EINVAL);
}

TEST(OsSettingsFile, SettingsFolderFollowsTheEnvironment) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(settingsFolder(), "/somewhere/config");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_NE(settingsFolder(), "relative");
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace Korvane::Os

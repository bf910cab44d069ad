// The platform's folders: the XDG variables, $TMPDIR and the module's own path.

#include "base/os/file/pathservices.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

namespace Korvane::Os {
namespace {

// Sets (or, with nullopt, removes) an environment variable for the scope of a test and puts the old value
// back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name(name) {
        if (const char* old = getenv(name)) previous = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST(IoPathsServices, EnvironmentText) {
    ScopedEnvironment set("KORVANE_PATHS_TEST", std::string("value"));
    std::string value = "stale";
    EXPECT_TRUE(environmentText("KORVANE_PATHS_TEST", value));
    EXPECT_EQ(value, "value");
    ScopedEnvironment unset("KORVANE_PATHS_TEST", std::nullopt);
    EXPECT_FALSE(environmentText("KORVANE_PATHS_TEST", value));
    EXPECT_TRUE(value.empty());
    EXPECT_FALSE(environmentText(nullptr, value));
}

TEST(IoPathsServices, UserDataFolderFollowsXdg) {
    ScopedEnvironment home("HOME", std::string("/home/tester/"));
    {
        ScopedEnvironment data("XDG_DATA_HOME", std::string("/data/home/"));
        EXPECT_EQ(userDataFolder(), "/data/home");
    }
    {
        // Relative settings are ignored.
        ScopedEnvironment data("XDG_DATA_HOME", std::string("relative/data"));
        EXPECT_EQ(userDataFolder(), "/home/tester/.local/share");
    }
    ScopedEnvironment data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(homeFolder(), "/home/tester");
    EXPECT_EQ(userDataFolder(), "/home/tester/.local/share");
}

TEST(IoPathsServices, TemporaryAndSystemFolders) {
    {
        ScopedEnvironment tmp("TMPDIR", std::string("/var/tmp/x/"));
        EXPECT_EQ(temporaryFolder(), "/var/tmp/x");
    }
    {
        ScopedEnvironment tmp("TMPDIR", std::string("tmp"));
        EXPECT_EQ(temporaryFolder(), "/tmp");
    }
    {
        ScopedEnvironment dirs("XDG_DATA_DIRS", std::string("relative::/opt/share/:/usr/share"));
        EXPECT_EQ(systemDataFolder(), "/opt/share");
    }
    ScopedEnvironment dirs("XDG_DATA_DIRS", std::nullopt);
    EXPECT_EQ(systemDataFolder(), "/usr/share");
}

TEST(IoPathsServices, ModulePathNamesThisProgram) {
    std::string path = modulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(path.find("korvane_os_file_tests"), std::string::npos);
}

} // namespace
} // namespace Korvane::Os

// Starting programs with argument vectors and the user's trash (inside a temporary data folder).
#include "base/os/shell/osshell.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace Korvane::Os {
namespace {

namespace fs = std::filesystem;

using TestSupport::readFile;

TEST(IoShellPrograms, ArgumentVectorsKeepTheTargetWhole) {
    const std::string saved = openerProgram();
    EXPECT_EQ(saved, "xdg-open");
    setOpenerProgram("opener");
    const std::string target = "/tmp/a \"quoted\" name; $(rm -rf x).wav";
    EXPECT_EQ(openArguments(target), (std::vector<std::string>{"opener", target}));
    EXPECT_EQ(openWithArguments("/usr/bin/player", target), (std::vector<std::string>{"/usr/bin/player", target}));
    setOpenerProgram(saved);
}

TEST(IoShellPrograms, StartsProgramsWithoutAShell) {
    int32_t exitCode = -5;
    EXPECT_EQ(runProgram({"true"}, exitCode), 0);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(runProgram({"false"}, exitCode), 0);
    EXPECT_EQ(exitCode, 1);
    // A shell would run the command in the argument; here it is a plain argument of "test".
    EXPECT_EQ(runProgram({"test", "-z", "$(echo x)"}, exitCode), 0);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(runProgram({"/nonexistent/program"}, exitCode), ENOENT);
    EXPECT_EQ(runProgram({}, exitCode), EINVAL);
    EXPECT_EQ(startProgram({"true", "ignored"}), 0);
    EXPECT_NE(startProgram({"no-such-program-kr-test"}), 0);

    const std::string saved = openerProgram();
    setOpenerProgram("/bin/true");
    EXPECT_EQ(openWithDesktop("/tmp"), 0);
    EXPECT_EQ(openWithDesktop(""), EINVAL);
    setOpenerProgram("/nonexistent/opener");
    EXPECT_NE(openWithDesktop("/tmp"), 0);
    setOpenerProgram(saved);
}

TEST(IoShellTrash, PercentEncodesPaths) {
    const struct {
        const char* path;
        const char* encoded;
    } cases[] = {
        {"/home/u/a-b_c.d~e", "/home/u/a-b_c.d~e"},
        {"/a b/%x", "/a%20b/%25x"},
        {"/n\xC3\xA4me", "/n%C3%A4me"},
        {"/x\ny=z", "/x%0Ay%3Dz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentEncodePath(c.path), c.encoded) << c.path;
}

// A temporary folder that serves as $XDG_DATA_HOME while the test runs.
class IoShellTrashFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "data");
        fs::create_directories(root / "work");
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld = old != nullptr;
        if (old) oldValue = old;
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    }
    void TearDown() override {
        if (hadOld)
            setenv("XDG_DATA_HOME", oldValue.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    TestSupport::TemporaryFolder temporary;
    const fs::path root = temporary.path();
    bool hadOld = false;
    std::string oldValue;
};

TEST_F(IoShellTrashFolder, MovesFilesInWithTheirRecord) {
    const fs::path file = root / "work" / "take one.wav";
    std::ofstream(file) << "audio";
    std::string trashed;
    ASSERT_EQ(moveToTrash(file.string(), trashed), 0);
    EXPECT_EQ(trashed, "take one.wav");
    EXPECT_FALSE(fs::exists(file));
    const fs::path trash = root / "data" / "Trash";
    EXPECT_EQ(trashFolder(), trash.string());
    EXPECT_EQ(readFile(trash / "files" / "take one.wav"), "audio");
    const std::string record = readFile(trash / "info" / "take one.wav.trashinfo");
    const std::regex form("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(record, match, form)) << record;
    EXPECT_EQ(match[1].str(), percentEncodePath(file.string()));
    EXPECT_NE(match[1].str().find("take%20one.wav"), std::string::npos);
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(IoShellTrashFolder, NameClashesGetNumberedNames) {
    const fs::path trash = root / "data" / "Trash";
    const char* expected[] = {"a.txt", "a 2.txt", "a 3.txt"};
    for (int round = 0; round < 3; ++round) {
        const fs::path file = root / "work" / "a.txt";
        std::ofstream(file) << round;
        std::string trashed;
        ASSERT_EQ(moveToTrash(file.string(), trashed), 0);
        EXPECT_EQ(trashed, expected[round]);
        EXPECT_EQ(readFile(trash / "files" / trashed), std::to_string(round));
        EXPECT_TRUE(fs::exists(trash / "info" / (trashed + ".trashinfo")));
    }
    // A leftover in files/ without its record is not overwritten either.
    std::ofstream(trash / "files" / "b") << "old";
    std::ofstream(root / "work" / "b") << "new";
    std::string trashed;
    ASSERT_EQ(moveToTrash((root / "work" / "b").string(), trashed), 0);
    EXPECT_EQ(trashed, "b 2");
    EXPECT_EQ(readFile(trash / "files" / "b"), "old");
    EXPECT_FALSE(fs::exists(trash / "info" / "b.trashinfo"));
}

TEST_F(IoShellTrashFolder, FoldersAndLinksMoveAsThemselves) {
    fs::create_directories(root / "work" / "folder" / "inner");
    std::ofstream(root / "work" / "folder" / "inner" / "f") << "f";
    fs::create_directory_symlink(root / "work" / "folder", root / "work" / "link");
    std::string trashed;
    ASSERT_EQ(moveToTrash((root / "work" / "link").string(), trashed), 0);
    EXPECT_TRUE(fs::is_symlink(root / "data" / "Trash" / "files" / "link"));
    EXPECT_TRUE(fs::exists(root / "work" / "folder" / "inner" / "f")); // the link's target stays
    ASSERT_EQ(moveToTrash((root / "work" / "folder/").string(), trashed), 0);
    EXPECT_EQ(trashed, "folder");
    EXPECT_EQ(readFile(root / "data" / "Trash" / "files" / "folder" / "inner" / "f"), "f");
}

TEST_F(IoShellTrashFolder, RefusesWhatItCannotTrash) {
    std::string trashed = "unchanged";
    EXPECT_EQ(moveToTrash("relative/file", trashed), EINVAL);
    EXPECT_EQ(moveToTrash("/", trashed), EINVAL);
    EXPECT_EQ(moveToTrash("", trashed), EINVAL);
    EXPECT_EQ(moveToTrash((root / "work" / "missing").string(), trashed), ENOENT);
    EXPECT_EQ(trashed, "unchanged");
    // Nothing was reserved for the failures.
    EXPECT_FALSE(fs::exists(root / "data" / "Trash" / "info" / "missing.trashinfo"));
}

TEST_F(IoShellTrashFolder, LinksAreMadeAndRead) {
    const fs::path link = root / "work" / "link";
    ASSERT_EQ(createLink("../some where/x", link.string()), 0);
    std::string target;
    ASSERT_EQ(readLink(link.string(), target), 0);
    EXPECT_EQ(target, "../some where/x");
    EXPECT_EQ(createLink("/elsewhere", link.string()), EEXIST);
    const std::string longTarget(1000, 'a');
    ASSERT_EQ(createLink(longTarget, (root / "work" / "long").string()), 0);
    ASSERT_EQ(readLink((root / "work" / "long").string(), target), 0);
    EXPECT_EQ(target, longTarget);
    std::ofstream(root / "work" / "plain") << "x";
    EXPECT_EQ(readLink((root / "work" / "plain").string(), target), EINVAL);
    EXPECT_EQ(readLink((root / "work" / "missing").string(), target), ENOENT);
}

} // namespace
} // namespace Korvane::Os

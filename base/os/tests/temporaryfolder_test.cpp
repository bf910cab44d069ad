// The tests' shared temporary folder: fresh and distinct, named after the program and process, below
// $TMPDIR, and removed with everything in it (read-only entries too).
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace Korvane::TestSupport {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object and restores the old state afterwards.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::string& value) {
        const char* old = std::getenv("TMPDIR");
        hadOld = old != nullptr;
        if (old) oldValue = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    ~ScopedTmpDir() {
        if (hadOld)
            setenv("TMPDIR", oldValue.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    bool hadOld = false;
    std::string oldValue;
};

TEST(TestSupportTemporaryFolder, FreshEmptyDistinctFoldersNamedAfterProgramAndProcess) {
    TemporaryFolder first;
    TemporaryFolder second;
    EXPECT_TRUE(fs::is_directory(first.path()));
    EXPECT_TRUE(fs::is_empty(first.path()));
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(first.path().parent_path(), second.path().parent_path());

    const std::string name = first.path().filename().string();
    const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    const std::string process = fs::read_symlink("/proc/self").filename().string();
    EXPECT_EQ(name.rfind(program + "-" + process + "-", 0), 0u) << name;

    EXPECT_EQ(first.text(), first.path().string());
    EXPECT_EQ(first / "a.txt", first.path() / "a.txt");
    EXPECT_EQ(first.file("sub/a.txt"), (first.path() / "sub" / "a.txt").string());
}

TEST(TestSupportTemporaryFolder, LiesBelowAnAbsoluteTmpDirElseBelowTmp) {
    TemporaryFolder outer;
    {
        ScopedTmpDir scope(outer.text());
        TemporaryFolder inner;
        EXPECT_EQ(inner.path().parent_path(), outer.path());
    }
    {
        ScopedTmpDir scope("relative/folder");
        TemporaryFolder inner;
        EXPECT_EQ(inner.path().parent_path(), fs::path("/tmp"));
    }
}

TEST(TestSupportTemporaryFolder, RemovesEverythingInsideEvenReadOnlyEntries) {
    TemporaryFolder outside;
    writeFile(outside / "kept.txt", "kept");
    fs::permissions(outside / "kept.txt", fs::perms::owner_read, fs::perm_options::replace);
    fs::path root;
    {
        auto folder = std::make_unique<TemporaryFolder>();
        root = folder->path();
        fs::create_directories(*folder / "a" / "b");
        writeFile(*folder / "a" / "b" / "file.bin", std::string("x\0y", 3));
        writeFile(*folder / "a" / "locked.txt", "locked");
        fs::permissions(*folder / "a" / "locked.txt", fs::perms::owner_read, fs::perm_options::replace);
        fs::permissions(*folder / "a" / "b", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        // A link to a file outside: the link goes, the file it points to stays as it was.
        fs::create_symlink(outside / "kept.txt", *folder / "link");
        EXPECT_EQ(readFile(*folder / "a" / "b" / "file.bin"), std::string("x\0y", 3));
    }
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(readFile(outside / "kept.txt"), "kept");
    EXPECT_EQ(fs::status(outside / "kept.txt").permissions() & fs::perms::all, fs::perms::owner_read);
}

TEST(TestSupportTemporaryFolder, WriteFileReplacesTheContentAndReadFileOfAMissingFileIsEmpty) {
    TemporaryFolder folder;
    writeFile(folder / "f", "longer content");
    writeFile(folder / "f", "short");
    EXPECT_EQ(readFile(folder / "f"), "short");
    EXPECT_EQ(readFile(folder / "missing"), "");
}

} // namespace
} // namespace Korvane::TestSupport

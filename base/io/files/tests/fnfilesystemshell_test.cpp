// Shortcuts as symbolic links, the trash and the hand-over to the desktop (with a harmless opener).
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/os/shell/osshell.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

FNFileSystem& files() {
    return FNFileSystem::instance();
}

// Runs with a harmless opener program (restored afterwards).
struct OpenerScope {
    explicit OpenerScope(const char* program) : saved(Os::openerProgram()) { Os::setOpenerProgram(program); }
    ~OpenerScope() { Os::setOpenerProgram(saved); }
    std::string saved;
};

TEST(IoShellShortcuts, CreatesNumberedLinksAndResolvesThem) {
    TemporaryFolder folder;
    fs::create_directories(folder / "samples");
    writeFile(folder / "samples" / "kick.wav", "k");
    FNPath target = nativePath(folder / "samples" / "kick.wav");
    FNPath location = nativePath(folder / "Kick");
    ASSERT_TRUE(files().createShortcut(&target, &location));
    ASSERT_TRUE(files().createShortcut(&target, &location));
    EXPECT_TRUE(fs::is_symlink(folder / "Kick.lnk"));
    EXPECT_EQ(fs::read_symlink(folder / "Kick.lnk"), folder / "samples" / "kick.wav");
    int links = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        links += entry.is_symlink();
    EXPECT_EQ(links, 2); // the second has a numbered name; the first is untouched
    EXPECT_EQ(fullText(location), (folder / "Kick").string());

    FNPath shortcut = nativePath(folder / "Kick.lnk", FPath::kShortcut);
    ASSERT_TRUE(files().resolveShortcut(&shortcut));
    EXPECT_EQ(fullText(shortcut), (folder / "samples" / "kick.wav").string());
    EXPECT_FALSE(shortcut.peekFileType().isSet());

    // A relative link resolves against its own folder; links without the extension are shortcuts too.
    fs::create_symlink("samples/kick.wav", folder / "relative");
    FNPath relative = nativePath(folder / "relative", FPath::kShortcut);
    ASSERT_TRUE(files().resolveShortcut(&relative));
    EXPECT_EQ(readFile(fullText(relative)), "k");

    FNPath plain = nativePath(folder / "samples" / "kick.wav");
    EXPECT_FALSE(files().resolveShortcut(&plain));
    EXPECT_EQ(fullText(plain), (folder / "samples" / "kick.wav").string());
    writeFile(folder / "old.lnk", "a shortcut file of another system");
    FNPath oldFile = nativePath(folder / "old.lnk", FPath::kShortcut);
    EXPECT_FALSE(files().resolveShortcut(&oldFile));
    EXPECT_FALSE(files().isLinkFile(&oldFile));

    FNPath empty;
    EXPECT_FALSE(files().createShortcut(&empty, &location));
}

TEST(IoShellDesktop, HandsPathsToTheOpener) {
    TemporaryFolder folder;
    writeFile(folder / "song.wav", "");
    FNPath file = nativePath(folder / "song.wav");
    FNPath missing = nativePath(folder / "missing.wav");
    FNPath folderPath = nativePath(folder.path(), FPath::kFolder);
    {
        OpenerScope opener("true");
        EXPECT_TRUE(files().shellOpen(nullptr, &file));
        const String empty;
        EXPECT_TRUE(files().shellOpen(&empty, &file));
        EXPECT_FALSE(files().shellOpen(nullptr, nullptr));
        EXPECT_TRUE(files().shellOpenDocument(String(u"https://example.invalid/")));
        EXPECT_FALSE(files().shellOpenDocument(String()));
        EXPECT_TRUE(files().showInFileBrowser(&file));
        EXPECT_TRUE(files().showInFileBrowser(&folderPath));
        // Nothing happens for what does not exist.
        EXPECT_FALSE(files().showInFileBrowser(&missing));
    }
    {
        OpenerScope opener("/nonexistent/opener");
        EXPECT_FALSE(files().shellOpen(nullptr, &file));
        EXPECT_FALSE(files().showInFileBrowser(&file));
        const String program(u"true");
        EXPECT_TRUE(files().shellOpen(&program, &file)); // a given program does not use the opener
        const String missingProgram(u"/nonexistent/player");
        EXPECT_FALSE(files().shellOpen(&missingProgram, &file));
    }
}

TEST(IoShellDesktop, MovesToTheTrash) {
    TemporaryFolder folder;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    fs::create_directories(folder / "work");
    for (int round = 0; round < 2; ++round) {
        writeFile(folder / "work" / "take.wav", std::to_string(round));
        FNPath path = nativePath(folder / "work" / "take.wav");
        EXPECT_TRUE(files().moveToRecycleBin(&path));
        EXPECT_FALSE(fs::exists(folder / "work" / "take.wav"));
    }
    const fs::path trash = folder / "data" / "Trash";
    EXPECT_EQ(readFile(trash / "files" / "take.wav"), "0");
    EXPECT_EQ(readFile(trash / "files" / "take 2.wav"), "1");
    EXPECT_NE(readFile(trash / "info" / "take 2.wav.trashinfo").find("Path=" + (folder / "work" / "take.wav").string()),
              std::string::npos);
    FNPath missing = nativePath(folder / "work" / "missing");
    EXPECT_FALSE(files().moveToRecycleBin(&missing));
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace Korvane

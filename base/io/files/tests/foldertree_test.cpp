// The native file system's folder-tree operations, name searches and attributes.
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/streams/ffiletype.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

FNFileSystem& files() {
    return FNFileSystem::instance();
}

// Every entry below a folder as relative texts (folders end in '/').
std::set<std::string> treeOf(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string text = fs::relative(entry.path(), root).string();
        if (entry.is_directory() && !entry.is_symlink()) text += "/";
        entries.insert(text);
    }
    return entries;
}

// src: f, a/ (af, a1/ (a1f, a2/ (a2f))), b/, .h/ (hf), link -> a
void makeSource(const fs::path& src) {
    fs::create_directories(src / "a" / "a1" / "a2");
    fs::create_directories(src / "b");
    fs::create_directories(src / ".h");
    writeFile(src / "f", "F");
    writeFile(src / "a" / "af", "AF");
    writeFile(src / "a" / "a1" / "a1f", "A1F");
    writeFile(src / "a" / "a1" / "a2" / "a2f", "A2F");
    writeFile(src / ".h" / "hf", "");
    fs::create_directory_symlink(src / "a", src / "link");
}

TEST(IoFolderTree, CopiesTheFolderStructureWithoutFiles) {
    TemporaryFolder folder;
    makeSource(folder / "src");
    FNPath source = nativePath(folder / "src", FPath::kFolder);
    FNPath target = nativePath(folder / "dst", FPath::kFolder);
    ASSERT_TRUE(files().createFolder(&target));
    EXPECT_TRUE(files().copyFolderStructure(&source, &target));
    // Hidden folders are made too (they are entries) but not entered; links are not followed.
    EXPECT_EQ(treeOf(folder / "dst"), (std::set<std::string>{"a/", "a/a1/", "a/a1/a2/", "b/", ".h/"}));
}

TEST(IoFolderTree, CopiesTheStructureIntoItsOwnSubfolderOnce) {
    TemporaryFolder folder;
    makeSource(folder / "src");
    FNPath source = nativePath(folder / "src", FPath::kFolder);
    FNPath target = nativePath(folder / "src" / "a" / "copy", FPath::kFolder);
    ASSERT_TRUE(files().createFolder(&target));
    EXPECT_TRUE(files().copyFolderStructure(&source, &target));
    EXPECT_EQ(treeOf(folder / "src" / "a" / "copy"), (std::set<std::string>{"a/", "a/a1/", "a/a1/a2/", "b/", ".h/"}));
}

TEST(IoFolderTree, CopiesContentsToTheDepthAsked) {
    const struct {
        int32 depth;
        std::set<std::string> expected;
    } cases[] = {
        {0, {"f"}},
        {1, {"f", "a/", "a/af", "b/", ".h/", ".h/hf"}},
        {-1, {"f", "a/", "a/af", "a/a1/", "a/a1/a1f", "a/a1/a2/", "a/a1/a2/a2f", "b/", ".h/", ".h/hf"}},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        makeSource(folder / "src");
        FNPath source = nativePath(folder / "src", FPath::kFolder);
        FNPath target = nativePath(folder / "dst", FPath::kFolder);
        ASSERT_TRUE(files().createFolder(&target));
        EXPECT_TRUE(files().copyFolderContents(&source, &target, c.depth)) << c.depth;
        EXPECT_EQ(treeOf(folder / "dst"), c.expected) << c.depth;
        EXPECT_EQ(readFile(folder / "dst" / "f"), "F");
    }
}

TEST(IoFolderTree, CopyingContentsKeepsExistingFilesAndStopsAtItsOwnTarget) {
    TemporaryFolder folder;
    makeSource(folder / "src");
    fs::create_directories(folder / "dst");
    writeFile(folder / "dst" / "f", "mine");
    FNPath source = nativePath(folder / "src", FPath::kFolder);
    FNPath target = nativePath(folder / "dst", FPath::kFolder);
    EXPECT_TRUE(files().copyFolderContents(&source, &target, 0));
    EXPECT_EQ(readFile(folder / "dst" / "f"), "mine");

    // Into a folder of its own: the target is not copied into itself again and again.
    FNPath inside = nativePath(folder / "src" / "b", FPath::kFolder);
    EXPECT_TRUE(files().copyFolderContents(&source, &inside, -1));
    const auto copied = treeOf(folder / "src" / "b");
    EXPECT_TRUE(copied.count("a/a1/a2/a2f"));
    EXPECT_TRUE(copied.count("f"));
    EXPECT_FALSE(copied.count("b/"));
}

TEST(IoFolderTree, RemovesEmptySubfoldersOnly) {
    TemporaryFolder folder;
    fs::create_directories(folder / "only" / "empty" / "emptier");
    FNPath only = nativePath(folder / "only", FPath::kFolder);
    EXPECT_TRUE(files().removeEmptySubfolders(&only));
    EXPECT_TRUE(fs::exists(folder / "only"));
    EXPECT_TRUE(fs::is_empty(folder / "only"));
    EXPECT_TRUE(files().isFolderEmpty(&only));

    fs::create_directories(folder / "mixed" / "keep" / "deep");
    fs::create_directories(folder / "mixed" / "drop" / "deeper");
    writeFile(folder / "mixed" / "keep" / "deep" / ".file", "");
    FNPath mixed = nativePath(folder / "mixed", FPath::kFolder);
    EXPECT_FALSE(files().isFolderEmpty(&mixed));
    EXPECT_FALSE(files().removeEmptySubfolders(&mixed));
    EXPECT_EQ(treeOf(folder / "mixed"), (std::set<std::string>{"keep/", "keep/deep/", "keep/deep/.file"}));

    // A link to an empty folder is content: neither followed nor removed.
    fs::create_directories(folder / "target");
    fs::create_directories(folder / "linked");
    fs::create_directory_symlink(folder / "target", folder / "linked" / "link");
    FNPath linked = nativePath(folder / "linked", FPath::kFolder);
    EXPECT_FALSE(files().removeEmptySubfolders(&linked));
    EXPECT_TRUE(fs::is_symlink(folder / "linked" / "link"));
    EXPECT_TRUE(fs::exists(folder / "target"));
}

TEST(IoFolderTree, RecursiveRemovalTakesFoldersNamedLikeShortcuts) {
    TemporaryFolder folder;
    fs::create_directories(folder / "top" / "kit.lnk" / "inner");
    writeFile(folder / "top" / "kit.lnk" / "inner" / "f", "");
    FNPath top = nativePath(folder / "top", FPath::kFolder);
    EXPECT_TRUE(files().removeFolder(&top, true));
    EXPECT_FALSE(fs::exists(folder / "top"));
}

TEST(IoFolderTree, FindsFilesByExactName) {
    TemporaryFolder folder;
    fs::create_directories(folder / "x" / "y");
    fs::create_directories(folder / "z");
    fs::create_directories(folder / "outside");
    for (const char* name : {"Kick.wav", "x/Kick.wav", "x/kick.wav", "x/y/Kick.wav", "outside/Kick.wav"})
        writeFile(folder / name, "");
    fs::create_directories(folder / "z" / "Kick.wav");
    fs::create_directory_symlink(folder / "outside", folder / "z" / "link");
    static int calls = 0;
    calls = 0;
    FNFileSystem::setPendingWorkHandler([] { ++calls; });

    CmLinkedList result;
    result.setOwnership(true);
    FNPath root = nativePath(folder.path(), FPath::kFolder);
    EXPECT_TRUE(files().findFiles(String(u"Kick.wav"), &root, result));
    std::set<std::string> found;
    for (int32 i = 0; i < result.count(); ++i)
        found.insert(fullText(*static_cast<FPath*>(result.at(i))));
    EXPECT_EQ(found, (std::set<std::string>{(folder / "Kick.wav").string(), (folder / "x/Kick.wav").string(),
                                            (folder / "x/y/Kick.wav").string(), (folder / "z/Kick.wav").string(),
                                            (folder / "outside/Kick.wav").string()}));
    EXPECT_EQ(calls, 6); // once per folder listed: root, x, x/y, z, z/Kick.wav and outside; none through the link
    FNFileSystem::setPendingWorkHandler(nullptr);

    CmLinkedList none;
    none.setOwnership(true);
    EXPECT_FALSE(files().findFiles(String(u"KICK.WAV"), &root, none));
}

TEST(IoFolderTree, MatchesNameCaseFromTheDisk) {
    TemporaryFolder folder;
    writeFile(folder / "Snare Hit.WAV", "");
    FNPath path = nativePath(folder / "snare hit.wav");
    EXPECT_TRUE(files().matchNameCase(&path));
    EXPECT_EQ(fullText(path), (folder / "Snare Hit.WAV").string());
    FNPath missing = nativePath(folder / "other.wav");
    EXPECT_FALSE(files().matchNameCase(&missing));
    EXPECT_EQ(fullText(missing), (folder / "other.wav").string());
}

TEST(IoFolderTree, ChangesTheFileTypeOnDisk) {
    TemporaryFolder folder;
    writeFile(folder / "take.txt", "data");
    FFileType wave("Wave File", "WAVE", "wav", "wav", "audio/x-wav");
    FNPath path = nativePath(folder / "take.txt");
    ASSERT_TRUE(files().changeFileType(&path, wave));
    EXPECT_EQ(fullText(path), (folder / "take.wav").string());
    EXPECT_EQ(readFile(folder / "take.wav"), "data");
    EXPECT_FALSE(fs::exists(folder / "take.txt"));

    // The new name is taken: the file and the path keep their names.
    writeFile(folder / "other.txt", "o");
    writeFile(folder / "other.wav", "w");
    FNPath other = nativePath(folder / "other.txt");
    EXPECT_FALSE(files().changeFileType(&other, wave));
    EXPECT_EQ(fullText(other), (folder / "other.txt").string());
    EXPECT_EQ(readFile(folder / "other.wav"), "w");
}

TEST(IoFolderTree, AnswersHiddenAndTheFixedQuestions) {
    TemporaryFolder folder;
    FNPath hidden = nativePath(folder / ".settings");
    FNPath visible = nativePath(folder / "settings");
    FNPath empty;
    FPath generic(ConstString(u"/x/.y"), FPath::kFile);
    EXPECT_TRUE(files().isHidden(nullptr));
    EXPECT_TRUE(files().isHidden(&hidden));
    EXPECT_FALSE(files().isHidden(&visible));
    EXPECT_TRUE(files().isHidden(&empty));
    EXPECT_FALSE(files().isHidden(&generic));
    EXPECT_TRUE(files().reservedCheck());
    FNPath archived(ConstString(u"qevsound://ABCD/Drums/.kick.wav"), FPath::kFile);
    EXPECT_FALSE(files().isHidden(&archived)); // inside an archive the path's own flag counts
    archived.setHidden(true);
    EXPECT_TRUE(files().isHidden(&archived));
    EXPECT_TRUE(files().isPlainFilePath(&visible));
    EXPECT_EQ(files().openUrlStream(&visible), nullptr);
}

} // namespace
} // namespace Korvane

// The folder-tree walk: order, hidden folders, shortcuts and links, missing folders, restarts.
#include "base/io/files/foldertreewalker.h"

#include "base/io/files/fnfileiterator.h"
#include "base/io/files/tests/nativefilestesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

std::vector<std::string> walkAll(FolderTreeWalker& walker) {
    std::vector<std::string> seen;
    while (FPath* entry = walker.next())
        seen.push_back(fullText(*entry));
    return seen;
}

// What the walk must answer for a folder, from the folder listings themselves: the folder's entries in
// listing order, then the walks of its visible real folders, the last listed first.
void expectedWalk(const fs::path& folder, std::vector<std::string>& out) {
    FNPath path = nativePath(folder, FPath::kFolder);
    FNFileIterator iterator(&path, 0, 0);
    std::vector<fs::path> folders;
    while (FPath* entry = iterator.next()) {
        out.push_back(fullText(*entry));
        if (entry->getType() == FPath::kFolder && entry->isVisible()) folders.push_back(fullText(*entry));
    }
    std::reverse(folders.begin(), folders.end());
    for (const fs::path& sub : folders)
        expectedWalk(sub, out);
}

// A: f1, f2, B (b1, B/deep/d1), C (c1), .hidden (inside), dir.lnk (inside), link -> outside folder.
struct Tree {
    TemporaryFolder folder;
    fs::path a = folder / "A";
    Tree() {
        fs::create_directories(a / "B" / "deep");
        fs::create_directories(a / "C");
        fs::create_directories(a / ".hidden");
        fs::create_directories(a / "dir.lnk");
        fs::create_directories(folder / "outside");
        writeFile(a / "f1", "");
        writeFile(a / "f2", "");
        writeFile(a / "B" / "b1", "");
        writeFile(a / "B" / "deep" / "d1", "");
        writeFile(a / "C" / "c1", "");
        writeFile(a / ".hidden" / "inside", "");
        writeFile(a / "dir.lnk" / "inside", "");
        writeFile(folder / "outside" / "o1", "");
        fs::create_directory_symlink(folder / "outside", a / "link");
    }
};

TEST(IoFileIteratorsWalker, WalksDepthFirstWithSiblingsInReverseListingOrder) {
    Tree tree;
    FolderTreeWalker walker(new FNPath(nativePath(tree.a, FPath::kFolder)));
    const std::vector<std::string> seen = walkAll(walker);
    std::vector<std::string> expected;
    expectedWalk(tree.a, expected);
    EXPECT_EQ(seen, expected);

    auto has = [&](const fs::path& p) { return std::count(seen.begin(), seen.end(), p.string()) == 1; };
    EXPECT_EQ(seen.size(), 11u);
    for (const char* name : {"f1", "f2", "B", "C", ".hidden", "dir.lnk", "link", "B/b1", "B/deep", "B/deep/d1", "C/c1"})
        EXPECT_TRUE(has(tree.a / name)) << name;
    // Hidden folders, shortcut-named folders and links are answered but not entered.
    EXPECT_FALSE(has(tree.a / ".hidden" / "inside"));
    EXPECT_FALSE(has(tree.a / "dir.lnk" / "inside"));
    EXPECT_FALSE(has(tree.a / "link" / "o1"));
    // A folder's entries all come before any of its sub-folders' entries.
    const auto position = [&](const fs::path& p) { return std::find(seen.begin(), seen.end(), p.string()); };
    EXPECT_LT(position(tree.a / "f2"), position(tree.a / "B" / "b1"));
    EXPECT_LT(position(tree.a / "B" / "deep"), position(tree.a / "B" / "deep" / "d1"));

    // restart walks the same again; after the end the walker keeps answering null.
    EXPECT_EQ(walker.next(), nullptr);
    walker.restart();
    EXPECT_EQ(walkAll(walker), expected);
}

TEST(IoFileIteratorsWalker, SkipsFoldersThatAreGoneAndStartsAnywhere) {
    Tree tree;
    {
        FolderTreeWalker walker(new FNPath(nativePath(tree.folder / "missing", FPath::kFolder)));
        EXPECT_EQ(walker.next(), nullptr);
    }
    {
        // A queued folder removed before its turn is skipped.
        FolderTreeWalker walker(new FNPath(nativePath(tree.a, FPath::kFolder)));
        std::vector<std::string> seen;
        bool removed = false;
        while (FPath* entry = walker.next()) {
            seen.push_back(fullText(*entry));
            if (!removed && fullText(*entry) == (tree.a / "B").string()) {
                fs::remove_all(tree.a / "B");
                removed = true;
            }
        }
        EXPECT_TRUE(removed);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), (tree.a / "B" / "b1").string()), 0);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), (tree.a / "C" / "c1").string()), 1);
    }
    {
        // Without a start folder the walk begins at the root.
        FolderTreeWalker walker(nullptr);
        ASSERT_EQ(walker.startFolders.count(), 1);
        FPath* first = walker.next();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(fullText(*first).rfind('/'), 0u);
    }
}

} // namespace
} // namespace Korvane

// The native folder iterator: entries with their kinds, flags and sizes, restarts, and folders that
// cannot be listed.
#include "base/io/files/fnfileiterator.h"

#include "base/core/object/iptr.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

struct Seen {
    int16 type;
    bool hidden;
    int32 size;
    std::string text;
    bool typed;
};

std::map<std::string, Seen> walk(FFileIterator& iterator) {
    std::map<std::string, Seen> seen;
    iterator.reset();
    while (FPath* entry = iterator.next()) {
        String name(entry->name());
        name.toMultiByte(65001);
        auto* native = static_cast<FNPath*>(entry);
        seen[name.text8()] = {entry->getType(), !entry->isVisible(), native->sizeHint(), fullText(*entry),
                              entry->peekFileType().isSet()};
    }
    return seen;
}

TEST(IoNativeFilesIterator, ListsEveryEntryOnce) {
    TemporaryFolder folder;
    writeFile(folder / "a.txt", "12345");
    writeFile(folder / ".hidden", "h");
    writeFile(folder / "LINK.LNK", "");
    fs::create_directory(folder / "sub");
    fs::create_directory(folder / "dir.lnk");
    writeFile(folder / "sub/deeper.txt", "not listed");

    FNPath path = nativePath(folder.path(), FPath::kFolder);
    IPtr<FFileIterator> iterator(FNFileSystem::instance().newIterator(&path, 0), false);
    ASSERT_TRUE(iterator);
    EXPECT_TRUE(iterator->isTypeOf("FNFileIterator", false));
    EXPECT_TRUE(iterator->isTypeOf("FFileIterator", true));
    EXPECT_EQ(iterator->getFolder(), &path);

    const auto seen = walk(*iterator);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.at("a.txt").type, FPath::kFile);
    EXPECT_EQ(seen.at("a.txt").size, 5);
    EXPECT_EQ(seen.at("a.txt").text, (folder / "a.txt").string());
    EXPECT_FALSE(seen.at("a.txt").hidden);
    EXPECT_TRUE(seen.at("a.txt").typed); // type detection is on for the file system's iterators
    EXPECT_TRUE(seen.at(".hidden").hidden);
    EXPECT_EQ(seen.at("LINK.LNK").type, FPath::kShortcut);
    EXPECT_EQ(seen.at("dir.lnk").type, FPath::kShortcut); // the extension decides after the folder test
    EXPECT_EQ(seen.at("sub").type, FPath::kFolder);
    EXPECT_EQ(seen.at("sub").text, (folder / "sub").string());

    // After the end: null until reset, which lists everything again.
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->current(), nullptr);
    EXPECT_EQ(walk(*iterator).size(), 5u);
}

TEST(IoNativeFilesIterator, TypeDetectionCanBeSkipped) {
    TemporaryFolder folder;
    writeFile(folder / "a.txt", "x");
    FNPath path = nativePath(folder.path(), FPath::kFolder);
    FNFileIterator skipping(&path, 0, 1);
    const auto seen = walk(skipping);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen.at("a.txt").typed);
}

TEST(IoNativeFilesIterator, FoldersThatCannotBeListedHaveNoEntries) {
    TemporaryFolder folder;
    FNPath empty = nativePath(folder.path(), FPath::kFolder);
    FNFileIterator emptyIterator(&empty, 0, 0);
    EXPECT_EQ(emptyIterator.next(), nullptr);

    FNPath missing = nativePath(folder / "missing", FPath::kFolder);
    FNFileIterator missingIterator(&missing, 0, 0);
    EXPECT_EQ(missingIterator.next(), nullptr);

    writeFile(folder / "file.txt", "x");
    FNPath file = nativePath(folder / "file.txt");
    FNFileIterator fileIterator(&file, 0, 0);
    EXPECT_EQ(fileIterator.next(), nullptr);

    FPath generic(ConstString(u"/tmp"), FPath::kFolder);
    FNFileIterator genericIterator(&generic, 0, 0);
    EXPECT_EQ(genericIterator.next(), nullptr);
    EXPECT_EQ(FNFileSystem::instance().newIterator(&generic, 0), nullptr);

    FNFileIterator nullIterator(nullptr, 0, 0);
    EXPECT_EQ(nullIterator.current(), nullptr);
}

TEST(IoNativeFilesIterator, CloneListsOnItsOwn) {
    TemporaryFolder folder;
    writeFile(folder / "one.txt", "1");
    writeFile(folder / "two.txt", "2");
    FNPath path = nativePath(folder.path(), FPath::kFolder);
    FNFileIterator iterator(&path, 1, 0);
    ASSERT_NE(iterator.next(), nullptr);

    IPtr<FNFileIterator> copy(static_cast<FNFileIterator*>(iterator.clone()), false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getFolder(), &path);
    EXPECT_EQ(walk(*copy).size(), 2u);
    // The original goes on where it was.
    EXPECT_NE(iterator.next(), nullptr);
    EXPECT_EQ(iterator.next(), nullptr);
}

} // namespace
} // namespace Korvane

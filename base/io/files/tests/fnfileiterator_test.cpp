// The native folder iterator: entries with their kinds, flags and sizes, restarts, and folders that
// cannot be listed.
#include "base/io/files/fnfileiterator.h"

#include "base/core/object/iptr.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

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

std::vector<std::string> names(FFileIterator& iterator) {
    std::vector<std::string> result;
    for (const auto& [name, seen] : walk(iterator))
        result.push_back(name);
    return result;
}

TEST(IoFileIteratorsNative, LinksAreShortcutsAndHiddenEntriesAreListed) {
    TemporaryFolder folder;
    fs::create_directory(folder / "real");
    writeFile(folder / "real/file.txt", "12");
    writeFile(folder / ".secret", "s");
    fs::create_directory_symlink(folder / "real", folder / "to-folder");
    fs::create_symlink(folder / "real/file.txt", folder / "to-file.txt");
    fs::create_symlink(folder / "gone", folder / "dangling");

    FNPath path = nativePath(folder.path(), FPath::kFolder);
    FNFileIterator iterator(&path, 0, 0);
    const auto seen = walk(iterator);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.at("real").type, FPath::kFolder);
    EXPECT_EQ(seen.at("to-folder").type, FPath::kShortcut);
    EXPECT_EQ(seen.at("to-file.txt").type, FPath::kShortcut);
    EXPECT_EQ(seen.at("to-file.txt").size, 2); // the size of what it points to
    EXPECT_EQ(seen.at("dangling").type, FPath::kShortcut);
    EXPECT_TRUE(seen.at(".secret").hidden);
    EXPECT_EQ(seen.at(".secret").type, FPath::kFile);
}

TEST(IoFileIteratorsNative, SearchPatternsListMatchingNamesOfTheirFolder) {
    TemporaryFolder folder;
    for (const char* name : {"a.wav", "b.wav", "c.WAV", "a.aif", "wav", "x.wav.bak"})
        writeFile(folder / name, "");
    fs::create_directory(folder / "d.wav");
    const struct {
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.wav", {"a.wav", "b.wav", "d.wav"}},
        {"a.*", {"a.aif", "a.wav"}},
        {"?.w*", {"a.wav", "b.wav", "d.wav", "x.wav.bak"}},
        {"?.wav", {}}, // without '*' the text names a folder, and there is none of that name
        {"*wav*", {"a.wav", "b.wav", "d.wav", "wav", "x.wav.bak"}},
        {"*", {"a.aif", "a.wav", "b.wav", "c.WAV", "d.wav", "wav", "x.wav.bak"}},
        {"*.mp3", {}},
    };
    for (const auto& c : cases) {
        FNPath path = nativePath(folder / c.pattern, FPath::kFolder);
        FNFileIterator iterator(&path, 0, 0);
        EXPECT_EQ(names(iterator), c.expected) << c.pattern;
    }
    // Entries are entries of the listed folder, not of the pattern.
    FNPath path = nativePath(folder / "b.*", FPath::kFolder);
    FNFileIterator iterator(&path, 0, 0);
    FPath* entry = iterator.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(fullText(*entry), (folder / "b.wav").string());
    EXPECT_EQ(entry->getType(), FPath::kFile);
    EXPECT_EQ(iterator.next(), nullptr);

    EXPECT_TRUE(FNFileIterator::matchesPattern(ConstString(u"abcabc"), ConstString(u"*b*c")));
    EXPECT_FALSE(FNFileIterator::matchesPattern(ConstString(u"abcab"), ConstString(u"*b*c")));
    EXPECT_FALSE(FNFileIterator::matchesPattern(ConstString(u""), ConstString(u"?")));
    EXPECT_TRUE(FNFileIterator::matchesPattern(ConstString(u""), ConstString(u"**")));
}

TEST(IoFileIteratorsNative, TextsTooLongForTheSystemAreNotListed) {
    TemporaryFolder folder;
    // Folders whose texts are one below and exactly at the limit with the separator the entries need.
    auto deepFolder = [&](size_t length) {
        std::string text = folder.path().string();
        const char letter = static_cast<char>('a' + length % 2);
        while (length - text.size() > 201)
            text += "/" + std::string(150, letter);
        text += "/" + std::string(length - text.size() - 1, letter);
        return fs::path(text);
    };
    const uint32 limit = FNFileIterator::kMaxPathLength;
    for (const uint32 length : {limit - 3, limit - 2}) {
        const fs::path deep = deepFolder(length);
        ASSERT_EQ(deep.string().size(), length);
        fs::create_directories(deep);
        // The entry is made relative to the folder: its full text would itself be too long.
        const fs::path saved = fs::current_path();
        fs::current_path(deep);
        writeFile("x", "");
        fs::current_path(saved);
        FNPath path = nativePath(deep, FPath::kFolder);
        FNFileIterator iterator(&path, 0, 0);
        EXPECT_EQ(names(iterator).size(), length == limit - 3 ? 1u : 0u) << length;
        fs::current_path(deep);
        fs::remove("x");
        fs::current_path(saved);
    }
}

} // namespace
} // namespace Korvane

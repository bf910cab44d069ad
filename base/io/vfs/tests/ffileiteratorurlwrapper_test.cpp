#include "base/io/vfs/ffileiteratorurlwrapper.h"

#include "base/io/files/tests/memoryfilesystem.h"
#include "base/io/paths/fnpath.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

using FilesTest::makePath;
using FilesTest::MemoryFileSystem;

std::string fullText(FPath* path) {
    return path ? std::string(path->getFullPathText().text8()) : std::string("(null)");
}

TEST(IoRemovableUrlWrapper, AnswersArchiveEntriesAsPathsBelowTheRootText) {
    MemoryFileSystem archive;
    archive.addFolder(u"/Drums");
    archive.addFile(u"/Drums/Kick.wav", "k");
    archive.addFolder(u"/Drums/Loops");
    archive.addFile(u"/Bass.wav", "b");
    IPtr<FPath> drums = makePath(u"/Drums", FPath::kFolder);

    IPtr<FFileIteratorUrlWrapper> wrapper(new FFileIteratorUrlWrapper(drums, &archive, String(u"qevsound://ABCD")),
                                          false);
    EXPECT_EQ(archive.iteratorOptions, std::vector<uint8>{1});
    EXPECT_EQ(archive.liveIterators, 1);
    EXPECT_EQ(wrapper->getFolder(), drums.get());
    EXPECT_STREQ(wrapper->className(), "FFileIteratorUrlWrapper");
    EXPECT_TRUE(wrapper->isTypeOf("FFileIterator"));
    EXPECT_EQ(wrapper->current(), nullptr);

    FPath* first = wrapper->next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(fullText(first), "qevsound://ABCD/Drums/Kick.wav");
    EXPECT_TRUE(first->isFile());
    EXPECT_STREQ(first->className(), "FNPath");
    EXPECT_EQ(std::string(first->peekFileType().getDosType().text8()), "wav"); // typed by its extension
    EXPECT_EQ(wrapper->current(), first);

    FPath* second = wrapper->next();
    EXPECT_EQ(second, first); // the same object, changed in place
    EXPECT_EQ(fullText(second), "qevsound://ABCD/Drums/Loops");
    EXPECT_TRUE(second->isFolder());

    wrapper->reset(); // does nothing: the walk goes on
    EXPECT_EQ(wrapper->next(), nullptr);

    // A caller that keeps the answered path keeps it valid after the wrapper is gone.
    IPtr<FPath> kept(second);
    wrapper.reset();
    EXPECT_EQ(archive.liveIterators, 0);
    EXPECT_EQ(fullText(kept), "qevsound://ABCD/Drums/Loops");
}

TEST(IoRemovableUrlWrapper, WithoutAnInnerIteratorAnswersNothing) {
    MemoryFileSystem archive;
    IPtr<FPath> missing = makePath(u"/Nothing", FPath::kFolder);
    FFileIteratorUrlWrapper overMissing(missing, &archive, String(u"fendrix://ABCD"));
    EXPECT_EQ(overMissing.next(), nullptr);
    EXPECT_EQ(overMissing.current(), nullptr);
    FFileIteratorUrlWrapper withoutFileSystem(missing, nullptr, String(u"fendrix://ABCD"));
    EXPECT_EQ(withoutFileSystem.next(), nullptr);
    EXPECT_EQ(withoutFileSystem.clone(), nullptr); // it owns its inner iterator
}

} // namespace
} // namespace Korvane

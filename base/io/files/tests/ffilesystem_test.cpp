#include "base/io/files/ffilesystem.h"

#include "base/core/object/classfactory.h"
#include "base/core/values/cmtime.h"
#include "base/io/files/tests/memoryfilesystem.h"
#include "base/io/files/uprogresshook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

using FilesTest::makePath;
using FilesTest::MemoryFileSystem;

std::string pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return s;
}

std::string narrow(const ConstString& text) {
    return text.text8();
}

// Records what a copy does to it; can ask to cancel once its value reaches a threshold.
class RecordingHook : public UProgressHook {
public:
    void begin() override {
        ++begins;
        UProgressHook::begin();
    }
    void end() override {
        ++ends;
        UProgressHook::end();
    }
    void setText(const ConstString& value) override { text = narrow(value); }
    void setMinimum(int32 value) override { minimum = value; }
    void setMaximum(int32 value) override { maximum = value; }
    void setValue(int32 value) override {
        values.push_back(value);
        if (cancelAt > 0 && value >= cancelAt && cancelFlag) *cancelFlag = 1;
    }
    int32 getValue() const override { return values.empty() ? 0 : values.back(); }

    bool touched() const {
        return begins || ends || !text.empty() || minimum != -1 || maximum != -1 || !values.empty();
    }

    int begins = 0;
    int ends = 0;
    std::string text;
    int32 minimum = -1;
    int32 maximum = -1;
    std::vector<int32> values;
    int32 cancelAt = 0;
};

// A file system that answers every operation with the base's answer.
class BareFileSystem : public FFileSystem {};

// --- Identity and default answers ------------------------------------------------------------------------

TEST(IoFilesFileSystem, IdentityAndRecord) {
    IPtr<MemoryFileSystem> fs(new MemoryFileSystem, false);
    EXPECT_TRUE(fs->isTypeOf("FFileSystem"));
    EXPECT_TRUE(fs->isTypeOf("CmObject"));
    EXPECT_TRUE(fs->isTypeOf("FObject"));
    const MetaClass* record = ClassFactory::instance()->findClass("FFileSystem");
    ASSERT_EQ(record, &FFileSystem::metaClassRecord);
    // A file system without a record of its own answers this one.
    EXPECT_EQ(fs->getMetaClass(), record);
}

TEST(IoFilesFileSystem, OpenModeBits) {
    EXPECT_EQ(FFileSystem::kOpenRead, 1);
    EXPECT_EQ(FFileSystem::kOpenWrite, 2);
    EXPECT_EQ(FFileSystem::kShareRead, 4);
    EXPECT_EQ(FFileSystem::kShareWrite, 8);
    EXPECT_EQ(FFileSystem::kMakeWritable, 16);
    EXPECT_EQ(FFileSystem::kUnbuffered, 32);
    EXPECT_EQ(FFileSystem::kSequentialScan, 64);
}

TEST(IoFilesFileSystem, BaseAnswers) {
    IPtr<BareFileSystem> fs(new BareFileSystem, false);
    IPtr<FPath> path = makePath(u"/folder/file.txt");
    IPtr<FPath> other = makePath(u"/folder/other.txt");
    int32 error = 77;
    EXPECT_EQ(fs->createStream(path, FFileSystem::kOpenWrite, &error), nullptr);
    EXPECT_EQ(fs->openStream(path, FFileSystem::kOpenRead, &error), nullptr);
    EXPECT_EQ(error, 77);
    EXPECT_FALSE(fs->closeStream(nullptr));
    EXPECT_FALSE(fs->removeFile(path));
    EXPECT_FALSE(fs->exists(path));
    EXPECT_FALSE(fs->rename(path, String("new.txt")));
    EXPECT_FALSE(fs->move(path, other, true));
    EXPECT_EQ(fs->copy(path, other), nullptr);
    EXPECT_FALSE(fs->createFolder(path));
    EXPECT_FALSE(fs->setCurrentFolder(path));
    String volume("kept");
    EXPECT_FALSE(fs->getVolumeName(path, volume));
    EXPECT_EQ(narrow(volume), "kept");
    EXPECT_FALSE(fs->removeFolder(path, true));
    EXPECT_EQ(fs->getStreamSize(nullptr), 0);
    EXPECT_EQ(fs->getFileSize(path), 0);
    EXPECT_EQ(fs->reservedQuery(), 0);
    EXPECT_EQ(fs->isInArchive(path), 0);
    String name("a:b");
    EXPECT_TRUE(fs->makeValidName(name, 0, true));
    EXPECT_EQ(narrow(name), "a:b");
    EXPECT_EQ(fs->newIterator(path, 1), nullptr);
    int64 total = 5;
    EXPECT_EQ(fs->countFiles(path, true, true, &total), 0);
    EXPECT_EQ(total, 5);
    // Kept: the path objects are untouched.
    EXPECT_EQ(FilesTest::keyOf(*path), u"/folder/file.txt");
}

TEST(IoFilesFileSystem, GetFileTimesAnswersTrueAndLeavesTimesAlone) {
    IPtr<BareFileSystem> fs(new BareFileSystem, false);
    IPtr<FPath> path = makePath(u"/x");
    CmTime lastWrite(1234u), creation(5678u);
    EXPECT_TRUE(fs->getFileTimes(path, lastWrite, creation));
    EXPECT_EQ(lastWrite.getSeconds(), 1234u);
    EXPECT_EQ(creation.getSeconds(), 5678u);
}

// --- Iterator base ----------------------------------------------------------------------------------------

TEST(IoFilesFileIterator, BaseAnswersAndHoldsItsFolder) {
    IPtr<FPath> folder = makePath(u"/t", FPath::kFolder);
    FFileIterator* iterator = new FFileIterator(folder);
    EXPECT_STREQ(iterator->className(), "FFileIterator");
    EXPECT_TRUE(iterator->isTypeOf("CmObject"));
    EXPECT_EQ(iterator->getFolder(), folder.get());
    EXPECT_EQ(iterator->current(), nullptr);
    EXPECT_EQ(iterator->next(), nullptr);
    iterator->reset();
    EXPECT_EQ(iterator->next(), nullptr);
    // One reference of ours, one of the iterator's.
    EXPECT_EQ(folder->addRef(), 3u);
    folder->release();
    iterator->release();
    EXPECT_EQ(folder->addRef(), 2u);
    folder->release();

    FFileIterator* empty = new FFileIterator();
    EXPECT_EQ(empty->getFolder(), nullptr);
    empty->release();
}

// --- Counting ---------------------------------------------------------------------------------------------

class IoFilesCountFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs->addFolder(u"/t");
        fs->addFile(u"/t/f1", std::string(3, 'a'));
        fs->addFile(u"/t/f2", std::string(5, 'b'));
        fs->addFolder(u"/t/sub");
        fs->addFile(u"/t/sub/g1", std::string(1, 'c'));
        fs->addFile(u"/t/sub/g2", std::string(2, 'd'));
        fs->addFile(u"/t/sub/g3", std::string(4, 'e'));
        fs->addFile(u"/elsewhere", std::string(100, 'z'));
    }

    IPtr<MemoryFileSystem> fs{new MemoryFileSystem, false};
    IPtr<FPath> folder = makePath(u"/t", FPath::kFolder);
};

TEST_F(IoFilesCountFiles, FoldersAndRecursionAsAsked) {
    struct Case {
        bool countFolders, recursive;
        int32 count;
        int64 total;
    };
    const Case cases[] = {
        {false, true, 5, 15}, // every file of the tree
        {true, false, 3, 8},  // two files and the sub-folder
        {true, true, 6, 15},  // and the sub-folder's files
        {false, false, 2, 8}, // only the top files
    };
    for (const Case& c : cases) {
        int64 total = 0;
        EXPECT_EQ(fs->countFiles(folder, c.countFolders, c.recursive, &total), c.count)
            << c.countFolders << c.recursive;
        EXPECT_EQ(total, c.total) << c.countFolders << c.recursive;
        EXPECT_EQ(fs->countFiles(folder, c.countFolders, c.recursive), c.count);
    }
    EXPECT_EQ(fs->liveIterators, 0);
    for (uint8 option : fs->iteratorOptions)
        EXPECT_EQ(option, 1);
}

TEST_F(IoFilesCountFiles, TotalIsAddedToTheCallersValue) {
    int64 total = 1000;
    EXPECT_EQ(fs->countFiles(folder, false, false, &total), 2);
    EXPECT_EQ(total, 1008);
}

TEST_F(IoFilesCountFiles, FolderThatCannotBeWalkedCountsZero) {
    IPtr<FPath> missing = makePath(u"/missing", FPath::kFolder);
    int64 total = 0;
    EXPECT_EQ(fs->countFiles(missing, true, true, &total), 0);
    EXPECT_EQ(fs->countFiles(nullptr, true, true, &total), 0);
    EXPECT_EQ(total, 0);
    fs->addFolder(u"/empty");
    IPtr<FPath> empty = makePath(u"/empty", FPath::kFolder);
    EXPECT_EQ(fs->countFiles(empty, true, true, &total), 0);
    EXPECT_EQ(fs->liveIterators, 0);
}

// --- Copying ----------------------------------------------------------------------------------------------

class IoFilesCopyFile : public ::testing::Test {
protected:
    IPtr<MemoryFileSystem> source{new MemoryFileSystem, false};
    IPtr<MemoryFileSystem> target{new MemoryFileSystem, false};
    IPtr<FPath> from = makePath(u"/src/big.bin");
    IPtr<FPath> to = makePath(u"/dst/big.bin");
};

TEST_F(IoFilesCopyFile, CopiesEveryBlockBetweenFileSystems) {
    const std::string content = pattern(2 * FFileSystem::kCopyBlockSize + 123);
    source->addFile(u"/src/big.bin", content);
    int32 error = 0;
    EXPECT_EQ(source->copyFile(from, target, to, nullptr, false, &error), to.get());
    EXPECT_EQ(target->contentOf(u"/dst/big.bin"), content);
    EXPECT_EQ(source->contentOf(u"/src/big.bin"), content);
    // Source read with read access and read sharing, target created for writing; each stream went back
    // to its own file system.
    EXPECT_EQ(source->openModes, std::vector<int32>{FFileSystem::kOpenRead | FFileSystem::kShareRead});
    EXPECT_EQ(target->createModes, std::vector<int32>{FFileSystem::kOpenWrite});
    EXPECT_EQ(source->closes, 1);
    EXPECT_EQ(target->closes, 1);
    EXPECT_EQ(source->openStreams, 0);
    EXPECT_EQ(target->openStreams, 0);
    EXPECT_EQ(target->removes, 0);
}

TEST_F(IoFilesCopyFile, CopyWithinOneFileSystemNeverOverwrites) {
    source->addFile(u"/src/big.bin", "payload");
    EXPECT_EQ(source->copy(from, to), to.get());
    EXPECT_EQ(source->contentOf(u"/dst/big.bin"), "payload");

    source->addFile(u"/src/big.bin", "changed");
    EXPECT_EQ(source->copy(from, to), nullptr);
    EXPECT_EQ(source->contentOf(u"/dst/big.bin"), "payload");
}

TEST_F(IoFilesCopyFile, MissingSourceFails) {
    int32 error = 0;
    EXPECT_EQ(source->copyFile(from, target, to, nullptr, true, &error), nullptr);
    EXPECT_TRUE(source->openModes.empty());
    EXPECT_TRUE(target->createModes.empty());
    EXPECT_FALSE(target->has(u"/dst/big.bin"));
}

TEST_F(IoFilesCopyFile, ExistingTargetWithoutOverwriteFailsBeforeOpening) {
    source->addFile(u"/src/big.bin", "new content");
    target->addFile(u"/dst/big.bin", "old content");
    EXPECT_EQ(source->copyFile(from, target, to, nullptr, false, nullptr), nullptr);
    EXPECT_TRUE(source->openModes.empty());
    EXPECT_TRUE(target->createModes.empty());
    EXPECT_EQ(target->removes, 0);
    EXPECT_EQ(target->contentOf(u"/dst/big.bin"), "old content");

    EXPECT_EQ(source->copyFile(from, target, to, nullptr, true, nullptr), to.get());
    EXPECT_EQ(target->contentOf(u"/dst/big.bin"), "new content");
}

TEST_F(IoFilesCopyFile, ReplacingCopyLeavesTheOldFileWholeWhenItFails) {
    source->addFile(u"/src/big.bin", pattern(3 * FFileSystem::kCopyBlockSize));
    target->addFile(u"/dst/big.bin", "old content");
    RecordingHook hook;
    hook.cancelAt = 1;
    EXPECT_EQ(source->copyFile(from, target, to, &hook, true, nullptr), nullptr);
    EXPECT_EQ(target->contentOf(u"/dst/big.bin"), "old content");
    target->failRename = true; // the swap itself fails: the old file stays, the copy goes
    EXPECT_EQ(source->copyFile(from, target, to, nullptr, true, nullptr), nullptr);
    EXPECT_EQ(target->contentOf(u"/dst/big.bin"), "old content");
    EXPECT_EQ(target->entries.size(), 1u) << "no partial or set-aside file is left behind";

    target->failRename = false;
    EXPECT_EQ(source->copyFile(from, target, to, nullptr, true, nullptr), to.get());
    EXPECT_EQ(target->contentOf(u"/dst/big.bin"), pattern(3 * FFileSystem::kCopyBlockSize));
    EXPECT_EQ(target->entries.size(), 1u);
    EXPECT_EQ(target->openStreams, 0);
}

TEST_F(IoFilesCopyFile, NullArgumentsFail) {
    source->addFile(u"/src/big.bin", "x");
    EXPECT_EQ(source->copyFile(nullptr, target, to, nullptr, true, nullptr), nullptr);
    EXPECT_EQ(source->copyFile(from, nullptr, to, nullptr, true, nullptr), nullptr);
    EXPECT_EQ(source->copyFile(from, target, nullptr, nullptr, true, nullptr), nullptr);
    EXPECT_TRUE(source->openModes.empty());
}

TEST_F(IoFilesCopyFile, OpenFailureReportsItsErrorCode) {
    source->addFile(u"/src/big.bin", "x");
    source->failOpen = true;
    int32 error = 0;
    EXPECT_EQ(source->copyFile(from, target, to, nullptr, false, &error), nullptr);
    EXPECT_EQ(error, source->openError);
    EXPECT_TRUE(target->createModes.empty());
}

TEST_F(IoFilesCopyFile, CreateFailureClosesTheSourceAndReportsItsErrorCode) {
    source->addFile(u"/src/big.bin", "x");
    target->failCreate = true;
    int32 error = 0;
    EXPECT_EQ(source->copyFile(from, target, to, nullptr, false, &error), nullptr);
    EXPECT_EQ(error, target->createError);
    EXPECT_EQ(source->closes, 1);
    EXPECT_EQ(source->openStreams, 0);
    EXPECT_FALSE(target->has(u"/dst/big.bin"));
}

TEST_F(IoFilesCopyFile, ShortWriteRemovesTheTarget) {
    source->addFile(u"/src/big.bin", pattern(5000));
    target->writeLimit = 1000;
    RecordingHook hook;
    EXPECT_EQ(source->copyFile(from, target, to, &hook, false, nullptr), nullptr);
    EXPECT_FALSE(target->has(u"/dst/big.bin"));
    EXPECT_EQ(target->removes, 1);
    EXPECT_EQ(source->closes, 1);
    EXPECT_EQ(target->closes, 1);
    EXPECT_EQ(hook.begins, 1);
    EXPECT_EQ(hook.ends, 1);
}

TEST_F(IoFilesCopyFile, EmptyFileMakesEmptyTargetWithoutTouchingTheHook) {
    source->addFile(u"/src/big.bin", std::string());
    RecordingHook hook;
    EXPECT_EQ(source->copyFile(from, target, to, &hook, false, nullptr), to.get());
    ASSERT_TRUE(target->has(u"/dst/big.bin"));
    EXPECT_TRUE(target->contentOf(u"/dst/big.bin").empty());
    EXPECT_FALSE(hook.touched());
    EXPECT_EQ(hook.getCancelFlag(), nullptr);
}

TEST_F(IoFilesCopyFile, ProgressReportsRangeTextAndPositions) {
    const std::string content = pattern(2 * FFileSystem::kCopyBlockSize + 123);
    source->addFile(u"/src/big.bin", content);
    RecordingHook hook;
    EXPECT_EQ(source->copyFile(from, target, to, &hook, false, nullptr), to.get());
    EXPECT_EQ(hook.begins, 1);
    EXPECT_EQ(hook.ends, 1);
    EXPECT_FALSE(hook.isActive());
    EXPECT_EQ(hook.minimum, 0);
    EXPECT_EQ(hook.maximum, static_cast<int32>(content.size()));
    EXPECT_EQ(hook.text, "Copying File: /src/big.bin");
    const std::vector<int32> expected = {0, 65536, 131072, static_cast<int32>(content.size())};
    EXPECT_EQ(hook.values, expected);
    // The copy's own cancel flag was lent for the copy only.
    EXPECT_EQ(hook.getCancelFlag(), nullptr);
    EXPECT_EQ(target->contentOf(u"/dst/big.bin"), content);
}

TEST_F(IoFilesCopyFile, CancelAfterABlockRemovesThePartialTarget) {
    source->addFile(u"/src/big.bin", pattern(3 * FFileSystem::kCopyBlockSize));
    RecordingHook hook;
    hook.cancelAt = 1; // the first block's position
    EXPECT_EQ(source->copyFile(from, target, to, &hook, false, nullptr), nullptr);
    EXPECT_FALSE(target->has(u"/dst/big.bin"));
    EXPECT_EQ(target->removes, 1);
    // One block written, then stopped.
    EXPECT_EQ(hook.values, (std::vector<int32>{0, 65536}));
    EXPECT_EQ(hook.ends, 1);
    EXPECT_EQ(hook.getCancelFlag(), nullptr);
    EXPECT_EQ(source->openStreams, 0);
    EXPECT_EQ(target->openStreams, 0);
}

TEST_F(IoFilesCopyFile, CallersCancelFlagIsUsedAndKept) {
    source->addFile(u"/src/big.bin", pattern(3 * FFileSystem::kCopyBlockSize));
    RecordingHook hook;
    uint8 callersFlag = 0;
    hook.setCancelFlag(&callersFlag);
    hook.cancelAt = 2 * FFileSystem::kCopyBlockSize;
    EXPECT_EQ(source->copyFile(from, target, to, &hook, false, nullptr), nullptr);
    EXPECT_EQ(callersFlag, 1);
    EXPECT_EQ(hook.getCancelFlag(), &callersFlag);
    EXPECT_FALSE(target->has(u"/dst/big.bin"));

    // Already cancelled: stops after the first block.
    MemoryFileSystem* other = new MemoryFileSystem;
    hook.values.clear();
    hook.cancelAt = 0;
    EXPECT_EQ(source->copyFile(from, other, to, &hook, false, nullptr), nullptr);
    EXPECT_EQ(hook.values.size(), 2u);
    EXPECT_FALSE(other->has(u"/dst/big.bin"));
    other->release();
}

TEST_F(IoFilesCopyFile, LargeSizeIsScaledBelow2To31) {
    struct Case {
        int64 size;
        int32 hookScale;
        int32 maximum;
        const char* what;
    };
    const Case cases[] = {
        {5000000000LL, 1, static_cast<int32>(5000000000LL / 3), "scale 1 becomes size / 2^31-1 + 1 = 3"},
        {2147483647LL, 1, 2147483647, "the largest size that needs no scale"},
        {2147483648LL, 1, 1073741824, "one byte more: scale 2"},
        {5000000000LL, 1000, 5000000, "the hook's own scale"},
        {10000000000LL, 2, 2000000000, "a hook scale too small for the size is raised (5)"},
    };
    for (const Case& c : cases) {
        IPtr<MemoryFileSystem> src(new MemoryFileSystem, false);
        IPtr<MemoryFileSystem> dst(new MemoryFileSystem, false);
        src->addFile(u"/src/big.bin", pattern(300));
        src->reportedSize = c.size;
        RecordingHook hook;
        hook.setScale(c.hookScale);
        EXPECT_EQ(src->copyFile(from, dst, to, &hook, false, nullptr), to.get()) << c.what;
        EXPECT_EQ(hook.maximum, c.maximum) << c.what;
        EXPECT_GE(hook.maximum, 0) << c.what;
        ASSERT_FALSE(hook.values.empty());
        EXPECT_EQ(hook.values.back(), static_cast<int32>(300 / (c.size / int64(c.maximum)))) << c.what;
        // The hook's scale itself is not changed.
        EXPECT_EQ(hook.getScale(), c.hookScale) << c.what;
    }
}

} // namespace
} // namespace Korvane

#include "base/io/vfs/fvfilesystem.h"

#include "base/core/streams/ffiletype.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/vfs/tests/vfstesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Korvane {
namespace {

using namespace VfsManagerTest;
using NativeFilesTest::readFile;
using NativeFilesTest::TemporaryFolder;
using NativeFilesTest::writeFile;

IPtr<FNPath> folderPathOf(const TemporaryFolder& folder, const std::string& relative = {}) {
    const auto where = relative.empty() ? folder.path() : folder / relative;
    return IPtr<FNPath>(new FNPath(NativeFilesTest::nativePath(where, FPath::kFolder)), false);
}

// A folder mount of a temporary folder holding Drums/Kick.wav, with a file beside the mounted folder.
class IoVfsFolderMount : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(temp / "Pack/Drums");
        writeFile(temp / "Pack/Drums/Kick.wav", "kick");
        writeFile(temp / "secret.txt", "secret");
    }
    IPtr<FVFileSystem> mount(bool readOnly) {
        return IPtr<FVFileSystem>(new FVFileSystem(folderPathOf(temp, "Pack"), readOnly), false);
    }

    TemporaryFolder temp;
    IPtr<FPath> kick = genericPath(u"/Drums/Kick.wav");
};

TEST_F(IoVfsFolderMount, OpensAndRemovesThroughTheMountedFolder) {
    IPtr<FVFileSystem> vfs = mount(false);
    ASSERT_TRUE(vfs->hasTarget());
    EXPECT_EQ(vfs->getFlags(), FVFileSystem::kReadWrite);
    FStream* stream = vfs->openStream(kick, FFileSystem::kOpenRead);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "kick");
    EXPECT_EQ(vfs->getStreamSize(stream), 4);
    EXPECT_TRUE(vfs->closeStream(stream));
    EXPECT_TRUE(vfs->exists(kick));
    EXPECT_EQ(vfs->getFileSize(kick), 4);

    IPtr<FPath> made = genericPath(u"/New/Made.txt");
    stream = vfs->createStream(made, FFileSystem::kOpenWrite);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw("abc", 3), 3);
    EXPECT_TRUE(vfs->closeStream(stream));
    EXPECT_EQ(readFile(temp / "Pack/New/Made.txt"), "abc");

    EXPECT_TRUE(vfs->removeFile(kick));
    EXPECT_FALSE(std::filesystem::exists(temp / "Pack/Drums/Kick.wav"));
}

TEST_F(IoVfsFolderMount, ReadOnlyMountRefusesWritesWithoutAskingTheTarget) {
    IPtr<FVFileSystem> vfs = mount(true);
    EXPECT_FALSE(vfs->removeFile(kick));
    EXPECT_EQ(vfs->createStream(genericPath(u"/x.txt"), FFileSystem::kOpenWrite), nullptr);
    EXPECT_FALSE(vfs->createFolder(genericPath(u"/Sub", FPath::kFolder)));
    EXPECT_FALSE(vfs->rename(kick, String(u"Other.wav")));
    EXPECT_TRUE(std::filesystem::exists(temp / "Pack/Drums/Kick.wav"));
    EXPECT_FALSE(std::filesystem::exists(temp / "Pack/x.txt"));
    // Reading still works; the write permission can be given later.
    EXPECT_TRUE(vfs->exists(kick));
    vfs->setWritable(true);
    EXPECT_TRUE(vfs->removeFile(kick));
    EXPECT_FALSE(std::filesystem::exists(temp / "Pack/Drums/Kick.wav"));
}

TEST_F(IoVfsFolderMount, PathsCannotLeaveTheMountedFolder) {
    IPtr<FVFileSystem> vfs = mount(false);
    for (const char16* text : {u"/../secret.txt", u"/Drums/../../secret.txt", u"../secret.txt"}) {
        IPtr<FPath> outside = genericPath(text);
        EXPECT_EQ(vfs->toTargetPath(outside), nullptr);
        EXPECT_EQ(vfs->openStream(outside, FFileSystem::kOpenRead), nullptr);
        EXPECT_FALSE(vfs->exists(outside));
        EXPECT_FALSE(vfs->removeFile(outside));
    }
    EXPECT_TRUE(std::filesystem::exists(temp / "secret.txt"));
    // ".." inside the mount is resolved.
    IPtr<FPath> inside(vfs->toTargetPath(genericPath(u"/Drums/../Drums/Kick.wav")), false);
    ASSERT_TRUE(inside);
    EXPECT_EQ(NativeFilesTest::fullText(*inside), (temp / "Pack/Drums/Kick.wav").string());
}

TEST_F(IoVfsFolderMount, RootTranslatesToTheMountedFolderItself) {
    IPtr<FVFileSystem> vfs = mount(false);
    IPtr<FPath> root(vfs->toTargetPath(genericPath(u"/", FPath::kFolder)), false);
    EXPECT_EQ(root.get(), static_cast<FPath*>(vfs->getBaseFolder()));
    IPtr<FPath> drums(vfs->toTargetPath(genericPath(u"/Drums", FPath::kFolder)), false);
    ASSERT_TRUE(drums);
    EXPECT_TRUE(drums->isFolder());
    EXPECT_EQ(NativeFilesTest::fullText(*drums), (temp / "Pack/Drums").string());
}

TEST_F(IoVfsFolderMount, IteratingYieldsPathsRelativeToTheMount) {
    writeFile(temp / "Pack/Drums/Snare.wav", "snare");
    IPtr<FVFileSystem> vfs = mount(true);
    EXPECT_EQ(vfs->newIterator(genericPath(u"/Missing", FPath::kFolder), 0), nullptr);
    FFileIterator* iterator = vfs->newIterator(genericPath(u"/Drums", FPath::kFolder), 0);
    ASSERT_NE(iterator, nullptr);
    std::vector<std::u16string> names;
    while (FPath* entry = iterator->next()) {
        EXPECT_EQ(iterator->current(), entry);
        EXPECT_EQ(u16(entry->folder()), u"/Drums/");
        names.push_back(fullOf(entry));
    }
    iterator->release();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"/Drums/Kick.wav", u"/Drums/Snare.wav"}));
    EXPECT_EQ(vfs->countFiles(genericPath(u"/Drums", FPath::kFolder), false, false), 2);
}

//------------------------------------------------------------------------------------------------------
// Archive targets and handlers

FFileType& packType() {
    static FFileType type("Test Pack", nullptr, "tpk", "tpk", "application/x-test-pack");
    return type;
}

int madeBy = 0;
FFileSystem* firstHandler(FNPath*) {
    madeBy = 1;
    auto* fs = new MemoryFileSystem;
    fs->addFile(u"/Drums/Kick.wav", "from first");
    return fs;
}
FFileSystem* secondHandler(FNPath*) {
    madeBy = 2;
    return new MemoryFileSystem;
}

class IoVfsArchiveMount : public ::testing::Test {
protected:
    void SetUp() override { clearVfsHandlers(); }
    void TearDown() override { clearVfsHandlers(); }

    IPtr<FNPath> archiveFile() {
        IPtr<FNPath> file(new FNPath(NativeFilesTest::nativePath(temp / "content.tpk")), false);
        file->setFileType(packType());
        return file;
    }

    TemporaryFolder temp;
};

TEST_F(IoVfsArchiveMount, FileWithoutHandlerHasNoTarget) {
    IPtr<FVFileSystem> vfs(new FVFileSystem(archiveFile(), true), false);
    EXPECT_FALSE(vfs->hasTarget());
    IPtr<FPath> kick = genericPath(u"/Drums/Kick.wav");
    EXPECT_EQ(vfs->openStream(kick, FFileSystem::kOpenRead), nullptr);
    EXPECT_FALSE(vfs->exists(kick));
    EXPECT_EQ(vfs->getFileSize(kick), 0);
    EXPECT_EQ(vfs->newIterator(genericPath(u"/", FPath::kFolder), 0), nullptr);
    String volume(u"v");
    EXPECT_FALSE(vfs->getVolumeName(kick, volume));
    EXPECT_EQ(u16(volume), u"v");
}

TEST_F(IoVfsArchiveMount, FirstRegisteredHandlerMakesTheTarget) {
    ASSERT_TRUE(registerVfsHandler(&packType(), &firstHandler));
    ASSERT_TRUE(registerVfsHandler(&packType(), &secondHandler));
    madeBy = 0;
    IPtr<FVFileSystem> vfs(new FVFileSystem(archiveFile(), true), false);
    ASSERT_TRUE(vfs->hasTarget());
    EXPECT_EQ(madeBy, 1);
    // An archive target gets the path unchanged.
    FStream* stream = vfs->openStream(genericPath(u"/Drums/Kick.wav"), FFileSystem::kOpenRead);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "from first");
    EXPECT_TRUE(vfs->closeStream(stream));
    IPtr<FPath> same(vfs->toTargetPath(genericPath(u"/Drums/Kick.wav")), false);
    EXPECT_EQ(fullOf(same), u"/Drums/Kick.wav");
}

TEST_F(IoVfsArchiveMount, GivenTargetIsForwardedAndCopiesShareIt) {
    IPtr<MemoryFileSystem> memory = newMemoryFileSystem();
    memory->addFolder(u"/Drums");
    memory->addFile(u"/Drums/Kick.wav", "k");
    memory->addRef(); // the file system takes over this reference
    IPtr<FVFileSystem> vfs(new FVFileSystem(memory.get(), true), false);
    EXPECT_EQ(vfs->getMountSource(), nullptr);
    EXPECT_FALSE(vfs->removeFile(genericPath(u"/Drums/Kick.wav")));
    EXPECT_EQ(memory->removes, 0);
    vfs->setWritable(true);
    EXPECT_TRUE(vfs->removeFile(genericPath(u"/Drums/Kick.wav")));

    IPtr<FVFileSystem> copy(static_cast<FVFileSystem*>(vfs->clone()), false);
    vfs = nullptr;
    ASSERT_TRUE(copy->hasTarget());
    EXPECT_TRUE(copy->exists(genericPath(u"/Drums", FPath::kFolder)));
}

TEST_F(IoVfsArchiveMount, MountedAsAnArchiveThroughTheManager) {
    ManagerReset reset;
    ASSERT_TRUE(registerVfsHandler(&packType(), &firstHandler));
    IPtr<FVFileSystem> vfs(new FVFileSystem(archiveFile(), true), false);
    ASSERT_TRUE(FArchiveManager::instance().mount(vfs, u"archive", u"VOLUME1"));
    IPtr<FNPath> path = nativeArchivePath(u"archive://VOLUME1/Drums/Kick.wav");
    FStream* stream = FNFileSystem::instance().openStream(path, FFileSystem::kOpenRead);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "from first");
    FNFileSystem::instance().closeStream(stream);
    EXPECT_TRUE(FArchiveManager::instance().unmountFileSystem(vfs));
}

} // namespace
} // namespace Korvane

#include "base/io/vfs/pluginarchivefilesystem.h"

#include "base/core/values/cmtime.h"
#include "base/io/files/ffileiterator.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/paths/fnpath.h"
#include "base/io/vfs/farchivemanager.h"
#include "base/io/vfs/fpluginstreamproxy.h"
#include "base/platform/components/tests/pluginhandlerfakes.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

using NativeFilesTest::nativePath;
using NativeFilesTest::TemporaryFolder;
using NativeFilesTest::writeFile;
using VfsTest::HandlerConfig;
using VfsTest::HandlerRegistration;

const std::vector<std::string> kAll = {"CanRead", "CanWrite", "CanIterate"};

std::vector<uint8> bytesOf(const std::string& text) {
    return std::vector<uint8>(text.begin(), text.end());
}

std::string fullText(FPath* path) {
    return path ? std::string(path->getFullPathText().text8()) : std::string("(null)");
}

class IoRemovablePluginArchive : public ::testing::Test {
protected:
    void SetUp() override { writeFile(folder / "pack.tvfa", "ARCHIVE-BYTES"); }

    IPtr<PluginArchiveFileSystem> create(const std::string& name) {
        FNPath path = nativePath(folder / name);
        return IPtr<PluginArchiveFileSystem>(createPluginArchiveFileSystem(&path), false);
    }

    TemporaryFolder folder;
    HandlerRegistration handlers;
};

TEST_F(IoRemovablePluginArchive, TheFirstHandlerOfTheFileTypeMakesTheFileSystem) {
    HandlerConfig& other = handlers.add("tvfb", kAll);
    HandlerConfig& failing = handlers.add("tvfa", kAll);
    failing.fileTypeResult = kNotImplemented;           // a handler that cannot tell its type is passed over
    HandlerConfig& chosen = handlers.add("TVFA", kAll); // extensions compare lower-cased
    chosen.entries[u"/a.txt"] = bytesOf("x");

    IPtr<PluginArchiveFileSystem> fileSystem = create("pack.tvfa");
    ASSERT_TRUE(fileSystem);
    EXPECT_EQ(other.initialized, 0);
    EXPECT_EQ(failing.initialized, 0);
    EXPECT_EQ(other.alive + failing.alive, 0); // instances tried are released
    EXPECT_EQ(chosen.initialized, 1);
    EXPECT_EQ(chosen.archiveSize, 13); // the handler reads the archive file itself
    EXPECT_EQ(fileSystem->getCapabilities(), PluginArchiveFileSystem::kCanRead | PluginArchiveFileSystem::kCanWrite |
                                                 PluginArchiveFileSystem::kCanIterate);
    EXPECT_STREQ(fileSystem->className(), "FRemovableFileSystem");
    EXPECT_TRUE(fileSystem->isTypeOf("FFileSystem"));
    EXPECT_EQ(fileSystem->isInArchive(nullptr), 1);
    EXPECT_EQ(fileSystem->clone(), nullptr);

    // Dropping it releases the handler without telling it to terminate; terminate does that.
    fileSystem->terminate();
    EXPECT_EQ(chosen.terminated, 1);
    fileSystem.reset();
    EXPECT_EQ(chosen.alive, 0);
    EXPECT_EQ(chosen.terminated, 1);
}

TEST_F(IoRemovablePluginArchive, OnlyTheFirstMatchingHandlerIsTried) {
    struct Case {
        const char* name;
        tresult initializeResult;
        bool makesFileSystem;
        const char* file;
        int expectedInitialized;
    };
    const Case cases[] = {
        {"initialize refused", kResultFalse, true, "pack.tvfa", 1},
        {"no file system", kResultOk, false, "pack.tvfa", 1},
        {"archive file missing", kResultOk, true, "missing.tvfa", 1},
        {"no handler of the type", kResultOk, true, "pack.other", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerRegistration registration;
        HandlerConfig& first = registration.add("tvfa", {"CanRead"});
        first.initializeResult = c.initializeResult;
        first.makesFileSystem = c.makesFileSystem;
        HandlerConfig& second = registration.add("tvfa", {"CanRead"});
        if (c.file == std::string("pack.other")) writeFile(folder / c.file, "x");

        FNPath path = nativePath(folder / c.file);
        IPtr<PluginArchiveFileSystem> fileSystem(createPluginArchiveFileSystem(&path), false);
        EXPECT_FALSE(fileSystem);
        EXPECT_EQ(first.initialized, c.expectedInitialized);
        EXPECT_EQ(first.terminated, 0); // an initialized handler is not told to terminate
        EXPECT_EQ(first.alive, 0);
        EXPECT_EQ(second.created, c.expectedInitialized ? 0 : 1);
        EXPECT_EQ(second.initialized, 0);
    }
    FNPath none;
    EXPECT_EQ(createPluginArchiveFileSystem(nullptr), nullptr);
}

TEST_F(IoRemovablePluginArchive, ReadOnlyArchiveFileLosesWriteCapability) {
    // A file that cannot be opened for writing, even by a privileged user.
    std::error_code error;
    std::filesystem::create_symlink("/proc/sys/kernel/ostype", folder / "readonly.tvfa", error);
    ASSERT_FALSE(error);
    HandlerConfig& handler = handlers.add("tvfa", {"CanRead", "CanWrite"});
    handler.entries[u"/a.txt"] = bytesOf("abc");

    IPtr<PluginArchiveFileSystem> fileSystem = create("readonly.tvfa");
    ASSERT_TRUE(fileSystem);
    EXPECT_NE(handler.archiveSize, -1); // the handler got the file opened for reading
    EXPECT_EQ(fileSystem->getCapabilities(), PluginArchiveFileSystem::kCanRead);
    IPtr<FPath> path(new FPath(ConstString(u"/a.txt"), FPath::kFile), false);
    EXPECT_EQ(fileSystem->createStream(path, FFileSystem::kOpenWrite), nullptr);
    EXPECT_FALSE(fileSystem->removeFile(path));
    EXPECT_TRUE(handler.lastFileSystem->modes.empty());
    EXPECT_TRUE(fileSystem->exists(path));

    // The same handler on a writable file keeps it.
    IPtr<PluginArchiveFileSystem> writable = create("pack.tvfa");
    ASSERT_TRUE(writable);
    EXPECT_EQ(writable->getCapabilities(), PluginArchiveFileSystem::kCanRead | PluginArchiveFileSystem::kCanWrite);
}

TEST_F(IoRemovablePluginArchive, IterateOnlyHandlerListsButDoesNotOpen) {
    HandlerConfig& handler = handlers.add("tvfa", {"CanIterate"});
    handler.entries[u"/Drums/Kick.wav"] = bytesOf("kick");
    IPtr<PluginArchiveFileSystem> fileSystem = create("pack.tvfa");
    ASSERT_TRUE(fileSystem);

    IPtr<FPath> kick(new FPath(ConstString(u"/Drums/Kick.wav"), FPath::kFile), false);
    EXPECT_EQ(fileSystem->openStream(kick, FFileSystem::kOpenRead), nullptr);
    EXPECT_FALSE(fileSystem->exists(kick));
    EXPECT_EQ(fileSystem->getFileSize(kick), -1);
    EXPECT_FALSE(fileSystem->rename(kick, String(u"Snare.wav")));

    IPtr<FPath> drums(new FPath(ConstString(u"/Drums/"), FPath::kFolder), false);
    IPtr<FFileIterator> iterator(fileSystem->newIterator(drums, 7), false);
    ASSERT_TRUE(iterator);
    EXPECT_EQ(handler.lastFileSystem->iteratorOptions, std::vector<uint8>{7});
    EXPECT_STREQ(iterator->className(), "FFileIterator");
    EXPECT_EQ(iterator->clone(), nullptr); // it owns the handler's iterator
    EXPECT_EQ(iterator->getFolder(), drums.get());
    EXPECT_EQ(iterator->current(), nullptr);

    FPath* first = iterator->next();
    EXPECT_EQ(fullText(first), "/Drums/Kick.wav");
    EXPECT_TRUE(first && first->isFile());
    EXPECT_EQ(iterator->current(), first);
    FPath* second = iterator->next();
    EXPECT_NE(second, first); // a new path for every step
    EXPECT_TRUE(second && second->isFolder());
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->current(), nullptr);

    // reset restarts the handler's iterator and steps onto the first entry.
    iterator->reset();
    EXPECT_EQ(fullText(iterator->current()), "/Drums/Kick.wav");

    IPtr<FPath> elsewhere(new FPath(ConstString(u"/Bass/"), FPath::kFolder), false);
    EXPECT_EQ(fileSystem->newIterator(elsewhere, 1), nullptr);
}

TEST_F(IoRemovablePluginArchive, ForwardsOperationsAndAnswersFixedValues) {
    HandlerConfig& handler = handlers.add("tvfa", kAll);
    handler.entries[u"/Drums/Kick.wav"] = bytesOf("kick-bytes");
    IPtr<PluginArchiveFileSystem> fileSystem = create("pack.tvfa");
    ASSERT_TRUE(fileSystem);
    VfsTest::FakeFileSystem& inner = *handler.lastFileSystem;

    IPtr<FPath> kick(new FPath(ConstString(u"/Drums/Kick.wav"), FPath::kFile), false);
    IPtr<FPath> missing(new FPath(ConstString(u"/none"), FPath::kFile), false);

    // Streams: only the low four bits of the mode reach the handler.
    FStream* stream = fileSystem->openStream(kick, FFileSystem::kOpenRead | FFileSystem::kShareRead |
                                                       FFileSystem::kUnbuffered | FFileSystem::kSequentialScan);
    ASSERT_NE(stream, nullptr);
    EXPECT_STREQ(stream->className(), "FPluginStreamProxy");
    char buffer[16] = {};
    EXPECT_EQ(stream->readRaw(buffer, sizeof(buffer)), 10);
    EXPECT_EQ(std::string(buffer, 10), "kick-bytes");
    EXPECT_TRUE(fileSystem->closeStream(stream));
    EXPECT_EQ(fileSystem->openStream(missing, FFileSystem::kOpenRead), nullptr);

    FStream* created = fileSystem->createStream(missing, FFileSystem::kOpenWrite | FFileSystem::kMakeWritable);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->writeRaw("new", 3), 3);
    EXPECT_TRUE(fileSystem->closeStream(created));
    EXPECT_EQ(inner.modes, (std::vector<int32>{5, FFileSystem::kOpenRead, FFileSystem::kOpenWrite}));
    EXPECT_EQ(fileSystem->getOpenStreamCount(), 0);

    EXPECT_TRUE(fileSystem->exists(missing));
    EXPECT_EQ(fileSystem->getFileSize(kick), 10);
    EXPECT_EQ(fileSystem->getFileSize(missing), 3);
    IPtr<FPath> absent(new FPath(ConstString(u"/absent"), FPath::kFile), false);
    EXPECT_EQ(fileSystem->getFileSize(absent), 0); // the handler gives no size
    EXPECT_FALSE(fileSystem->exists(absent));
    EXPECT_TRUE(fileSystem->removeFile(missing));
    EXPECT_FALSE(fileSystem->removeFile(missing));
    EXPECT_TRUE(fileSystem->rename(kick, String(u"Snare.wav")));
    EXPECT_EQ(inner.renamed, u"/Drums/Kick.wav -> Snare.wav");
    EXPECT_TRUE(fileSystem->move(kick, absent, true));
    EXPECT_EQ(inner.moved, u"/Drums/Kick.wav -> /absent (update)");
    EXPECT_FALSE(fileSystem->createFolder(absent)); // the handler answers not implemented

    // Null paths fail without reaching the handler.
    EXPECT_EQ(fileSystem->openStream(nullptr, FFileSystem::kOpenRead), nullptr);
    EXPECT_FALSE(fileSystem->exists(nullptr));
    EXPECT_FALSE(fileSystem->move(nullptr, kick, false));

    String volume;
    CmTime lastWrite, creation;
    String name(u"a:b");
    EXPECT_EQ(fileSystem->copy(kick, absent), nullptr);
    EXPECT_FALSE(fileSystem->setCurrentFolder(kick));
    EXPECT_FALSE(fileSystem->getVolumeName(kick, volume));
    EXPECT_FALSE(fileSystem->removeFolder(kick, true));
    EXPECT_FALSE(fileSystem->getFileTimes(kick, lastWrite, creation));
    EXPECT_EQ(fileSystem->getStreamSize(nullptr), -1);
    EXPECT_EQ(fileSystem->reservedQuery(), 0);
    EXPECT_FALSE(fileSystem->makeValidName(name, 0, false));
    EXPECT_EQ(fileSystem->countFiles(kick, true, true), -1);
}

TEST_F(IoRemovablePluginArchive, OpenStreamsAreCountedAndOutliveTheFileSystem) {
    HandlerConfig& handler = handlers.add("tvfa", {"CanRead"});
    handler.entries[u"/a"] = bytesOf("first");
    handler.entries[u"/b"] = bytesOf("second");
    IPtr<PluginArchiveFileSystem> fileSystem = create("pack.tvfa");
    ASSERT_TRUE(fileSystem);
    IPtr<FPath> a(new FPath(ConstString(u"/a"), FPath::kFile), false);
    IPtr<FPath> b(new FPath(ConstString(u"/b"), FPath::kFile), false);

    IPtr<FStream> first(fileSystem->openStream(a, FFileSystem::kOpenRead), false);
    IPtr<FStream> second(fileSystem->openStream(b, FFileSystem::kOpenRead), false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(fileSystem->getOpenStreamCount(), 2);
    first.reset();
    EXPECT_EQ(fileSystem->getOpenStreamCount(), 1);
    second.reset();
    EXPECT_EQ(fileSystem->getOpenStreamCount(), 0);
    EXPECT_EQ(handler.lastFileSystem->liveStreams, 0);

    // The owner of the file system lets go while a stream is open: the stream keeps it alive and usable,
    // and its handler stream goes before the handler's file system does.
    IPtr<FStream> open(fileSystem->openStream(b, FFileSystem::kOpenRead), false);
    ASSERT_TRUE(open);
    fileSystem.reset();
    EXPECT_EQ(handler.alive, 1);
    char buffer[6];
    EXPECT_EQ(open->readRaw(buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "second");
    open.reset();
    EXPECT_EQ(handler.alive, 0);
    EXPECT_EQ(handler.terminated, 0);
}

} // namespace
} // namespace Korvane

namespace Korvane {
namespace {

// The archive manager makes the file system of a "vfs" path on demand and drops it once it is idle.
TEST_F(IoRemovablePluginArchive, ArchiveManagerMountsOnDemandAndDropsWhenIdle) {
    HandlerConfig& handler = handlers.add("tvfa", {"CanRead"});
    handler.entries[u"/x"] = bytesOf("x");
    PluginArchiveFileSystem::installServices();
    struct Uninstall {
        ~Uninstall() { FArchiveManager::installPluginArchiveServices(nullptr); }
    } uninstall;

    const std::string archiveText = (folder / "pack.tvfa").string();
    String text;
    text.assignFromUtf8(("vfs://" + archiveText + "//Drums/Kick.wav").c_str());
    FNPath entry(text, FPath::kFile);
    FArchiveManager& manager = FArchiveManager::instance();

    IPtr<FFileSystem> found = manager.findArchive(&entry);
    ASSERT_TRUE(found);
    auto* removable = dynamic_cast<PluginArchiveFileSystem*>(found.get());
    ASSERT_NE(removable, nullptr);
    EXPECT_TRUE(manager.isMounted(&entry));
    EXPECT_EQ(manager.findArchive(&entry), found);
    EXPECT_EQ(handler.created, 1);
    EXPECT_EQ(manager.isInArchive(&entry), 1);

    IPtr<FPath> x(new FPath(ConstString(u"/x"), FPath::kFile), false);
    IPtr<FStream> stream(removable->openStream(x, FFileSystem::kOpenRead), false);
    ASSERT_TRUE(stream);
    found.reset();
    manager.dropIdleArchives(); // a stream is open: it stays
    EXPECT_TRUE(manager.isMounted(&entry));
    EXPECT_EQ(handler.terminated, 0);

    stream.reset();
    manager.dropIdleArchives();
    EXPECT_FALSE(manager.isMounted(&entry));
    EXPECT_EQ(handler.terminated, 1);
    EXPECT_EQ(handler.alive, 0);
}

} // namespace
} // namespace Korvane

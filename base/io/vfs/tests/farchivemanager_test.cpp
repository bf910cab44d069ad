#include "base/io/vfs/farchivemanager.h"

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/furl.h"
#include "base/io/vfs/tests/vfstesthelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Korvane {
namespace {

using namespace VfsManagerTest;

constexpr char16 kPackId[] = u"0123456789ABCDEF0123456789ABCDEF";

//------------------------------------------------------------------------------------------------------
// Path rules

struct SplitCase {
    const char16* text;
    bool native; // built as FNPath (scheme and identifier in the folder part) or as a generic FPath
    const char16* scheme;
    const char16* identifier;
    const char16* root;
    const char16* entry;
};

TEST(IoArchiveManagerPaths, SplitsSchemeIdentifierRootAndEntry) {
    const SplitCase cases[] = {
        {u"qevsound://ABCD/Drums/Kick.wav", true, u"qevsound", u"ABCD", u"qevsound://ABCD", u"/Drums/Kick.wav"},
        {u"qevsound://ABCD/Drums/Kick.wav", false, u"qevsound", u"ABCD", u"qevsound://ABCD", u"/Drums/Kick.wav"},
        {u"qevsound://abcd/Drums/Kick.wav", true, u"qevsound", u"ABCD", u"qevsound://ABCD", u"/Drums/Kick.wav"},
        {u"QEVSOUND://abcd/Kick.wav", true, u"QEVSOUND", u"ABCD", u"QEVSOUND://ABCD", u"/Kick.wav"},
        {u"fendrix://F00D/a/b.wav", true, u"fendrix", u"F00D", u"fendrix://F00D", u"/a/b.wav"},
        {u"archive://VOL1/x.krf", false, u"archive", u"VOL1", u"archive://VOL1", u"/x.krf"},
        {u"krf://K/y", false, u"krf", u"K", u"krf://K", u"/y"},
        {u"abcdefghijkl://ID/f", false, u"abcdefghijkl", u"ID", u"abcdefghijkl://ID", u"/f"},
        // The whole text is the root: the entry is the archive's root folder.
        {u"qevsound://ABCD", false, u"qevsound", u"ABCD", u"qevsound://ABCD", u"/"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string(c.native ? "native " : "generic ") + std::to_string(&c - cases));
        IPtr<FPath> path = c.native ? IPtr<FPath>(nativeArchivePath(c.text)) : genericPath(c.text);
        String scheme, identifier, root;
        ASSERT_TRUE(FArchiveManager::getArchiveScheme(path, scheme));
        EXPECT_EQ(u16(scheme), c.scheme);
        ASSERT_TRUE(FArchiveManager::getArchiveId(path, identifier));
        EXPECT_EQ(u16(identifier), c.identifier);
        ASSERT_TRUE(FArchiveManager::getArchiveRootText(path, root));
        EXPECT_EQ(u16(root), c.root);
        IPtr<FPath> entry(FArchiveManager::getArchiveEntryPath(path), false);
        EXPECT_EQ(fullOf(entry), c.entry);
    }
}

TEST(IoArchiveManagerPaths, RefusesTextsWithoutAValidScheme) {
    const char16* texts[] = {
        u"abcdefghijklm://ID/f", // 13 characters
        u"://ID/f",              // empty scheme
        u"dir/qevsound://ID/f",  // a separator comes first
        u"ab:://ID/f",           // the scheme ends with a colon
        u"/home/user/file.wav",  // no scheme at all
        u"qevsound:/ABCD/f",     // one slash only
    };
    for (const char16* text : texts) {
        const std::u16string wide = u16(text);
        SCOPED_TRACE(std::string(wide.begin(), wide.end()));
        IPtr<FPath> path = genericPath(text);
        String scheme, identifier;
        EXPECT_FALSE(FArchiveManager::getArchiveScheme(path, scheme));
        EXPECT_FALSE(FArchiveManager::getArchiveId(path, identifier));
        EXPECT_EQ(FArchiveManager::getArchiveEntryPath(path), nullptr);
    }
    String identifier;
    EXPECT_FALSE(FArchiveManager::getArchiveId(genericPath(u"qevsound:///Drums"), identifier)); // empty identifier
    EXPECT_FALSE(FArchiveManager::getArchiveScheme(nullptr, identifier));
    EXPECT_EQ(FArchiveManager::toArchivePath(nullptr), nullptr);
}

TEST(IoArchiveManagerPaths, FileSchemeRootHasNoIdentifier) {
    String root;
    ASSERT_TRUE(FArchiveManager::getArchiveRootText(genericPath(u"file:///home/a.wav"), root));
    EXPECT_EQ(u16(root), u"file://");
    IPtr<FPath> entry(FArchiveManager::getArchiveEntryPath(genericPath(u"file:///home/a.wav")), false);
    EXPECT_EQ(fullOf(entry), u"/home/a.wav");
}

TEST(IoArchiveManagerPaths, EntryPathsCannotClimbAboveTheRoot) {
    struct Case {
        const char16* text;
        const char16* entry; // null: refused
    } cases[] = {
        {u"qevsound://ABCD/../etc/passwd", nullptr},
        {u"qevsound://ABCD/Drums/../../etc/passwd", nullptr},
        {u"qevsound://ABCD/..", nullptr},
        {u"qevsound://ABCD/Drums/../Kick.wav", u"/Kick.wav"},
        {u"qevsound://ABCD/./Drums//Kick.wav", u"/Drums/Kick.wav"},
    };
    for (const Case& c : cases) {
        for (bool native : {false, true}) {
            IPtr<FPath> path = native ? IPtr<FPath>(nativeArchivePath(c.text)) : genericPath(c.text);
            IPtr<FPath> entry(FArchiveManager::getArchiveEntryPath(path), false);
            if (c.entry) {
                EXPECT_EQ(fullOf(entry), c.entry);
            } else {
                EXPECT_EQ(entry.get(), nullptr) << native;
            }
        }
    }
    // The inner path of a "vfs" path is checked the same way.
    IPtr<FPath> climbing(new FPath(u"x.wav", u"vfs:///Media/a.aaf//../../", FPath::kFile), false);
    EXPECT_EQ(FArchiveManager::getArchiveEntryPath(climbing), nullptr);
}

TEST(IoArchiveManagerPaths, VfsIdentifierIsTheArchiveFilePath) {
    struct Case {
        const char16* folder;
        const char16* identifier; // null: refused
    } cases[] = {
        {u"vfs:///Media/x.aaf//Clips/", u"/Media/x.aaf"},
        {u"vfs:///Media/x.aaf//", u"/Media/x.aaf"},
        // Nested archives: from the start of the text to the last double separator.
        {u"vfs:///Media/x.aaf//Inner/y.aaf//Clips/", u"vfs:///Media/x.aaf//Inner/y.aaf"},
        // Four separators in a row (as in front of a network path) are one opening.
        {u"vfs:////server/x.aaf//Clips/", u"//server/x.aaf"},
        {u"vfs:///Media/x.aaf/", nullptr}, // no closing double separator
    };
    for (const Case& c : cases) {
        IPtr<FPath> path(new FPath(u"A.wav", c.folder, FPath::kFile), false);
        String identifier;
        const bool found = FArchiveManager::getArchiveId(path, identifier);
        if (c.identifier) {
            ASSERT_TRUE(found) << fullOf(path).size();
            EXPECT_EQ(u16(identifier), c.identifier);
        } else {
            EXPECT_FALSE(found) << fullOf(path).size();
        }
    }
    // The entry path of a "vfs" path is its whole text; the identifier keeps its case.
    IPtr<FPath> path(new FPath(u"A.wav", u"vfs:///Media/X.aaf//Clips/", FPath::kFile), false);
    IPtr<FPath> entry(FArchiveManager::getArchiveEntryPath(path), false);
    EXPECT_EQ(fullOf(entry), u"vfs:///Media/X.aaf//Clips/A.wav");
}

TEST(IoArchiveManagerPaths, RootTextsAndPrefixes) {
    const std::pair<const char16*, bool> roots[] = {{u"qevsound://ABCD", true},
                                                    {u"qevsound://ABCD/", true},
                                                    {u"qevsound://ABCD/x", false},
                                                    {u"qevsound://", false},
                                                    {u"qevsound:///", false},
                                                    {u"qevsound://ABCD//", false},
                                                    {u"/", false},
                                                    {u"abcdefghijklm://A", false}};
    for (const auto& [text, expected] : roots)
        EXPECT_EQ(FArchiveManager::isArchiveRootText(text), expected);
    EXPECT_TRUE(FArchiveManager::isArchiveRoot(genericPath(u"fendrix://F00D", FPath::kFolder)));

    const std::pair<const char16*, bool> prefixes[] = {
        {u"qevsound://A/x", true}, {u"fendrix://A/x", true},   {u"krf://A/x", true},    {u"vfs:///a.aaf//x", true},
        {u"archive://A/x", true},  {u"QEVSOUND://A/x", false}, {u"file:///a/x", false}, {u"/qevsound://A", false}};
    for (const auto& [text, expected] : prefixes) {
        EXPECT_EQ(FArchiveManager::hasVirtualFileSystemPrefix(text), expected);
        EXPECT_EQ(isVirtualFileSystemPath(genericPath(text)), expected);
    }
    EXPECT_FALSE(isVirtualFileSystemPath(nullptr));
}

TEST(IoArchiveManagerPaths, PlainFilePathsExceptVfsMediaContainers) {
    const std::pair<const char16*, bool> cases[] = {{u"vfs:///m/x.aaf//Clips/a.aaf", false},
                                                    {u"vfs:///m/x.aaf//Clips/a.mxf", false},
                                                    {u"vfs:///m/x.aaf//Clips/a.AAF", true},
                                                    {u"vfs:///m/x.aaf//Clips/a.wav", true},
                                                    {u"/home/a.aaf", true},
                                                    {u"qevsound://A/a.mxf", true}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(FArchiveManager::isPlainFilePath(genericPath(text)), expected);
    EXPECT_TRUE(FArchiveManager::isPlainFilePath(nullptr));
}

TEST(IoArchiveManagerPaths, UrlsArePercentDecodedIntoAGenericPath) {
    IPtr<FPath> url(new FUrl(ConstString(u"qevsound://ABCD/My%20Drums/K%C3%A9ck.wav")), false);
    IPtr<FPath> converted(FArchiveManager::toArchivePath(url), false);
    ASSERT_TRUE(converted);
    EXPECT_NE(converted.get(), url.get());
    EXPECT_TRUE(converted->folder().isEmpty());
    EXPECT_EQ(u16(converted->name()), u"qevsound://ABCD/My Drums/K\u00e9ck.wav");
    IPtr<FPath> entry(FArchiveManager::getArchiveEntryPath(url), false);
    EXPECT_EQ(fullOf(entry), u"/My Drums/K\u00e9ck.wav");

    IPtr<FPath> plain = genericPath(u"qevsound://ABCD/x");
    IPtr<FPath> same(FArchiveManager::toArchivePath(plain), false);
    EXPECT_EQ(same.get(), plain.get());
}

//------------------------------------------------------------------------------------------------------
// Mounting and resolving

class IoArchiveManager : public ::testing::Test {
protected:
    ManagerReset reset;
    FArchiveManager& manager = FArchiveManager::instance();
};

TEST_F(IoArchiveManager, ResolvesEachSchemeToTheEntryInsideItsArchive) {
    const char16* schemes[] = {u"qevsound", u"fendrix", u"archive", u"krf"};
    const char16* ids[] = {u"11111111111111111111111111111111", u"22222222222222222222222222222222", u"VOLUME3",
                           u"RES4"};
    for (int i = 0; i < 4; ++i) {
        IPtr<MemoryFileSystem> fs = newMemoryFileSystem();
        fs->addFolder(u"/Drums");
        fs->addFile(u"/Drums/Kick.wav", "kick" + std::to_string(i));
        ASSERT_TRUE(manager.mount(fs, schemes[i], ids[i]));
        const std::u16string url = std::u16string(schemes[i]) + u"://" + u16(ids[i]) + u"/Drums/Kick.wav";

        for (IPtr<FPath> path : {IPtr<FPath>(nativeArchivePath(url.c_str())), genericPath(url.c_str())}) {
            IPtr<FFileSystem> found = manager.findArchive(path);
            ASSERT_EQ(found.get(), fs.get());
            IPtr<FPath> entry(FArchiveManager::getArchiveEntryPath(path), false);
            FStream* stream = found->openStream(entry, FFileSystem::kOpenRead);
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(readAll(stream), "kick" + std::to_string(i));
            found->closeStream(stream);
            EXPECT_TRUE(manager.isMounted(path));
        }
        // Through the native file system.
        IPtr<FNPath> native = nativeArchivePath(url.c_str());
        FStream* stream = FNFileSystem::instance().openStream(native, FFileSystem::kOpenRead | FFileSystem::kOpenWrite);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(fs->openModes.back(), FFileSystem::kOpenRead | FFileSystem::kShareRead);
        EXPECT_EQ(readAll(stream), "kick" + std::to_string(i));
        FNFileSystem::instance().closeStream(stream);
        EXPECT_EQ(FNFileSystem::instance().openStream(native, FFileSystem::kOpenRead | FFileSystem::kUnbuffered),
                  nullptr);
        EXPECT_TRUE(FNFileSystem::instance().exists(native));
        String volume;
        EXPECT_TRUE(FNFileSystem::instance().getVolumeName(native, volume));
        EXPECT_EQ(u16(volume), std::u16string(schemes[i]) + u"://" + u16(ids[i]));
        EXPECT_EQ(FNFileSystem::instance().getFileSize(native), 5);
        EXPECT_TRUE(FNFileSystem::instance().folderExists(nativeArchivePath(
            (std::u16string(schemes[i]) + u"://" + u16(ids[i]) + u"/Drums").c_str(), FPath::kFolder)));
        EXPECT_FALSE(FNFileSystem::instance().exists(
            nativeArchivePath((std::u16string(schemes[i]) + u"://" + u16(ids[i]) + u"/Snare.wav").c_str())));
    }
    EXPECT_EQ(manager.countEntries(), 4);
}

TEST_F(IoArchiveManager, UnmountedArchiveGivesNoStream) {
    IPtr<FNPath> path = nativeArchivePath(u"qevsound://0123456789ABCDEF0123456789ABCDEF/Drums/Kick.wav");
    EXPECT_FALSE(manager.findArchive(path));
    EXPECT_FALSE(manager.isMounted(path));
    EXPECT_EQ(manager.isInArchive(path), 0);
    EXPECT_EQ(manager.newArchiveIterator(path), nullptr);
    EXPECT_EQ(manager.getRootFolder(kPackId), nullptr);
    FNFileSystem& native = FNFileSystem::instance();
    EXPECT_EQ(native.openStream(path, FFileSystem::kOpenRead), nullptr);
    EXPECT_FALSE(native.exists(path));
    EXPECT_EQ(native.getFileSize(path), 0);
    EXPECT_EQ(native.isInArchive(path), 0);
    EXPECT_EQ(native.newIterator(path, 0), nullptr);
    // A later mount makes it reachable; an unmount takes it away again.
    IPtr<MemoryFileSystem> fs = newMemoryFileSystem();
    fs->addFile(u"/Drums/Kick.wav", "k");
    ASSERT_TRUE(manager.mount(fs, u"qevsound", kPackId));
    EXPECT_TRUE(manager.findArchive(path));
    ASSERT_TRUE(manager.unmount(u"qevsound", kPackId, false));
    EXPECT_FALSE(manager.findArchive(path));
    EXPECT_EQ(native.openStream(path, FFileSystem::kOpenRead), nullptr);
}

TEST_F(IoArchiveManager, MountRefusesMissingPartsAndFindsAnySpellingOfTheIdentifier) {
    IPtr<MemoryFileSystem> fs = newMemoryFileSystem();
    EXPECT_FALSE(manager.mount(nullptr, u"qevsound", u"abcd"));
    EXPECT_FALSE(manager.mount(fs, u"", u"abcd"));
    EXPECT_FALSE(manager.mount(fs, u"qevsound", u""));
    EXPECT_EQ(manager.countEntries(), 0);

    ASSERT_TRUE(manager.mount(fs, u"qevsound", u"abcd"));
    for (const char16* text : {u"qevsound://ABCD/x", u"qevsound://abcd/x", u"QEVSOUND://aBcD/x", u"krf://abcd/x"})
        EXPECT_EQ(manager.findArchive(genericPath(text)).get(), fs.get());
    IPtr<FNPath> root(manager.getRootFolder(u"abcd"), false);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isFolder());
    EXPECT_EQ(fullOf(root), u"qevsound://ABCD");

    // A second mount under the same identifier keeps the first file system.
    IPtr<MemoryFileSystem> other = newMemoryFileSystem();
    ASSERT_TRUE(manager.mount(other, u"fendrix", u"ABCD"));
    EXPECT_EQ(manager.findArchive(genericPath(u"qevsound://ABCD/x")).get(), fs.get());
    EXPECT_EQ(manager.countEntries(), 1);
}

TEST_F(IoArchiveManager, MountCountsAndForcedUnmount) {
    IPtr<MemoryFileSystem> fs = newMemoryFileSystem();
    IPtr<FPath> path = genericPath(u"qevsound://0123456789ABCDEF0123456789ABCDEF/x");
    const uint32 before = fs->addRef() - 1;
    fs->release();
    ASSERT_TRUE(manager.mount(fs, u"qevsound", kPackId));
    ASSERT_TRUE(manager.mount(fs, u"qevsound", kPackId));
    EXPECT_FALSE(manager.unmount(u"qevsound", kPackId, false)); // 2 -> 1
    EXPECT_TRUE(manager.isMounted(path));
    EXPECT_FALSE(manager.unmount(u"fendrix", kPackId, false)); // scheme must match
    EXPECT_TRUE(manager.unmount(u"qevsound", u"0123456789abcdef0123456789abcdef", false));
    EXPECT_FALSE(manager.isMounted(path));
    EXPECT_FALSE(manager.unmount(u"qevsound", kPackId, false));

    ASSERT_TRUE(manager.mount(fs, u"qevsound", kPackId));
    ASSERT_TRUE(manager.mount(fs, u"qevsound", kPackId));
    EXPECT_TRUE(manager.unmount(u"qevsound", kPackId, true));
    EXPECT_FALSE(manager.isMounted(path));
    // Every reference the manager took was given back.
    EXPECT_EQ(fs->addRef() - 1, before);
    fs->release();
}

TEST_F(IoArchiveManager, UnmountOfATextIdentifierRemovesOnlyThatArchive) {
    // Identifiers that are not 16-byte identifiers must not all read as the same (zero) identifier.
    IPtr<MemoryFileSystem> first = newMemoryFileSystem();
    IPtr<MemoryFileSystem> second = newMemoryFileSystem();
    ASSERT_TRUE(manager.mount(first, u"archive", u"VOLUME-A"));
    ASSERT_TRUE(manager.mount(second, u"archive", u"VOLUME-B"));
    for (const char16* id : {u"VOLUME-A", u"VOLUME-B"}) {
        const char16* other = id[7] == u'A' ? u"archive://VOLUME-B/x" : u"archive://VOLUME-A/x";
        const char16* self = id[7] == u'A' ? u"archive://VOLUME-A/x" : u"archive://VOLUME-B/x";
        EXPECT_TRUE(manager.unmount(u"archive", id, false));
        EXPECT_FALSE(manager.isMounted(genericPath(self)));
        EXPECT_TRUE(manager.isMounted(genericPath(other)));
        ASSERT_TRUE(manager.mount(id[7] == u'A' ? first.get() : second.get(), u"archive", id));
    }
    EXPECT_FALSE(manager.unmount(u"archive", u"VOLUME-C", false));
    EXPECT_EQ(manager.countEntries(), 2);
}

TEST_F(IoArchiveManager, UnmountFileSystemAndRootFolders) {
    IPtr<MemoryFileSystem> a = newMemoryFileSystem();
    IPtr<MemoryFileSystem> b = newMemoryFileSystem();
    IPtr<MemoryFileSystem> v = newMemoryFileSystem();
    IPtr<MemoryFileSystem> w = newMemoryFileSystem();
    ASSERT_TRUE(manager.mount(a, u"qevsound", kPackId));
    ASSERT_TRUE(manager.mount(b, u"archive", u"VOL"));
    ASSERT_TRUE(manager.mount(v, u"vfs", u"/media/x.aaf"));                 // not listed
    ASSERT_TRUE(manager.mount(w, u"vfs", u"vfs:///media/x.aaf//in/y.aaf")); // listed by its identifier

    CmLinkedList list;
    list.setOwnership(true);
    manager.collectRootFolders(list);
    std::vector<std::u16string> texts;
    for (int32 i = 0; i < list.count(); ++i) {
        auto* folder = static_cast<FNPath*>(list.at(i));
        EXPECT_TRUE(folder->isFolder());
        texts.push_back(fullOf(folder));
    }
    std::sort(texts.begin(), texts.end());
    const std::vector<std::u16string> expected = {u"archive://VOL", u"qevsound://0123456789ABCDEF0123456789ABCDEF",
                                                  u"vfs:///media/x.aaf//in/y.aaf"};
    EXPECT_EQ(texts, expected);

    EXPECT_TRUE(manager.unmountFileSystem(b));
    EXPECT_FALSE(manager.unmountFileSystem(b));
    EXPECT_FALSE(manager.isMounted(genericPath(u"archive://VOL/x")));
    EXPECT_EQ(manager.countEntries(), 3);
}

TEST_F(IoArchiveManager, IsMountedTextAndMountWithUid) {
    IPtr<MemoryFileSystem> fs = newMemoryFileSystem();
    const uint8 uid[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                           0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    ASSERT_TRUE(manager.mountWithUid(fs, u"qevsound", uid));
    EXPECT_EQ(manager.countEntries(), 1);
    EXPECT_TRUE(manager.isMounted(genericPath(u"qevsound://0123456789ABCDEF0123456789ABCDEF/x")));
    EXPECT_TRUE(manager.isMountedText(u"qevsound://0123456789abcdef0123456789abcdef/Drums"));
    EXPECT_FALSE(manager.isMountedText(u"qevsound://FFFF/Drums"));
    EXPECT_FALSE(manager.isMountedText(u"no separator"));
}

TEST_F(IoArchiveManager, IteratesAnArchiveFolderThroughThePluginServices) {
    IPtr<MemoryFileSystem> fs = newMemoryFileSystem();
    fs->addFolder(u"/Drums");
    ASSERT_TRUE(manager.mount(fs, u"qevsound", u"ABCD"));
    IPtr<FNPath> folder = nativeArchivePath(u"qevsound://ABCD/Drums", FPath::kFolder);
    EXPECT_EQ(manager.newArchiveIterator(folder), nullptr); // no wrapper installed

    static FFileSystem* seenSystem;
    static std::u16string seenFolder, seenRoot;
    PluginArchiveServices services;
    services.newUrlWrapperIterator = [](FFileSystem* system, FPath* entry, const String& root) -> FFileIterator* {
        seenSystem = system;
        seenFolder = fullOf(entry);
        seenRoot = u16(root);
        return new FFileIterator(entry);
    };
    FArchiveManager::installPluginArchiveServices(&services);
    FFileIterator* iterator = FNFileSystem::instance().newIterator(folder, 0);
    ASSERT_NE(iterator, nullptr);
    iterator->release();
    EXPECT_EQ(seenSystem, fs.get());
    EXPECT_EQ(seenFolder, u"/Drums");
    EXPECT_EQ(seenRoot, u"qevsound://ABCD");
}

TEST_F(IoArchiveManager, VfsPathsMountAPluginArchiveOnDemand) {
    static int created;
    static std::u16string archiveFile;
    created = 0;
    IPtr<FNPath> path(new FNPath(ConstString(u"vfs:///media/x.aaf//Clips/A.wav"), FPath::kFile), false);
    IPtr<FPath> generic(new FPath(u"A.wav", u"vfs:///media/x.aaf//Clips/", FPath::kFile), false);
    String identifier;
    ASSERT_TRUE(FArchiveManager::getArchiveId(path, identifier)); // the native form keeps its double separators
    EXPECT_EQ(u16(identifier), u"/media/x.aaf");
    // Without a handler nothing is mounted and the next call tries again.
    EXPECT_FALSE(manager.findArchive(generic));
    PluginArchiveServices services;
    services.createPluginArchiveFileSystem = [](FNPath* file) -> FFileSystem* {
        ++created;
        archiveFile = fullOf(file);
        auto* fs = new MemoryFileSystem;
        fs->addFile(u"vfs:///media/x.aaf//Clips/A.wav", "clip");
        return fs;
    };
    FArchiveManager::installPluginArchiveServices(&services);
    IPtr<FFileSystem> found = manager.findArchive(generic);
    ASSERT_TRUE(found);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(archiveFile, u"/media/x.aaf");
    EXPECT_EQ(manager.findArchive(generic).get(), found.get()); // mounted: made once
    EXPECT_EQ(created, 1);
    IPtr<FPath> entry(FArchiveManager::getArchiveEntryPath(generic), false);
    FStream* stream = found->openStream(entry, FFileSystem::kOpenRead);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "clip");
    found->closeStream(stream);
    // The native file system reaches the same entry.
    stream = FNFileSystem::instance().openStream(path, FFileSystem::kOpenRead);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "clip");
    FNFileSystem::instance().closeStream(stream);
    EXPECT_TRUE(manager.unmountFileSystem(found));
}

TEST_F(IoArchiveManager, DropIdleArchivesAsksThePluginLayer) {
    IPtr<MemoryFileSystem> idle = newMemoryFileSystem();
    IPtr<MemoryFileSystem> busy = newMemoryFileSystem();
    IPtr<MemoryFileSystem> twice = newMemoryFileSystem();
    ASSERT_TRUE(manager.mount(idle, u"archive", u"IDLE"));
    ASSERT_TRUE(manager.mount(busy, u"archive", u"BUSY"));
    ASSERT_TRUE(manager.mount(twice, u"archive", u"TWICE"));
    ASSERT_TRUE(manager.mount(twice, u"archive", u"TWICE"));
    busy->openStreams = 1;
    PluginArchiveServices services;
    services.terminateIfIdle = [](FFileSystem* fs) { return static_cast<MemoryFileSystem*>(fs)->openStreams == 0; };
    FArchiveManager::installPluginArchiveServices(&services);
    manager.dropIdleArchives();
    EXPECT_FALSE(manager.isMountedText(u"archive://IDLE"));
    EXPECT_TRUE(manager.isMountedText(u"archive://BUSY"));
    EXPECT_TRUE(manager.isMountedText(u"archive://TWICE"));
}

TEST_F(IoArchiveManager, NativeFileSystemJudgesArchiveRoots) {
    FNFileSystem& native = FNFileSystem::instance();
    EXPECT_TRUE(native.isRootText(u"qevsound://ABCD"));
    EXPECT_TRUE(native.isRootText(u"qevsound://ABCD/"));
    EXPECT_FALSE(native.isRootText(u"qevsound://ABCD/Drums"));
    EXPECT_TRUE(native.isAbsolutePath(nativeArchivePath(u"qevsound://ABCD/Drums")));
    EXPECT_TRUE(nativeArchivePath(u"qevsound://ABCD", FPath::kFolder)->isRoot());
}

// A stream that keeps its file system alive, as archive streams do.
class HoldingStream : public FilesTest::EntryStream {
public:
    HoldingStream(std::vector<uint8>* bytes, FFileSystem* owner) : EntryStream(bytes, 0), owner(owner) {}
    IPtr<FFileSystem> owner;
};

// A read-only file system whose every file holds the same bytes; safe to read from many threads.
class ConstantFileSystem : public FFileSystem {
public:
    KR_DECLARE_CLASS(ConstantFileSystem, FFileSystem)
    explicit ConstantFileSystem(std::atomic<int>* alive) : alive(alive) { ++*alive; }
    ~ConstantFileSystem() override { --*alive; }
    FStream* openStream(FPath* path, int32, int32*) override {
        return path ? new HoldingStream(&bytes, this) : nullptr;
    }
    bool closeStream(FStream* stream) override {
        if (stream) stream->release();
        return stream != nullptr;
    }
    std::vector<uint8> bytes{'d', 'a', 't', 'a'};
    std::atomic<int>* alive;
};

TEST_F(IoArchiveManager, MountAndUnmountWhileOtherThreadsRead) {
    std::atomic<int> alive{0};
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> badReads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            IPtr<FNPath> path = nativeArchivePath(u"qevsound://0123456789ABCDEF0123456789ABCDEF/Drums/Kick.wav");
            while (!stop.load()) {
                // Found or not: a file system found stays alive while it is used.
                if (IPtr<FFileSystem> fs = manager.findArchive(path)) {
                    IPtr<FPath> entry(FArchiveManager::getArchiveEntryPath(path), false);
                    FStream* stream = fs->openStream(entry, FFileSystem::kOpenRead);
                    if (!stream || readAll(stream) != "data") ++badReads;
                    fs->closeStream(stream);
                    ++reads;
                }
                FStream* stream = FNFileSystem::instance().openStream(path, FFileSystem::kOpenRead);
                if (stream) {
                    if (readAll(stream) != "data") ++badReads;
                    FNFileSystem::instance().closeStream(stream);
                }
                manager.isMounted(path);
            }
        });
    }
    for (int round = 0; round < 300; ++round) {
        IPtr<ConstantFileSystem> fs(new ConstantFileSystem(&alive), false);
        ASSERT_TRUE(manager.mount(fs, u"qevsound", kPackId));
        ASSERT_TRUE(manager.mount(fs, u"qevsound", kPackId));
        std::this_thread::yield();
        EXPECT_FALSE(manager.unmount(u"qevsound", kPackId, false));
        if (round % 2) {
            EXPECT_TRUE(manager.unmountFileSystem(fs));
        } else {
            EXPECT_TRUE(manager.unmount(u"qevsound", kPackId, false));
        }
    }
    // Keep the archive mounted until every reader has read through it at least once.
    IPtr<ConstantFileSystem> last(new ConstantFileSystem(&alive), false);
    ASSERT_TRUE(manager.mount(last, u"qevsound", kPackId));
    while (reads.load() < 8)
        std::this_thread::yield();
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_TRUE(manager.unmount(u"qevsound", kPackId, true));
    last = nullptr;
    EXPECT_EQ(alive.load(), 0); // every file system was released
}

TEST_F(IoArchiveManager, ReleasedInstanceIsRemadeEmpty) {
    IPtr<MemoryFileSystem> fs = newMemoryFileSystem();
    ASSERT_TRUE(FArchiveManager::instance().mount(fs, u"qevsound", u"ABCD"));
    FArchiveManager::releaseInstance();
    EXPECT_EQ(FArchiveManager::instance().countEntries(), 0);
}

} // namespace
} // namespace Korvane

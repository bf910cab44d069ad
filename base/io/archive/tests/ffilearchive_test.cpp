#include "base/io/archive/ffilearchive.h"

#include "base/io/archive/fresourcearchive.h"
#include "base/io/archive/tests/resourcearchivetesthelpers.h"
#include "base/io/files/fnfilesystem.h"
#include "base/os/file/pathservices.h"

#include <gtest/gtest.h>

#include <limits>

namespace Korvane {
namespace {

using namespace ArchiveTest;

class IoFileArchive : public ::testing::Test {
protected:
    void SetUp() override { archiveFile = folder / "names.krf"; }

    IPtr<FResourceArchive> openHandMade(const std::vector<HandRecord>& records, const std::string& data) {
        writeBytes(archiveFile, handMadeArchive(records, data));
        FNPath path = nativePath(archiveFile);
        IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
        EXPECT_TRUE(archive->open());
        return archive;
    }

    TemporaryFolder folder;
    fs::path archiveFile;
};

// Bytes 23.. of the hand-made archives: "0123456789".
const std::string kData = "0123456789";

TEST_F(IoFileArchive, RemovedEntriesAreGoneThoughTheirDataStays) {
    IPtr<FResourceArchive> archive = openHandMade({{2 | 8, 23, 4, "a.txt"}, {2 | 8, 27, 6, "b.txt"}}, kData);
    IPtr<FPath> a = entryPath("a.txt");
    EXPECT_TRUE(archive->exists(a));
    EXPECT_EQ(archive->getFileSize(a), 4);
    EXPECT_TRUE(archive->removeFile(a));
    EXPECT_FALSE(archive->exists(a));
    EXPECT_EQ(archive->openStream(a, FFileSystem::kOpenRead), nullptr);
    EXPECT_FALSE(archive->removeFile(entryPath("missing")));
}

TEST_F(IoFileArchive, FindsIgnoringCaseAndTrailingBlanksAndAfterRename) {
    IPtr<FResourceArchive> archive =
        openHandMade({{1 | 8, 0, 0, "Dir"}, {2 | 8, 23, 4, "File.txt"}, {1 | 8, 0, 0, ".."}}, kData);
    EXPECT_NE(archive->findNode(entryPath("dir/file.TXT")), nullptr);
    EXPECT_NE(archive->findNode(entryPath("Dir /File.txt ")), nullptr);
    EXPECT_TRUE(archive->rename(entryPath("dir/file.txt"), String("FILE.txt")));
    EXPECT_NE(archive->findNode(entryPath("Dir/File.txt")), nullptr);
    EXPECT_NE(archive->findNode(entryPath("Dir/FILE.TXT")), nullptr);
    EXPECT_EQ(archive->findNode(entryPath("Dir/Other.txt")), nullptr);
}

TEST_F(IoFileArchive, InterleavedEntryStreamsOnTheSharedStreamReadTheirOwnBytes) {
    IPtr<FResourceArchive> archive = openHandMade({{2 | 8, 23, 5, "low"}, {2 | 8, 28, 5, "high"}}, kData);
    FStream* low = archive->openStream(entryPath("low"), FFileSystem::kOpenRead);
    FStream* high = archive->openStream(entryPath("high"), FFileSystem::kOpenRead);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(archive->getStreamSize(low), 5);
    std::string a, b;
    char c;
    for (int i = 0; i < 6; ++i) {
        if (low->readRaw(&c, 1) == 1) a += c;
        if (high->readRaw(&c, 1) == 1) b += c;
    }
    EXPECT_EQ(a, "01234");
    EXPECT_EQ(b, "56789");
    EXPECT_EQ(low->seek(-2, FStreamer::kSeekEnd), 3);
    EXPECT_EQ(readAll(low), "34");
    archive->closeStream(low);
    archive->closeStream(high);
}

TEST_F(IoFileArchive, OwnHandlesGiveSubStreams) {
    IPtr<FResourceArchive> archive = openHandMade({{2 | 8, 25, 3, "mid"}}, kData);
    archive->setOptions(archive->getOptions() | FFileArchive::kOwnFileHandles);
    FStream* mid = archive->openStream(entryPath("mid"), FFileSystem::kOpenRead);
    ASSERT_NE(mid, nullptr);
    EXPECT_TRUE(mid->isTypeOf("FFileArchiveSubStream"));
    EXPECT_EQ(readAll(mid), "234");
    archive->closeStream(mid);
}

TEST_F(IoFileArchive, ExtractsTheWholeTreeWithoutAnExtraFolder) {
    IPtr<FResourceArchive> archive = openHandMade(
        {{2 | 8, 23, 2, "top.txt"}, {1 | 8, 0, 0, "sub"}, {2 | 8, 25, 3, "in.txt"}, {1 | 8, 0, 0, ".."}}, kData);
    fs::create_directories(folder / "out");
    FNPath out = nativePath(folder / "out", FPath::kFolder);
    ASSERT_TRUE(archive->extractFolder(entryPath("", FPath::kFolder), &out, nullptr));
    EXPECT_EQ(readFile(folder / "out" / "top.txt"), "01");
    EXPECT_EQ(readFile(folder / "out" / "sub" / "in.txt"), "234");
}

// Names that would leave the target folder: listed, but never written to disk.
TEST_F(IoFileArchive, RefusesEntryNamesThatLeaveTheirRoot) {
    struct Case {
        std::vector<HandRecord> records;
        std::string entry; // as found (a name with separators is one entry name)
    };
    const std::vector<Case> cases = {
        {{{2 | 8, 23, 4, ".."}}, ".."},
        {{{2 | 8, 23, 4, "."}}, "."},
        {{{1 | 8, 0, 0, ".."}, {2 | 8, 23, 4, "x"}, {1 | 8, 0, 0, ".."}}, ""}, // a folder ".." cannot be made
        {{{1 | 8, 0, 0, "d"}, {2 | 8, 23, 4, "../../escape"}, {1 | 8, 0, 0, ".."}}, "d/../../escape"},
        {{{2 | 8, 23, 4, "/abs"}}, "/abs"},
        {{{2 | 8, 23, 4, "..\\..\\escape"}}, "..\\..\\escape"},
    };
    fs::create_directories(folder / "out" / "target");
    FNPath target = nativePath(folder / "out" / "target", FPath::kFolder);
    for (const Case& c : cases) {
        writeBytes(archiveFile, handMadeArchive(c.records, kData));
        FNPath path = nativePath(archiveFile);
        IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
        if (!archive->open()) continue; // refusing the whole archive is fine too
        EXPECT_FALSE(archive->extractFolder(entryPath("", FPath::kFolder), &target, nullptr)) << c.entry;
        // The raw entry whose name holds separators or dots, found by walking the tree.
        for (CmILink* link = archive->getRoot()->getChildren().getFirst(); link; link = link->getNext()) {
            auto* node = static_cast<FFileArchiveNode*>(link);
            FFileArchiveNode* file =
                node->isFolder() ? static_cast<FFileArchiveNode*>(node->getChildren().getFirst()) : node;
            if (!file || file->isFolder()) continue;
            EXPECT_FALSE(file->hasSafeNames()) << c.entry;
            IPtr<FPath> entry(file->makeEntryPath(), false);
            EXPECT_FALSE(archive->extractFile(entry, &target, nullptr)) << c.entry;
        }
    }
    // Nothing landed anywhere below or beside the target.
    size_t written = 0;
    for (auto& item : fs::recursive_directory_iterator(folder / "out"))
        written += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(fs::exists(folder / "escape"));
    EXPECT_FALSE(fs::exists("/abs"));

    // Writing such an entry into the cache is refused too.
    IPtr<FResourceArchive> archive = openHandMade({{2 | 8, 23, 4, "ok"}}, kData);
    IPtr<FFileArchiveNode> evil(archive->newEntry(false), false);
    evil->setName(String("../../escape"));
    evil->addRef();
    archive->getRoot()->addChild(evil);
    IPtr<FPath> evilPath(evil->makeEntryPath(), false);
    FStream* written2 = archive->openStream(evilPath, FFileSystem::kOpenWrite | FFileSystem::kOpenRead);
    if (written2) archive->closeStream(written2);
    EXPECT_FALSE(evil->isInCache());
}

TEST_F(IoFileArchive, CacheFolderIsPrivateAndGoesWithTheArchive) {
    fs::path cacheFolder;
    {
        IPtr<FResourceArchive> archive = openHandMade({{2 | 8, 23, 4, "a.txt"}}, kData);
        FStream* stream = archive->openStream(entryPath("a.txt"), FFileSystem::kOpenRead | FFileSystem::kOpenWrite);
        ASSERT_NE(stream, nullptr);
        stream->seek(0, FStreamer::kSeekEnd);
        stream->writeRaw("!", 1);
        archive->closeStream(stream);
        auto* node = archive->findNode(entryPath("a.txt"));
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->isInCache());
        EXPECT_EQ(archive->getFileSize(entryPath("a.txt")), 5);
        FStream* again = archive->openStream(entryPath("a.txt"), FFileSystem::kOpenRead);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(readAll(again), "0123!");
        archive->closeStream(again);

        cacheFolder = fs::u8path(fullText(*archive->getCacheFolder()));
        ASSERT_TRUE(fs::is_directory(cacheFolder));
        EXPECT_EQ(fs::status(cacheFolder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(fs::status(cacheFolder.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(cacheFolder.parent_path().filename(), "~Cache");
    }
    EXPECT_FALSE(fs::exists(cacheFolder));
}

TEST_F(IoFileArchive, CachePathsLongerThan260CharactersAreRefused) {
    IPtr<FResourceArchive> archive = openHandMade({{2 | 8, 23, 4, "a"}}, kData);
    FNPath* cache = archive->getCacheFolder();
    ASSERT_NE(cache, nullptr);
    const size_t base = fullText(*cache).size() + 1; // plus the separator
    ASSERT_LT(base, 250u);
    const std::string fits(260 - base, 'f');
    const std::string tooLong(261 - base, 'l');
    FStream* ok = archive->createStream(entryPath(fits), FFileSystem::kOpenWrite);
    EXPECT_NE(ok, nullptr);
    if (ok) archive->closeStream(ok);
    EXPECT_EQ(archive->createStream(entryPath(tooLong), FFileSystem::kOpenWrite), nullptr);
}

TEST(IoFileArchiveHash, PersistentCacheHashFollowsTheRecurrence) {
    EXPECT_EQ(FFileArchive::cacheHash(String(u"")), 0u);
    EXPECT_EQ(FFileArchive::cacheHash(String(u"A")), 65u);
    EXPECT_EQ(FFileArchive::cacheHash(String(u"AB")), (65u * 64 + 66) % 65535);
    uint32_t expected = 0;
    for (char c : std::string("/tmp/some/long/archive/name.krf"))
        expected = (expected * 64 + c) % 65535;
    EXPECT_EQ(FFileArchive::cacheHash(String(u"/tmp/some/long/archive/name.krf")), expected);
}

// The protected progress set-up of long archive operations.
struct ProgressProbe : FFileArchive {
    using FFileArchive::beginProgress;
    using FFileArchive::endProgress;
};

class RangeHook : public UProgressHook {
public:
    void setMaximum(int32 value) override { maximum = value; }
    int32 maximum = -1;
};

// Totals are summed from sizes an archive file states: even the largest must give a range within 32 bits
// and a scale that did not overflow on the way.
TEST(IoFileArchiveProgress, ScaleBringsAnyTotalWithin32Bits) {
    struct Case {
        int64 total;
        int32 scale;
        int32 maximum;
    };
    const int64 kMax = FFileSystem::kMaxProgressValue;
    for (const Case& c :
         {Case{0, 1, 0}, Case{-7, 1, 0}, Case{kMax, 1, static_cast<int32>(kMax)},
          Case{kMax + 1, 10, static_cast<int32>((kMax + 1) / 10)}, Case{kMax * 1000, 1000, static_cast<int32>(kMax)},
          Case{std::numeric_limits<int64>::max(), 1000000000, static_cast<int32>(kMax)}}) {
        RangeHook hook;
        uint8 cancel = 0;
        ProgressProbe::beginProgress(&hook, c.total, cancel);
        EXPECT_EQ(hook.getScale(), c.scale) << c.total;
        EXPECT_EQ(hook.maximum, c.maximum) << c.total;
        EXPECT_TRUE(hook.isActive());
        EXPECT_EQ(hook.getCancelFlag(), &cancel);
        ProgressProbe::endProgress(&hook);
        EXPECT_FALSE(hook.isActive());
        EXPECT_EQ(hook.getCancelFlag(), nullptr);
    }
    uint8 cancel = 0;
    ProgressProbe::beginProgress(nullptr, 1, cancel); // no hook: nothing to do
    ProgressProbe::endProgress(nullptr);
}

} // namespace
} // namespace Korvane

#include "base/io/archive/fresourcearchive.h"

#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/tests/resourcearchivetesthelpers.h"
#include "base/io/compression/fcompressionstream.h"
#include "base/io/compression/zlibengine.h"
#include "base/io/files/fnfilesystem.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

namespace Korvane {
namespace {

using namespace ArchiveTest;

// One record of a version 3 directory, read here without the archive class.
struct RawRecord {
    uint32_t flags;
    int64_t offset, stored, uncompressed;
    std::string name;
};

std::vector<RawRecord> rawRecords(const std::vector<uint8_t>& file) {
    std::vector<RawRecord> out;
    const size_t size = file.size();
    const uint32_t directorySize = u32At(file, size - 16);
    const uint32_t count = u32At(file, size - 12);
    const uint32_t trailer = u32At(file, size - 8);
    size_t at = size - trailer - directorySize;
    auto u64 = [&](size_t p) {
        return static_cast<int64_t>(u32At(file, p) | static_cast<uint64_t>(u32At(file, p + 4)) << 32);
    };
    for (uint32_t i = 0; i < count; ++i) {
        RawRecord record{};
        record.flags = u32At(file, at);
        record.offset = u64(at + 4);
        record.stored = u64(at + 12);
        at += 20;
        record.uncompressed = record.stored;
        if (record.flags & 4) {
            record.uncompressed = u64(at);
            at += 8;
        }
        while (file[at])
            record.name += static_cast<char>(file[at++]);
        ++at;
        out.push_back(record);
    }
    return out;
}

class IoResourceArchive : public ::testing::Test {
protected:
    void SetUp() override {
        ZLib::ZLibEngine::registerEngine();
        makeSampleFolder(folder / "source");
        archiveFile = folder / "sample.krf";
    }

    // Builds the sample folder into the archive file; compressed with the default engine when asked.
    void build(bool compress, int32 extraFlags = 0) {
        FNPath path = nativePath(archiveFile);
        FNPath source = nativePath(folder / "source", FPath::kFolder);
        IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
        const int32 flags = FResourceArchive::kRecursive | (compress ? FResourceArchive::kCompress : 0) | extraFlags;
        ASSERT_TRUE(archive->buildFromFolder(&source, flags, nullptr, nullptr));
        if (compress) {
            ASSERT_NE(archive->getEngine(), nullptr);
        }
    }

    IPtr<FResourceArchive> reopen() {
        FNPath path = nativePath(archiveFile);
        IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
        EXPECT_TRUE(archive->open());
        return archive;
    }

    TemporaryFolder folder;
    fs::path archiveFile;
};

TEST_F(IoResourceArchive, BuildsCompressedReopensListsAndReadsEveryEntryBack) {
    build(true);
    const std::vector<uint8_t> file = fileBytes(archiveFile);
    ASSERT_GT(file.size(), 48u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 23), "Korvane Resource File\r\n");
    EXPECT_EQ(std::string(file.end() - 4, file.end()), "KRF3");
    EXPECT_EQ(u32At(file, file.size() - 8), 48u);

    IPtr<FResourceArchive> archive = reopen();
    ASSERT_TRUE(archive->isOpen());
    EXPECT_EQ(archive->getVersion(), 3);
    ASSERT_NE(archive->getEngine(), nullptr);

    std::vector<std::string> listed;
    IPtr<FPath> top = entryPath("", FPath::kFolder);
    listFiles(*archive, top, "", listed);
    std::vector<std::string> expected;
    for (const auto& [name, content] : sampleFiles())
        expected.push_back(name);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected); // the empty file is not taken

    int compressed = 0;
    for (const auto& [name, content] : sampleFiles()) {
        IPtr<FPath> path = entryPath(name);
        auto* entry = static_cast<FResourceEntry*>(archive->findNode(path));
        ASSERT_NE(entry, nullptr) << name;
        compressed += (entry->flags & FResourceEntry::kCompressed) ? 1 : 0;
        FStream* stream = archive->openStream(path, FFileSystem::kOpenRead);
        ASSERT_NE(stream, nullptr) << name;
        EXPECT_EQ(archive->getStreamSize(stream), static_cast<int64>(content.size())) << name;
        EXPECT_EQ(readAll(stream), content) << name;
        archive->closeStream(stream);
    }
    EXPECT_GE(compressed, 4);
    // Random bytes and the 10-byte entry do not compress: stored as they are, without flag 4.
    for (const char* name : {"noise.bin", "sub/tiny.dat"}) {
        IPtr<FPath> path = entryPath(name);
        auto* entry = static_cast<FResourceEntry*>(archive->findNode(path));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->flags & FResourceEntry::kCompressed, 0) << name;
        EXPECT_EQ(entry->storedSize, entry->uncompressedSize);
    }
}

TEST_F(IoResourceArchive, CompressedEntriesInflateWithZlibItself) {
    build(true);
    const std::vector<uint8_t> file = fileBytes(archiveFile);
    std::map<std::string, std::string> contents;
    for (const auto& [name, content] : sampleFiles())
        contents[name.substr(name.rfind('/') + 1)] = content;
    int checked = 0;
    for (const RawRecord& record : rawRecords(file)) {
        if (!(record.flags & 4)) continue;
        ASSERT_LE(static_cast<size_t>(record.offset + record.stored), file.size());
        std::vector<uint8_t> out(static_cast<size_t>(record.uncompressed) + 1);
        uLongf outSize = static_cast<uLongf>(out.size());
        ASSERT_EQ(uncompress(out.data(), &outSize, file.data() + record.offset, static_cast<uLong>(record.stored)),
                  Z_OK);
        EXPECT_EQ(std::string(out.begin(), out.begin() + outSize),
                  contents[record.name.substr(record.name.rfind('\xBF') == std::string::npos ? 0 : 3)]);
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

TEST_F(IoResourceArchive, WithoutEngineWritesVersionOneWithEndRecords) {
    fs::remove_all(folder / "source");
    fs::create_directories(folder / "source" / "a");
    writeFile(folder / "source" / "a" / "b", "bee");
    build(false);
    const std::vector<uint8_t> file = fileBytes(archiveFile);
    EXPECT_EQ(std::string(file.end() - 4, file.end()), "KRFF");
    EXPECT_EQ(u32At(file, file.size() - 8), 16u);
    EXPECT_EQ(u32At(file, file.size() - 12), 3u); // a, b, ".."
    IPtr<FResourceArchive> archive = reopen();
    EXPECT_EQ(archive->getVersion(), 1);
    FStream* stream = archive->openStream(entryPath("a/b"), FFileSystem::kOpenRead);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "bee");
    archive->closeStream(stream);
}

TEST_F(IoResourceArchive, SkipsEmptyFoldersOnlyWhenAsked) {
    build(false);
    EXPECT_NE(reopen()->findNode(entryPath("hollow", FPath::kFolder)), nullptr);
    build(false, FResourceArchive::kSkipEmptyFolders);
    EXPECT_EQ(reopen()->findNode(entryPath("hollow", FPath::kFolder)), nullptr);
}

TEST_F(IoResourceArchive, RefusesTruncatedAndCorruptFilesCleanly) {
    build(true);
    const std::vector<uint8_t> good = fileBytes(archiveFile);
    const size_t size = good.size();
    const uint32_t directorySize = u32At(good, size - 16);
    const size_t directoryStart = size - 48 - directorySize;

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    auto setU32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    const std::vector<Case> cases = {
        {"empty", [](auto& b) { b.clear(); }},
        {"header only", [](auto& b) { b.resize(23); }},
        {"cut in the header", [](auto& b) { b.resize(10); }},
        {"cut in the data", [&](auto& b) { b.resize(directoryStart / 2); }},
        {"cut in the directory", [&](auto& b) { b.resize(directoryStart + 5); }},
        {"cut in the trailer", [&](auto& b) { b.resize(size - 20); }},
        {"last byte gone", [&](auto& b) { b.resize(size - 1); }},
        {"bad magic", [&](auto& b) { b[size - 1] = 'X'; }},
        {"bad header", [](auto& b) { b[3] = 'x'; }},
        {"directory past the start", [&](auto& b) { setU32(b, size - 16, static_cast<uint32_t>(size)); }},
        {"negative directory size", [&](auto& b) { setU32(b, size - 16, 0xFFFFFFF0u); }},
        {"huge record count", [&](auto& b) { setU32(b, size - 12, 0x7FFFFFFFu); }},
        {"negative record count", [&](auto& b) { setU32(b, size - 12, 0x80000000u); }},
        {"wrong trailer size", [&](auto& b) { setU32(b, size - 8, 16); }},
        {"more records than written", [&](auto& b) { setU32(b, size - 12, u32At(b, size - 12) + 1); }},
        {"name without end", [&](auto& b) { std::fill(b.begin() + directoryStart, b.end() - 48, 'n'); }},
        {"unknown engine", [&](auto& b) { std::fill(b.end() - 48, b.end() - 16, 'A'); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        writeBytes(archiveFile, bytes);
        FNPath path = nativePath(archiveFile);
        IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
        EXPECT_FALSE(archive->open()) << c.what;
        EXPECT_FALSE(archive->isOpen()) << c.what;
        EXPECT_EQ(archive->getRoot(), nullptr) << c.what;
    }
}

TEST_F(IoResourceArchive, EntriesPointingOutsideTheFileDoNotOpen) {
    const std::string data = "abcdefgh";
    const std::vector<HandRecord> records = {
        {2 | 8, 23, 8, "good"},        {2 | 8, -1, 8, "minus"}, // FF FF FF FF: offset -1
        {2 | 8, 23, 100000, "long"},                            // runs past the end
        {2 | 8, 0x7FFFFFF0, 8, "far"},                          // starts past the end
        {2 | 4 | 8, 23, 8, "badzip"}, // stored bytes are no zlib data; no uncompressed size field
    };
    std::vector<uint8_t> bytes = handMadeArchive(records, data);
    // The compressed record needs its uncompressed-size field: insert it after "badzip"'s sizes.
    const std::string header = "Korvane Resource File\r\n";
    size_t at = header.size() + data.size();
    for (int i = 0; i < 4; ++i) {
        at += 12;
        while (bytes[at])
            ++at;
        ++at;
    }
    at += 12;
    bytes.insert(bytes.begin() + static_cast<long>(at), {8, 0, 0, 0});
    const uint32_t directorySize = u32At(bytes, bytes.size() - 16) + 4;
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 16 + i] = static_cast<uint8_t>(directorySize >> (8 * i));
    writeBytes(archiveFile, bytes);

    IPtr<FResourceArchive> archive = reopen();
    ASSERT_TRUE(archive->isOpen());
    auto* minus = static_cast<FResourceEntry*>(archive->findNode(entryPath("minus")));
    ASSERT_NE(minus, nullptr);
    EXPECT_EQ(minus->offset, -1);
    FStream* good = archive->openStream(entryPath("good"), FFileSystem::kOpenRead);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(readAll(good), data);
    archive->closeStream(good);
    for (const char* name : {"minus", "long", "far"})
        EXPECT_EQ(archive->openStream(entryPath(name), FFileSystem::kOpenRead), nullptr) << name;
    // Bad compressed data is refused when opened or gives no bytes; never more than was stored.
    if (FStream* zip = archive->openStream(entryPath("badzip"), FFileSystem::kOpenRead)) {
        EXPECT_LE(readAll(zip).size(), 8u);
        archive->closeStream(zip);
    }
}

TEST_F(IoResourceArchive, HeaderNeedsCarriageReturnAndLineFeed) {
    std::vector<uint8_t> bytes = handMadeArchive({{2 | 8, 23, 1, "x"}}, "x");
    std::vector<uint8_t> bare(bytes.begin(), bytes.begin() + 21);
    bare.push_back('\n');
    bare.insert(bare.end(), bytes.begin() + 23, bytes.end());
    writeBytes(archiveFile, bare);
    FNPath path = nativePath(archiveFile);
    IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
    EXPECT_FALSE(archive->open());
}

TEST_F(IoResourceArchive, NamesKeepUtf8AndAreCutAt255Characters) {
    const std::string longName(300, 'n');
    writeBytes(archiveFile,
               handMadeArchive({{2 | 8, 23, 1, longName}, {2 | 8, 23, 1, "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9"}}, "x"));
    IPtr<FResourceArchive> archive = reopen();
    ASSERT_TRUE(archive->isOpen());
    EXPECT_NE(archive->findNode(entryPath(std::string(255, 'n'))), nullptr);
    EXPECT_NE(archive->findNode(entryPath("\xC3\xA9t\xC3\xA9")), nullptr);
    // ANSI names (no mark) read through Windows-1252.
    writeBytes(archiveFile, handMadeArchive({{2 | 8, 23, 1, "caf\xE9"}}, "x"));
    EXPECT_NE(reopen()->findNode(entryPath("caf\xC3\xA9")), nullptr);
}

TEST_F(IoResourceArchive, RebuildDropsRemovedEntriesAndKeepsTheRest) {
    build(true);
    {
        IPtr<FResourceArchive> archive = reopen();
        ASSERT_TRUE(archive->removeFile(entryPath("sub/part.txt")));
        ASSERT_TRUE(archive->rebuild(0, nullptr, nullptr));
        EXPECT_EQ(archive->findNode(entryPath("sub/part.txt")), nullptr);
    }
    IPtr<FResourceArchive> archive = reopen();
    EXPECT_EQ(archive->getVersion(), 3);
    EXPECT_EQ(archive->findNode(entryPath("sub/part.txt")), nullptr);
    for (const auto& [name, content] : sampleFiles()) {
        if (name == "sub/part.txt") continue;
        FStream* stream = archive->openStream(entryPath(name), FFileSystem::kOpenRead);
        ASSERT_NE(stream, nullptr) << name;
        EXPECT_EQ(readAll(stream), content) << name;
        archive->closeStream(stream);
    }
    // No temporary file stays beside the archive.
    for (const auto& item : fs::directory_iterator(folder.path()))
        EXPECT_NE(item.path().filename().string()[0], '~') << item.path();
}

// The committed fixture, written by this code, is read back; tests/data/check_krf.py reads it with Python.
TEST_F(IoResourceArchive, ReadsTheCommittedFixture) {
    const fs::path fixture = fs::path(KR_SOURCE_DIR) / "base/io/archive/tests/data/sample.krf";
    if (std::getenv("KR_WRITE_ARCHIVE_FIXTURE")) {
        build(true);
        fs::copy_file(archiveFile, fixture, fs::copy_options::overwrite_existing);
    }
    FNPath path = nativePath(fixture);
    IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
    ASSERT_TRUE(archive->open());
    for (const auto& [name, content] : sampleFiles()) {
        FStream* stream = archive->openStream(entryPath(name), FFileSystem::kOpenRead);
        ASSERT_NE(stream, nullptr) << name;
        EXPECT_EQ(readAll(stream), content) << name;
        archive->closeStream(stream);
    }
}

TEST(IoResourceArchiveType, RegistersTypeDetectorAndCreatableClass) {
    FResourceArchive::registerFileType();
    auto detect = [](const std::string& text) {
        IPtr<FMemoryStream> stream(new FMemoryStream, false);
        stream->writeRaw(text.data(), static_cast<int64>(text.size()));
        stream->seek(0, FStreamer::kSeekSet);
        return FFileType::detectStreamType(stream);
    };
    EXPECT_EQ(detect("Korvane Resource File\r\nrest"), &FResourceArchive::fileType());
    EXPECT_NE(detect("Korvane Resource File\nrest"), &FResourceArchive::fileType());
    EXPECT_EQ(FResourceArchive::fileType().getMacType(), FFileType::macTypeFromText("KRFF"));
    IPtr<FObject> made(FResourceArchive::metaClassRecord.createInstance(), false);
    ASSERT_TRUE(made);
    ASSERT_STREQ(made->className(), "FResourceArchive");
    EXPECT_FALSE(static_cast<FResourceArchive*>(made.get())->isOpen());
}

} // namespace
} // namespace Korvane

namespace Korvane {
namespace {

using namespace ArchiveTest;

// Refuses one name and records what it is told.
class RecordingFilter : public IResourceArchivePathFilter {
public:
    bool acceptPath(FPath* path) override { return fullText(*path).find("noise") == std::string::npos; }
    void entryWillBeWritten(FResourceArchive*, FResourceEntry* entry) override {
        String name(entry->name);
        name.toMultiByte(65001);
        written.push_back(name.text8());
    }
    std::vector<std::string> written;
};

class CountingHook : public UProgressHook {
public:
    void setMaximum(int32 value) override { maximum = value; }
    void setValue(int32 value) override { last = value; }
    int32 getValue() const override { return last; }
    int32 maximum = -1;
    int32 last = 0;
};

TEST(IoResourceArchiveBuild, FilterAndProgressSeeTheFiles) {
    TemporaryFolder folder;
    makeSampleFolder(folder / "source");
    FNPath path = nativePath(folder / "out.krf");
    FNPath source = nativePath(folder / "source", FPath::kFolder);
    IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
    RecordingFilter filter;
    CountingHook hook;
    archive->setFilter(&filter);
    ASSERT_TRUE(archive->buildFromFolder(&source, FResourceArchive::kRecursive, &hook, nullptr));
    EXPECT_EQ(archive->findNode(entryPath("noise.bin")), nullptr);
    EXPECT_NE(archive->findNode(entryPath("sub/deeper/last.txt")), nullptr);
    EXPECT_EQ(filter.written.size(), sampleFiles().size()); // the empty file is written (0 bytes) then dropped
    int64 total = 0;
    for (const auto& [name, content] : sampleFiles())
        total += static_cast<int64>(content.size());
    EXPECT_EQ(hook.maximum, total);
    EXPECT_GT(hook.last, 0);
    EXPECT_FALSE(hook.isActive());
    EXPECT_EQ(hook.getCancelFlag(), nullptr);
}

TEST(IoResourceArchiveBuild, UnpackedFolderAndEntryFilesReplaceArchivedData) {
    TemporaryFolder folder;
    makeSampleFolder(folder / "source");
    FNPath path = nativePath(folder / "pack.krf");
    FNPath source = nativePath(folder / "source", FPath::kFolder);
    {
        IPtr<FResourceArchive> builder(new FResourceArchive(&path), false);
        ASSERT_TRUE(builder->buildFromFolder(&source, FResourceArchive::kRecursive, nullptr, nullptr));
    }
    fs::create_directories(folder / "pack" / "sub");
    writeFile(folder / "pack" / "sub" / "part.txt", "replaced");
    writeFile(folder / "pack" / "new.txt", "brand new");
    writeFile(folder / "loose.txt", "attached");

    IPtr<FResourceArchive> archive(new FResourceArchive(&path), false);
    ASSERT_TRUE(archive->open());
    ASSERT_TRUE(archive->attachUnpackedFolder(false));
    EXPECT_EQ(archive->findNode(entryPath("new.txt")), nullptr);
    ASSERT_TRUE(archive->attachUnpackedFolder(true));
    FNPath loose = nativePath(folder / "loose.txt");
    ASSERT_TRUE(archive->setEntryFile(entryPath("sub/tiny.dat"), &loose));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"sub/part.txt", "replaced"}, {"new.txt", "brand new"}, {"sub/tiny.dat", "attached"}};
    for (const auto& [name, content] : expected) {
        FStream* stream = archive->openStream(entryPath(name), FFileSystem::kOpenRead);
        ASSERT_NE(stream, nullptr) << name;
        EXPECT_EQ(readAll(stream), content) << name;
        archive->closeStream(stream);
    }
}

} // namespace
} // namespace Korvane

#include "ombrix4/streaming/formatlist/sampleformatlist.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/fresourcearchive.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "ombrix4/content/contentpack.h"
#include "ombrix4/streaming/formatlist/tests/formatlisttesthelpers.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

using namespace FormatListTest;
using namespace Korvane::NativeFilesTest;
using Korvane::FNPath;
using Korvane::IPtr;
using Korvane::String;

std::unique_ptr<SampleFormatList> readBytes(const std::string& bytes) {
    IPtr<Korvane::FMemoryStream> stream(
        new Korvane::FMemoryStream(const_cast<char*>(bytes.data()), static_cast<int64>(bytes.size())), false);
    return readSampleFormatListFile(*stream);
}

const char16_t* kUrl = u"qevsound://0123456789ABCDEF0123456789ABCDEF/Samples/Kick.WAV";

TEST(SampleFormatListPath, ContentUrlsLoseSchemeAndIdentifier) {
    struct Case {
        const char16_t* text;
        const char16_t* key;
    };
    const Case cases[] = {
        {kUrl, u"/samples/kick.wav"},
        {u"QEVSOUND://0123456789ABCDEF0123456789ABCDEF/A.wav", u"/a.wav"},
        // 43 characters: nothing after the identifier, the text stays whole.
        {u"qevsound://0123456789ABCDEF0123456789ABCDEF", u"qevsound://0123456789abcdef0123456789abcdef"},
        {u"\\Samples\\Drums\\Snare.WAV", u"/samples/drums/snare.wav"},
        // Other schemes keep their text.
        {u"fendrix://0123456789ABCDEF0123456789ABCDEF/A.wav", u"fendrix://0123456789abcdef0123456789abcdef/a.wav"},
    };
    for (const Case& c : cases) {
        const String key = normaliseFormatListPath(String(c.text));
        EXPECT_EQ(key.compare(String(c.key)), 0) << String(c.text).text8();
    }
}

TEST(SampleFormatListFile, KeepsTheFirstOfEachPathAndFindsItWithEitherSlash) {
    const std::vector<uint8> first = formatBytes(waveFacts(1000));
    const std::vector<uint8> second = formatBytes(waveFacts(2000));
    const std::string bytes = formatListBytes({
        {u"\\Samples\\Kick.wav", first},
        {u"/samples/KICK.wav", second}, // the same sample in other letters: ignored
        {kUrl, second},                 // and once more as a content URL
        {u"/Samples/Snare.wav", second},
    });
    std::unique_ptr<SampleFormatList> list = readBytes(bytes);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    const SampleFileFacts* kick = list->find(normaliseFormatListPath(String(u"/Samples/Kick.wav")));
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->frameCount, 1000);
    const SampleFileFacts* snare = list->find(String(u"/samples/snare.wav"));
    ASSERT_NE(snare, nullptr);
    EXPECT_EQ(snare->frameCount, 2000);
    EXPECT_EQ(snare->dataOffset, 44);
}

TEST(SampleFormatListFile, BigEndianFormatReadsAsItsLittleEndianTwin) {
    const std::vector<uint8> little = formatBytes(waveFacts(12345, 100), u"Kick.wav");
    const std::string bytes = formatListBytes({{u"/a.wav", little}, {u"/b.wav", swappedFormatBytes(little)}});
    std::unique_ptr<SampleFormatList> list = readBytes(bytes);
    ASSERT_NE(list, nullptr);
    const SampleFileFacts* a = list->find(String(u"/a.wav"));
    const SampleFileFacts* b = list->find(String(u"/b.wav"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    uint8 left[SampleFileFacts::kStoredSize];
    uint8 right[SampleFileFacts::kStoredSize];
    storeFactsBlock(*a, left);
    storeFactsBlock(*b, right);
    EXPECT_EQ(std::memcmp(left, right, sizeof left), 0);
    EXPECT_EQ(b->frameCount, 12345);
}

TEST(SampleFormatListFile, SkipsElementsThatFailTheirChecksOneByOne) {
    std::vector<uint8> good = formatBytes(waveFacts(10));
    std::vector<uint8> versionOne = good;
    versionOne[1] = 1;
    std::vector<uint8> tooLong = good;
    tooLong.push_back(0);
    std::vector<uint8> short69(good.begin(), good.begin() + 69);
    const std::string bytes = formatListBytes({
        {u"/v1.wav", versionOne},
        {u"/long.wav", tooLong},
        {u"/short.wav", short69},
        {u"/empty.wav", std::vector<uint8>()},
        {u"/noformat.wav", std::nullopt},
        {std::nullopt, good},
        {u"/good.wav", good},
        // A path that failed before is free for a later, good element.
        {u"/V1.wav", good},
    });
    std::unique_ptr<SampleFormatList> list = readBytes(bytes);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    EXPECT_NE(list->find(String(u"/good.wav")), nullptr);
    EXPECT_NE(list->find(String(u"/v1.wav")), nullptr);
    for (const char16_t* missing : {u"/long.wav", u"/short.wav", u"/empty.wav", u"/noformat.wav"})
        EXPECT_EQ(list->find(String(missing)), nullptr) << String(missing).text8();
}

TEST(SampleFormatListFile, UnreadableStreamGivesNoList) {
    std::string bytes = formatListBytes({{u"/a.wav", formatBytes(waveFacts(10))}});
    EXPECT_EQ(readBytes(bytes.substr(0, bytes.size() / 2)), nullptr);
    EXPECT_EQ(readBytes(std::string("\xFF\xFF\xFF\x7F", 4)), nullptr);
    std::unique_ptr<SampleFormatList> empty = readBytes(formatListBytes({}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0);
}

class SampleFormatListArchive : public ::testing::Test {
protected:
    // Builds an archive of the source folder; with listInside the list is one of its entries.
    void build(bool listInside) {
        fs::create_directories(folder / "source" / "Samples");
        writeFile(folder / "source" / "Samples" / "Kick.wav", "not really audio");
        const std::string list = formatListBytes({{u"/Samples/Kick.wav", formatBytes(waveFacts(777))}});
        if (listInside) {
            fs::create_directories(folder / "source" / ".korvane");
            writeFile(folder / "source" / ".korvane" / "sampleformats.fmt", list);
        }
        FNPath path = nativePath(archiveFile);
        FNPath source = nativePath(folder / "source", Korvane::FPath::kFolder);
        IPtr<Korvane::FResourceArchive> builder(new Korvane::FResourceArchive(&path), false);
        ASSERT_TRUE(builder->buildFromFolder(&source, Korvane::FResourceArchive::kRecursive, nullptr, nullptr));
        if (!listInside) sideList = list;
    }
    template <class Archive> IPtr<Archive> open() {
        FNPath path = nativePath(archiveFile);
        IPtr<Archive> archive(new Archive(&path), false);
        EXPECT_TRUE(archive->open());
        return archive;
    }
    void expectKick(Korvane::FResourceArchive* archive) {
        std::unique_ptr<SampleFormatList> list = loadSampleFormatList(archive);
        ASSERT_NE(list, nullptr);
        const SampleFileFacts* kick = list->find(normaliseFormatListPath(String(u"/Samples/Kick.wav")));
        ASSERT_NE(kick, nullptr);
        EXPECT_EQ(kick->frameCount, 777);
    }

    TemporaryFolder folder;
    fs::path archiveFile = folder / "pack.qevsound";
    std::string sideList;
};

TEST_F(SampleFormatListArchive, ReadsTheEntryInsideTheArchive) {
    build(true);
    expectKick(open<Korvane::FResourceArchive>());
}

TEST_F(SampleFormatListArchive, FallsBackToTheFileBesideTheArchive) {
    build(false);
    IPtr<Korvane::FResourceArchive> archive = open<Korvane::FResourceArchive>();
    EXPECT_EQ(loadSampleFormatList(archive), nullptr);
    writeFile(folder / "pack.qevsound.fmt", sideList);
    expectKick(archive);
    writeFile(folder / "pack.qevsound.fmt", "damaged");
    EXPECT_EQ(loadSampleFormatList(archive), nullptr);
}

TEST_F(SampleFormatListArchive, ExcludedContentSetsDoNotUseTheirList) {
    build(true);
    IPtr<Korvane::KrMedia::ContentPack> pack = open<Korvane::KrMedia::ContentPack>();
    Korvane::KrMedia::ArchiveInfo info;
    info.setGUID(String(u"4f1c9a3e7b2d4e8a9c0b5d6e7f8a9b0c")); // listed, in other letters
    info.setVersion(String(u"1"));
    pack->setArchiveInfo(info);
    EXPECT_EQ(loadSampleFormatList(pack), nullptr);
    info.setVersion(String(u"2")); // another version of the same set may use it
    pack->setArchiveInfo(info);
    expectKick(pack);
    info.setGUID(String(u"00000000000000000000000000000001"));
    info.setVersion(String(u"1"));
    pack->setArchiveInfo(info);
    expectKick(pack);
}

} // namespace
} // namespace Ombrix

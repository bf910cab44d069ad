#include "ombrix4/streaming/pagestreams/archivestream.h"
#include "ombrix4/streaming/pagestreams/clipstream.h"
#include "ombrix4/streaming/pagestreams/filestream.h"
#include "ombrix4/streaming/pagestreams/pagestreamfactory.h"

#include "base/os/tests/temporaryfolder.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/samplestream/samplestream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Ombrix {
namespace {

using Korvane::String;
using Korvane::TestSupport::TemporaryFolder;
using Korvane::TestSupport::writeFile;

// Holds one reference and releases it at the end.
template <class T> struct Held {
    explicit Held(T* object) : object(object) {}
    ~Held() {
        if (object) object->release();
    }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    T* object;
};

// Bytes of a made-up file.
std::vector<uint8> fileBytes(size_t size) {
    std::vector<uint8> bytes(size);
    uint32 seed = 12345;
    for (auto& b : bytes) {
        seed = seed * 214013u + 2531011u;
        b = static_cast<uint8>(seed >> 16);
    }
    return bytes;
}

// Gives every page of the layout a buffer holding its part of the file and marks it ready.
void fillPages(FileStream& stream, const std::vector<uint8>& file, std::initializer_list<int32> only = {}) {
    for (int32 k = 0; k < stream.getPageCount(); ++k) {
        if (only.size() && std::find(only.begin(), only.end(), k) == only.end()) continue;
        StreamPageDescriptor* d = stream.pageAt(k);
        ASSERT_NE(d->allocatePreloadBuffer(), nullptr);
        const size_t at = static_cast<size_t>(d->pagePosition());
        std::memcpy(d->getBuffer(), file.data() + at, static_cast<size_t>(d->size));
        d->setState(kPageReady);
    }
}

// A sample stream that only describes a format (for the page stream's conversion callbacks).
Held<SampleStream> formatOf(int32 channels, int32 bytes, int32 sampleFormat = 1) {
    Held<SampleStream> stream(new SampleStream);
    SampleFileFacts facts;
    facts.fileSize = 1;
    facts.sampleFormat = static_cast<uint32>(sampleFormat);
    facts.channelCount = static_cast<uint32>(channels);
    facts.bytesPerSample = static_cast<uint32>(bytes);
    facts.sampleRate = 44100;
    facts.frameCount = 1;
    EXPECT_TRUE(stream->setFileInfo(facts));
    return stream;
}

float int24At(const std::vector<uint8>& file, size_t at) {
    const int32 value =
        static_cast<int32>(file[at] << 8 | file[at + 1] << 16 | static_cast<uint32>(file[at + 2]) << 24) >> 8;
    return static_cast<float>(value) / 8388608.0f;
}

TEST(PageStreamLayout, PagesAreAlignedInTheFileAndTheLastEndsWithTheData) {
    struct Case {
        int64 frames;
        int32 channels;
        int32 bytes;
        int64 offset;
        int64 firstPage;
        int32 pages;
        int32 lastSize;
    };
    const Case cases[] = {
        {16384, 2, 2, 44, 0, 2, 44},         // 44 header bytes push 44 data bytes onto a second page
        {16384, 2, 2, 0, 0, 1, 65536},       // the data end exactly at a page boundary: the last page is full
        {10, 1, 2, 65536 * 3 + 5, 3, 1, 25}, // data far into the file: the layout starts at its page
        {0, 2, 2, 44, 0, 0, 0},              // no data, no pages
    };
    for (const Case& c : cases) {
        FileStream stream;
        ASSERT_TRUE(stream.setupPages(65536, c.frames, c.channels, c.bytes, c.offset));
        EXPECT_EQ(stream.getPageCount(), c.pages);
        EXPECT_EQ(stream.getFirstPage(), c.firstPage);
        if (c.pages == 0) continue;
        EXPECT_EQ(stream.pageAt(0)->pageIndex, c.firstPage);
        for (int32 k = 0; k + 1 < c.pages; ++k)
            EXPECT_EQ(stream.pageAt(k)->size, 65536);
        EXPECT_EQ(stream.pageAt(c.pages - 1)->size, c.lastSize);
        EXPECT_EQ(stream.pageAt(c.pages - 1)->bufferSize, c.lastSize);
        EXPECT_EQ(stream.descriptorAt(c.offset), stream.pageAt(0));
        EXPECT_EQ(stream.descriptorAt((c.firstPage + c.pages) * 65536), nullptr);
    }
}

TEST(PageStreamLayout, TooManyPagesOrBadSizesKeepTheOldLayout) {
    FileStream stream;
    ASSERT_TRUE(stream.setupPages(65536, 16384, 2, 2, 44));
    StreamPageDescriptor* before = stream.pageAt(0);
    EXPECT_FALSE(stream.setupPages(16384, FileStream::kMaxPages * 16384 + 1, 1, 1, 0));
    EXPECT_FALSE(stream.setupPages(0, 10, 1, 1, 0));
    EXPECT_FALSE(stream.setupPages(65536, -1, 1, 1, 0));
    EXPECT_FALSE(stream.setupPages(65536, int64(1) << 62, 4, 4, 0));
    EXPECT_EQ(stream.pageAt(0), before);
    EXPECT_EQ(stream.getPageCount(), 2);
}

TEST(PageStreamLayout, ArchivePagesCoverTheWholeFile) {
    TemporaryFolder folder;
    for (int64 size : {int64(4 * 65536), int64(4 * 65536 + 1)}) {
        writeFile(folder / "a.qevsound", std::string(static_cast<size_t>(size), 'x'));
        Held<ArchiveStream> stream(new ArchiveStream);
        ASSERT_TRUE(stream->open(String(folder.file("a.qevsound").c_str())));
        ASSERT_TRUE(stream->setupPages(65536, 1, 1, 1, 123456));
        const int32 expected = size % 65536 ? 5 : 4;
        ASSERT_EQ(stream->getPageCount(), expected);
        EXPECT_EQ(stream->pageAt(expected - 1)->size, size % 65536 ? 1 : 65536);
        // The same size again keeps the layout.
        StreamPageDescriptor* first = stream->pageAt(0);
        EXPECT_TRUE(stream->setupPages(65536, 0, 0, 0, 0));
        EXPECT_EQ(stream->pageAt(0), first);
    }
}

TEST(PageStreamRead, TwentyFourBitSampleStraddlingPagesReadsAsIfInOnePage) {
    const std::vector<uint8> file = fileBytes(3 * 30000);
    Held<SampleStream> mono = formatOf(1, 3);
    FileStream stream;
    ASSERT_TRUE(stream.setupPages(65536, 30000, 1, 3, 0));
    fillPages(stream, file);
    // 65536 = 3 x 21845 + 1: sample 21845 starts at byte 65535 and straddles pages 0 and 1.
    std::vector<float> out(100, -9.0f);
    EXPECT_EQ(stream.readSamples(out.data(), 3 * 21800, 100, -1, *mono, false), 0);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(out[i], int24At(file, 3 * (21800 + i))) << i;
}

TEST(PageStreamRead, OneChannelKeepsItsPhaseAcrossPagesAndSplitSamples) {
    const std::vector<uint8> file = fileBytes(3 * 2 * 20000);
    Held<SampleStream> stereo = formatOf(2, 3);
    FileStream stream;
    ASSERT_TRUE(stream.setupPages(65536, 20000, 2, 3, 0));
    fillPages(stream, file);
    // Frame 10922 starts at byte 65532: its channel-1 sample (byte 65535) straddles the pages, and channel 0's
    // sample of the next frames lies at the start of page 1.
    for (int32 channel : {0, 1}) {
        std::vector<float> out(80, -9.0f);
        EXPECT_EQ(stream.readSamples(out.data(), 6 * 10900, 40, channel, *stereo, false), 0);
        for (size_t i = 0; i < 40; ++i)
            ASSERT_EQ(out[i], int24At(file, 6 * (10900 + i) + 3 * channel)) << channel << " " << i;
        EXPECT_EQ(out[40], -9.0f);
    }
    std::vector<float> all(80);
    EXPECT_EQ(stream.readSamples(all.data(), 6 * 10900, 40, -1, *stereo, false), 0);
    for (size_t i = 0; i < 80; ++i)
        ASSERT_EQ(all[i], int24At(file, 6 * 10900 + 3 * i)) << i;
}

TEST(PageStreamRead, MissingPageStopsAtOnceWithoutWaitAndCountsWholeFramesOnly) {
    const std::vector<uint8> file = fileBytes(2 * 2 * 40000);
    Held<SampleStream> stereo = formatOf(2, 2);
    FileStream stream;
    ASSERT_TRUE(stream.setupPages(65536, 40000, 2, 2, 0));
    fillPages(stream, file, {0});
    std::vector<float> out(2 * 100);
    // Nothing ready at the position: every frame is missing.
    EXPECT_EQ(stream.readSamples(out.data(), 65536 + 400, 100, -1, *stereo, false), 100);
    // Ten frames before the end of page 0: ten arrive.
    EXPECT_EQ(stream.readSamples(out.data(), 65536 - 40, 100, -1, *stereo, false), 90);
    // One channel of frames whose other half lies on the missing page still counts the frame as missing.
    EXPECT_EQ(stream.readSamples(out.data(), 65536 - 40, 100, 0, *stereo, false), 90);
    std::vector<uint8> bytes(100);
    EXPECT_EQ(stream.readBytes(bytes.data(), 65536 - 30, 100, stereo.object, false), 70);
    EXPECT_EQ(std::memcmp(bytes.data(), file.data() + 65536 - 30, 30), 0);
}

TEST(PageStreamHolds, RangesRaiseNewPagesAndLowerOldOnes) {
    FileStream stream;
    ASSERT_TRUE(stream.setupPages(16384, 20 * 16384, 1, 1, 0));
    auto counts = [&] {
        std::vector<int32> result;
        for (int32 k = 0; k < stream.getPageCount(); ++k)
            result.push_back(stream.pageAt(k)->voiceHolds.load());
        return result;
    };
    auto expectHeld = [&](int32 first, int32 last, const PageRange& range) {
        const std::vector<int32> now = counts();
        for (int32 k = 0; k < 20; ++k)
            ASSERT_EQ(now[k], k >= first && k <= last ? 1 : 0) << k;
        EXPECT_EQ(range.firstPage, first);
        EXPECT_EQ(range.pageCount, last - first + 1);
    };
    PageRange range;
    EXPECT_FALSE(stream.moveHoldRange(range, 3, 1, kVoiceHold)); // empty onto empty
    // Every way a new range can lie against the old one.
    const int32 moves[][2] = {{5, 9},  {5, 12}, {5, 7}, {6, 10}, {8, 9},  {10, 14}, {15, 19},
                              {3, 16}, {1, 4},  {0, 2}, {2, 5},  {-5, 3}, {18, 40}, {4, 4}};
    for (const auto& move : moves) {
        EXPECT_TRUE(stream.moveHoldRange(range, move[0], move[1], kVoiceHold));
        expectHeld(std::max(move[0], 0), std::min(move[1], 19), range);
    }
    EXPECT_FALSE(stream.moveHoldRange(range, 4, 4, kVoiceHold)); // the same range
    EXPECT_TRUE(stream.moveHoldRange(range, 1, 0, kVoiceHold));  // empty: everything goes
    EXPECT_EQ(counts(), std::vector<int32>(20, 0));
    EXPECT_EQ(range.pageCount, 0);
    // Holds of different kinds and holders add up.
    PageRange a, b;
    stream.moveHoldRange(a, 0, 3, kPreloadHold);
    stream.moveHoldRange(b, 2, 5, kPreloadHold);
    EXPECT_EQ(stream.pageAt(2)->preloadHolds.load(), 2);
    EXPECT_EQ(stream.pageAt(2)->voiceHolds.load(), 0);
}

TEST(PageStreamFactory, ContentUrlsAreToldFromPaths) {
    for (const char16_t* yes : {u"ARCHIVE://x/y", u"Qevsound://0123/a.wav", u"fendrix:", u"archive:"})
        EXPECT_TRUE(isArchiveUrl(String(yes))) << String(yes).text8();
    for (const char16_t* no : {u"archive", u"/home/archive:/a.wav", u"", u"qevsound", u"file:///a.wav"})
        EXPECT_FALSE(isArchiveUrl(String(no))) << String(no).text8();
}

TEST(PageStreamFactory, PlainPathsOpenFileStreamsAndMissingFilesNone) {
    TemporaryFolder folder;
    writeFile(folder / "a.raw", std::string(1000, 'a'));
    int64 offset = 77;
    Held<FileStream> stream(openPageStream(String(folder.file("a.raw").c_str()), offset));
    ASSERT_NE(stream.object, nullptr);
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(stream->isShared());
    SampleFileFacts facts;
    EXPECT_TRUE(stream->getFileTimes(facts));
    EXPECT_EQ(facts.fileSize, 1000u);
    EXPECT_EQ(openPageStream(String(folder.file("missing.raw").c_str()), offset), nullptr);
    // A content URL of no mounted archive gives none, and leaves the offset alone.
    offset = 5;
    EXPECT_EQ(openPageStream(String(u"qevsound://0123456789ABCDEF0123456789ABCDEF/a.wav"), offset), nullptr);
    EXPECT_EQ(offset, 5);
}

TEST(PageStreamLoad, LoadPagesReadsTheFileSynchronously) {
    TemporaryFolder folder;
    const std::vector<uint8> file = fileBytes(3 * 65536 + 1000);
    writeFile(folder / "a.raw", std::string(file.begin(), file.end()));
    Held<FileStream> stream(new FileStream);
    ASSERT_TRUE(stream->open(String(folder.file("a.raw").c_str())));
    ASSERT_TRUE(stream->setupPages(65536, 3 * 65536 + 1000 - 100, 1, 1, 100));
    ASSERT_EQ(stream->getPageCount(), 4);
    ASSERT_TRUE(stream->loadPages(1, 10)); // clipped to the layout
    EXPECT_FALSE(stream->pageAt(0)->isReady());
    for (int32 k = 1; k < 4; ++k) {
        StreamPageDescriptor* d = stream->pageAt(k);
        ASSERT_TRUE(d->isReady()) << k;
        EXPECT_TRUE(d->hasPreloadBuffer());
        EXPECT_EQ(std::memcmp(d->getBuffer(), file.data() + 65536 * k, static_cast<size_t>(d->size)), 0) << k;
    }
    EXPECT_EQ(stream->getPageStateSummary(), combinePageStates(combinePageStates(0, 0), 3));
}

TEST(ArchiveStreamEntries, LookupTriesThePathThenWithoutAndWithTheSamplesFolder) {
    auto list = std::make_unique<SampleFormatList>();
    SampleFileFacts bare, samples, both;
    bare.frameCount = 1;
    samples.frameCount = 2;
    both.frameCount = 3;
    list->add(String(u"kick.wav"), bare);
    list->add(String(u"/samples/snare.wav"), samples);
    list->add(String(u"/samples/hat.wav"), both);
    list->add(String(u"hat.wav"), bare);
    Held<ArchiveStream> stream(new ArchiveStream);
    EXPECT_EQ(stream->getEntryInfo(String(u"kick.wav")), nullptr); // no list yet
    stream->setSampleFormatList(std::move(list));
    struct Case {
        const char16_t* asked;
        int64 frames; // 0: not found
    };
    const Case cases[] = {
        {u"/samples/kick.wav", 1},
        {u"/.samples/kick.wav", 1},
        {u"qevsound://0123456789ABCDEF0123456789ABCDEF/Samples/Kick.WAV", 1},
        {u"snare.wav", 2},
        {u"\\Samples\\Snare.wav", 2},
        {u"/samples/hat.wav", 3}, // the unchanged key wins
        {u"/drums/kick.wav", 0},
    };
    for (const Case& c : cases) {
        const SampleFileFacts* found = stream->getEntryInfo(String(c.asked));
        if (c.frames == 0) {
            EXPECT_EQ(found, nullptr) << String(c.asked).text8();
        } else {
            ASSERT_NE(found, nullptr) << String(c.asked).text8();
            EXPECT_EQ(found->frameCount, c.frames) << String(c.asked).text8();
        }
    }
}

TEST(ArchiveStreamEntries, TriggerStoresATimePerPage) {
    TemporaryFolder folder;
    writeFile(folder / "a.qevsound", std::string(5 * 16384, 'x'));
    Held<ArchiveStream> stream(new ArchiveStream);
    ASSERT_TRUE(stream->open(String(folder.file("a.qevsound").c_str())));
    ASSERT_TRUE(stream->setupPages(16384, 0, 0, 0, 0));
    stream->trigger(1, 3, 42.0);
    stream->trigger(4, 3, 7.0); // empty range
    EXPECT_EQ(stream->getTriggerTime(0), 0.0);
    EXPECT_EQ(stream->getTriggerTime(2), 42.0);
    EXPECT_EQ(stream->getTriggerTime(4), 0.0);
    EXPECT_TRUE(stream->isShared());
}

} // namespace
} // namespace Ombrix

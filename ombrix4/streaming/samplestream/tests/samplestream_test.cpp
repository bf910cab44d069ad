#include "ombrix4/streaming/samplestream/samplestream.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/clusters/audiocluster.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/audiofiles/opening/audioopen.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "ombrix4/streaming/filters/streamfilter.h"
#include "ombrix4/streaming/pagestreams/clipstream.h"
#include "ombrix4/streaming/samplestream/compressedsamplestreaminfo.h"
#include "ombrix4/streaming/samplestream/tests/streamingtesthelpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Korvane {
namespace {

using namespace WaveTests;
using Ombrix::SampleFileInfo;
using Ombrix::SampleStream;
using Ombrix::SampleStreamReader;

std::string wave(uint16 channels, uint16 bits, int32 frames, char fill = '\x11') {
    return riff(chunk("fmt ", fmtPayload(1, channels, 44100, bits)) +
                chunk("data", std::string(static_cast<size_t>(frames) * channels * (bits / 8), fill)));
}

// 16-bit mono frames counting up from 1 (frame i holds i + 1).
std::string countingWave(int32 frames) {
    std::string data;
    for (int32 i = 0; i < frames; ++i) {
        const uint16 value = static_cast<uint16>(i + 1);
        data += static_cast<char>(value & 0xFF);
        data += static_cast<char>(value >> 8);
    }
    return riff(chunk("fmt ", fmtPayload(1, 1, 44100, 16)) + chunk("data", data));
}

class SampleStreamOpen : public ::testing::Test {
protected:
    void SetUp() override {
        WaveFileHandler::registerWaveType();
        AudioAccessor::createConversionPool();
    }
    PAudioClip* clipOf(const std::string& name, const std::string& bytes) {
        writeFile(temp.file(name), bytes);
        FNPath* path = nativePath(temp.file(name));
        PAudioClip* clip = openAudioClip(path);
        path->release();
        return clip;
    }
    String pathOf(const std::string& name) {
        String text;
        text.assignFromUtf8(temp.file(name).c_str());
        return text;
    }
    TemporaryFolder temp;
};

TEST_F(SampleStreamOpen, WholeWaveFileIsPagedFromItsDataOffset) {
    Ref<PAudioClip> clip(clipOf("s.wav", wave(2, 16, 40000)));
    ASSERT_NE(clip.get(), nullptr);
    Ref<SampleStream> stream(new SampleStream);
    ASSERT_TRUE(stream->openClip(clip.get()));
    EXPECT_EQ(stream->getBytesPerSample(), 2);
    EXPECT_EQ(stream->getChannelCount(), 2);
    EXPECT_EQ(stream->getSampleFormat(), 1);
    EXPECT_EQ(stream->getFrameCount(), 40000);
    EXPECT_EQ(stream->getDataOffset(), 44);
    EXPECT_EQ(stream->getEntryOffset(), 0);
    Ombrix::FileStream* pages = stream->getPageStream();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getPageSize(), 65536);
    EXPECT_EQ(pages->getPageCount(), (44 + 160000 - 1) / 65536 + 1);
    EXPECT_EQ(pages->pageAt(pages->getPageCount() - 1)->size, (44 + 160000) % 65536);

    // Holding a clip, the stream opens nothing more.
    EXPECT_FALSE(stream->openClip(clip.get()));
    EXPECT_FALSE(stream->open(String("x"), nullptr));
    EXPECT_EQ(stream->getPageStream(), pages);
}

TEST_F(SampleStreamOpen, EditedClipPagesWholeFrames) {
    Ref<PAudioClip> clip(clipOf("e.wav", wave(2, 24, 1000)));
    ASSERT_NE(clip.get(), nullptr);
    clip->getCluster()->removeRange(10, 10);
    Ref<SampleStream> stream(new SampleStream);
    ASSERT_TRUE(stream->openClip(clip.get()));
    EXPECT_EQ(stream->getBytesPerSample(), 3);
    EXPECT_EQ(stream->getDataOffset(), 0);
    EXPECT_EQ(stream->getFrameCount(), 990);
    EXPECT_EQ(stream->getPageStream()->getPageSize(), 65532);
}

TEST_F(SampleStreamOpen, RefusesClipsWithoutClusterOrFileAndTakesNoReference) {
    Ref<SampleStream> stream(new SampleStream);
    EXPECT_TRUE(stream->setupPages(65536));
    Ref<PAudioClip> empty(new PAudioClip);
    EXPECT_FALSE(stream->openClip(empty.get()));
    EXPECT_FALSE(stream->openClip(nullptr));
    EXPECT_EQ(empty->addRef(), 2u);
    empty->release();
    EXPECT_EQ(stream->getSourceClip(), nullptr);
    EXPECT_EQ(stream->getPageStream(), nullptr);
}

TEST_F(SampleStreamOpen, FactsOpenWithoutParsingWhileTheFileIsUnchanged) {
    Ombrix::StreamingTest::StreamingServices services;
    writeFile(temp.file("o.wav"), wave(1, 16, 500));
    SampleFileInfo info;
    Ref<SampleStream> stream(new SampleStream);
    ASSERT_TRUE(stream->open(pathOf("o.wav"), &info));
    EXPECT_NE(stream->getSourceClip(), nullptr); // no facts: parsed through a clip
    EXPECT_TRUE(Ombrix::areFactsValid(info));
    EXPECT_EQ(info.frameCount, 500);
    EXPECT_EQ(info.dataOffset, 44);
    EXPECT_EQ(info.channelCount, 1u);
    EXPECT_EQ(info.fileSize, 1044u);

    Ref<SampleStream> cached(new SampleStream);
    SampleFileInfo again = info;
    ASSERT_TRUE(cached->open(pathOf("o.wav"), &again));
    EXPECT_EQ(cached->getSourceClip(), nullptr);
    EXPECT_EQ(cached->getFrameCount(), 500);
    EXPECT_EQ(cached->getPageStream()->pageAt(0)->size, 1044);

    // Another creation time alone does not matter; another modification time or size does.
    struct Case {
        uint32 creation;
        uint32 modification;
        uint64 size;
        bool parsed;
    };
    for (const Case& c : {Case{1, 0, 0, false}, Case{0, 1, 0, true}, Case{0, 0, 2, true}}) {
        SampleFileInfo changed = info;
        changed.creationTime += c.creation;
        changed.modificationTime += c.modification;
        changed.fileSize += c.size;
        changed.frameCount = 7; // a stale record would show as 7 frames
        Ref<SampleStream> other(new SampleStream);
        ASSERT_TRUE(other->open(pathOf("o.wav"), &changed));
        EXPECT_EQ(other->getSourceClip() != nullptr, c.parsed);
        EXPECT_EQ(other->getFrameCount(), c.parsed ? 500 : 7);
    }

    Ref<SampleStream> none(new SampleStream);
    EXPECT_FALSE(none->open(pathOf("missing.wav"), nullptr));
}

TEST_F(SampleStreamOpen, FactsOfAFormatNoStreamCanPlayAreRefused) {
    SampleFileInfo info;
    info.fileSize = 100;
    info.channelCount = 2;
    info.bytesPerSample = 2;
    info.sampleRate = 44100;
    info.frameCount = 10;
    Ref<SampleStream> stream(new SampleStream);
    EXPECT_TRUE(stream->setFileInfo(info));
    for (auto change : std::vector<std::function<void(SampleFileInfo&)>>{
             [](SampleFileInfo& f) { f.channelCount = 0; }, [](SampleFileInfo& f) { f.bytesPerSample = 5; },
             [](SampleFileInfo& f) { f.frameCount = -1; }, [](SampleFileInfo& f) { f.dataOffset = -1; },
             [](SampleFileInfo& f) { f.sampleRate = 0; },
             // A compressed kind no decoder is known for, and one whose decoder refuses the facts.
             [](SampleFileInfo& f) { Ombrix::setCompressedKind(f, 5); },
             [](SampleFileInfo& f) { Ombrix::setCompressedKind(f, 1); }}) {
        SampleFileInfo bad = info;
        change(bad);
        EXPECT_FALSE(stream->setFileInfo(bad));
        EXPECT_EQ(stream->getCompressedInfo(), nullptr);
    }
}

TEST_F(SampleStreamOpen, ReadsOutsideTheSampleAreSilenceAndCountAsDelivered) {
    Ref<PAudioClip> clip(clipOf("r.wav", countingWave(1000)));
    Ref<SampleStream> stream(new SampleStream);
    ASSERT_TRUE(stream->openClip(clip.get()));
    ASSERT_TRUE(stream->loadAll());
    const int32 before = Ombrix::gStreamUnderflowCount.load();
    SampleStreamReader reader(stream.get());
    std::vector<float> out(10, -1.0f);
    EXPECT_EQ(reader.readFrames(out.data(), -10, 4, -1), 4);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), std::vector<float>(4, 0.0f));
    std::fill(out.begin(), out.end(), -1.0f);
    EXPECT_EQ(reader.readFrames(out.data(), -3, 6, 0), 6);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 1.0f / 32768.0f);
    EXPECT_EQ(out[5], 3.0f / 32768.0f);
    std::fill(out.begin(), out.end(), -1.0f);
    EXPECT_EQ(reader.readFrames(out.data(), 995, 10, -1), 10);
    EXPECT_EQ(out[4], 1000.0f / 32768.0f);
    EXPECT_EQ(std::vector<float>(out.begin() + 5, out.end()), std::vector<float>(5, 0.0f));
    EXPECT_EQ(Ombrix::gStreamUnderflowCount.load(), before);
    EXPECT_FALSE(reader.hasReportedUnderflow());
    reader.finish();
    Ombrix::processPostedStreams();
}

TEST_F(SampleStreamOpen, MissingPagesGiveSilenceAndOneUnderflowPerReader) {
    Ref<PAudioClip> clip(clipOf("u.wav", countingWave(100000)));
    Ref<SampleStream> stream(new SampleStream);
    ASSERT_TRUE(stream->openClip(clip.get()));
    ASSERT_TRUE(stream->getPageStream()->loadPages(0, 1)); // only page 0
    const int32 before = Ombrix::gStreamUnderflowCount.load();
    SampleStreamReader reader(stream.get());
    std::vector<float> out(256, -1.0f);
    // Page 0 holds 65536 bytes, 44 of them header: 32746 frames, the last one at 32745.
    EXPECT_EQ(reader.readFrames(out.data(), 32746 - 6, 256, -1), 6);
    EXPECT_EQ(out[5], 32746.0f / 32768.0f);
    EXPECT_EQ(std::vector<float>(out.begin() + 6, out.end()), std::vector<float>(250, 0.0f));
    EXPECT_EQ(Ombrix::gStreamUnderflowCount.load(), before + 1);
    EXPECT_TRUE(reader.hasReportedUnderflow());
    EXPECT_EQ(reader.readFrames(out.data(), 50000, 256, -1), 0);
    EXPECT_EQ(Ombrix::gStreamUnderflowCount.load(), before + 1);
    SampleStreamReader second(stream.get());
    EXPECT_EQ(second.readFrames(out.data(), 50000, 256, -1), 0);
    EXPECT_EQ(Ombrix::gStreamUnderflowCount.load(), before + 2);
    reader.finish();
    second.finish();
    Ombrix::processPostedStreams();
}

TEST_F(SampleStreamOpen, PlayRangesPutDeadlinesOnTheirPagesWhenGivenATime) {
    Ref<PAudioClip> clip(clipOf("p.wav", wave(2, 16, 100000)));
    Ref<SampleStream> stream(new SampleStream);
    ASSERT_TRUE(stream->openClip(clip.get()));
    Ombrix::FileStream* pages = stream->getPageStream();
    ASSERT_EQ(pages->getPageCount(), 7);
    Ombrix::PageRange range;
    // Without a time the holds move and nothing else.
    ASSERT_TRUE(stream->setPlayRange(range, 20000, 30000, 0, 1, 5));
    EXPECT_EQ(range.firstPage, 1);
    EXPECT_EQ(range.pageCount, 3); // bytes 80044 ... 200043
    EXPECT_EQ(pages->pageAt(1)->voiceHolds.load(), 1);
    EXPECT_EQ(pages->pageAt(1)->getNeeded(), 0.0);
    EXPECT_EQ(pages->pageAt(1)->getVp(), 0.0f);
    // With a time: a page is due when the voice reaches its first byte (at once for one it is inside of).
    const double now = 1000.0;
    ASSERT_TRUE(stream->setPlayRange(range, 20000, 30000, now, 2.0, 5));
    const double bytesPerSecond = 2.0 * 44100 * 4;
    EXPECT_EQ(pages->pageAt(1)->getNeeded(), now);
    EXPECT_DOUBLE_EQ(pages->pageAt(2)->getNeeded(), now + (2 * 65536 - (44 + 20000 * 4)) / bytesPerSecond);
    EXPECT_EQ(pages->pageAt(2)->getVp(), 5.0f);
    // A later deadline of the only holder replaces the earlier one; a lower vp does not.
    ASSERT_TRUE(stream->setPlayRange(range, 20000, 30000, now + 1, 2.0, 1));
    EXPECT_EQ(pages->pageAt(1)->getNeeded(), now + 1);
    EXPECT_EQ(pages->pageAt(1)->getVp(), 5.0f);
    ASSERT_TRUE(stream->setPlayRange(range, 0, 0, now, 1, 1));
    EXPECT_EQ(pages->pageAt(1)->voiceHolds.load(), 0);
    Ombrix::processPostedStreams();
}

// A handler of a made-up compressed or memory-based format: frames are the file's bytes from 0.
class FakeHandler : public AudioFileHandler, public Ombrix::ICompressedSampleStreamInfoCreator {
public:
    FakeHandler(AudioFile* file, bool compressed, bool memory)
        : AudioFileHandler(file), compressed(compressed), memory(memory) {}
    tresult queryInterface(const TUID queryIid, void** obj) override {
        if (compressed) KR_QUERY_INTERFACE(queryIid, obj, Ombrix::ICompressedSampleStreamInfoCreator)
        return AudioFileHandler::queryInterface(queryIid, obj);
    }
    KR_DELEGATE_REFCOUNT(AudioFileHandler)
    CmObject* clone() const override { return nullptr; }
    bool parseHeader(FStream*) override { return true; }
    bool canSave() override { return false; }
    bool writeHeader(FStream*) override { return false; }
    bool rewriteHeader(FStream*) override { return false; }
    int64 getMaxFrameCount() override { return 1 << 20; }
    bool isMemoryBased() override { return memory; }

    // Blocks of 100 frames in 24 bytes each, from byte 1000; a frame decodes to its block number.
    struct Map : Ombrix::ICompressedSampleStreamInfo {
        int32 getCompressionKind() override { return 1; }
        int64 getBlockPosition(int64 frame, int32* size) override {
            lastFrame = frame;
            if (size) *size = 24;
            return 1000 + frame / 100 * 24;
        }
        int64 getBlockStartFrame(int64 position) override { return (position - 1000) / 24 * 100; }
        int32 getFramesPerBlock() override { return 100; }
        bool decodeBlock(const uint8* block, int32 blockSize, float* out, int32, int32 count, int32 channel) override {
            lastBlockSize = blockSize;
            for (int32 i = 0; i < count * (channel < 0 ? 2 : 1); ++i)
                out[i] = block[0];
            return true;
        }
        bool storeFileInfo(Ombrix::SampleFileFacts&) override { return true; }
        bool restoreFileInfo(const Ombrix::SampleFileFacts&) override { return true; }
        int64 lastFrame = -1;
        int32 lastBlockSize = 0;
    };
    Ombrix::ICompressedSampleStreamInfo* createSampleStreamInfo() override { return new Map; }

    bool compressed;
    bool memory;
};

AudioFile* fakeFile(const std::string& name, bool compressed, bool memory, int64 frames) {
    FNPath* path = nativePath(name);
    auto* file = new AudioFile(path, true);
    path->release();
    file->setChannelCount(2);
    file->setSampleSize(16);
    file->setSampleRate(44100.0f);
    file->setFrameCount(frames);
    file->setHandler(new FakeHandler(file, compressed, memory));
    return file;
}

TEST_F(SampleStreamOpen, CompressedDataIsPagedAsBytesAndReadBlockByBlock) {
    std::string bytes(40000, '\0');
    for (size_t block = 0; block < 30; ++block)
        bytes[1000 + 24 * block] = static_cast<char>(block + 1);
    writeFile(temp.file("c.bin"), bytes);
    for (int64 frames : {int64(3000), int64(0)}) {
        SCOPED_TRACE(frames);
        Ref<AudioFile> file(fakeFile(temp.file("c.bin"), true, false, frames));
        Ref<AudioCluster> cluster(new AudioCluster(file.get()));
        Ref<PAudioClip> clip(new PAudioClip(cluster.get()));
        Ref<SampleStream> stream(new SampleStream);
        ASSERT_TRUE(stream->openClip(clip.get()));
        ASSERT_NE(stream->getCompressedInfo(), nullptr);
        Ombrix::FileStream* pages = stream->getPageStream();
        if (frames == 0) {
            EXPECT_EQ(pages->getPageCount(), 0);
            continue;
        }
        // The data are the blocks' bytes: 1000 ... 1000 + 30 x 24 - 1.
        ASSERT_EQ(pages->getPageCount(), 1);
        EXPECT_EQ(pages->pageAt(0)->size, 1000 + 30 * 24);
        ASSERT_TRUE(stream->loadAll());
        std::vector<float> out(2 * 250);
        EXPECT_EQ(stream->read(out.data(), 150, 250, -1, false), 250);
        EXPECT_EQ(out[0], 2.0f);           // frame 150: block 1
        EXPECT_EQ(out[2 * 50], 3.0f);      // frame 200: block 2
        EXPECT_EQ(out[2 * 249 + 1], 4.0f); // frame 399: block 3
        // The decoder is told the size of the block it is handed.
        EXPECT_EQ(static_cast<FakeHandler::Map*>(stream->getCompressedInfo())->lastBlockSize, 24);
    }
}

TEST_F(SampleStreamOpen, MemoryBasedClipIsOnePreloadedPage) {
    std::string bytes;
    for (int i = 0; i < 400; ++i)
        bytes += static_cast<char>(i * 7);
    writeFile(temp.file("m.bin"), bytes);
    Ref<AudioFile> file(fakeFile(temp.file("m.bin"), false, true, 100));
    Ref<AudioCluster> cluster(new AudioCluster(file.get()));
    Ref<PAudioClip> clip(new PAudioClip(cluster.get()));
    Ref<SampleStream> stream(new SampleStream);
    EXPECT_TRUE(stream->openClip(clip.get()));
    Ombrix::FileStream* pages = stream->getPageStream();
    ASSERT_NE(dynamic_cast<Ombrix::ClipStream*>(pages), nullptr);
    EXPECT_EQ(stream->getDataOffset(), 0);
    EXPECT_EQ(pages->getPageSize(), 4096);
    ASSERT_EQ(pages->getPageCount(), 1);
    Ombrix::StreamPageDescriptor* page = pages->pageAt(0);
    EXPECT_TRUE(page->isReady());
    EXPECT_TRUE(page->hasPreloadBuffer());
    EXPECT_EQ(page->preloadHolds.load(), 1);
    EXPECT_EQ(page->size, 400);
    EXPECT_EQ(std::string(static_cast<const char*>(page->getBuffer()), 400), bytes);
    // A clip stream keeps its one page whatever the cache's page size.
    EXPECT_TRUE(stream->setPageSize(16384));
    EXPECT_EQ(pages->pageAt(0), page);
    SampleFileInfo info;
    EXPECT_TRUE(stream->getFileInfo(info));
    EXPECT_EQ(info.fileSize, 0u);
    EXPECT_EQ(info.frameCount, 100);
}

// One stream filter per kind, made when first asked for and kept until the stream closes; each reader holds
// one voice filter at a time, taken from the stream's filter of the kind and given back when it changes kind
// or finishes.
TEST_F(SampleStreamOpen, StreamFiltersPerKindAndVoiceFiltersPerReader) {
    Ref<PAudioClip> clip(clipOf("f.wav", countingWave(44100)));
    Ref<SampleStream> stream(new SampleStream);
    ASSERT_TRUE(stream->openClip(clip.get()));
    ASSERT_TRUE(stream->loadAll());
    for (int32 kind : {-1, 5, 9})
        EXPECT_EQ(stream->getFilter(kind), nullptr) << kind;

    Ombrix::StreamFilter* efficient = stream->getFilter(Ombrix::kStreamFilterEffDirect);
    ASSERT_NE(efficient, nullptr);
    EXPECT_EQ(efficient->getKind(), Ombrix::kStreamFilterEffDirect);
    EXPECT_EQ(stream->getFilter(Ombrix::kStreamFilterEffDirect), efficient);
    EXPECT_EQ(stream->findFilter(Ombrix::kStreamFilterEffDirect), efficient);
    EXPECT_EQ(stream->findFilter(Ombrix::kStreamFilterProDirect), nullptr) << "not asked for yet";
    Ombrix::StreamFilter* pro = stream->getFilter(Ombrix::kStreamFilterProDirect);
    ASSERT_NE(pro, nullptr);
    Ombrix::runVoiceFilterIdlePass(); // fills the pools off the audio thread

    SampleStreamReader reader(stream.get());
    EXPECT_EQ(reader.getVoiceFilter(Ombrix::kStreamFilterSoloist), nullptr) << "no stream filter of that kind";
    Ombrix::VoiceStreamFilter* voice = reader.getVoiceFilter(Ombrix::kStreamFilterEffDirect);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getStreamFilter(), efficient);
    EXPECT_EQ(reader.getVoiceFilter(Ombrix::kStreamFilterEffDirect), voice) << "the held one";
    Ombrix::VoiceStreamFilter* other = reader.getVoiceFilter(Ombrix::kStreamFilterProDirect);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getStreamFilter(), pro);
    reader.finish();
    EXPECT_EQ(reader.getHeldVoiceFilter(), nullptr);
    Ombrix::processPostedStreams();

    EXPECT_TRUE(stream->close());
    EXPECT_EQ(stream->findFilter(Ombrix::kStreamFilterEffDirect), nullptr);
}

} // namespace
} // namespace Korvane

#include "base/audiofiles/samplestream/samplestream.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/accessor/tests/memoryaudiostream.h"
#include "base/audiofiles/clusters/audiocluster.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/audiofiles/opening/audioopen.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

using namespace WaveTests;
using Ombrix::SampleStream;

class AfOpenSampleStream : public ::testing::Test {
protected:
    void SetUp() override {
        WaveFileHandler::registerWaveType();
        AudioAccessor::createConversionPool();
        ASSERT_TRUE(Ombrix::StreamCache::instance().setStreamPageSize(65536));
    }
    PAudioClip* clipOf(const std::string& name, const std::string& bytes) {
        writeFile(temp.file(name), bytes);
        FNPath* path = nativePath(temp.file(name));
        PAudioClip* clip = openAudioClip(path);
        path->release();
        return clip;
    }
    TemporaryFolder temp;
};

std::string wave(uint16 channels, uint16 bits, int32 frames) {
    return riff(chunk("fmt ", fmtPayload(1, channels, 44100, bits)) +
                chunk("data", std::string(static_cast<size_t>(frames) * channels * (bits / 8), '\x11')));
}

TEST_F(AfOpenSampleStream, WholeWaveFileIsPagedFromItsDataOffset) {
    Ref<PAudioClip> clip(clipOf("s.wav", wave(2, 16, 40000)));
    ASSERT_NE(clip.get(), nullptr);
    Ref<SampleStream> stream(new SampleStream);
    ASSERT_TRUE(stream->openClip(clip.get()));
    EXPECT_EQ(stream->getBytesPerSample(), 2);
    EXPECT_EQ(stream->getChannelCount(), 2);
    EXPECT_EQ(stream->getSampleFormat(), 1);
    EXPECT_EQ(stream->getFrameCount(), 40000);
    EXPECT_EQ(stream->getDataOffset(), clip->getAudioFile()->getHandler()->getDataOffset());
    EXPECT_EQ(stream->getDataOffset(), 44);
    EXPECT_EQ(stream->getArchiveOffset(), 0);
    Ombrix::FileStream* pages = stream->getPageStream();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getPageSize(), 65536);
    EXPECT_EQ(pages->getDataOffset(), 44);
    EXPECT_EQ(pages->getByteLength(), 160000);
    EXPECT_EQ(pages->getFirstPage(), 0);
    EXPECT_EQ(pages->getPageCount(), (44 + 160000 - 1) / 65536 + 1);

    // Holding a clip, the stream opens nothing more.
    EXPECT_FALSE(stream->openClip(clip.get()));
    EXPECT_FALSE(stream->open(String("x"), nullptr));
    EXPECT_EQ(stream->getPageStream(), pages);
}

TEST_F(AfOpenSampleStream, EditedClipPagesWholeFrames) {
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

TEST_F(AfOpenSampleStream, RefusesClipsWithoutFileAndTakesNoReference) {
    Ref<SampleStream> stream(new SampleStream);
    EXPECT_TRUE(stream->setUpPages(65536));
    Ref<PAudioClip> empty(new PAudioClip);
    EXPECT_FALSE(stream->openClip(empty.get()));

    Ref<AfTest::MemoryAudioStream> memory(AfTest::MemoryAudioStream::make16(10));
    Ref<AudioCluster> cluster(new AudioCluster(memory.get()));
    Ref<PAudioClip> noFile(new PAudioClip(cluster.get()));
    EXPECT_FALSE(stream->openClip(noFile.get()));
    EXPECT_EQ(noFile->addRef(), 2u);
    noFile->release();
    EXPECT_EQ(stream->getSourceClip(), nullptr);
}

TEST_F(AfOpenSampleStream, OpenThroughAClipFillsTheFileInformation) {
    writeFile(temp.file("o.wav"), wave(1, 16, 500));
    String text;
    text.assignFromUtf8(temp.file("o.wav").c_str());
    Ombrix::SampleFileInfo info;
    Ref<SampleStream> stream(new SampleStream);
    ASSERT_TRUE(stream->open(text, &info));
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.frameCount, 500);
    EXPECT_EQ(info.dataOffset, 44);
    EXPECT_EQ(info.channelCount, 1);

    Ref<SampleStream> cached(new SampleStream);
    ASSERT_TRUE(cached->open(text, &info));
    EXPECT_EQ(cached->getSourceClip(), nullptr);
    EXPECT_EQ(cached->getPageStream()->getByteLength(), 1000);

    String missing;
    missing.assignFromUtf8(temp.file("missing.wav").c_str());
    Ref<SampleStream> none(new SampleStream);
    EXPECT_FALSE(none->open(missing, nullptr));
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

    struct Map : Ombrix::ICompressedSampleStreamInfo {
        int32 getCompressionKind() override { return 1; }
        int64 getBlockPosition(int64 frame, int32* size) override {
            lastFrame = frame;
            if (size) *size = 24;
            return 1000;
        }
        int64 lastFrame = -1;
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

TEST_F(AfOpenSampleStream, CompressedDataIsPagedAsBytes) {
    writeFile(temp.file("c.bin"), std::string(4096, '\0'));
    for (int64 frames : {int64(3000), int64(0)}) {
        SCOPED_TRACE(frames);
        Ref<AudioFile> file(fakeFile(temp.file("c.bin"), true, false, frames));
        Ref<AudioCluster> cluster(new AudioCluster(file.get()));
        Ref<PAudioClip> clip(new PAudioClip(cluster.get()));
        Ref<SampleStream> stream(new SampleStream);
        ASSERT_TRUE(stream->openClip(clip.get()));
        ASSERT_NE(stream->getCompressedInfo(), nullptr);
        Ombrix::FileStream* pages = stream->getPageStream();
        if (frames > 0) {
            EXPECT_EQ(static_cast<FakeHandler::Map*>(stream->getCompressedInfo())->lastFrame, frames - 1);
            EXPECT_EQ(pages->getByteLength(), 1024);
        } else {
            EXPECT_EQ(pages->getByteLength(), 0);
        }
    }
}

TEST_F(AfOpenSampleStream, MemoryBasedClipIsOnePageInMemory) {
    std::string bytes;
    for (int i = 0; i < 400; ++i)
        bytes += static_cast<char>(i * 7);
    writeFile(temp.file("m.bin"), bytes);
    Ref<AudioFile> file(fakeFile(temp.file("m.bin"), false, true, 100));
    Ref<AudioCluster> cluster(new AudioCluster(file.get()));
    Ref<PAudioClip> clip(new PAudioClip(cluster.get()));
    Ref<SampleStream> stream(new SampleStream);
    EXPECT_TRUE(stream->openClip(clip.get()));
    auto* page = static_cast<Ombrix::ClipStream*>(stream->getPageStream());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isTypeOf("ClipStream"));
    EXPECT_EQ(stream->getDataOffset(), 0);
    EXPECT_EQ(page->getPageSize(), 4096);
    ASSERT_EQ(page->getPage().size(), 4096u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page->getPage().data()), 400), bytes);
}

} // namespace
} // namespace Korvane

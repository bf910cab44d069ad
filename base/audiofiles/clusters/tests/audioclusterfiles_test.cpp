// Clusters over wave files on disk: reading and editing across files, the stored form, and writing.
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/clusters/audiocluster.h"
#include "base/audiofiles/opening/audioopen.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvane {
namespace {

using namespace WaveTests;

// Mono 16-bit file whose frame i holds base + i.
std::string monoWave(int32 frames, int32 base) {
    std::string data;
    for (int32 i = 0; i < frames; ++i)
        data += u16le(static_cast<uint16>(base + i));
    return riff(chunk("fmt ", fmtPayload(1, 1, 44100, 16)) + chunk("data", data));
}

std::vector<int16> readAll(AudioCluster& cluster) {
    std::vector<int16> frames(static_cast<size_t>(cluster.getFrameCount()));
    AudioAccessStream* reader = cluster.createReadStream(5);
    EXPECT_NE(reader, nullptr);
    if (!reader) return {};
    EXPECT_EQ(reader->readFrames(static_cast<int32>(frames.size()), frames.data()), static_cast<int32>(frames.size()));
    reader->closeStream();
    reader->releaseStream();
    return frames;
}

class AfClusterFiles : public ::testing::Test {
protected:
    void SetUp() override {
        WaveFileHandler::registerWaveType();
        AudioAccessor::createConversionPool();
        writeFile(temp.file("a.wav"), monoWave(100, 1000));
        writeFile(temp.file("b.wav"), monoWave(50, 5000));
    }
    AudioFile* open(const char* name) {
        FNPath* path = nativePath(temp.file(name));
        AudioFile* file = openAudioFile(path, false);
        path->release();
        return file;
    }
    TemporaryFolder temp;
};

TEST_F(AfClusterFiles, EditsAcrossTwoFilesReadAsTheTimelineSays) {
    Ref<AudioFile> a(open("a.wav"));
    Ref<AudioFile> b(open("b.wav"));
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    AudioCluster cluster(a.get());
    EXPECT_TRUE(cluster.isWholeFile());
    EXPECT_TRUE(cluster.isValid());

    ASSERT_TRUE(cluster.insertRange(10, 10, b.get(), 5)); // b[5, 15) at 10
    cluster.removeRange(2, 2);                            // a[2, 4) out
    ASSERT_TRUE(cluster.insertRange(0, 3, nullptr, 0));   // 3 frames of silence first
    EXPECT_FALSE(cluster.isWholeFile());
    EXPECT_EQ(cluster.countAudioFiles(), 2);
    EXPECT_EQ(cluster.getAudioFile(), a.get());

    std::vector<int16> expected = {0, 0, 0, 1000, 1001};
    for (int i = 4; i < 10; ++i)
        expected.push_back(static_cast<int16>(1000 + i));
    for (int i = 5; i < 15; ++i)
        expected.push_back(static_cast<int16>(5000 + i));
    for (int i = 10; i < 100; ++i)
        expected.push_back(static_cast<int16>(1000 + i));
    EXPECT_EQ(readAll(cluster), expected);

    AClusterSegment* found = cluster.findSourceSegmentAt(12);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->stream, b.get());
    AClusterSegment* next = cluster.nextSourceSegment(found);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->stream, a.get());
    EXPECT_EQ(cluster.findSourceSegmentAt(0)->stream, a.get());

    // The stored form names the files; read back it shows the same audio.
    FMemoryStream stored;
    {
        BinaryObjectArchive archive(&stored, true);
        ASSERT_TRUE(archive.writeObject(&cluster));
    }
    std::string bytes(reinterpret_cast<const char*>(stored.getData()), static_cast<size_t>(stored.getSize()));
    FMemoryStream input(bytes.data(), static_cast<int64>(bytes.size()));
    BinaryObjectArchive archive(&input, false);
    Ref<AudioCluster> restored(static_cast<AudioCluster*>(archive.readObject(AudioCluster::staticClassName())));
    ASSERT_NE(restored.get(), nullptr);
    EXPECT_EQ(restored->getSegments().size(), cluster.getSegments().size());
    EXPECT_EQ(readAll(*restored.get()), expected);
    EXPECT_TRUE(restored->equals(&cluster));
}

TEST_F(AfClusterFiles, WritingThroughAClusterKeepsSilenceOutOfTheFile) {
    {
        FNPath* path = nativePath(temp.file("w.wav"));
        AudioCluster cluster(path, true);
        path->release();
        AudioFile* file = cluster.getAudioFile();
        ASSERT_NE(file, nullptr);
        file->setChannelCount(1);
        file->setSampleSize(16);
        file->setSampleRate(44100.0f);
        AudioAccessStream* writer = cluster.createWriteStream(2);
        ASSERT_NE(writer, nullptr);
        std::vector<int16> samples = {1, 2, 3, 4};
        EXPECT_EQ(writer->writeFrames(4, samples.data()), 4);
        EXPECT_EQ(writer->writeFrames(3, nullptr), 3);
        EXPECT_EQ(writer->writeFrames(2, samples.data()), 2);
        writer->closeStream();
        writer->releaseStream();
        EXPECT_EQ(cluster.getFrameCount(), 9);
        EXPECT_EQ(readAll(cluster), (std::vector<int16>{1, 2, 3, 4, 0, 0, 0, 1, 2}));
    }
    Ref<AudioFile> written(open("w.wav"));
    ASSERT_NE(written.get(), nullptr);
    EXPECT_EQ(written->getFrameCount(), 6);
}

TEST_F(AfClusterFiles, AMovedFileFoundAgainShowsItsLength) {
    FNPath* gone = nativePath(temp.file("moved.wav"));
    AudioCluster cluster(gone, false);
    gone->release();
    EXPECT_FALSE(cluster.isValid());
    EXPECT_EQ(cluster.getFrameCount(), 0);
    FNPath* found = nativePath(temp.file("a.wav"));
    EXPECT_TRUE(cluster.setUrl(found));
    found->release();
    EXPECT_TRUE(cluster.isValid());
    EXPECT_EQ(cluster.getFrameCount(), 100);
    EXPECT_TRUE(cluster.isWholeFile());
    EXPECT_EQ(readAll(cluster)[99], 1099);
}

TEST_F(AfClusterFiles, ReplaceRangeSwapsInAnotherFile) {
    Ref<AudioFile> a(open("a.wav"));
    Ref<AudioFile> b(open("b.wav"));
    AudioCluster cluster(a.get());
    EXPECT_TRUE(cluster.replaceRange(5, 10, b.get()));
    EXPECT_EQ(cluster.getFrameCount(), 100);
    std::vector<int16> frames = readAll(cluster);
    EXPECT_EQ(frames[4], 1004);
    EXPECT_EQ(frames[5], 5000);
    EXPECT_EQ(frames[14], 5009);
    EXPECT_EQ(frames[15], 1015);
    EXPECT_TRUE(cluster.fitSegmentsToFile(1));
    EXPECT_FALSE(cluster.fitSegmentsToFile(2));
}

TEST_F(AfClusterFiles, MissingFileMakesTheClusterInvalid) {
    FNPath* path = nativePath(temp.file("gone.wav"));
    AudioCluster cluster(path, false);
    path->release();
    EXPECT_FALSE(cluster.isValid());
    EXPECT_EQ(cluster.createReadStream(5), nullptr);
    EXPECT_FALSE(cluster.fitSegmentsToFile(0));
}

} // namespace
} // namespace Korvane

// The peak image: columns from the peak data (interpolated between pairs or the maximum over them), from
// the audio itself when zoomed in, and the construction on the worker thread with its cancellation.
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/peaks/paudioimage.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/os/tests/programs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Korvane {
namespace {

using AudioFileTestSupport::TemporaryFolder;

class AfPeakImage : public ::testing::Test {
protected:
    void SetUp() override {
        AudioAccessor::createConversionPool();
        WaveFileHandler::registerWaveType();
        if (!TestSupport::hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
        name = folder.file("image.wav");
        ASSERT_TRUE(TestSupport::run(
            {"sox", "-n", "-r", "8000", "-c", "2", "-b", "16", name, "synth", "2", "sine", "300", "square", "77"}));
        FNPath* path = AudioFileTestSupport::nativePath(name);
        audio = new AudioFile(path);
        path->release();
        audio->setHandler(new WaveFileHandler(audio));
        audio->ensureHeader();
    }
    void TearDown() override {
        if (audio) audio->release();
    }
    // Waits (bounded) until the image is ready.
    bool waitReady(PAudioImage& image) {
        for (int32 i = 0; i < 1000 && !image.isReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return image.isReady();
    }
    TemporaryFolder folder;
    std::string name;
    AudioFile* audio = nullptr;
};

TEST_F(AfPeakImage, BuiltOnTheWorkerThreadOnce) {
    auto* image = new PAudioImage(audio, folder.file("image.peak"), true);
    EXPECT_FALSE(image->isReady());
    EXPECT_FALSE(image->requestImage());
    // A second request while the job runs queues no second job; it answers true only once the image is
    // ready (a fast worker may have finished already).
    const bool second = image->requestImage();
    EXPECT_TRUE(!second || image->isReady());
    EXPECT_TRUE(image->isBuilding() || image->isReady());
    ASSERT_TRUE(waitReady(*image));
    EXPECT_TRUE(image->requestImage());
    EXPECT_EQ(image->getFile()->getPairCount(), static_cast<uint64>((16000 + 255) / 256 * 2));
    PeakPair none[1];
    EXPECT_TRUE(image->getPeaks(none, 0, 0, 256, false));
    image->abandon();
    image->release();
}

TEST_F(AfPeakImage, ColumnsFromPairsAndFromTheAudio) {
    auto* image = new PAudioImage(audio, folder.file("image.peak"), false);
    ASSERT_TRUE(image->getFile()->build());
    ASSERT_TRUE(image->requestImage());
    IAudioImageAccessor* pairs = image->getFile()->createAccessor(0, 0, 2, 256);
    ASSERT_NE(pairs, nullptr);
    auto pair = [&](int64 index) {
        PeakPair p;
        EXPECT_TRUE(pairs->getPair(index, p));
        return p;
    };
    // 128 frames per column over pairs of 256: column 3 sits at pair position 1.5.
    PeakPair columns[8 * 2];
    ASSERT_TRUE(image->getPeaks(columns, 0, 8, 128, false));
    for (int32 k = 0; k < 2; ++k) {
        EXPECT_FLOAT_EQ(columns[3 * 2 + k].max, (pair(2 + k).max + pair(4 + k).max) / 2);
        EXPECT_FLOAT_EQ(columns[3 * 2 + k].min, (pair(2 + k).min + pair(4 + k).min) / 2);
    }
    // Exact: the same columns from the audio, each the extremes of its 128 frames.
    PeakPair exact[8 * 2];
    ASSERT_TRUE(image->getPeaks(exact, 0, 8, 128, true));
    for (int32 c = 0; c < 8; c += 2)
        for (int32 k = 0; k < 2; ++k) {
            const PeakPair whole = pair(c / 2 * 2 + k);
            EXPECT_FLOAT_EQ(std::max(exact[c * 2 + k].max, exact[(c + 1) * 2 + k].max), whole.max);
            EXPECT_FLOAT_EQ(std::max(exact[c * 2 + k].min, exact[(c + 1) * 2 + k].min), whole.min);
        }
    // 1000 frames per column: columns 0 and 1 cover pairs 0 to 3 and 4 to 7.
    PeakPair wide[2 * 2];
    ASSERT_TRUE(image->getPeaks(wide, 0, 2, 1000, false));
    for (int32 k = 0; k < 2; ++k) {
        PeakPair first, second;
        pairs->getMaxPair(k, 3 * 2 + k, 2, first);
        pairs->getMaxPair(4 * 2 + k, 7 * 2 + k, 2, second);
        EXPECT_EQ(wide[k].max, first.max);
        EXPECT_EQ(wide[k].min, first.min);
        EXPECT_EQ(wide[2 + k].max, second.max);
        EXPECT_EQ(wide[2 + k].min, second.min);
    }
    // Columns beyond the last pair are 0/0.
    PeakPair beyond[2 * 2];
    ASSERT_TRUE(image->getPeaks(beyond, 100, 2, 1000, false));
    for (const PeakPair& p : beyond) {
        EXPECT_EQ(p.max, 0);
        EXPECT_EQ(p.min, 0);
    }
    // The coarse level from 8192 frames per column.
    PeakPair coarse[1 * 2];
    ASSERT_TRUE(image->getPeaks(coarse, 0, 1, 8192, false));
    delete pairs;
    image->release();
}

TEST_F(AfPeakImage, AbandonedWhileQueuedOrBuilding) {
    auto* image = new PAudioImage(audio, folder.file("image.peak"), false);
    image->requestImage();
    image->abandon();
    EXPECT_TRUE(image->getState() & PAudioImage::kCancelled);
    // The job does nothing for a cancelled image; once it has run the image is no longer queued.
    for (int32 i = 0; i < 1000 && (image->getState() & PAudioImage::kQueued); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(image->getState() & PAudioImage::kQueued);
    // A worker fast enough to finish before the abandon leaves a whole image; otherwise nothing is built.
    if (!image->isReady()) EXPECT_FALSE(image->getFile() && image->getFile()->getPairCount() > 0);
    image->release();
    PAudioImage::stopConstructionThread();
    // A new request makes a new thread.
    auto* again = new PAudioImage(audio, folder.file("again.peak"), false);
    again->requestImage();
    EXPECT_TRUE(waitReady(*again));
    again->release();
}

} // namespace
} // namespace Korvane

// Peak files built from wave files made by sox: the figures against libsndfile's decode, reuse while the
// audio is unchanged, rebuilding when it changes or when the peak file is damaged, the readers' levels,
// and the peak file's name and path rules.
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/peaks/audioimagefile.h"
#include "base/audiofiles/peaks/peakimagesupport.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/os/tests/programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <sndfile.h>

namespace Korvane {
namespace {

using AudioFileTestSupport::readFile;
using AudioFileTestSupport::TemporaryFolder;
using AudioFileTestSupport::writeFile;

class AfPeakFile : public ::testing::Test {
protected:
    void SetUp() override {
        AudioAccessor::createConversionPool();
        WaveFileHandler::registerWaveType();
    }
};

// An audio file on a path with the wave handler, its header read.
struct Audio {
    AudioFile* file = nullptr;
    explicit Audio(const std::string& name) {
        FNPath* path = AudioFileTestSupport::nativePath(name);
        file = new AudioFile(path);
        path->release();
        file->setHandler(new WaveFileHandler(file));
        file->ensureHeader();
    }
    ~Audio() { file->release(); }
};

// The pairs of the frames as libsndfile decodes them, 256 frames per pair.
std::vector<PeakPair> referencePairs(const std::string& name) {
    SF_INFO info{};
    SNDFILE* handle = sf_open(name.c_str(), SFM_READ, &info);
    if (!handle) return {};
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(handle, frames.data(), info.frames);
    sf_close(handle);
    const int64 blocks = (info.frames + 255) / 256;
    std::vector<PeakPair> pairs(static_cast<size_t>(blocks * info.channels));
    for (int64 f = 0; f < info.frames; ++f)
        for (int c = 0; c < info.channels; ++c) {
            const float s = frames[static_cast<size_t>(f * info.channels + c)];
            PeakPair& pair = pairs[static_cast<size_t>(f / 256 * info.channels + c)];
            if (s > 0)
                pair.max = std::max(pair.max, s);
            else
                pair.min = std::max(pair.min, -s);
        }
    return pairs;
}

void makeTone(const std::string& name, int32 channels, const char* seconds, const char* bits = "16") {
    std::vector<std::string> arguments = {"sox", "-n", "-r", "8000",  "-c",   std::to_string(channels),
                                          "-b",  bits, name, "synth", seconds};
    for (int32 c = 0; c < channels; ++c) {
        arguments.push_back(c % 2 ? "square" : "sine");
        arguments.push_back(std::to_string(300 + 170 * c));
    }
    ASSERT_TRUE(TestSupport::run(arguments));
}

TEST_F(AfPeakFile, BuiltFiguresAreTheMinimaAndMaximaOfTheirFrames) {
    if (!TestSupport::hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    struct Case {
        int32 channels;
        const char* seconds;
        const char* bits;
    } const cases[] = {{1, "0.125", "16"}, {2, "1.3", "24"}, {6, "0.5", "16"}, {1, "5", "32"}};
    int32 index = 0;
    for (const Case& c : cases) {
        const std::string name = folder.file("tone" + std::to_string(index++) + ".wav");
        SCOPED_TRACE(name);
        makeTone(name, c.channels, c.seconds, c.bits);
        Audio audio(name);
        const std::string peakPath = makeAudioImagePath(audio.file, folder.path().string());
        AudioImageFile image(audio.file, peakPath, true);
        EXPECT_TRUE(image.isIncomplete());
        ASSERT_TRUE(image.build());
        EXPECT_FALSE(image.isIncomplete());
        const std::vector<PeakPair> expected = referencePairs(name);
        ASSERT_EQ(image.getPairCount(), expected.size());
        const std::string bytes = readFile(peakPath);
        ASSERT_EQ(bytes.size(), 96 + 8 * expected.size());
        EXPECT_EQ(bytes.substr(0, 4), "PIFF");
        IAudioImageAccessor* accessor = image.createAccessor(0, 0, c.channels, 256);
        ASSERT_NE(accessor, nullptr);
        int32 mismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            PeakPair pair;
            ASSERT_TRUE(accessor->getPair(static_cast<int64>(i), pair));
            if (pair.max != expected[i].max || pair.min != expected[i].min) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
        PeakPair beyond;
        EXPECT_FALSE(accessor->getPair(static_cast<int64>(expected.size()), beyond));
        delete accessor;

        // The coarse level from 8192 frames per pixel on: component maxima of 32 fine pairs.
        IAudioImageAccessor* fine = image.createAccessor(0, 0, c.channels, 8191.9);
        ASSERT_NE(fine, nullptr);
        EXPECT_EQ(fine->getFramesPerPair(), 256);
        IAudioImageAccessor* coarse = image.createAccessor(0, 0, c.channels, 8192);
        ASSERT_NE(coarse, nullptr);
        EXPECT_TRUE(image.isCache(coarse));
        EXPECT_EQ(coarse->getFramesPerPair(), 8192);
        const int64 blocks = static_cast<int64>(expected.size()) / c.channels;
        for (int64 k = 0; (k + 1) * 32 <= blocks; ++k)
            for (int32 ch = 0; ch < c.channels; ++ch) {
                PeakPair want, got;
                fine->getMaxPair(32 * k * c.channels + ch, (32 * k + 31) * c.channels + ch, c.channels, want);
                ASSERT_TRUE(coarse->getPair(k * c.channels + ch, got));
                EXPECT_EQ(got.max, want.max);
                EXPECT_EQ(got.min, want.min);
            }
        delete fine;
    }
}

TEST_F(AfPeakFile, MonoFileOfAThousandFrames) {
    if (!TestSupport::hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string name = folder.file("short.wav");
    makeTone(name, 1, "0.125");
    Audio audio(name);
    ASSERT_EQ(audio.file->getFrameCount(), 1000);
    AudioImageFile image(audio.file, folder.file("short.peak"), false);
    ASSERT_TRUE(image.build());
    EXPECT_EQ(readFile(folder.file("short.peak")).size(), 128u);
    // Dropping the image's cache forgets its pairs and its coarse level.
    ASSERT_GT(image.getPairCount(), 0u);
    dropImageCache(image);
    EXPECT_EQ(image.getPairCount(), 0u);
    EXPECT_EQ(image.createAccessor(0, 1000, 1, 8192.0), nullptr);
}

TEST_F(AfPeakFile, ReusedWhileUnchangedRebuiltWhenChangedOrDamaged) {
    if (!TestSupport::hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string name = folder.file("loop.wav");
    makeTone(name, 2, "0.7");
    const std::string peakPath = folder.file("loop.peak");
    {
        Audio audio(name);
        AudioImageFile image(audio.file, peakPath, false);
        ASSERT_TRUE(image.build());
    }
    const std::string good = readFile(peakPath);
    {
        // Unchanged: the file is taken as it is, nothing is built.
        Audio audio(name);
        AudioImageFile image(audio.file, peakPath, true);
        EXPECT_TRUE(image.getState() & AudioImageFile::kExists);
        EXPECT_FALSE(image.isIncomplete());
        EXPECT_TRUE(AudioImageFile::isValidAudioImage(peakPath, audio.file));
    }
    auto damaged = [&](size_t at, const std::string& bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"magic", damaged(0, "PIFX")},
        {"version 2", damaged(4, std::string("\x00\x02", 2))},
        {"revision 201", damaged(6, std::string("\x00\xC9", 2))},
        {"zero channels", damaged(12, std::string(4, '\0'))},
        {"other channels", damaged(12, std::string("\x00\x00\x00\x01", 4))},
        {"other frames", damaged(16, std::string("\x00\x00\x00\x10", 4))},
        {"zero block frames", damaged(20, std::string(4, '\0'))},
        {"header size past the end", damaged(8, std::string("\x7F\x00\x00\x00", 4))},
        {"pairs cut short", good.substr(0, good.size() - 8)},
        {"pairs too many", good + std::string(8, '\0')},
        {"header only", good.substr(0, 96)},
        {"cut inside the header", good.substr(0, 50)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(peakPath, c.bytes);
        Audio audio(name);
        AudioImageFile image(audio.file, peakPath, true);
        EXPECT_TRUE(image.isIncomplete());
        EXPECT_EQ(image.createAccessor(0, 0, 2, 256), nullptr);
        ASSERT_TRUE(image.build());
        EXPECT_EQ(readFile(peakPath), good);
    }
    {
        // The audio changes: the old peak file no longer fits and a new one is built.
        makeTone(name, 2, "0.9");
        Audio audio(name);
        AudioImageFile image(audio.file, peakPath, true);
        EXPECT_TRUE(image.isIncomplete());
        ASSERT_TRUE(image.build());
        EXPECT_EQ(image.getPairCount(), referencePairs(name).size());
        EXPECT_NE(readFile(peakPath), good);
    }
    {
        // Audio written after its peak file: the peak file is not trusted.
        const std::string current = readFile(peakPath);
        std::filesystem::last_write_time(peakPath, std::filesystem::last_write_time(name) - std::chrono::hours(1));
        Audio audio(name);
        AudioImageFile image(audio.file, peakPath, true);
        EXPECT_TRUE(image.isIncomplete());
        ASSERT_TRUE(image.build());
        EXPECT_EQ(readFile(peakPath), current);
    }
}

TEST_F(AfPeakFile, CancelledBuildLeavesNoFile) {
    if (!TestSupport::hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string name = folder.file("long.wav");
    makeTone(name, 1, "3");
    Audio audio(name);
    const std::string peakPath = folder.file("long.peak");
    AudioImageFile image(audio.file, peakPath, false);
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(image.build(&cancel));
    EXPECT_TRUE(image.getState() & AudioImageFile::kWriteFailed);
    EXPECT_FALSE(std::filesystem::exists(peakPath));
    EXPECT_EQ(image.getPairCount(), 0u);
}

TEST_F(AfPeakFile, FoundInAFolderAndAcceptedAfterAMove) {
    if (!TestSupport::hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path().string() + "/Project/Audio");
    std::filesystem::create_directories(folder.path().string() + "/Project/Images");
    const std::string name = folder.path().string() + "/Project/Audio/take.wav";
    makeTone(name, 1, "0.2");
    Audio audio(name);
    const std::string images = folder.path().string() + "/Project/Images";
    EXPECT_FALSE(needsNameCheck(images, name));
    const std::string peakPath = makeAudioImagePath(audio.file, images);
    EXPECT_EQ(peakPath, images + "/take.peak");
    EXPECT_EQ(AudioImageFile::findAudioImageFile(audio.file, images), nullptr);
    {
        AudioImageFile image(audio.file, peakPath, false);
        ASSERT_TRUE(image.build());
    }
    AudioImageFile* found = AudioImageFile::findAudioImageFile(audio.file, images);
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->isIncomplete());
    found->release();
}

TEST(AfPeakPaths, HashNameCheckAndNames) {
    // Components are folded by doubling and adding lower-cased characters, then summed.
    EXPECT_EQ(audioImagePathHash(u""), 0);
    EXPECT_EQ(audioImagePathHash(u"a"), 97);
    EXPECT_EQ(audioImagePathHash(u"aB"), 97 * 2 + 98);
    EXPECT_EQ(audioImagePathHash(u"ab/c"), 97 * 2 + 98 + 99);
    EXPECT_EQ(audioImagePathHash(u"/x/"), 120);
    // Beside the audio, or next to the project's "Audio" folder: no name check; anywhere else one.
    EXPECT_FALSE(needsNameCheck("/p/Audio", "/p/Audio/a.wav"));
    EXPECT_FALSE(needsNameCheck("/p/audio", "/p/Audio/a.wav"));
    EXPECT_FALSE(needsNameCheck("/p/Images", "/p/Audio/a.wav"));
    EXPECT_TRUE(needsNameCheck("/q/Images", "/p/Audio/a.wav"));
    EXPECT_TRUE(needsNameCheck("/p/Images", "/p/Samples/a.wav"));
    EXPECT_FALSE(needsNameCheck("", "/p/a.wav"));
    // A name check adds the path hash to the name; the extension is cut at the last dot without a blank.
    const std::string audio = "/p/Samples/my.take 1.wav";
    const int32 hash = audioImagePathHash(u"/p/Samples/my.take 1.wav");
    EXPECT_EQ(makeAudioImagePath(nullptr, "/p/Samples", audio), "/p/Samples/my.take 1.peak");
    EXPECT_EQ(makeAudioImagePath(nullptr, "/q", audio),
              "/q/my.take 1" + std::to_string(hash < 0 ? -static_cast<int64>(hash) : hash) + ".peak");
    EXPECT_EQ(makeAudioImagePath(nullptr, "/p/Samples", "/p/Samples/a. b"), "/p/Samples/a. b.peak");
    // Names past the system's limit keep their beginning.
    const std::string longName = "/p/Samples/" + std::string(300, 'n') + ".wav";
    const std::string made = makeAudioImagePath(nullptr, "/p/Samples", longName);
    EXPECT_EQ(made.size() - std::string("/p/Samples/").size(), 255u);
}

TEST(AfPeakPaths, HeaderNameFieldsAndParsing) {
    AudioImageHeader header;
    header.describe(nullptr, "/short/path.wav");
    EXPECT_EQ(header.name, "/short/path.wav");
    EXPECT_EQ(header.pathHash, 0);
    const std::string folder = "/" + std::string(70, 'f');
    header.describe(nullptr, folder + "/name.wav");
    EXPECT_EQ(header.name, "name.wav");
    EXPECT_EQ(header.pathHash, audioImagePathHash(std::u16string(folder.begin(), folder.end())));
    header.describe(nullptr, folder + "/" + std::string(70, 'n'));
    EXPECT_EQ(header.name, "");
    uint8 bytes[96];
    header.channels = 2;
    header.frames = 1000;
    header.format(bytes);
    AudioImageHeader back;
    ASSERT_TRUE(back.parse(bytes, 96));
    EXPECT_TRUE(back.matches(header, true));
    EXPECT_EQ(bytes[24], 0xFF);
    EXPECT_FALSE(back.parse(bytes, 95));
}

} // namespace
} // namespace Korvane

// The importers' helpers for files with slices: reading a slice list attribute into the slice player's list,
// telling sliced files from plain ones, and the wave copy of a sliced loop.
#include "ombrix4/audiofilehelpers/audiofilehelpers.h"

#include "base/audiofiles/aiff/aifffilehandler.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/opening/audioopen.h"
#include "base/audiofiles/rex2/rex2filehandler.h"
#include "base/audiofiles/slices/paudioslices.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/paths/fnpath.h"
#include "ombrix4/midi/players/slicelist.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Ombrix {
namespace {

using namespace Korvane;
namespace fs = std::filesystem;
namespace Keys = AudioFileKeys;

template <class T> struct Ref {
    T* object;
    explicit Ref(T* object) : object(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (object) object->release();
    }
    T* operator->() const { return object; }
    T* get() const { return object; }
};

FNPath* nativePath(const fs::path& path) {
    String text;
    text.assignFromUtf8(path.string().c_str());
    return new FNPath(text, FPath::kFile);
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Appends a slice record with the given numbers; a negative end leaves the record without an end.
void addRecord(IHostList* list, double start, double end, double refTime) {
    KrMedia::PAttributes* record = AudioFile::newAttributeSet();
    record->setFloat("AudioMarkerStart", start, 0);
    record->setFloat("AudioMarkerEnd", end, 0);
    record->setFloat("AudioMarkerRefTime", refTime, 0);
    list->append(static_cast<FUnknown*>(static_cast<FObject*>(record)));
    record->release();
}

// Gives the file a slice list attribute of the records, a tempo, a PPQ base and a rate.
void storeSlices(AudioFile& file, const std::vector<std::vector<double>>& records) {
    KrMedia::PAttributes& set = file.attributeSet();
    auto* list = new UHostList;
    set.setObject("AudioREXSliceList", static_cast<FUnknown*>(static_cast<FObject*>(list)), 0);
    for (const auto& r : records)
        addRecord(list, r[0], r[1], r[2]);
    list->release();
    set.setFloat("MusicalTempo", 98.5, 0);
    set.setInt("MusicalPPQBase", 15360, 1);
    set.setFloat(Keys::kSampleRate, 48000, 2);
}

class Helpers : public ::testing::Test {
protected:
    void SetUp() override {
        WaveFileHandler::registerWaveType();
        AIFFFileHandler::registerAiffTypes();
        folder = fs::temp_directory_path() / ("audiofilehelpers_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A 16-bit mono wave file of count frames written by libsndfile.
    void writeWave(const fs::path& path, int32 count) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(path.string().c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr);
        std::vector<short> samples(static_cast<size_t>(count));
        for (int32 i = 0; i < count; ++i)
            samples[static_cast<size_t>(i)] = static_cast<short>(i * 7);
        sf_write_short(out, samples.data(), count);
        sf_close(out);
    }

    fs::path folder;
};

TEST_F(Helpers, SliceListAttributeFillsTheListInOrder) {
    AudioFile file;
    storeSlices(file, {{0, 1200.9, 0}, {1200.5, 800, 3840.99}, {-5.7, 7.2, -960.5}});
    SliceList list;
    ASSERT_TRUE(readSliceList(&file, list));
    EXPECT_FLOAT_EQ(list.tempo, 98.5f);
    EXPECT_EQ(list.ticksPerQuarter, 15360);
    ASSERT_EQ(list.count(), 3);
    // Numbers are truncated toward zero.
    const int32 expected[3][3] = {{0, 1200, 0}, {1200, 800, 3840}, {-5, 7, -960}};
    for (int32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.at(i).start, expected[i][0]);
        EXPECT_EQ(list.at(i).length, expected[i][1]);
        EXPECT_EQ(list.at(i).position, expected[i][2]);
        EXPECT_FLOAT_EQ(list.at(i).sampleRate, 48000);
        EXPECT_TRUE(list.at(i).name.isEmpty());
    }
    // A second read appends.
    ASSERT_TRUE(readSliceList(&file, list));
    EXPECT_EQ(list.count(), 6);
}

TEST_F(Helpers, EmptyOrMissingSliceLists) {
    SliceList list;
    list.tempo = 77;
    list.ticksPerQuarter = 123;
    AudioFile empty;
    storeSlices(empty, {});
    // An empty list: true, and the list keeps its tempo and time base.
    EXPECT_TRUE(readSliceList(&empty, list));
    EXPECT_EQ(list.count(), 0);
    EXPECT_FLOAT_EQ(list.tempo, 77);
    EXPECT_EQ(list.ticksPerQuarter, 123);
    AudioFile plain;
    EXPECT_FALSE(readSliceList(&plain, list));
    plain.attributeSet().setInt("AudioREXSliceList", 3, 0);
    EXPECT_FALSE(readSliceList(&plain, list));
    EXPECT_FALSE(readSliceList(nullptr, list));
    EXPECT_FALSE(loadSliceInfo(nullptr, list, nullptr));
    EXPECT_FALSE(hasSlices(nullptr));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(asSlicedLoopHandler(nullptr), nullptr);
}

TEST_F(Helpers, SlicedAndPlainFilesOnDisk) {
    // A sliced AIFF file written by the AIFF handler, and a plain wave file.
    std::string aiff;
    {
        AudioFile file;
        auto* handler = new AIFFFileHandler(&file);
        file.setHandler(handler);
        file.setState(AudioFile::kHeaderLoaded, true);
        KrMedia::PAttributes& set = file.attributeSet();
        set.setInt(Keys::kChannels, 1, 2);
        set.setInt(Keys::kSampleSize, 16, 2);
        set.setFloat(Keys::kSampleRate, 44100, 2);
        set.setInt(Keys::kSampleFormat, 1, 1);
        set.setInt(Keys::kFrameSize, 2, 1);
        set.setInt(Keys::kFrameCount, 0, 2);
        PAudioSlices slices;
        slices.setTempo(120);
        slices.setPPQBase(960);
        slices.addSlice(0, 10, 0);
        slices.addSlice(10, 10, 480);
        slices.toAttributes(set);
        FMemoryStream stream;
        handler->writeHeader(&stream);
        stream.seek(0, FStreamer::kSeekEnd);
        stream.writeRaw(std::string(40, '\0').data(), 40);
        set.setInt(Keys::kFrameCount, 20, 2);
        handler->rewriteHeader(&stream);
        aiff.assign(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
    }
    std::ofstream(folder / "loop.aif", std::ios::binary).write(aiff.data(), static_cast<std::streamsize>(aiff.size()));
    writeWave(folder / "plain.wav", 30);

    Ref<FNPath> slicedPath(nativePath(folder / "loop.aif"));
    Ref<AudioFile> sliced(openAudioFile(slicedPath.get(), false));
    ASSERT_NE(sliced.get(), nullptr);
    EXPECT_TRUE(hasSlices(sliced.get()));
    SliceList list;
    AudioFile* wave = nullptr;
    // Not a sliced loop of the sliced-loop handler: no wave copy, the slices all the same.
    EXPECT_TRUE(loadSliceInfo(sliced.get(), list, &wave));
    EXPECT_EQ(wave, nullptr);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(1).position, 480);
    EXPECT_EQ(list.ticksPerQuarter, 960);
    EXPECT_FLOAT_EQ(list.at(1).sampleRate, 44100);
    EXPECT_FALSE(fs::exists(folder / "wav"));

    Ref<FNPath> plainPath(nativePath(folder / "plain.wav"));
    Ref<AudioFile> plain(openAudioFile(plainPath.get(), false));
    ASSERT_NE(plain.get(), nullptr);
    EXPECT_FALSE(hasSlices(plain.get()));
    // A wave file with a slice list attribute of three entries gives three slices.
    storeSlices(*plain.get(), {{0, 10, 0}, {10, 10, 480}, {20, 10, 960}});
    SliceList three;
    EXPECT_TRUE(hasSlices(plain.get()));
    EXPECT_TRUE(loadSliceInfo(plain.get(), three, nullptr));
    EXPECT_EQ(three.count(), 3);
    EXPECT_FALSE(renderSlicedLoop(plain.get(), three, nullptr));
    EXPECT_EQ(asSlicedLoopHandler(plain->getHandler()), nullptr);
}

TEST_F(Helpers, SlicedLoopsUseTheirWaveCopy) {
    // A sliced loop as its handler leaves it after reading the header (the decoding library is not here).
    fs::create_directories(folder / "F");
    std::ofstream(folder / "F" / "Loop.rx2") << "loop";
    Ref<FNPath> loopPath(nativePath(folder / "F" / "Loop.rx2"));
    Ref<AudioFile> loop(new AudioFile(loopPath.get()));
    auto* handler = new REX2FileHandler(loop.get());
    loop->setHandler(handler);
    loop->setState(AudioFile::kHeaderLoaded, true);
    KrMedia::PAttributes& set = loop->attributeSet();
    set.setInt(Keys::kChannels, 1, 2);
    set.setInt(Keys::kSampleSize, 16, 2);
    set.setInt(Keys::kSampleFormat, 1, 1);
    set.setInt(Keys::kFrameSize, 2, 1);
    set.setInt(Keys::kFrameCount, 50, 2);
    storeSlices(*loop.get(), {{0, 20, 0}, {20, 30, 480}});
    EXPECT_EQ(asSlicedLoopHandler(handler), handler);

    // Without a wave file asked for, only the slices.
    SliceList slicesOnly;
    EXPECT_TRUE(renderSlicedLoop(loop.get(), slicesOnly, nullptr));
    EXPECT_EQ(slicesOnly.count(), 2);
    EXPECT_TRUE(hasSlices(loop.get()));
    EXPECT_FALSE(fs::exists(folder / "F" / "wav"));

    // The copy cannot be decoded here: the wave folder is made, but no wave file is handed out.
    SliceList failed;
    AudioFile* wave = nullptr;
    EXPECT_FALSE(renderSlicedLoop(loop.get(), failed, &wave));
    EXPECT_EQ(wave, nullptr);
    EXPECT_TRUE(fs::is_directory(folder / "F" / "wav"));
    EXPECT_FALSE(fs::exists(folder / "F" / "wav" / "Loop.wav"));

    // An existing copy is reused unchanged.
    writeWave(folder / "F" / "wav" / "Loop.wav", 50);
    const std::string before = readBytes(folder / "F" / "wav" / "Loop.wav");
    SliceList list;
    ASSERT_TRUE(loadSliceInfo(loop.get(), list, &wave));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getFrameCount(), 50);
    String waveText;
    wave->getUrl()->getFullPath(waveText);
    Ref<FNPath> expectedPath(nativePath(folder / "F" / "wav" / "Loop.wav"));
    String expectedText;
    expectedPath->getFullPath(expectedText);
    EXPECT_EQ(waveText.compare(expectedText), 0);
    wave->release();
    wave = nullptr;
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(readBytes(folder / "F" / "wav" / "Loop.wav"), before);

    // A "wav" that is a file and not a folder: no copy.
    fs::remove_all(folder / "F" / "wav");
    std::ofstream(folder / "F" / "wav") << "x";
    SliceList blocked;
    EXPECT_FALSE(renderSlicedLoop(loop.get(), blocked, &wave));
    EXPECT_EQ(wave, nullptr);
    EXPECT_EQ(blocked.count(), 0);
}

} // namespace
} // namespace Ombrix

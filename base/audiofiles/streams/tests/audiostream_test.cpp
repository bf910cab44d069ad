// Audio streams: the format defaults, comparison by path, relocation, arrangements by channel count and
// access streams.
#include "base/audiofiles/streams/audioaccessstream.h"
#include "base/audiofiles/streams/audiostream.h"

#include "base/audiofiles/accessor/iaudiostreamaccessor.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/furl.h"
#include "base/os/tests/temporaryfolder.h"
#include "base/platform/paths/fnpathmapper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Korvane {
namespace {

// A cursor that counts frames, to see access streams used and released.
class CountingAccessStream : public AudioAccessStream {
public:
    CountingAccessStream(AudioStream* owner, int32* live) : AudioAccessStream(owner), live(live) { ++*live; }
    ~CountingAccessStream() override { --*live; }
    int32 readFrames(int32 count, void*) override { return count; }
    int32 writeFrames(int32, const void*) override { return kAudioAccessFailed; }
    int64 seekFrame(int64 position) override { return at = position; }
    int64 tellFrame() override { return at; }

    int32* live;
    int64 at = 0;
};

// A stream with settable format answers and an optional path.
class TestStream : public AudioStream {
public:
    TestStream() = default;
    TestStream(const TestStream& other) : AudioStream(other) {}
    ~TestStream() override {
        if (path) path->release();
    }
    CmObject* clone() const override { return new TestStream(*this); }

    AudioAccessStream* createWriteStream(int32) override { return nullptr; }
    AudioAccessStream* createReadStream(int32 mode) override {
        modesAsked.push_back(mode);
        return givesCursors ? new CountingAccessStream(this, &liveCursors) : nullptr;
    }

    bool isValid() const override { return valid; }
    FPath* getUrl() const override { return path; }
    bool setUrl(FPath* newPath) override {
        if (!acceptsPaths) return AudioStream::setUrl(newPath);
        if (newPath) newPath->addRef();
        if (path) path->release();
        path = newPath;
        return true;
    }
    // Takes over the caller's reference.
    void holdPath(FPath* newPath) {
        if (path) path->release();
        path = newPath;
    }
    void setFlagBits(uint32 bits) { flags = bits; }

    FPath* path = nullptr;
    bool valid = true;
    bool acceptsPaths = true;
    bool givesCursors = true;
    int32 liveCursors = 0;
    std::vector<int32> modesAsked;
};

// The channel count and frame size answered by a TestStream with a settable layout.
class LayoutStream : public TestStream {
public:
    LayoutStream(int32 channels, int32 frameSize) : channels(channels), frameSize(frameSize) {}
    int32 getChannelCount() override { return channels; }
    int32 getFrameSize() override { return frameSize; }
    int32 channels;
    int32 frameSize;
};

TEST(AfStream, BareStreamDefaults) {
    TestStream stream;
    EXPECT_EQ(stream.getChannelCount(), 1);
    EXPECT_EQ(stream.getFrameSize(), 2);
    EXPECT_EQ(stream.getSampleSize(), 16);
    EXPECT_EQ(stream.getSampleFormat(), AudioFormatCode::kSignedInteger);
    EXPECT_EQ(stream.getFrameFormat(), AudioFormatCode::kInterleaved);
    EXPECT_EQ(stream.getByteOrder(), AudioFormatCode::kLittleEndian);
    EXPECT_EQ(stream.getSampleRate(), 44100.0f);
    EXPECT_EQ(stream.getFrameCount(), 0);
    EXPECT_EQ(stream.getBitRate(), 705600.0f);
    EXPECT_TRUE(stream.isValid());
    EXPECT_EQ(stream.getUrl(), nullptr);
    EXPECT_EQ(stream.getLocation(), nullptr);
    EXPECT_EQ(stream.getFileType(), nullptr);
    EXPECT_EQ(stream.getAudioFile(), nullptr);
    EXPECT_FALSE(stream.deleteData(true));
    EXPECT_STREQ(stream.className(), "AudioStream");
}

TEST(AfStream, SampleSizeFromFrameSizeAndChannels) {
    struct Case {
        int32 channels;
        int32 frameSize;
        int32 sampleSize;
        float bitRate;
    };
    const Case cases[] = {
        {0, 4, 0, 44100.0f * 32},  {-2, 4, 0, 44100.0f * 32},   {2, 3, 8, 44100.0f * 24},
        {2, 4, 16, 44100.0f * 32}, {6, 18, 24, 44100.0f * 144}, {1, 4, 32, 44100.0f * 32},
    };
    for (const Case& c : cases) {
        LayoutStream stream(c.channels, c.frameSize);
        EXPECT_EQ(stream.getSampleSize(), c.sampleSize) << c.channels << " " << c.frameSize;
        EXPECT_EQ(stream.getBitRate(), c.bitRate);
    }
}

TEST(AfStream, InterfaceViewIsTheStream) {
    TestStream* stream = new TestStream;
    IAudioStream* view = nullptr;
    ASSERT_EQ(stream->queryInterface(IAudioStream::iid.toTUID(), reinterpret_cast<void**>(&view)), kResultOk);
    ASSERT_EQ(view, static_cast<IAudioStream*>(stream));
    EXPECT_EQ(view->getFrameSize(), 2);
    EXPECT_EQ(CmObject::fromUnknown(view), stream);
    view->release();
    FUID expected;
    ASSERT_TRUE(expected.fromBracedString("{0251DA1B-82F7-43B1-9017-504B587B0623}"));
    EXPECT_EQ(IAudioStream::iid, expected);
    EXPECT_TRUE(stream->isTypeOf("AudioStream"));
    stream->release();
}

TEST(AfStream, StreamsAreEqualWhenTheyNameTheSamePath) {
    TestStream a, b, c;
    EXPECT_FALSE(a.equals(&a)) << "without paths even the same stream is not equal";
    EXPECT_EQ(a.compare(&b), 0);

    a.holdPath(new FNPath(String("/samples/kick.wav"), FPath::kFile));
    b.holdPath(new FNPath(String("/samples/kick.wav"), FPath::kFile));
    c.holdPath(new FNPath(String("/samples/snare.wav"), FPath::kFile));
    EXPECT_TRUE(a.equals(&b));
    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_FALSE(a.equals(&c));
    EXPECT_LT(a.compare(&c), 0);
    EXPECT_GT(c.compare(&a), 0);
    EXPECT_FALSE(a.equals(a.getUrl())) << "a path is not a stream";
    EXPECT_EQ(a.compare(a.getUrl()), 0);
    EXPECT_FALSE(a.equals(nullptr));

    EXPECT_EQ(a.getLocation(), static_cast<IPath*>(a.getUrl()));
    ASSERT_NE(a.getFileType(), nullptr);
    EXPECT_EQ(a.getFileType(), &a.getUrl()->getFileType());
}

TEST(AfStream, FileTypeOnlyForNativePaths) {
    TestStream stream;
    stream.holdPath(new FUrl(String("http://example.org/kick.wav")));
    EXPECT_EQ(stream.getFileType(), nullptr);
    EXPECT_NE(stream.getLocation(), nullptr);
}

TEST(AfStream, FlagsOfTheBase) {
    TestStream stream;
    EXPECT_FALSE(stream.isModified());
    stream.setModified(true);
    EXPECT_TRUE(stream.isModified());
    EXPECT_EQ(stream.getFlags(), AudioStream::kModifiedFlag);
    stream.setModified(false);
    EXPECT_FALSE(stream.isModified());
    EXPECT_FALSE(stream.refusesWriteAccess());
    stream.setFlagBits(0xFFFFFFFEu & ~AudioStream::kRefusesWriteFlag);
    EXPECT_FALSE(stream.refusesWriteAccess());
    EXPECT_FALSE(stream.isModified());
    stream.setFlagBits(AudioStream::kRefusesWriteFlag);
    EXPECT_TRUE(stream.refusesWriteAccess());
    stream.setModified(true);
    EXPECT_EQ(stream.getFlags(), AudioStream::kRefusesWriteFlag | AudioStream::kModifiedFlag);
}

TEST(AfStream, StoredFormsHoldNothing) {
    TestStream stream;
    FMemoryStream memory;
    {
        BinaryObjectArchive archive(&memory, true);
        EXPECT_TRUE(stream.write(archive));
    }
    EXPECT_EQ(memory.getSize(), 0);
    BinaryObjectArchive reader(&memory, false);
    EXPECT_TRUE(stream.read(reader));
    FAttributes attributes;
    EXPECT_TRUE(stream.storeAttributes(attributes));
    EXPECT_EQ(attributes.countAttributes(), 0);
    EXPECT_TRUE(stream.restoreAttributes(attributes));
}

TEST(AfStream, ArrangementByChannelCount) {
    struct Case {
        int32 channels;
        int32 type;
        int32 speakers;
    };
    const Case cases[] = {
        {1, 0, 1},  {2, 1, 2},  {4, 11, 4},   {5, 14, 5}, {6, 15, 6},  {8, 22, 8},
        {3, -1, 3}, {7, -1, 7}, {16, -1, 16}, {0, -1, 0}, {-4, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        LayoutStream stream(c.channels, 2);
        ASpeakerArrangement arrangement(ASpeakerArrangement::kBFormat);
        EXPECT_TRUE(stream.getSpeakerArrangement(arrangement));
        EXPECT_EQ(arrangement.arrangementType(), c.type);
        EXPECT_EQ(arrangement.speakerCount(), c.speakers);
        if (c.type < 0) {
            for (int32 i = 0; i < c.speakers; ++i)
                EXPECT_EQ(arrangement.speakerIdAt(i), Speaker::kUndefined);
        }
    }
}

TEST(AfStream, AccessStreamsAreEndedByRelease) {
    TestStream stream;
    AudioAccessStream* cursor = stream.createReadStream(1);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(stream.liveCursors, 1);
    EXPECT_EQ(cursor->getOwner(), &stream);
    EXPECT_EQ(cursor->seekFrame(12), 12);
    EXPECT_EQ(cursor->tellFrame(), 12);
    EXPECT_EQ(cursor->readFrames(5, nullptr), 5);
    EXPECT_LT(cursor->writeFrames(5, nullptr), 0);
    EXPECT_TRUE(cursor->closeStream());
    cursor->releaseStream();
    EXPECT_EQ(stream.liveCursors, 0);

    EXPECT_EQ(kAudioAccessFailed, INT32_MIN);
    EXPECT_EQ(uint32(kAudioAccessSilentWriteRefused), 0x80000001u);
    EXPECT_EQ(uint32(kAudioAccessSeekRefused), 0x80000003u);
}

TEST(AfStream, AccessorReadsWithModeFive) {
    auto* stream = new TestStream;
    IAudioStreamAccessor* accessor = stream->createAccessor();
    ASSERT_NE(accessor, nullptr);
    EXPECT_EQ(stream->modesAsked, std::vector<int32>{5});
    EXPECT_TRUE(accessor->hasSource());
    EXPECT_EQ(stream->liveCursors, 1);
    EXPECT_EQ(accessor->getChannelCount(), 1);
    EXPECT_EQ(accessor->getSampleSize(), 16);
    EXPECT_EQ(accessor->getSampleRate(), 44100.0f);
    EXPECT_FALSE(accessor->needsConversion());
    stream->release(); // the accessor keeps the stream alive until it has released its cursor
    accessor->release();

    auto* silent = new TestStream;
    silent->givesCursors = false;
    accessor = silent->createAccessor();
    ASSERT_NE(accessor, nullptr);
    EXPECT_FALSE(accessor->hasSource());
    EXPECT_LT(accessor->readFrames(1, nullptr), 0);
    accessor->release();
    silent->release();
}

// Makes a small file (and the folders it lies in) inside the folder; the file's path.
std::string makeFile(const TestSupport::TemporaryFolder& folder, const std::string& relative) {
    const std::filesystem::path full = folder / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << "RIFF";
    return full.string();
}

TEST(AfStream, RelocateAsksTheMapperOnlyWhenNeeded) {
    TestSupport::TemporaryFolder folder;
    std::string found = makeFile(folder, "new/Drums/kick.wav");
    std::string other = makeFile(folder, "new/Keys/pad.wav");
    FNPath missingExample(String(folder.file("old/Drums/kick.wav").c_str()), FPath::kFile);
    FNPath foundExample(String(found.c_str()), FPath::kFile);
    FNPathMapper mapper(missingExample, foundExample);

    TestStream stream;
    stream.holdPath(new FNPath(String(folder.file("old/Keys/pad.wav").c_str()), FPath::kFile));
    FPath* before = stream.getUrl();
    EXPECT_FALSE(stream.relocate(&mapper, false)) << "a valid stream stays where it is";
    EXPECT_EQ(stream.getUrl(), before);

    EXPECT_TRUE(stream.relocate(&mapper, true));
    ASSERT_NE(stream.getUrl(), nullptr);
    EXPECT_EQ(stream.getUrl()->getFullPathText().compare(String(other.c_str())), 0);

    stream.valid = false;
    stream.holdPath(new FNPath(String(folder.file("old/Keys/pad.wav").c_str()), FPath::kFile));
    EXPECT_TRUE(stream.relocate(&mapper, false));
    EXPECT_EQ(stream.getUrl()->getFullPathText().compare(String(other.c_str())), 0);

    // Nothing found, a path that is not native, a stream that refuses paths, no mapper.
    stream.holdPath(new FNPath(String(folder.file("old/Keys/none.wav").c_str()), FPath::kFile));
    EXPECT_FALSE(stream.relocate(&mapper, true));
    stream.holdPath(new FUrl(String("http://example.org/pad.wav")));
    EXPECT_FALSE(stream.relocate(&mapper, true));
    stream.holdPath(new FNPath(String(folder.file("old/Keys/pad.wav").c_str()), FPath::kFile));
    stream.acceptsPaths = false;
    EXPECT_FALSE(stream.setUrl(nullptr));
    EXPECT_TRUE(stream.relocate(&mapper, true)) << "the mapper found a path; setting it is the stream's business";
    EXPECT_FALSE(stream.relocate(nullptr, true));
    stream.holdPath(nullptr);
    EXPECT_FALSE(stream.relocate(&mapper, true));
}

} // namespace
} // namespace Korvane

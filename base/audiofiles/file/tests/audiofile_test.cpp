// The audio file: defaults, header reads through its handler, attribute operations, loops, channel lists,
// status answers and stored forms.
#include "base/audiofiles/handlers/tests/testformat.h"

#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"

#include <gtest/gtest.h>

namespace Korvane::AudioFileTests {
namespace {

namespace Keys = AudioFileKeys;

void expectDefaults(AudioFile& file) {
    EXPECT_EQ(file.getChannelCount(), 1);
    EXPECT_EQ(file.getSampleSize(), 16);
    EXPECT_EQ(file.getFrameSize(), 2);
    EXPECT_EQ(file.getSampleRate(), 44100.0f);
    EXPECT_EQ(file.getSampleFormat(), 1);
    EXPECT_EQ(file.getFrameFormat(), 0);
    EXPECT_EQ(file.getByteOrder(), 0);
    EXPECT_EQ(file.getFrameCount(), 0);
}

TEST(AfFile, FileForWritingNeverReadsItsHeader) {
    testType();
    TemporaryFolder temp;
    writeFile(temp.file("w.aft"), encode({}));
    IPtr<FNPath> path(nativePath(temp.file("w.aft")), false);
    int parses = log().parses;
    IPtr<AudioFile> file(new AudioFile(path, true), false);
    expectDefaults(*file);
    EXPECT_EQ(log().parses, parses);
    EXPECT_STREQ(file->getTextAttribute(Keys::kMediaType), "Audio");
    EXPECT_EQ(std::u16string(file->attributeSet().getString16(Keys::kFileName)), u"w.aft");
}

TEST(AfFile, MissingFileOfARegisteredTypeKeepsDefaults) {
    testType();
    TemporaryFolder temp;
    IPtr<FNPath> path(nativePath(temp.file("missing.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    EXPECT_NE(file->getHandler(), nullptr);
    EXPECT_FALSE(file->isValid());
    EXPECT_EQ(file->getStatus(), IAudioFileReader::kStatusUnreadable);
    expectDefaults(*file);
}

TEST(AfFile, HeaderFillsTheAttributeSet) {
    testType();
    TemporaryFolder temp;
    Header header;
    header.channels = 2;
    header.bits = 24;
    header.rate = 48000;
    header.frames = 96000;
    writeFile(temp.file("h.aft"), encode(header));
    IPtr<FNPath> path(nativePath(temp.file("h.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    EXPECT_TRUE(file->isValid());
    EXPECT_EQ(file->getStatus(), IAudioFileReader::kStatusOk);
    EXPECT_EQ(file->getChannelCount(), 2);
    EXPECT_EQ(file->getSampleSize(), 24);
    EXPECT_EQ(file->getFrameSize(), 6); // the frame-size fix
    EXPECT_EQ(file->getSampleRate(), 48000.0f);
    EXPECT_EQ(file->getFrameCount(), 96000);
    EXPECT_EQ(file->getBitRate(), 48000.0f * 6 * 8);
    double duration = 0;
    EXPECT_TRUE(file->getFloatAttribute(Keys::kDuration, duration));
    EXPECT_DOUBLE_EQ(duration, 2.0);
    EXPECT_FALSE(file->hasState(AudioFile::kModified)); // reading marks nothing modified

    // Views.
    IAudioStream* stream = nullptr;
    ASSERT_EQ(file->queryInterface(IAudioStream::iid.toTUID(), reinterpret_cast<void**>(&stream)), kResultOk);
    EXPECT_EQ(stream->getChannelCount(), 2);
    stream->release();
    KrMedia::IMedium* medium = nullptr;
    ASSERT_EQ(file->queryInterface(KrMedia::IMedium::iid.toTUID(), reinterpret_cast<void**>(&medium)), kResultOk);
    ASSERT_NE(medium->getAttributes(), nullptr);
    EXPECT_TRUE(medium->getAttributes()->hasAttribute(Keys::kChannels));
    EXPECT_TRUE(medium->setChunkEnabled("BWF", true));
    EXPECT_FALSE(medium->setChunkEnabled("XYZ", true));
    medium->release();
    int64 chunk = 0;
    EXPECT_TRUE(file->getIntAttribute(Keys::kChunkBroadcast, chunk));
    EXPECT_EQ(chunk, 1);
}

TEST(AfFile, StatusOfRejectedAndUnsupportedHeaders) {
    testType();
    TemporaryFolder temp;
    writeFile(temp.file("bad.aft"), "AFT2 not our header");
    IPtr<FNPath> bad(nativePath(temp.file("bad.aft")), false);
    IPtr<AudioFile> rejected(new AudioFile(bad), false);
    EXPECT_EQ(rejected->getStatus(), IAudioFileReader::kStatusRejected);
    EXPECT_FALSE(rejected->isValid());
    expectDefaults(*rejected);

    writeFile(temp.file("short.aft"), "AFT1");
    IPtr<FNPath> shortPath(nativePath(temp.file("short.aft")), false);
    IPtr<AudioFile> truncated(new AudioFile(shortPath), false);
    EXPECT_EQ(truncated->getStatus(), IAudioFileReader::kStatusRejected);

    Header header;
    header.flags = 2;
    writeFile(temp.file("u.aft"), encode(header));
    IPtr<FNPath> unsupportedPath(nativePath(temp.file("u.aft")), false);
    IPtr<AudioFile> unsupported(new AudioFile(unsupportedPath), false);
    EXPECT_EQ(unsupported->getStatus(), IAudioFileReader::kStatusUnsupported);

    // A file with a zero sample size is no valid audio file.
    header = Header();
    header.bits = 0;
    writeFile(temp.file("z.aft"), encode(header));
    IPtr<FNPath> zeroPath(nativePath(temp.file("z.aft")), false);
    IPtr<AudioFile> zero(new AudioFile(zeroPath), false);
    EXPECT_FALSE(zero->isValid());
}

TEST(AfFile, FormatSetters) {
    IPtr<AudioFile> file(new AudioFile(nullptr, true), false);
    EXPECT_TRUE(file->setChannelCount(2));
    EXPECT_TRUE(file->setSampleSize(24));
    EXPECT_EQ(file->getFrameSize(), 6);
    EXPECT_TRUE(file->hasState(AudioFile::kModified));

    file->setState(AudioFile::kModified, false);
    EXPECT_TRUE(file->setSampleSize(24)); // unchanged: not modified
    EXPECT_FALSE(file->hasState(AudioFile::kModified));
    EXPECT_TRUE(file->setSampleFormat(2)); // never marks modified
    EXPECT_FALSE(file->hasState(AudioFile::kModified));
    EXPECT_EQ(file->getSampleFormat(), 2);

    EXPECT_TRUE(file->setSampleRate(96000.0f));
    EXPECT_TRUE(file->hasState(AudioFile::kModified));
    EXPECT_EQ(file->getSampleRate(), 96000.0f);

    file->setState(AudioFile::kModified, false);
    file->setFrameCount(0);
    EXPECT_FALSE(file->hasState(AudioFile::kModified));
    file->setFrameCount(10);
    EXPECT_TRUE(file->hasState(AudioFile::kModified));

    // While the handler loads, nothing is marked modified.
    file->setState(AudioFile::kModified, false);
    file->setState(AudioFile::kLoading, true);
    file->setChannelCount(4);
    EXPECT_FALSE(file->hasState(AudioFile::kModified));
    file->setState(AudioFile::kLoading, false);
    EXPECT_EQ(file->getFrameSize(), 12);
}

TEST(AfFile, AttributeOperations) {
    IPtr<AudioFile> file(new AudioFile(nullptr, true), false);
    EXPECT_TRUE(file->setStringAttribute(Keys::kAuthor, u"Me", true));
    file->setState(AudioFile::kModified, false);
    EXPECT_FALSE(file->setStringAttribute(Keys::kAuthor, u"Me", true));
    EXPECT_FALSE(file->hasState(AudioFile::kModified));
    String text;
    EXPECT_TRUE(file->getStringAttribute(Keys::kAuthor, text));
    EXPECT_FALSE(file->getStringAttribute("none", text));
    EXPECT_TRUE(file->getStringAttribute(Keys::kChannels, text));
    EXPECT_STREQ(text.text8(), "1");

    EXPECT_TRUE(file->setFloatAttribute(Keys::kOriginTime, 1.5, false));
    EXPECT_FALSE(file->setFloatAttribute(Keys::kOriginTime, 1.5, false));
    EXPECT_EQ(file->getOriginTime(), 1.5);
    int32 flags = -1;
    file->attributeSet().getAttributeFlags(Keys::kOriginTime, flags);
    EXPECT_EQ(flags, 0);

    int64 number = 0;
    double real = 0;
    EXPECT_FALSE(file->getIntAttribute(Keys::kOriginTime, number)); // a float
    EXPECT_TRUE(file->getFloatAttribute(Keys::kOriginTime, real));
    EXPECT_EQ(file->getTextAttribute(Keys::kAuthor), nullptr); // 16-bit text

    file->setMUID("ABCD");
    file->setMUID("EF01"); // only when missing
    EXPECT_STREQ(file->getMUID(), "ABCD");

    file->setState(AudioFile::kModified, false);
    EXPECT_TRUE(file->removeAttribute(Keys::kAuthor));
    EXPECT_TRUE(file->hasState(AudioFile::kModified));
    EXPECT_FALSE(file->removeAttribute(Keys::kAuthor));
    EXPECT_FALSE(file->hasAttribute(Keys::kAuthor));

    IPtr<UHostList> list(new UHostList, false);
    EXPECT_TRUE(file->setObjectAttribute("Obj", static_cast<FObject*>(list.get()), false));
    EXPECT_TRUE(file->setObjectAttribute("Obj", nullptr, false)); // null for an existing key: no change
    EXPECT_NE(file->getObjectAttribute("Obj"), nullptr);

    file->protectFormatAttributes();
    file->attributeSet().getAttributeFlags(Keys::kSampleSize, flags);
    EXPECT_EQ(flags, 1);

    // Origin in frames turns into seconds once the rate is known.
    KrMedia::PAttributes set;
    EXPECT_FALSE(AudioFile::convertOriginSamples(set));
    set.setInt(Keys::kOriginTimeSamples, 88200, 0);
    set.setFloat(Keys::kSampleRate, 44100.0, 2);
    EXPECT_TRUE(AudioFile::convertOriginSamples(set));
    EXPECT_FALSE(set.has(Keys::kOriginTimeSamples));
    set.getFloat(Keys::kOriginTime, real);
    EXPECT_EQ(real, 2.0);
}

TEST(AfFile, Loops) {
    IPtr<AudioFile> file(new AudioFile(nullptr, true), false);
    int64 start = 0, end = 0;
    EXPECT_FALSE(file->hasLoops());
    EXPECT_FALSE(file->addLoop(1, 2));
    file->setLoopCapacity(2);
    EXPECT_TRUE(file->addLoop(10, 20));
    EXPECT_TRUE(file->addLoop(30, 40));
    EXPECT_FALSE(file->addLoop(50, 60)); // capacity reached
    EXPECT_EQ(file->getLoopCount(), 2);
    ASSERT_TRUE(file->getLoop(1, start, end));
    EXPECT_EQ(start, 30);
    EXPECT_EQ(end, 40);
    EXPECT_FALSE(file->getLoop(2, start, end));
    EXPECT_TRUE(file->setLoop(0, 11, 21));
    EXPECT_FALSE(file->setLoop(5, 1, 2));
    // Clearing drops every loop and frees the capacity again, without marking the file modified.
    file->setState(AudioFile::kModified, false);
    file->clearLoops();
    EXPECT_EQ(file->getLoopCount(), 0);
    EXPECT_FALSE(file->getLoop(0, start, end));
    EXPECT_EQ(file->getState() & AudioFile::kModified, 0);
    EXPECT_TRUE(file->addLoop(50, 60));
    EXPECT_EQ(file->getLoopCount(), 1);

    // Mirrored first loop: stored twice, public indexes above 0 skip pair 1.
    IPtr<AudioFile> mirrored(new AudioFile(nullptr, true), false);
    mirrored->setLoopCapacity(4);
    mirrored->setState(AudioFile::kFirstLoopMirrored, true);
    EXPECT_TRUE(mirrored->addLoop(5, 9));
    EXPECT_EQ(mirrored->getLoopCount(), 2);
    EXPECT_FALSE(mirrored->getLoop(1, start, end)); // pair 2: none yet
    EXPECT_TRUE(mirrored->addLoop(100, 200));
    ASSERT_TRUE(mirrored->getLoop(1, start, end));
    EXPECT_EQ(start, 100);
    EXPECT_TRUE(mirrored->setLoop(0, 6, 8)); // written into pair 1 as well
    mirrored->setState(AudioFile::kFirstLoopMirrored, false);
    ASSERT_TRUE(mirrored->getLoop(1, start, end));
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 8);
}

TEST(AfFile, ChannelListFromSpeakerArrangement) {
    IPtr<AudioFile> file(new AudioFile(nullptr, true), false);
    ASpeakerArrangement surround(15); // 5.1
    ASSERT_EQ(surround.speakerCount(), 6);
    file->setState(AudioFile::kModified, false);
    file->setSpeakerArrangement(surround);
    EXPECT_TRUE(file->hasState(AudioFile::kModified));
    EXPECT_EQ(file->getChannelCount(), 6);
    IHostList* list = AudioFile::asObjectList(file->getObjectAttribute(Keys::kChannelList));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 6);
    list->release();
    ASpeakerArrangement back;
    EXPECT_TRUE(file->getSpeakerArrangement(back));
    EXPECT_FALSE(back.differsFrom(surround));
    for (int32 i = 0; i < 6; ++i)
        EXPECT_EQ(back.speakerIdAt(i), surround.speakerIdAt(i));

    // The same arrangement again changes nothing.
    file->setState(AudioFile::kModified, false);
    file->setSpeakerArrangement(surround);
    EXPECT_FALSE(file->hasState(AudioFile::kModified));

    // Setting another channel count drops the list; the standard arrangement of the count is answered.
    file->setChannelCount(2);
    EXPECT_FALSE(file->hasAttribute(Keys::kChannelList));
    ASpeakerArrangement stereo;
    file->getSpeakerArrangement(stereo);
    ASpeakerArrangement expected;
    AudioStream::fillSpeakerArrangement(2, expected);
    EXPECT_FALSE(stereo.differsFrom(expected));
}

TEST(AfFile, TemporaryFileIsDeletedUnlessStored) {
    testType();
    TemporaryFolder temp;
    writeFile(temp.file("t1.aft"), encode({}));
    writeFile(temp.file("t2.aft"), encode({}));
    {
        IPtr<FNPath> path(nativePath(temp.file("t1.aft")), false);
        IPtr<AudioFile> file(new AudioFile(path), false);
        file->setState(AudioFile::kTemporary, true);
    }
    EXPECT_FALSE(std::filesystem::exists(temp.file("t1.aft")));
    {
        IPtr<FNPath> path(nativePath(temp.file("t2.aft")), false);
        IPtr<AudioFile> file(new AudioFile(path), false);
        file->setState(AudioFile::kTemporary, true);
        FAttributes list;
        EXPECT_TRUE(file->storeAttributes(list));
        EXPECT_TRUE(file->hasState(AudioFile::kPersisted));
    }
    EXPECT_TRUE(std::filesystem::exists(temp.file("t2.aft")));

    // Deleting the data clears the temporary bit; a file already gone counts as deleted.
    IPtr<FNPath> path(nativePath(temp.file("t2.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    file->setState(AudioFile::kTemporary, true);
    EXPECT_TRUE(file->deleteData(false));
    EXPECT_FALSE(file->hasState(AudioFile::kTemporary));
    EXPECT_FALSE(std::filesystem::exists(temp.file("t2.aft")));
    EXPECT_TRUE(file->deleteData(false));
    IPtr<AudioFile> pathless(new AudioFile, false);
    EXPECT_FALSE(pathless->deleteData(false));
}

TEST(AfFile, AttributeFormRoundTrip) {
    testType();
    TemporaryFolder temp;
    Header header;
    header.channels = 6;
    header.bits = 16;
    header.rate = 48000;
    header.frames = 4800;
    writeFile(temp.file("s.aft"), encode(header));
    IPtr<FNPath> path(nativePath(temp.file("s.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    ASpeakerArrangement generic(15);
    generic.removeAllSpeakers();
    for (int32 id : {1, 2, 3, 4, 5, 20})
        generic.appendSpeaker(id); // differs from the standard 5.1
    file->setSpeakerArrangement(generic);
    FAttributes list;
    ASSERT_TRUE(file->storeAttributes(list));
    int64 value = 0;
    EXPECT_TRUE(list.getInt64("FrameCount", value));
    EXPECT_EQ(value, 4800);
    EXPECT_TRUE(list.getInt64("DataOffset", value));
    EXPECT_EQ(value, kHeaderSize);
    EXPECT_TRUE(list.getInt64("Format", value));
    EXPECT_EQ(value, 1 << 16); // signed integer samples, interleaved
    EXPECT_FALSE(list.contains("Channels"));
    EXPECT_TRUE(list.contains("SpeakerArr"));

    // Restored while the file is gone: the stored values are taken.
    std::filesystem::remove(temp.file("s.aft"));
    IPtr<AudioFile> restored(new AudioFile, false);
    ASSERT_TRUE(restored->restoreAttributes(list));
    EXPECT_TRUE(restored->hasState(AudioFile::kPersisted));
    EXPECT_FALSE(restored->hasState(AudioFile::kModified));
    EXPECT_EQ(restored->getFrameCount(), 4800);
    EXPECT_EQ(restored->getChannelCount(), 6);
    EXPECT_EQ(restored->getSampleRate(), 48000.0f);
    ASSERT_NE(restored->getUrl(), nullptr);
    EXPECT_TRUE(restored->getUrl()->equals(path));
    ASpeakerArrangement arrangement;
    restored->getSpeakerArrangement(arrangement);
    EXPECT_FALSE(arrangement.differsFrom(generic));
}

TEST(AfFile, RestoreWithoutFormatOnMissingFileStoresSampleFormatZero) {
    testType();
    TemporaryFolder temp;
    FAttributes list;
    list.setObject("FPath", nativePath(temp.file("gone.aft")), true);
    list.setInt64("FrameCount", 10);
    IPtr<AudioFile> file(new AudioFile, false);
    ASSERT_TRUE(file->restoreAttributes(list));
    EXPECT_EQ(file->getSampleFormat(), 0);
    EXPECT_EQ(file->getFrameCount(), 10);
    EXPECT_EQ(file->getChannelCount(), 1);
    EXPECT_EQ(file->getSampleSize(), 16);
}

TEST(AfFile, AbsurdStoredValuesAreHeldWithoutOverflow) {
    testType();
    TemporaryFolder temp;
    FAttributes list;
    list.setObject("FPath", nativePath(temp.file("gone.aft")), true);
    list.setInt64("Channels", int64(1) << 62);
    list.setInt64("Sample Size", -5);
    list.setInt64("FrameCount", -1);
    IPtr<AudioFile> file(new AudioFile, false);
    ASSERT_TRUE(file->restoreAttributes(list));
    EXPECT_EQ(file->getChannelCount(), 2147483647);
    file->setSampleSize(24); // runs the frame-size fix on the stored channel count
    EXPECT_EQ(file->getFrameSize(), 0);
    EXPECT_FALSE(file->isValid());

    // No speaker object is made per channel of a count beyond what any output plays.
    for (int64 channels : {int64(100000), int64(AudioFile::kMaxChannels + 1), int64(1) << 62}) {
        FAttributes stored;
        stored.setObject("FPath", nativePath(temp.file("gone.aft")), true);
        stored.setInt64("Channels", channels);
        IPtr<AudioFile> restored(new AudioFile, false);
        ASSERT_TRUE(restored->restoreAttributes(stored));
        ASpeakerArrangement arrangement;
        EXPECT_TRUE(restored->getSpeakerArrangement(arrangement));
        EXPECT_EQ(arrangement.speakerCount(), 0) << channels;
    }
}

TEST(AfFile, BinaryFormRoundTrip) {
    testType();
    TemporaryFolder temp;
    writeFile(temp.file("b.aft"), encode({}));
    IPtr<FNPath> path(nativePath(temp.file("b.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(file.get()));
    }
    EXPECT_TRUE(file->hasState(AudioFile::kPersisted));
    stream.seek(0, FStreamer::kSeekSet);
    BinaryObjectArchive reader(&stream, false);
    CmObject* object = reader.readObject("AudioFile");
    ASSERT_NE(object, nullptr);
    auto* back = static_cast<AudioFile*>(object);
    EXPECT_EQ(back->getChannelCount(), 2);
    EXPECT_EQ(back->getSampleSize(), 24);
    EXPECT_EQ(back->getFrameCount(), 1000);
    ASSERT_NE(back->getUrl(), nullptr);
    EXPECT_TRUE(back->getUrl()->equals(path));
    object->release();

    // A cut stream gives no file (and no crash).
    FMemoryStream cut(stream.getData(), stream.getSize() / 2);
    BinaryObjectArchive cutReader(&cut, false);
    CmObject* none = cutReader.readObject("AudioFile");
    if (none) none->release();
}

TEST(AfFile, ClassFactoryMakesWritersAndReaders) {
    testType();
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    FObject* creatorObject = factory->createInstance(IAudioFileCreator::iid.toTUID());
    ASSERT_NE(creatorObject, nullptr);
    IAudioFileCreator* creator = nullptr;
    ASSERT_EQ(creatorObject->queryInterface(IAudioFileCreator::iid.toTUID(), reinterpret_cast<void**>(&creator)),
              kResultOk);
    auto* file = static_cast<AudioFile*>(static_cast<AudioStream*>(static_cast<CmObject*>(creatorObject)));
    EXPECT_TRUE(file->hasState(AudioFile::kHeaderLoaded));
    EXPECT_GE(creator->getFileTypeCount(), 1);
    FFileType type;
    EXPECT_TRUE(creator->getFileTypeAt(0, type));
    EXPECT_FALSE(creator->getFileTypeAt(-1, type));
    IPtr<UHostList> notAPath(new UHostList, false);
    EXPECT_FALSE(creator->setFile(static_cast<FObject*>(notAPath.get())));
    IPtr<FNPath> path(nativePath("/tmp/none.aft"), false);
    EXPECT_TRUE(creator->setFile(static_cast<FObject*>(path.get())));
    EXPECT_EQ(file->getUrl(), path.get());
    creator->release();
    creatorObject->release();

    FObject* readerObject = factory->createInstance(IAudioFileReader::iid.toTUID());
    ASSERT_NE(readerObject, nullptr);
    EXPECT_FALSE(static_cast<AudioFile*>(static_cast<AudioStream*>(static_cast<CmObject*>(readerObject)))
                     ->hasState(AudioFile::kHeaderLoaded));
    readerObject->release();
}

TEST(AfFile, SaveRewritesHeaderAndKeepsMuidOnlyOnSuccess) {
    testType();
    TemporaryFolder temp;
    writeFile(temp.file("v.aft"), encode({}));
    IPtr<FNPath> path(nativePath(temp.file("v.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    ASSERT_TRUE(file->ensureHeader());
    log().failRewrites = true;
    EXPECT_FALSE(file->save());
    log().failRewrites = false;
    EXPECT_FALSE(file->hasAttribute(Keys::kMUID));
    int64 ixml = 0;
    EXPECT_TRUE(file->getIntAttribute(Keys::kChunkIXML, ixml));
    EXPECT_EQ(ixml, 1);

    file->setSampleRate(22050.0f);
    EXPECT_EQ(log().oldRate, 48000.0f);
    EXPECT_EQ(log().newRate, 22050.0f);
    EXPECT_TRUE(file->save());
    const char8* muid = file->getMUID();
    ASSERT_NE(muid, nullptr);
    EXPECT_EQ(std::strlen(muid), 32u);
    Header expected;
    expected.rate = 22050;
    EXPECT_EQ(readFile(temp.file("v.aft")), encode(expected));
    EXPECT_TRUE(file->writeHeaderIfModified(false));
    EXPECT_FALSE(file->writeHeaderIfModified(false)); // nothing modified now
}

TEST(AfFile, CopyFormatFromAnotherFile) {
    testType();
    TemporaryFolder temp;
    Header header;
    header.channels = 4;
    writeFile(temp.file("src.aft"), encode(header));
    IPtr<FNPath> sourcePath(nativePath(temp.file("src.aft")), false);
    IPtr<AudioFile> source(new AudioFile(sourcePath), false);
    ASSERT_TRUE(source->ensureHeader()); // a file marked modified before its header is read never reads it
    source->setStringAttribute(Keys::kAuthor, u"Source", false);
    source->setStringAttribute("AudioNotUsed", u"x", false);
    source->setLoopCapacity(1);
    source->addLoop(1, 2);

    IPtr<FNPath> targetPath(nativePath(temp.file("dst.aft")), false);
    IPtr<AudioFile> target(new AudioFile(targetPath, true), false);
    target->copyFormatFrom(source, false);
    EXPECT_TRUE(target->hasState(AudioFile::kModified));
    EXPECT_EQ(target->getChannelCount(), 4);
    EXPECT_EQ(target->getSampleRate(), 48000.0f);
    EXPECT_TRUE(target->hasAttribute(Keys::kAuthor));
    EXPECT_FALSE(target->hasAttribute("AudioNotUsed"));
    EXPECT_EQ(target->getLoopCount(), 1);
    ASSERT_NE(target->getObjectAttribute(Keys::kFilePath), nullptr);

    IPtr<AudioFile> all(new AudioFile(nullptr, true), false);
    all->copyFormatFrom(source, true);
    EXPECT_TRUE(all->hasAttribute("AudioNotUsed"));
}

} // namespace
} // namespace Korvane::AudioFileTests

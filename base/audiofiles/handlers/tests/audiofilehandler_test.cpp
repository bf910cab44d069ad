// Handler registry and handler base: finding handlers by type, probe and content; header reads with
// repair; header rewrites; write failures; copying of attributes.
#include "base/audiofiles/handlers/tests/testformat.h"

#include "base/audiofiles/streams/audioaccessstream.h"

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/object/iptr.h"
#include "base/io/files/ffilesystem.h"

#include <gtest/gtest.h>

namespace Korvane::AudioFileTests {
namespace {

struct OtherHandler : TestHandler {
    using TestHandler::TestHandler;
    bool canSave() override { return false; }
};

TEST(AfHandler, FindsHandlerByFileType) {
    testType();
    TemporaryFolder temp;
    writeFile(temp.file("a.aft"), encode({}));
    IPtr<FNPath> path(nativePath(temp.file("a.aft")), false);
    EXPECT_TRUE(AudioFileHandler::isHandledType(path, false));
    IPtr<AudioFile> file(new AudioFile(path), false);
    ASSERT_NE(file->getHandler(), nullptr);
    EXPECT_TRUE(file->getHandler()->isTypeOf("AudioFileHandler"));
    EXPECT_EQ(file->getHandler()->getFile(), file.get());
    EXPECT_FALSE(file->refusesWriteAccess());
}

TEST(AfHandler, FindsHandlerByContentAndGivesThePathTheType) {
    testType();
    TemporaryFolder temp;
    // The path learns its type while the file does not exist yet, so only the handler search can look
    // at the content.
    IPtr<FNPath> path(nativePath(temp.file("b.unknownext")), false);
    EXPECT_FALSE(AudioFileHandler::isHandledType(path, true));
    EXPECT_TRUE(path->getFileType().getName().isEmpty());
    writeFile(temp.file("b.unknownext"), encode({}));
    IPtr<AudioFile> file(new AudioFile(path), false);
    ASSERT_NE(file->getHandler(), nullptr);
    EXPECT_STREQ(path->getFileType().getName().text8(), "Test Audio File");
    EXPECT_EQ(file->getChannelCount(), 2);

    // Unknown content: no handler, status 1.
    writeFile(temp.file("c.unknownext"), "RIFX nothing we know");
    IPtr<FNPath> other(nativePath(temp.file("c.unknownext")), false);
    IPtr<AudioFile> unknown(new AudioFile(other), false);
    EXPECT_EQ(unknown->getHandler(), nullptr);
    EXPECT_EQ(unknown->getStatus(), IAudioFileReader::kStatusNoHandler);
    EXPECT_FALSE(unknown->isValid());
}

TEST(AfHandler, PreferredRegistrationIsTriedFirstAndProbesAreAsked) {
    static FFileType type("Preferred Test", "AFTP", "aftp", "aftp");
    AudioFileHandler::registerHandler(&type, &createTestHandler, nullptr, AudioFileHandler::kImportable);
    AudioFileHandler::registerHandler(
        &type, [](AudioFile* f) -> AudioFileHandler* { return new OtherHandler(f); }, nullptr,
        AudioFileHandler::kPreferred);
    TemporaryFolder temp;
    writeFile(temp.file("p.aftp"), "XXXX"); // content no detector knows
    IPtr<FNPath> path(nativePath(temp.file("p.aftp")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    ASSERT_NE(file->getHandler(), nullptr);
    EXPECT_FALSE(file->canSave());           // OtherHandler, registered later but preferred
    EXPECT_TRUE(file->refusesWriteAccess()); // its registration lacks the writable bit

    // A probe takes a path whose type matches nothing.
    static FFileType probed("Probed Test", "AFTQ", "aftq-none", "aftq-none");
    AudioFileHandler::registerHandler(
        &probed, &createTestHandler,
        [](FPath* p) { return p->name().text16() && std::u16string(p->name().text16()) == u"probe.me"; }, 0);
    writeFile(temp.file("probe.me"), "XXXX");
    IPtr<FNPath> probePath(nativePath(temp.file("probe.me")), false);
    EXPECT_FALSE(AudioFileHandler::isHandledType(probePath, false));
    EXPECT_TRUE(AudioFileHandler::isHandledType(probePath, true));
    IPtr<AudioFile> probeFile(new AudioFile(probePath), false);
    EXPECT_NE(probeFile->getHandler(), nullptr);
}

TEST(AfHandler, CollectFileTypesByFlags) {
    testType();
    static FFileType readOnly("Read-only Test", "AFTR", "aftr", "aftr");
    static bool once = AudioFileHandler::registerHandler(&readOnly, &createTestHandler, nullptr,
                                                         AudioFileHandler::kImportable | AudioFileHandler::kFilterable);
    (void)once;
    CmLinkedList all;
    ASSERT_TRUE(AudioFileHandler::collectFileTypes(all, AudioFileHandler::kImportable, 0));
    CmLinkedList readOnlyTypes;
    ASSERT_TRUE(
        AudioFileHandler::collectFileTypes(readOnlyTypes, AudioFileHandler::kImportable, AudioFileHandler::kWritable));
    EXPECT_TRUE(all.containsIdentical(const_cast<FFileType*>(&testType())));
    EXPECT_FALSE(readOnlyTypes.containsIdentical(const_cast<FFileType*>(&testType())));
    EXPECT_TRUE(readOnlyTypes.containsIdentical(&readOnly));
    EXPECT_LT(readOnlyTypes.count(), all.count());
    CmLinkedList none;
    EXPECT_FALSE(AudioFileHandler::collectFileTypes(none, 0x40000000, 0));
    EXPECT_EQ(AudioFileHandler::getHandlerFileType(-1), nullptr);
    EXPECT_EQ(AudioFileHandler::getHandlerFileType(AudioFileHandler::getHandlerCount()), nullptr);
}

TEST(AfHandler, RepairedHeaderIsNotWrittenByReadingOnlyBySaving) {
    testType();
    TemporaryFolder temp;
    Header header;
    header.flags = 1;
    writeFile(temp.file("r.aft"), encode(header));
    IPtr<FNPath> path(nativePath(temp.file("r.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    int rewrites = log().rewrites;
    EXPECT_TRUE(file->ensureHeader());
    EXPECT_EQ(log().rewrites, rewrites);
    EXPECT_FALSE(file->hasState(AudioFile::kModified));
    EXPECT_TRUE(file->hasState(AudioFile::kHeaderLoaded));
    EXPECT_EQ(readFile(temp.file("r.aft")), encode(header)); // the user's file is untouched

    EXPECT_TRUE(file->save());
    header.flags = 0;
    EXPECT_EQ(readFile(temp.file("r.aft")), encode(header)); // saving stores the repair
}

TEST(AfHandler, HeaderReadWithoutRepairDoesNotWrite) {
    testType();
    TemporaryFolder temp;
    writeFile(temp.file("n.aft"), encode({}));
    IPtr<FNPath> path(nativePath(temp.file("n.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    int rewrites = log().rewrites;
    EXPECT_EQ(file->getFrameCount(), 1000);
    EXPECT_EQ(log().rewrites, rewrites);
}

TEST(AfHandler, FailedHeaderWriteLeavesNoFile) {
    testType();
    TemporaryFolder temp;
    IPtr<FNPath> path(nativePath(temp.file("w.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path, true), false);
    log().failWrites = true;
    EXPECT_EQ(file->createWriteStream(FFileSystem::kOpenWrite), nullptr);
    log().failWrites = false;
    EXPECT_FALSE(std::filesystem::exists(temp.file("w.aft")));

    // A header that can be written stays, and the frame count starts at 0.
    file->setFrameCount(77);
    FStream* stream = file->getHandler()->openWriteFileStream(FFileSystem::kOpenWrite);
    ASSERT_NE(stream, nullptr);
    int64 frames = -1;
    EXPECT_TRUE(file->getIntAttribute(AudioFileKeys::kFrameCount, frames));
    EXPECT_EQ(frames, 0);
    stream->release();
    EXPECT_EQ(readFile(temp.file("w.aft")).size(), static_cast<size_t>(kHeaderSize));
}

TEST(AfHandler, CopyAttributesCopiesTheListedKeysWithTheirFlags) {
    testType();
    IPtr<AudioFile> target(new AudioFile(nullptr, true), false);
    TestHandler handler(target);
    KrMedia::PAttributes source;
    source.setInt(AudioFileKeys::kChunkBroadcast, 1, 9);
    source.setString16(AudioFileKeys::kAuthor, u"Someone", 0);
    source.setInt(AudioFileKeys::kChannels, 6, 2);
    source.setFloat(AudioFileKeys::kSampleRate, 96000.0, 2);
    source.setString8("AudioMUID", "00FF", 6); // not a listed key
    IPtr<FNPath> object(nativePath("/tmp/x.aft"), false);
    source.setObject(AudioFileKeys::kOriginTime, static_cast<FObject*>(object.get()), 4);
    handler.copyAttributes(source);
    KrMedia::PAttributes& set = target->attributeSet();
    int32 flags = 0;
    ASSERT_EQ(set.getAttributeFlags(AudioFileKeys::kChunkBroadcast, flags), kResultOk);
    EXPECT_EQ(flags, 9);
    EXPECT_EQ(std::u16string(set.getString16(AudioFileKeys::kAuthor)), u"Someone");
    int64 channels = 0;
    EXPECT_TRUE(set.getInt(AudioFileKeys::kChannels, channels));
    EXPECT_EQ(channels, 6);
    EXPECT_FALSE(set.has("AudioMUID"));
    // An object value is cloned.
    ASSERT_NE(set.getObject(AudioFileKeys::kOriginTime), nullptr);
    EXPECT_NE(set.getObject(AudioFileKeys::kOriginTime), source.getObject(AudioFileKeys::kOriginTime));
}

TEST(AfHandler, PlainFramesSwitchesTheEncodedBit) {
    IPtr<AudioFile> file(new AudioFile(nullptr, true), false);
    TestHandler handler(file);
    handler.setPlainFrames(false);
    EXPECT_FALSE(file->hasPlainFrames());
    handler.setPlainFrames(true);
    EXPECT_TRUE(file->hasPlainFrames());
}

} // namespace
} // namespace Korvane::AudioFileTests

namespace Korvane::AudioFileTests {
namespace {

std::string frameBytes() {
    std::string frames;
    for (int i = 0; i < 16; ++i)
        frames += static_cast<char>(i * 7 + 1);
    return frames; // four frames of 2 channels x 16 bits
}

TEST(AfHandler, ReadStreamsDeliverTheFramesAfterTheDataOffset) {
    testType();
    TemporaryFolder temp;
    Header header;
    header.channels = 2;
    header.bits = 16;
    header.frames = 4;
    writeFile(temp.file("f.aft"), encode(header) + frameBytes());
    IPtr<FNPath> path(nativePath(temp.file("f.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path), false);
    for (int32 mode : {FFileSystem::kOpenRead | FFileSystem::kShareRead,
                       FFileSystem::kOpenRead | FFileSystem::kShareRead | FFileSystem::kUnbuffered}) {
        AudioAccessStream* stream = file->createReadStream(mode);
        ASSERT_NE(stream, nullptr) << mode;
        char buffer[32] = {};
        EXPECT_EQ(stream->seekFrame(0), 0); // readers position the cursor first
        EXPECT_EQ(stream->readFrames(8, buffer), 4) << mode;
        EXPECT_EQ(std::string(buffer, 16), frameBytes()) << mode;
        EXPECT_EQ(stream->seekFrame(1), 1);
        EXPECT_EQ(stream->readFrames(1, buffer), 1);
        EXPECT_EQ(std::string(buffer, 4), frameBytes().substr(4, 4));
        stream->closeStream();
        stream->releaseStream();
    }

    // A missing file gives no stream and marks the file unreadable.
    IPtr<FNPath> missing(nativePath(temp.file("missing.aft")), false);
    IPtr<AudioFile> gone(new AudioFile(missing), false);
    EXPECT_EQ(gone->createReadStream(FFileSystem::kOpenRead), nullptr);
    EXPECT_TRUE(gone->hasState(AudioFile::kUnreadable));
}

TEST(AfHandler, ReadOnlyRegistrationRefusesWriteAccess) {
    static FFileType readOnly("Read-only Test 2", "AFTS", "afts", "afts");
    static bool once = AudioFileHandler::registerHandler(&readOnly, &createTestHandler, nullptr, 0);
    (void)once;
    TemporaryFolder temp;
    IPtr<FNPath> path(nativePath(temp.file("ro.afts")), false);
    path->getFileType(); // learnt from the extension before the content exists
    writeFile(temp.file("ro.afts"), encode({}) + frameBytes());
    IPtr<AudioFile> file(new AudioFile(path), false);
    ASSERT_NE(file->getHandler(), nullptr);
    EXPECT_TRUE(file->refusesWriteAccess());
    EXPECT_EQ(file->createReadStream(FFileSystem::kOpenRead | FFileSystem::kOpenWrite), nullptr);
    AudioAccessStream* reader = file->createReadStream(FFileSystem::kOpenRead);
    ASSERT_NE(reader, nullptr);
    reader->releaseStream();
}

TEST(AfHandler, WrittenFramesGrowTheFrameCount) {
    testType();
    TemporaryFolder temp;
    IPtr<FNPath> path(nativePath(temp.file("new.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path, true), false);
    file->setChannelCount(2);
    file->setSampleSize(16);
    AudioAccessStream* stream = file->createWriteStream(FFileSystem::kOpenWrite);
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(file->getMUID(), nullptr);
    std::string frames = frameBytes();
    EXPECT_EQ(stream->writeFrames(4, frames.data()), 4);
    EXPECT_EQ(file->getFrameCount(), 4);
    stream->closeStream();
    stream->releaseStream();
    std::string bytes = readFile(temp.file("new.aft"));
    ASSERT_GE(bytes.size(), static_cast<size_t>(kHeaderSize) + 16);
    EXPECT_EQ(bytes.substr(kHeaderSize, 16), frames);
}

} // namespace
} // namespace Korvane::AudioFileTests

#include "base/audiofiles/accessor/iaudiostreamaccessor.h"

namespace Korvane::AudioFileTests {
namespace {

TEST(AfHandler, CreatorHandsOutAWriterOnTheFile) {
    testType();
    TemporaryFolder temp;
    IPtr<FNPath> path(nativePath(temp.file("writer.aft")), false);
    IPtr<AudioFile> file(new AudioFile(path, true), false);
    IAudioFileCreator* creator = file.get();
    creator->setChannelCount(2);
    creator->setSampleSize(16);
    IAudioStreamAccessor* writer = creator->createWriter();
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->hasSource());
    EXPECT_EQ(writer->getChannelCount(), 2);
    writer->release();
    EXPECT_TRUE(std::filesystem::exists(temp.file("writer.aft")));
    EXPECT_NE(file->getMUID(), nullptr);

    // Without a handler for the path there is no writer.
    IPtr<FNPath> unknown(nativePath(temp.file("writer.nothing")), false);
    IPtr<AudioFile> other(new AudioFile(unknown, true), false);
    EXPECT_EQ(other->createWriter(), nullptr);
}

} // namespace
} // namespace Korvane::AudioFileTests

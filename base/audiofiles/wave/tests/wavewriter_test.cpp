// Writing wave headers, updating them in place as frames are appended, RF64 conversion and the iXML chunk.
#include "base/audiofiles/codec/codecattributes.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/fnfilesystem.h"

#include <gtest/gtest.h>

#include <sndfile.h>

namespace Korvane::WaveTests {
namespace {

namespace Keys = AudioFileKeys;

// An audio file without path whose header is written into a memory stream.
struct MemoryWave {
    AudioFile file;
    WaveFileHandler* handler = nullptr;
    FMemoryStream stream;

    MemoryWave(int32 channels, int32 bits, double rate) {
        handler = new WaveFileHandler(&file);
        file.setHandler(handler);
        KrMedia::PAttributes& set = file.attributeSet();
        set.setInt(Keys::kChannels, channels, 2);
        set.setInt(Keys::kSampleSize, bits, 2);
        set.setFloat(Keys::kSampleRate, rate, 2);
        set.setInt(Keys::kSampleFormat, bits == 8 ? 0 : 1, 1);
    }
    KrMedia::PAttributes& set() { return file.attributeSet(); }
    std::string write() {
        EXPECT_TRUE(handler->writeHeader(&stream));
        return bytes();
    }
    // Appends frames behind the data and updates the header.
    bool append(const std::string& frames, int64 frameCount) {
        stream.seek(0, FStreamer::kSeekEnd);
        stream.writeRaw(frames.data(), static_cast<int64>(frames.size()));
        int64 total = 0;
        set().getInt(Keys::kFrameCount, total);
        set().setInt(Keys::kFrameCount, total + frameCount, 2);
        return handler->rewriteHeader(&stream);
    }
    std::string bytes() { return std::string(reinterpret_cast<char*>(stream.getData()), stream.getSize()); }
};

TEST(AfWaveWrite, StereoLayoutWithAndWithoutRF64Reservation) {
    MemoryWave wave(2, 16, 44100);
    std::string bytes = wave.write();
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(get32(bytes, 4), 72u);
    EXPECT_EQ(bytes.substr(12, 4), "JUNK");
    EXPECT_EQ(get32(bytes, 16), 28u);
    EXPECT_EQ(bytes.substr(48, 4), "fmt ");
    EXPECT_EQ(get32(bytes, 52), 16u);
    EXPECT_EQ(get16(bytes, 56), 1); // PCM
    EXPECT_EQ(get32(bytes, 60), 44100u);
    EXPECT_EQ(get32(bytes, 64), 176400u);
    EXPECT_EQ(get16(bytes, 68), 4);
    EXPECT_EQ(bytes.substr(72, 4), "data");
    EXPECT_EQ(get32(bytes, 76), 0u);
    EXPECT_EQ(wave.handler->getDataOffset(), 80);

    MemoryWave plain(2, 16, 44100);
    plain.set().setInt(WaveKeys::kNoRF64Reservation, 1, 0);
    bytes = plain.write();
    EXPECT_EQ(get32(bytes, 4), 36u);
    EXPECT_EQ(bytes.substr(12, 4), "fmt ");
    EXPECT_EQ(plain.handler->getDataOffset(), 44);
    EXPECT_EQ(plain.handler->getMaxFrameCount(), (0xFFFFFFFFll - 44) / 4);
    EXPECT_EQ(wave.handler->getMaxFrameCount(),
              static_cast<int64>((~0ull - 80) / 4 > INT64_MAX ? INT64_MAX : (~0ull - 80) / 4));
}

TEST(AfWaveWrite, FloatAndExtensibleFormats) {
    MemoryWave mono(1, 32, 48000);
    mono.set().setInt(Keys::kSampleFormat, 2, 1);
    std::string bytes = mono.write();
    // 36 + 36 + 2 leaves remainder 2: a "Fake" chunk of 2 bytes comes before the format chunk.
    EXPECT_EQ(bytes.substr(48, 4), "Fake");
    EXPECT_EQ(get32(bytes, 52), 2u);
    EXPECT_EQ(bytes.substr(58, 4), "fmt ");
    EXPECT_EQ(get32(bytes, 62), 18u);
    EXPECT_EQ(get16(bytes, 66), 3);
    EXPECT_EQ(mono.handler->getDataOffset(), 92);
    int64 format = 0;
    mono.set().getInt(Keys::kSampleFormat, format);
    EXPECT_EQ(format, 2);

    MemoryWave six(6, 32, 48000);
    six.set().setInt(Keys::kSampleFormat, 2, 1);
    bytes = six.write();
    ASSERT_EQ(bytes.substr(48, 4), "fmt ");
    EXPECT_EQ(get32(bytes, 52), 40u);
    EXPECT_EQ(get16(bytes, 56), 0xFFFE);
    EXPECT_EQ(get16(bytes, 72), 22);
    EXPECT_EQ(get16(bytes, 74), 32);             // valid bits
    EXPECT_EQ(get32(bytes, 76), 0x3Fu);          // 5.1 mask
    EXPECT_EQ(static_cast<uint8>(bytes[80]), 3); // float sub-format
    EXPECT_EQ(get32(bytes, 4) % 4, 0u);
    EXPECT_EQ(six.handler->getDataOffset() % 4, 0);

    // 32-bit integer samples stay integer: a plain PCM format, or the PCM sub-format.
    MemoryWave monoInt(1, 32, 48000);
    bytes = monoInt.write();
    ASSERT_EQ(bytes.substr(48, 4), "fmt ");
    EXPECT_EQ(get16(bytes, 56), 1);
    format = 0;
    monoInt.set().getInt(Keys::kSampleFormat, format);
    EXPECT_EQ(format, 1);
    MemoryWave sixInt(6, 32, 48000);
    bytes = sixInt.write();
    ASSERT_EQ(bytes.substr(48, 4), "fmt ");
    EXPECT_EQ(get16(bytes, 56), 0xFFFE);
    EXPECT_EQ(static_cast<uint8>(bytes[80]), 1);
    ParsedWave readBack(bytes);
    EXPECT_EQ(readBack.intValue(Keys::kSampleFormat), 1);

    MemoryWave noExtensible(6, 24, 48000);
    noExtensible.set().setInt(WaveKeys::kNoExtensibleFormat, 1, 0);
    bytes = noExtensible.write();
    EXPECT_EQ(get16(bytes, 56), 1);
}

TEST(AfWaveWrite, BroadcastChunkAndFakeFiller) {
    MemoryWave wave(2, 16, 44100);
    wave.set().setInt(Keys::kChunkBroadcast, 1, 9);
    std::string bytes = wave.write();
    EXPECT_EQ(get32(bytes, 4), 892u);
    EXPECT_EQ(bytes.substr(48, 4), "bext");
    EXPECT_EQ(get32(bytes, 52), 802u);
    EXPECT_EQ(bytes.substr(56 + 802, 4), "Fake");
    EXPECT_EQ(get32(bytes, 56 + 802 + 4), 2u);
    EXPECT_EQ(wave.handler->getDataOffset(), 900);
    EXPECT_EQ(wave.handler->getDataOffset() % 4, 0);
}

TEST(AfWaveWrite, OddCodingHistoryKeepsTheChunksWordAligned) {
    // A file read as padded keeps that mark when its attributes are copied; the update then walks padded.
    MemoryWave wave(2, 16, 44100);
    wave.set().setInt(Keys::kChunkBroadcast, 1, 9);
    wave.set().setInt(WaveKeys::kForceAlignment, 1, 9);
    wave.set().setString16(Keys::kBWFCodingHistory, std::u16string(251, u'h').c_str(), 2);
    std::string bytes = wave.write();
    ASSERT_EQ(bytes.substr(48, 4), "bext");
    EXPECT_EQ(get32(bytes, 52) % 2, 0u);
    ASSERT_TRUE(wave.append(std::string(40, '\x11'), 10));
    bytes = wave.bytes();
    EXPECT_EQ(get32(bytes, 4) + 8, bytes.size());
    ParsedWave back(bytes);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.intValue(Keys::kFrameCount), 10);
    EXPECT_EQ(back.text(Keys::kBWFCodingHistory), std::u16string(251, u'h'));
}

TEST(AfWaveWrite, SamplerAndInstrumentChunks) {
    MemoryWave root(1, 16, 44100);
    root.set().setInt(WaveKeys::kRootKey, 60, 0);
    std::string bytes = root.write();
    size_t smpl = bytes.find("smpl");
    ASSERT_NE(smpl, std::string::npos);
    EXPECT_EQ(get32(bytes, smpl + 4), 36u);
    EXPECT_EQ(get32(bytes, smpl + 8 + 8), 22676u); // sample period in nanoseconds
    EXPECT_EQ(get32(bytes, smpl + 8 + 12), 60u);
    EXPECT_EQ(get32(bytes, smpl + 8 + 28), 0u);
    EXPECT_EQ(bytes.find("inst"), std::string::npos);

    MemoryWave loops(1, 16, 44100);
    loops.file.setLoopCapacity(2);
    loops.file.addLoop(100, 200);
    loops.set().setInt(WaveKeys::kLowKey, 36, 1);
    loops.set().setInt(WaveKeys::kDetune, -3, 1);
    bytes = loops.write();
    smpl = bytes.find("smpl");
    ASSERT_NE(smpl, std::string::npos);
    EXPECT_EQ(get32(bytes, smpl + 4), 60u);
    EXPECT_EQ(get32(bytes, smpl + 8 + 12), 0xFFFFFFFFu);
    EXPECT_EQ(get32(bytes, smpl + 8 + 36 + 8), 100u);
    EXPECT_EQ(get32(bytes, smpl + 8 + 36 + 12), 199u);
    size_t inst = bytes.find("inst");
    ASSERT_NE(inst, std::string::npos);
    EXPECT_EQ(bytes.substr(inst + 8, 8), std::string("\xff\xfd\x00\x24\xff\xff\xff\x00", 8));
    EXPECT_EQ(get32(bytes, 4) + 8, bytes.size());

    // Both read back.
    ParsedWave back(bytes);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.handler->getLoopCount(), 1);
    EXPECT_EQ(back.intValue(WaveKeys::kDetune), -3);
}

TEST(AfWaveWrite, HeaderIsUpdatedInPlaceAsFramesAreAppended) {
    MemoryWave wave(2, 16, 44100);
    wave.write();
    for (int32 round = 1; round <= 3; ++round) {
        ASSERT_TRUE(wave.append(std::string(400, static_cast<char>(round)), 100));
        std::string bytes = wave.bytes();
        EXPECT_EQ(get32(bytes, 76), 400u * round);
        EXPECT_EQ(get32(bytes, 4), 72u + 400u * round);
        EXPECT_EQ(bytes.substr(12, 4), "JUNK");
        ParsedWave back(bytes);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.intValue(Keys::kFrameCount), 100 * round);
    }
}

TEST(AfWaveWrite, ZeroDataSizeIsRepairedByTheUpdate) {
    std::string bytes = riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", ""), "RIFF", 36);
    bytes += std::string(1000, '\x05');
    ParsedWave wave(bytes);
    ASSERT_EQ(wave.intValue(Keys::kFrameCount), 250);
    FMemoryStream stream;
    stream.writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    ASSERT_TRUE(wave.handler->rewriteHeader(&stream));
    std::string updated(reinterpret_cast<char*>(stream.getData()), stream.getSize());
    EXPECT_EQ(get32(updated, 40), 1000u);
    EXPECT_EQ(get32(updated, 4), 1036u);
}

TEST(AfWaveWrite, UpdateWithoutEssentialsFails) {
    AudioFile file;
    auto* handler = new WaveFileHandler(&file);
    file.setHandler(handler);
    std::string bytes = riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)));
    FMemoryStream stream;
    stream.writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    // The walk reaches the end of the stream: nothing to do, and nothing broken.
    EXPECT_TRUE(handler->rewriteHeader(&stream));
    std::string notWave = bytes;
    notWave.replace(8, 4, "AVI ");
    FMemoryStream other;
    other.writeRaw(notWave.data(), static_cast<int64>(notWave.size()));
    EXPECT_FALSE(handler->rewriteHeader(&other));
}

// --- Files on disk ---

TEST(AfWaveWrite, RF64ConversionPast4GBOnASparseFile) {
    TemporaryFolder folder;
    std::string name = folder.file("big.wav");
    FNPath* path = nativePath(name);
    AudioFile file(path, true);
    path->release();
    auto* handler = new WaveFileHandler(&file);
    file.setHandler(handler);
    KrMedia::PAttributes& set = file.attributeSet();
    set.setInt(Keys::kChannels, 2, 2);
    set.setInt(Keys::kSampleSize, 16, 2);
    set.setFloat(Keys::kSampleRate, 48000, 2);

    FFileSystem& fs = FNFileSystem::instance();
    FStream* stream = fs.createStream(file.getUrl(), FFileSystem::kOpenRead | FFileSystem::kOpenWrite);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(handler->writeHeader(stream));
    const int64 dataBytes = 5000000000ll;
    const int64 frames = dataBytes / 4;
    FFileStream* fileStream = asFileStream(stream);
    ASSERT_NE(fileStream, nullptr);
    if (fileStream->setSize(handler->getDataOffset() + dataBytes) != kResultOk) {
        fs.closeStream(stream);
        GTEST_SKIP() << "the file system holds no sparse file of 5 GB";
    }
    // A few frames at the start and the end, the rest a hole.
    stream->seek(handler->getDataOffset(), FStreamer::kSeekSet);
    stream->writeRaw("\x01\x00\x02\x00", 4);
    set.setInt(Keys::kFrameCount, frames, 2);
    ASSERT_TRUE(handler->rewriteHeader(stream));
    fs.closeStream(stream);

    std::ifstream in(name, std::ios::binary);
    std::string head(128, '\0');
    in.read(head.data(), 128);
    EXPECT_EQ(head.substr(0, 4), "RF64");
    EXPECT_EQ(get32(head, 4), 0xFFFFFFFFu);
    EXPECT_EQ(head.substr(12, 4), "ds64");
    EXPECT_EQ(get32(head, 16), 28u);
    uint64 riffSize = get32(head, 20) | (static_cast<uint64>(get32(head, 24)) << 32);
    uint64 dataSize = get32(head, 28) | (static_cast<uint64>(get32(head, 32)) << 32);
    uint64 sampleCount = get32(head, 36) | (static_cast<uint64>(get32(head, 40)) << 32);
    EXPECT_EQ(dataSize, static_cast<uint64>(dataBytes));
    EXPECT_EQ(sampleCount, static_cast<uint64>(frames));
    EXPECT_EQ(riffSize, static_cast<uint64>(80 + dataBytes - 8));
    EXPECT_EQ(get32(head, 76), 0xFFFFFFFFu);

    // Read back through the file model, and updated once more as an RF64 file.
    FNPath* again = nativePath(name);
    AudioFile reread(again);
    again->release();
    auto* readHandler = new WaveFileHandler(&reread);
    reread.setHandler(readHandler);
    EXPECT_EQ(reread.getFrameCount(), frames);
    int64 rf64 = 0;
    EXPECT_TRUE(reread.attributeSet().getInt(WaveKeys::kRF64FileFormat, rf64));
    EXPECT_EQ(rf64, 1);
    EXPECT_EQ(readHandler->getDataOffset(), 80);
    {
        SF_INFO info{};
        SNDFILE* reference = sf_open(name.c_str(), SFM_READ, &info);
        ASSERT_NE(reference, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.frames, frames);
        sf_close(reference);
    }
    reread.attributeSet().setInt(Keys::kFrameCount, frames + 1, 2);
    ASSERT_TRUE(readHandler->updateHeader());
    std::ifstream in2(name, std::ios::binary);
    in2.read(head.data(), 128);
    EXPECT_EQ(head.substr(0, 4), "RF64");
    EXPECT_EQ(get32(head, 4), 0xFFFFFFFFu);
    sampleCount = get32(head, 36) | (static_cast<uint64>(get32(head, 40)) << 32);
    EXPECT_EQ(sampleCount, static_cast<uint64>(frames + 1));
}

TEST(AfWaveWrite, DataBeyond32BitsWithoutReservationGetsSizeZero) {
    MemoryWave wave(2, 16, 44100);
    wave.set().setInt(WaveKeys::kNoRF64Reservation, 1, 0);
    wave.write();
    wave.set().setInt(Keys::kFrameCount, 0x40000000ll + 5, 2); // 4 GB + 20 bytes of frames
    ASSERT_TRUE(wave.handler->rewriteHeader(&wave.stream));
    std::string bytes = wave.bytes();
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(get32(bytes, 40), 0u);
}

TEST(AfWaveIXml, ChunkIsPlacedBehindTheDataAndDroppedAgain) {
    MemoryWave wave(2, 16, 44100);
    wave.write();
    ASSERT_TRUE(wave.append(std::string(400, '\x09'), 100));
    wave.set().setInt(Keys::kChunkIXML, 1, 9);
    wave.set().setString16("AudioScene", u"Scene 7", 0);
    ASSERT_TRUE(wave.handler->rewriteHeader(&wave.stream));
    std::string bytes = wave.bytes();
    ASSERT_EQ(bytes.substr(480, 4), "iXML");
    uint32 size = get32(bytes, 484);
    EXPECT_EQ(get32(bytes, 4), 480u + 8u + size - 8u);
    EXPECT_NE(bytes.find("Scene 7", 488), std::string::npos);
    ParsedWave back(bytes);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.text("AudioScene"), u"Scene 7");
    EXPECT_EQ(back.intValue(Keys::kFrameCount), 100);

    wave.set().remove(Keys::kChunkIXML);
    ASSERT_TRUE(wave.handler->rewriteHeader(&wave.stream));
    EXPECT_EQ(get32(wave.bytes(), 4), 472u);
}

// The update walks odd chunks with the padding the reader found: with the pad byte when the file was read
// padded ("AudioWAVForceAlignment" 1), without it otherwise.
TEST(AfWaveIXml, UpdateWalksOddChunksWithTheReadersPadding) {
    for (bool padded : {true, false}) {
        std::string bytes = riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("zzzz", "abc", padded) +
                                 chunk("data", std::string(8, '\0')));
        ParsedWave wave(bytes);
        ASSERT_TRUE(wave.ok);
        EXPECT_EQ(wave.intValue(WaveKeys::kForceAlignment, 0), padded ? 1 : 0);
        wave.file.attributeSet().setInt(Keys::kFrameCount, 1, 2);
        wave.file.attributeSet().setInt(Keys::kChunkIXML, 1, 9);
        FMemoryStream stream;
        stream.writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
        ASSERT_TRUE(wave.handler->rewriteHeader(&stream));
        std::string updated(reinterpret_cast<char*>(stream.getData()), stream.getSize());
        size_t data = 12 + 24 + 11 + (padded ? 1 : 0);
        ASSERT_EQ(updated.substr(data, 4), "data") << padded;
        EXPECT_EQ(get32(updated, data + 4), 4u);
        // The new iXML chunk follows the 4 bytes of data that remain counted.
        EXPECT_EQ(updated.substr(data + 12, 4), "iXML");
        EXPECT_EQ(get32(updated, 4), data + 12 + get32(updated, data + 16));
        ParsedWave back(updated);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.intValue(Keys::kFrameCount), 1);
    }
}

TEST(AfWaveIXml, ChunkBeforeTheDataBecomesFiller) {
    std::string xml = "<BWFXML><SCENE>old</SCENE></BWFXML>";
    std::string bytes =
        riff(chunk("fmt ", fmtPayload(1, 1, 44100, 16)) + chunk("iXML", xml) + chunk("data", std::string(10, '\0')));
    ParsedWave wave(bytes);
    ASSERT_TRUE(wave.ok);
    FMemoryStream stream;
    stream.writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    ASSERT_TRUE(wave.handler->rewriteHeader(&stream));
    std::string updated(reinterpret_cast<char*>(stream.getData()), stream.getSize());
    EXPECT_EQ(updated.find("iXML"), std::string::npos);
    size_t fake = updated.find("Fake");
    ASSERT_NE(fake, std::string::npos);
    EXPECT_EQ(updated.substr(fake + 8, xml.size()), std::string(xml.size(), ' '));
    ParsedWave back(updated);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.intValue(Keys::kFrameCount), 5);
}

TEST(AfWaveType, RuleFollowsBroadcastAndRF64) {
    TemporaryFolder folder;
    struct Case {
        int64 bext, rf64;
        const char* expected;
    } const cases[] = {{0, 0, "Wave File"},
                       {1, 0, "Broadcast Wave File"},
                       {0, 1, "RF64 Wave File"},
                       {1, 1, "RF64 Broadcast Wave File"}};
    for (const Case& c : cases) {
        FNPath* path = nativePath(folder.file("t.wav"));
        path->setFileType(*waveFileType(0));
        AudioFile file(path, true);
        path->release();
        WaveFileHandler handler(&file);
        if (c.bext) file.attributeSet().setInt(Keys::kChunkBroadcast, 1, 9);
        if (c.rf64) file.attributeSet().setInt(WaveKeys::kRF64FileFormat, 1, 9);
        handler.applyFileTypeRule();
        EXPECT_EQ(file.getUrl()->getFileType().getName().compare(ConstString(c.expected)), 0) << c.expected;
        const char16* stored = file.attributeSet().getString16(WaveKeys::kFileType);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(std::u16string(stored).size(), std::strlen(c.expected));
        EXPECT_TRUE(isWaveFileType(file.getUrl()));
        handler.setFile(nullptr);
    }
}

TEST(AfWaveType, UnsupportedAndCopiedAttributes) {
    TemporaryFolder folder;
    FNPath* path = nativePath(folder.file("plain.wav"));
    path->setFileType(*waveFileType(0));
    AudioFile file(path, true);
    path->release();
    WaveFileHandler handler(&file);
    KrMedia::PAttributes& set = file.attributeSet();
    set.setInt(Keys::kChunkBroadcast, 1, 9);
    set.setString16(Keys::kBWFDescription, u"d", 0);
    set.setInt(Keys::kChannels, 2, 2);
    auto* codec = new CodecAttributes;
    set.setObject(WaveKeys::kCodecAttributes, static_cast<FObject*>(codec), 0);
    codec->release();
    handler.removeUnsupportedAttributes();
    EXPECT_FALSE(set.has(WaveKeys::kCodecAttributes)); // fewer than 3 channels
    EXPECT_FALSE(set.has(Keys::kChunkBroadcast));      // a plain wave type stores no broadcast chunk
    EXPECT_FALSE(set.has(Keys::kBWFDescription));

    file.getUrl()->setFileType(*waveFileType(1));
    set.setInt(Keys::kChunkBroadcast, 1, 9);
    handler.removeUnsupportedAttributes();
    EXPECT_TRUE(set.has(Keys::kChunkBroadcast));

    KrMedia::PAttributes source;
    source.setFloat(WaveKeys::kTempo, 99.5, 0);
    source.setInt(WaveKeys::kRootKey, 40, 0);
    source.setInt(Keys::kSampleSize, 24, 2);
    source.setString16("AudioScene", u"not copied", 0);
    handler.copyAttributes(source);
    double tempo = 0;
    EXPECT_TRUE(set.getFloat(WaveKeys::kTempo, tempo));
    EXPECT_EQ(tempo, 99.5);
    int64 size = 0;
    EXPECT_TRUE(set.getInt(Keys::kSampleSize, size));
    EXPECT_EQ(size, 24);
    EXPECT_FALSE(set.has("AudioScene"));
    handler.setFile(nullptr);
}

} // namespace
} // namespace Korvane::WaveTests

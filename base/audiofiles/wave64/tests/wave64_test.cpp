// Wave64 headers built byte by byte and written by the handler: layouts, formats, markers, the update in
// place, and damaged or truncated files.
#include "base/audiofiles/codec/codecattributes.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/audiofiles/wave64/tests/wave64testhelpers.h"
#include "base/io/paths/fnpath.h"

#include <gtest/gtest.h>

namespace Korvane::Wave64Tests {
namespace {

using namespace Wave64Ids;

TEST(AfWave64Write, LayoutsOfNewHeaders) {
    MemoryWave64 stereo;
    stereo.format(2, 16, 44100, 1);
    ASSERT_TRUE(stereo.handler->writeHeader(&stereo.stream));
    std::string bytes = stereo.bytes();
    EXPECT_EQ(bytes.substr(0, 16), idBytes(kRiff));
    EXPECT_EQ(get(bytes, 16, 8), 236u);
    EXPECT_EQ(bytes.substr(24, 16), idBytes(kWave));
    EXPECT_EQ(bytes.substr(40, 16), idBytes(kFmt));
    EXPECT_EQ(get(bytes, 56, 8), 40u);
    EXPECT_EQ(get(bytes, 64, 2), 1u);
    EXPECT_EQ(bytes.substr(80, 16), idBytes(kMarker));
    EXPECT_EQ(get(bytes, 96, 8), 156u);
    EXPECT_EQ(get(bytes, 104, 4), 0u);
    EXPECT_EQ(bytes.substr(240, 16), idBytes(kData));
    EXPECT_EQ(get(bytes, 256, 8), 0u);
    EXPECT_EQ(stereo.handler->getDataOffset(), 264);
    EXPECT_EQ(bytes.size(), 264u);

    MemoryWave64 six;
    six.format(6, 32, 48000, 2);
    bytes = six.write(std::string(6 * 4 * 3, '\0'), 3);
    EXPECT_EQ(get(bytes, 56, 8), 64u);
    EXPECT_EQ(get(bytes, 64, 2), 0xFFFEu);
    EXPECT_EQ(bytes.substr(64 + 24, 16), idBytes(kFloatSubFormat));
    EXPECT_EQ(six.intValue(Keys::kSampleFormat), 2);
    // 32-bit integers stay integers: a plain format, or the integer sub-format.
    MemoryWave64 ints;
    ints.format(6, 32, 48000, 1);
    bytes = ints.write(std::string(6 * 4 * 3, '\0'), 3);
    EXPECT_EQ(bytes.substr(64 + 24, 16), idBytes(kPcmSubFormat));
    MemoryWave64 back(bytes);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.intValue(Keys::kSampleFormat), 1);
    EXPECT_EQ(back.intValue(Keys::kFrameCount), 3);
    MemoryWave64 mono;
    mono.format(1, 32, 48000, 1);
    bytes = mono.write(std::string(8, '\0'), 2);
    EXPECT_EQ(get(bytes, 64, 2), 1u);
    EXPECT_EQ(MemoryWave64(bytes).intValue(Keys::kSampleFormat), 1);
}

TEST(AfWave64Write, LoopsAsMarkersAndTheUpdateInPlace) {
    MemoryWave64 wave;
    wave.format(1, 16, 44100, 1);
    wave.file.setLoopCapacity(5);
    for (int64 i = 0; i < 5; ++i)
        wave.file.addLoop(10 * i, i == 2 ? 20 : 10 * i + 5);
    std::string bytes = wave.write(std::string(200, '\x01'), 100);
    MemoryWave64 back(bytes);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.loops(), (std::vector<int64>{0, 5, 10, 15, 20, 20, 30, 35, 40, 45}));
    EXPECT_EQ(back.intValue(Keys::kFrameCount), 100);
    EXPECT_EQ(get(bytes, 16, 8), bytes.size());
    // More frames: the sizes follow.
    wave.stream.seek(0, FStreamer::kSeekEnd);
    wave.stream.writeRaw(std::string(20, '\x02').data(), 20);
    wave.set().setInt(Keys::kFrameCount, 110, 2);
    ASSERT_TRUE(wave.handler->rewriteHeader(&wave.stream));
    bytes = wave.bytes();
    EXPECT_EQ(MemoryWave64(bytes).intValue(Keys::kFrameCount), 110);
    EXPECT_EQ(get(bytes, 16, 8), bytes.size());
}

TEST(AfWave64Write, RatesNearTheFieldLimitAreWrittenWithinIt) {
    // A rate close to 2^32 with 4-byte frames: the bytes per second do not fit their field.
    MemoryWave64 wave;
    wave.format(2, 16, 4278168388.0, 1);
    const std::string bytes = wave.write(std::string(8, '\0'), 2);
    EXPECT_EQ(get(bytes, 68, 4), 4278168388u);
    EXPECT_EQ(get(bytes, 72, 4), 0xFFFFFFFFu);
    MemoryWave64 back(bytes);
    ASSERT_TRUE(back.ok);
    double rate = 0;
    back.set().getFloat(Keys::kSampleRate, rate);
    EXPECT_EQ(rate, 4278168388.0);
}

TEST(AfWave64Write, UpdateKeepsTheSubFormatTheFileHas) {
    // A 32-bit integer extensible file another program wrote: the update leaves its sub-format alone.
    const std::string frames(4 * 4 * 2, '\x33');
    std::string bytes =
        riff(chunk(kFmt, fmtPayload(0xFFFE, 4, 44100, 32, extensible(32, 0x33, kPcmSubFormat))) + chunk(kData, frames));
    MemoryWave64 wave(bytes);
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.intValue(Keys::kSampleFormat), 1);
    wave.stream.writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    ASSERT_TRUE(wave.handler->rewriteHeader(&wave.stream));
    EXPECT_EQ(wave.bytes(), bytes);
}

TEST(AfWave64Read, FormatsAndMarkers) {
    struct Case {
        const char* name;
        std::string fmt;
        int64 size, format;
    } const cases[] = {
        {"tag 0", fmtPayload(0, 1, 8000, 0).substr(0, 14) + std::string(2, '\0'), 8, 0},
        {"8-bit", fmtPayload(1, 1, 8000, 8), 8, 0},
        {"24-bit", fmtPayload(1, 2, 8000, 24), 24, 1},
        {"float", fmtPayload(3, 2, 8000, 32), 32, 2},
        {"extensible float", fmtPayload(0xFFFE, 3, 8000, 32, extensible(32, 7, kFloatSubFormat)), 32, 2},
        {"extensible integer", fmtPayload(0xFFFE, 3, 8000, 32, extensible(32, 7, kPcmSubFormat)), 32, 1},
        {"extensible 24", fmtPayload(0xFFFE, 3, 8000, 24, extensible(24, 7, kPcmSubFormat)), 24, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryWave64 wave(riff(chunk(kFmt, c.fmt) + chunk(kData, std::string(96, '\0'))));
        ASSERT_TRUE(wave.ok);
        EXPECT_EQ(wave.intValue(Keys::kSampleSize), c.size);
        EXPECT_EQ(wave.intValue(Keys::kSampleFormat), c.format);
        EXPECT_EQ(wave.intValue(Keys::kByteOrder), 0);
    }
    // A compressed encoding is refused, its parameters kept.
    MemoryWave64 adpcm(riff(chunk(kFmt, fmtPayload(2, 1, 8000, 4, "ab")) + chunk(kData, std::string(8, '\0'))));
    EXPECT_FALSE(adpcm.ok);
    CmObject* codec = CmObject::fromUnknown(adpcm.file.getObjectAttribute(Wave64Keys::kCodecAttributes));
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(static_cast<CodecAttributes*>(codec)->getFormatTag(), 2);
    // Markers: a length of all ones is a loop that starts where it ends.
    const std::string markers =
        le(2, 4) + le(0, 8) + le(5, 8) + le(~0ull, 8) + le(0, 8) + le(1, 8) + le(9, 8) + le(3, 8) + le(4, 8) + "name";
    MemoryWave64 marked(
        riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16)) + chunk(kMarker, markers) + chunk(kData, std::string(40, '\0'))));
    ASSERT_TRUE(marked.ok);
    EXPECT_EQ(marked.loops(), (std::vector<int64>{5, 5, 9, 12}));
}

TEST(AfWave64Read, FrameCountFromTheFileLength) {
    // A header never completed (data size 0) opens with the frames the file holds.
    std::string bytes =
        riff(chunk(kFmt, fmtPayload(1, 2, 8000, 16))) + idBytes(kData) + le(0, 8) + std::string(40, '\0');
    MemoryWave64 open(bytes);
    ASSERT_TRUE(open.ok);
    EXPECT_EQ(open.intValue(Keys::kFrameCount), 10);
    EXPECT_TRUE(open.file.hasState(AudioFile::kModified));
    // Data shorter than declared.
    MemoryWave64 cut(riff(chunk(kFmt, fmtPayload(1, 2, 8000, 16))) + idBytes(kData) + le(24 + 4000, 8) +
                     std::string(40, '\0'));
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.intValue(Keys::kFrameCount), 10);
}

TEST(AfWave64Corrupt, TruncatedAndDamagedFilesAreRefusedOrBounded) {
    const std::string markers = le(1, 4) + le(0, 8) + le(1, 8) + le(2, 8) + le(0, 8);
    const std::string good =
        riff(chunk(kFmt, fmtPayload(1, 2, 8000, 16)) + chunk(kMarker, markers) + chunk(kData, std::string(40, 'a')));
    ASSERT_TRUE(MemoryWave64(good).ok);
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string cut = good.substr(0, length);
        MemoryWave64 wave(cut);
        if (!wave.ok) continue;
        EXPECT_LE(wave.handler->getDataOffset() + wave.intValue(Keys::kFrameCount) * 4, static_cast<int64>(cut.size()));
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    } const cases[] = {
        {"empty", "", false},
        {"no riff", chunk(kFmt, fmtPayload(1, 1, 8000, 16)) + chunk(kData, "xx"), false},
        {"riff without wave", idBytes(kRiff) + le(100, 8) + idBytes(kFmt) + chunk(kData, "xx"), false},
        {"no fmt", riff(chunk(kData, "xx")), false},
        {"no data", riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16))), false},
        {"zero channels", riff(chunk(kFmt, fmtPayload(1, 0, 8000, 16)) + chunk(kData, "xx")), false},
        {"too many channels", riff(chunk(kFmt, fmtPayload(1, 999, 8000, 16)) + chunk(kData, "xx")), false},
        {"zero rate", riff(chunk(kFmt, fmtPayload(1, 1, 0, 16)) + chunk(kData, "xx")), false},
        {"40 bits", riff(chunk(kFmt, fmtPayload(1, 1, 8000, 40)) + chunk(kData, "xxxxx")), false},
        {"float of 16 bits", riff(chunk(kFmt, fmtPayload(3, 1, 8000, 16)) + chunk(kData, "xx")), false},
        {"short fmt", riff(chunk(kFmt, "abc") + chunk(kData, "xx")), false},
        {"chunk size below its header", riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16), 3) + chunk(kData, "xx")), false},
        {"huge chunk size",
         riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16)) + chunk(kJunk, "", 0x7FFFFFFFFFFFFF00ll) + chunk(kData, "xx")),
         false},
        {"huge data size", riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16)) + chunk(kData, "xxxx", 0x7FFFFFFFFFFFFF00ll)),
         true},
        {"huge marker count",
         riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16)) + chunk(kMarker, le(0xFFFFFFFF, 4)) + chunk(kData, "xx")), true},
        {"marker name past the chunk",
         riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16)) +
              chunk(kMarker, le(1, 4) + le(0, 8) + le(1, 8) + le(2, 8) + le(~0ull, 8)) + chunk(kData, "xx")),
         true},
        {"extensible extension too long",
         riff(chunk(kFmt, fmtPayload(0xFFFE, 1, 8000, 16, std::string(100, 'e'))) + chunk(kData, "xx")), true},
        {"short broadcast", riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16)) + chunk(kBext, "abc") + chunk(kData, "xx")),
         true},
        {"iXML past the end",
         riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16)) + chunk(kData, "xx")) + idBytes(kIXML) + le(1 << 30, 8), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryWave64 wave(c.bytes);
        EXPECT_EQ(wave.ok, c.accepted);
        if (!wave.ok) continue;
        EXPECT_LE(wave.handler->getDataOffset() + wave.intValue(Keys::kFrameCount) * wave.intValue(Keys::kFrameSize),
                  static_cast<int64>(c.bytes.size()));
    }
}

TEST(AfWave64Type, DetectorRegistrationAndLimits) {
    const std::string bytes = riff(chunk(kFmt, fmtPayload(1, 1, 8000, 16)) + chunk(kData, "xx"));
    const auto* data = reinterpret_cast<const uint8*>(bytes.data());
    EXPECT_EQ(detectWave64FileType(data, static_cast<int32>(bytes.size())), wave64FileType());
    EXPECT_EQ(detectWave64FileType(data, 27), nullptr);
    EXPECT_TRUE(Wave64FileHandler::registerWave64Type());
    bool found = false;
    for (int32 i = 0; i < AudioFileHandler::getHandlerCount(); ++i)
        found = found || AudioFileHandler::getHandlerFileType(i) == wave64FileType();
    EXPECT_TRUE(found);
    MemoryWave64 wave;
    wave.format(2, 16, 44100, 1);
    EXPECT_EQ(wave.handler->getMaxFrameCount(),
              static_cast<int64>(0xFFFFFFFFFFFFFFE7ull / 4 > INT64_MAX ? INT64_MAX : 0xFFFFFFFFFFFFFFE7ull / 4));
    wave.handler->removeUnsupportedAttributes();
}

} // namespace
} // namespace Korvane::Wave64Tests

namespace Korvane::Wave64Tests {
namespace {

TEST(AfWave64File, OpeningATruncatedFileNeverWritesIt) {
    TemporaryFolder folder;
    const std::string name = folder.file("unfinished.w64");
    // A header never completed: the data size is 0 and 250 frames follow.
    const std::string bytes = riff(chunk(Wave64Ids::kFmt, fmtPayload(1, 2, 8000, 16))) + idBytes(Wave64Ids::kData) +
                              le(0, 8) + std::string(1000, '\x05');
    writeFile(name, bytes);
    Wave64FileHandler::registerWave64Type();
    FNPath* path = nativePath(name);
    AudioFile file(path);
    path->release();
    ASSERT_NE(file.getHandler(), nullptr);
    EXPECT_TRUE(file.getHandler()->isTypeOf("Wave64FileHandler"));
    EXPECT_EQ(file.getFrameCount(), 250);
    EXPECT_EQ(readFile(name), bytes);
    ASSERT_TRUE(file.getHandler()->updateHeader());
    EXPECT_EQ(get(readFile(name), 80 + 16, 8), 1000u + 24);
}

} // namespace
} // namespace Korvane::Wave64Tests

namespace Korvane::Wave64Tests {
namespace {

TEST(AfWave64IXml, ChunkIsPlacedAndDroppedAgain) {
    MemoryWave64 wave;
    wave.format(2, 16, 44100, 1);
    std::string bytes = wave.write(std::string(400, '\x09'), 100);
    const size_t end = bytes.size();
    wave.set().setInt(Keys::kChunkIXML, 1, 9);
    wave.set().setString16("AudioScene", u"Scene 7", 0);
    ASSERT_TRUE(wave.handler->rewriteHeader(&wave.stream));
    bytes = wave.bytes();
    EXPECT_EQ(bytes.substr(end, 16), idBytes(Wave64Ids::kIXML));
    EXPECT_EQ(get(bytes, 16, 8), bytes.size());
    MemoryWave64 back(bytes);
    ASSERT_TRUE(back.ok);
    const char16* scene = back.set().getString16("AudioScene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(std::u16string(scene), u"Scene 7");
    EXPECT_EQ(back.intValue(Keys::kFrameCount), 100);
    wave.set().remove(Keys::kChunkIXML);
    ASSERT_TRUE(wave.handler->rewriteHeader(&wave.stream));
    bytes = wave.bytes();
    EXPECT_EQ(bytes.find("Scene 7", end), std::string::npos);
    MemoryWave64 dropped(bytes);
    ASSERT_TRUE(dropped.ok);
    EXPECT_EQ(dropped.set().getString16("AudioScene"), nullptr);
}

} // namespace
} // namespace Korvane::Wave64Tests

// Reading wave headers built byte by byte: detection, padding, format, the musical chunks, RF64, and files
// that are truncated, oversized or corrupted.
#include "base/audiofiles/codec/codecattributes.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/values/cmrational.h"

#include <gtest/gtest.h>

namespace Korvane::WaveTests {
namespace {

namespace Keys = AudioFileKeys;
using namespace std::string_literals;

TEST(AfWaveDetect, FirstBytesNameTheType) {
    struct Case {
        std::string bytes;
        int32 type; // -1: none
    } cases[] = {
        {"RIFF\x10\0\0\0WAVEfmt "s, 0},        {"RIFF\x10\0\0\0WAVEbext!"s, 1},
        {"RIFF\x10\0\0\0WAVEbex"s, -1}, // 15 bytes
        {"RF64\xff\xff\xff\xffWAVEds64!"s, 2}, {"RF64\xff\xff\xff\xffWAVEfmt !"s, -1},
        {"RIFF\x10\0\0\0AVI fmt "s, -1},       {"RIFF\x10\0\0\0WAVEfm"s, -1}, // 14 bytes
        {"FORM\x10\0\0\0AIFFCOMM"s, -1},
    };
    for (const Case& c : cases) {
        const FFileType* type =
            detectWaveFileType(reinterpret_cast<const uint8*>(c.bytes.data()), static_cast<int32>(c.bytes.size()));
        EXPECT_EQ(type, waveFileType(c.type)) << c.bytes;
    }
    EXPECT_EQ(detectWaveFileType(nullptr, 100), nullptr);
    EXPECT_EQ(waveFileType(4), nullptr);
    EXPECT_EQ(waveFileType(getBroadcastWaveFileType())->getName().compare(ConstString("Broadcast Wave File")), 0);
}

TEST(AfWaveRead, PlainStereoFile) {
    ParsedWave wave(simpleWave(std::string(400, '\x01')));
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.intValue(Keys::kChannels), 2);
    EXPECT_EQ(wave.floatValue(Keys::kSampleRate), 44100.0);
    EXPECT_EQ(wave.intValue(Keys::kSampleSize), 16);
    EXPECT_EQ(wave.intValue(Keys::kSampleFormat), 1);
    EXPECT_EQ(wave.intValue(Keys::kFrameSize), 4);
    EXPECT_EQ(wave.intValue(Keys::kFrameCount), 100);
    EXPECT_EQ(wave.handler->getDataOffset(), 44);
    EXPECT_NEAR(wave.floatValue(Keys::kDuration), 100 / 44100.0, 1e-12);
    EXPECT_FALSE(wave.file.hasState(AudioFile::kModified));
}

TEST(AfWaveRead, OddFakeChunkWithoutPadIsReadUnpadded) {
    std::string body = chunk("fmt ", fmtPayload(1, 1, 8000, 16)) + chunk("Fake", "abc", false) +
                       chunk("data", std::string(20, '\x02'));
    ParsedWave wave(riff(body));
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.handler->getDataOffset(), 12 + 24 + 11 + 8);
    EXPECT_EQ(wave.intValue(Keys::kFrameCount), 10);
    EXPECT_FALSE(wave.file.attributeSet().has(WaveKeys::kForceAlignment));
}

TEST(AfWaveRead, EvenChunksAreReadPaddedAndForceAlignment) {
    ParsedWave wave(simpleWave(std::string(8, '\0'), chunk("JUNK", std::string(28, '\0'))));
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.intValue(WaveKeys::kForceAlignment), 1);
    // An odd chunk followed by its pad byte is also read padded.
    ParsedWave padded(simpleWave(std::string(8, '\0'), chunk("Fake", "abc", true)));
    ASSERT_TRUE(padded.ok);
    EXPECT_EQ(padded.intValue(WaveKeys::kForceAlignment), 1);
    EXPECT_EQ(padded.handler->getDataOffset(), 12 + 24 + 12 + 8);
}

TEST(AfWaveRead, ZeroDataSizeAtTheEndTakesTheFramesFromTheFileSize) {
    // 44-byte header, block align 4, 1000 bytes of frames behind a "data" chunk that claims none.
    std::string bytes = riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", ""), "RIFF", 36);
    bytes += std::string(1000, '\x05');
    ASSERT_EQ(bytes.size(), 1044u);
    ParsedWave wave(bytes);
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.intValue(Keys::kFrameCount), 250);
    // Reading never writes the file, and so does not ask for a repair.
    EXPECT_FALSE(wave.file.hasState(AudioFile::kModified));
}

TEST(AfWaveRead, DataClaimingMoreThanTheFileHoldsIsCut) {
    std::string bytes =
        riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", std::string(40, '\0'), true, 4000));
    ParsedWave wave(bytes);
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.intValue(Keys::kFrameCount), 10);
}

TEST(AfWaveRead, RF64TakesTheDataSizeFromDs64) {
    std::string ds64 = u32le(0) + u32le(0) + u32le(16) + u32le(0) + u32le(4) + u32le(0) + u32le(0);
    std::string body = chunk("ds64", ds64) + chunk("fmt ", fmtPayload(1, 2, 48000, 16)) +
                       chunk("data", std::string(16, '\x03'), true, 0xFFFFFFFF);
    ParsedWave wave(riff(body, "RF64", 0xFFFFFFFF));
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.intValue(Keys::kFrameCount), 4);
    EXPECT_EQ(wave.intValue(WaveKeys::kRF64FileFormat), 1);
    // A "ds64" in a RIFF container, or a second one, fails the read.
    EXPECT_FALSE(ParsedWave(riff(body)).ok);
    EXPECT_FALSE(ParsedWave(riff(chunk("ds64", ds64) + body, "RF64", 0xFFFFFFFF)).ok);
}

TEST(AfWaveRead, ExtensibleMask2FIsTakenAs10F) {
    std::string format = fmtPayload(0xFFFE, 5, 48000, 24, extensibleExtension(24, 0x2F, false));
    ParsedWave wave(riff(chunk("fmt ", format) + chunk("data", std::string(30, '\0'))));
    ASSERT_TRUE(wave.ok);
    ASpeakerArrangement arrangement;
    ASSERT_TRUE(wave.file.getSpeakerArrangement(arrangement));
    EXPECT_EQ(arrangement.channelMask(), 0x10Fu);
    EXPECT_EQ(wave.intValue(Keys::kSampleFormat), 1);
    EXPECT_EQ(wave.intValue(Keys::kFrameCount), 2);
    EXPECT_EQ(wave.text(WaveKeys::kInfo).rfind(u"Configuration: ", 0), 0u);
}

TEST(AfWaveRead, ExtensibleFloatAndMaskThatDoesNotFit) {
    std::string format = fmtPayload(0xFFFE, 3, 48000, 32, extensibleExtension(32, 0x3, true));
    ParsedWave wave(riff(chunk("fmt ", format) + chunk("data", std::string(24, '\0'))));
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.intValue(Keys::kSampleFormat), 2);
    ASpeakerArrangement arrangement;
    ASSERT_TRUE(wave.file.getSpeakerArrangement(arrangement));
    EXPECT_EQ(arrangement.speakerCount(), 3);
    EXPECT_EQ(arrangement.speakerIdAt(0), -1); // unnamed channels
}

TEST(AfWaveRead, FormatTags) {
    // Tag 0: 8-bit, no bits field.
    ParsedWave tag0(riff(chunk("fmt ", fmtPayload(0, 1, 8000, 8)) + chunk("data", std::string(10, '\0'))));
    ASSERT_TRUE(tag0.ok);
    EXPECT_EQ(tag0.intValue(Keys::kSampleFormat), 0);
    EXPECT_EQ(tag0.intValue(Keys::kSampleSize), 8);
    // Tag 2 fails, but keeps its codec attributes and marks the frames encoded.
    ParsedWave tag2(riff(chunk("fmt ", fmtPayload(2, 1, 8000, 4, "\x01\x02", true)) + chunk("data", "abcd")));
    EXPECT_FALSE(tag2.ok);
    auto* codec =
        static_cast<CodecAttributes*>(CmObject::fromUnknown(tag2.file.getObjectAttribute(WaveKeys::kCodecAttributes)));
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->getFormatTag(), 2);
    ASSERT_EQ(codec->getExtensionSize(), 2u);
    EXPECT_EQ(codec->getExtension()[1], 2);
    EXPECT_TRUE(tag2.file.hasState(AudioFile::kEncoded));
    // IEEE float.
    ParsedWave tag3(riff(chunk("fmt ", fmtPayload(3, 1, 8000, 32, "", true)) + chunk("data", std::string(8, '\0'))));
    ASSERT_TRUE(tag3.ok);
    EXPECT_EQ(tag3.intValue(Keys::kSampleFormat), 2);
}

TEST(AfWaveRead, ChannelCountsBeyondWhatAnyOutputPlaysAreRefused) {
    struct Case {
        const char* name;
        uint16 tag;
        uint16 channels;
        bool ok;
    } cases[] = {
        {"plain, 65,282 channels", 1, 65282, false},
        {"extensible, 65,282 channels", 0xFFFE, 65282, false},
        {"extensible, one past the limit", 0xFFFE, AudioFile::kMaxChannels + 1, false},
        {"plain, one past the limit", 1, AudioFile::kMaxChannels + 1, false},
        {"extensible, at the limit", 0xFFFE, AudioFile::kMaxChannels, true},
        {"plain, at the limit", 1, AudioFile::kMaxChannels, true},
    };
    for (const Case& c : cases) {
        // A mask that does not fit the count: the reader would make one unnamed speaker per channel.
        const std::string extension = c.tag == 0xFFFE ? extensibleExtension(16, 0x3, false) : "";
        ParsedWave wave(riff(chunk("fmt ", fmtPayload(c.tag, c.channels, 44100, 16, extension)) +
                             chunk("data", std::string(256, '\0'))));
        EXPECT_EQ(wave.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(wave.intValue(Keys::kChannels), c.channels) << c.name;
            continue;
        }
        // Refused as any unreadable header: no format taken over, no channel list, no speakers made.
        EXPECT_FALSE(wave.file.hasAttribute(Keys::kChannels)) << c.name;
        EXPECT_FALSE(wave.file.hasAttribute(Keys::kChannelList)) << c.name;
        EXPECT_FALSE(wave.file.hasAttribute(Keys::kFrameCount)) << c.name;
        ASpeakerArrangement arrangement;
        wave.file.getSpeakerArrangement(arrangement);
        EXPECT_EQ(arrangement.speakerCount(), 0) << c.name;
    }
}

TEST(AfWaveRead, AcidChunk) {
    auto acid = [](uint32 flags, uint16 root, uint32 beats, uint16 denominator, uint16 numerator, float tempo) {
        std::string tempoBytes(4, '\0');
        std::memcpy(tempoBytes.data(), &tempo, 4);
        return chunk("acid", u32le(flags) + u16le(root) + u16le(0) + u32le(0) + u32le(beats) + u16le(denominator) +
                                 u16le(numerator) + tempoBytes);
    };
    ParsedWave root60(simpleWave("", acid(2, 60, 4, 4, 4, 0)));
    ASSERT_TRUE(root60.ok);
    EXPECT_EQ(root60.intValue(WaveKeys::kRootKey), 0);
    EXPECT_EQ(root60.intValue(WaveKeys::kTempoSync), 1);
    EXPECT_FALSE(root60.file.attributeSet().has(WaveKeys::kTempo));
    EXPECT_EQ(root60.text(WaveKeys::kInfo), u"ACID: 4/4 - 120 bpm- 1 bar");

    ParsedWave root50(simpleWave("", acid(2, 50, 0, 0, 0, 90)));
    EXPECT_EQ(root50.intValue(WaveKeys::kRootKey), 2);
    EXPECT_EQ(root50.floatValue(WaveKeys::kTempo), 90.0);
    EXPECT_FALSE(root50.file.attributeSet().has(WaveKeys::kBeats));

    ParsedWave sixEight(simpleWave("", acid(0, 60, 8, 8, 6, 140)));
    EXPECT_FALSE(sixEight.file.attributeSet().has(WaveKeys::kRootKey));
    EXPECT_EQ(sixEight.intValue(WaveKeys::kBeats), 16);
    auto* signature =
        static_cast<CmRational*>(CmObject::fromUnknown(sixEight.file.attributeSet().getObject(WaveKeys::kSignature)));
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->getNumerator(), 6);
    EXPECT_EQ(signature->getDenominator(), 8);
    EXPECT_EQ(sixEight.text(WaveKeys::kInfo), u"ACID: 6/8 - 140 bpm- 2 bars+ 4 beats");
}

TEST(AfWaveRead, InstrumentChunk) {
    auto inst = [](uint8 note, int8 tune, int8 gain, uint8 lowNote, uint8 highNote, uint8 lowVel, uint8 highVel) {
        std::string body{static_cast<char>(note),     static_cast<char>(tune),
                         static_cast<char>(gain),     static_cast<char>(lowNote),
                         static_cast<char>(highNote), static_cast<char>(lowVel),
                         static_cast<char>(highVel),  0};
        return chunk("inst", body);
    };
    ParsedWave noRange(simpleWave("", inst(60, 0, 0, 0, 0, 0, 0)));
    EXPECT_EQ(noRange.intValue(WaveKeys::kRootKey), 60);
    EXPECT_FALSE(noRange.file.attributeSet().has(WaveKeys::kLowKey));
    EXPECT_FALSE(noRange.file.attributeSet().has(WaveKeys::kDetune));

    ParsedWave swapped(simpleWave("", inst(200, -5, 3, 72, 60, 100, 1)));
    EXPECT_FALSE(swapped.file.attributeSet().has(WaveKeys::kRootKey));
    EXPECT_EQ(swapped.intValue(WaveKeys::kLowKey), 60);
    EXPECT_EQ(swapped.intValue(WaveKeys::kHighKey), 72);
    EXPECT_EQ(swapped.intValue(WaveKeys::kLowVelocity), 1);
    EXPECT_EQ(swapped.intValue(WaveKeys::kHighVelocity), 100);
    EXPECT_EQ(swapped.intValue(WaveKeys::kDetune), -5);
    EXPECT_EQ(swapped.intValue(WaveKeys::kLevel), 3);
    EXPECT_EQ(swapped.text(WaveKeys::kInfo), u"Instrument: pitch [60, 72], velocity [1, 100]");
}

std::string samplerChunk(uint32 declaredLoops, int32 loopsPresent, uint32 unityNote = 61) {
    std::string body = u32le(0) + u32le(0) + u32le(22676) + u32le(unityNote) + u32le(0) + u32le(0) + u32le(0) +
                       u32le(declaredLoops) + u32le(0);
    for (int32 i = 0; i < loopsPresent; ++i)
        body += u32le(0) + u32le(0) + u32le(10 + i) + u32le(20 + i) + u32le(0) + u32le(0);
    return chunk("smpl", body);
}

TEST(AfWaveRead, SamplerChunkLoopsAreBoundByTheChunk) {
    ParsedWave wave(simpleWave(std::string(400, '\0'), samplerChunk(3, 1)));
    ASSERT_TRUE(wave.ok);
    EXPECT_EQ(wave.intValue(WaveKeys::kRootKey), 61);
    EXPECT_EQ(wave.handler->getLoopCount(), 1);
    int64 start = 0, end = 0;
    ASSERT_TRUE(wave.file.getLoop(0, start, end));
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 21); // stored inclusive, held exclusive
    // A count of four billion loops in a short chunk allocates nothing absurd.
    ParsedWave huge(simpleWave("", samplerChunk(0xFFFFFFFF, 2, 300)));
    ASSERT_TRUE(huge.ok);
    EXPECT_EQ(huge.handler->getLoopCount(), 2);
    EXPECT_FALSE(huge.file.attributeSet().has(WaveKeys::kRootKey));
}

TEST(AfWaveRead, StretchChunkOnlyAfterAcid) {
    std::string acid = chunk("acid", std::string(24, '\0'));
    std::string slices = u32le(0) + u32le(3) + std::string(20, '\0');
    auto slice = [](uint32 kind, uint32 position, uint32 flag) {
        return u32le(kind) + u32le(0) + u32le(position) + u32le(0) + u32le(flag) + u32le(0) + u16le(0) + u16le(0) +
               u32le(0);
    };
    slices += slice(0, 100, 1) + slice(1, 200, 1) + slice(0, 300, 0);
    ParsedWave before(simpleWave("", chunk("strc", slices) + acid));
    EXPECT_FALSE(before.file.attributeSet().has(WaveKeys::kHitpointList));
    ParsedWave after(simpleWave("", acid + chunk("strc", slices)));
    IHostList* list = AudioFile::asObjectList(after.file.attributeSet().getObject(WaveKeys::kHitpointList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    auto* marker = static_cast<KrMedia::PAttributes*>(CmObject::fromUnknown(list->at(0)));
    double start = 0;
    ASSERT_TRUE(marker->getFloat(WaveKeys::kMarkerStart, start));
    EXPECT_EQ(start, 100.0);
    // A rate change rescales the markers.
    after.handler->sampleRateChanged(100, 200);
    ASSERT_TRUE(marker->getFloat(WaveKeys::kMarkerStart, start));
    EXPECT_EQ(start, 200.0);
    list->release();
}

TEST(AfWaveRead, TwentyUnknownChunksAfterDataEndTheWalk) {
    std::string unknown;
    for (int32 i = 0; i < 19; ++i)
        unknown += chunk("zzzz", "ab");
    std::string acid = chunk("acid", u32le(0) + u16le(0) + u16le(0) + u32le(0) + u32le(0) + u16le(4) + u16le(4) +
                                         std::string("\0\0\xf0\x42", 4));
    std::string head = chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", "abcd");
    ParsedWave nineteen(riff(head + unknown + acid));
    EXPECT_TRUE(nineteen.file.attributeSet().has(WaveKeys::kTempoSync));
    ParsedWave twenty(riff(head + unknown + chunk("zzzz", "ab") + acid));
    ASSERT_TRUE(twenty.ok);
    EXPECT_FALSE(twenty.file.attributeSet().has(WaveKeys::kTempoSync));
}

// --- Truncated, oversized and corrupted files ---

std::string richWave() {
    std::string bext(602, '\0');
    std::string body = chunk("bext", bext) + chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + samplerChunk(2, 2) +
                       chunk("inst", std::string(8, '\x10')) + chunk("acid", std::string(24, '\x01')) +
                       chunk("iXML", "<BWFXML><NOTE>x</NOTE></BWFXML>") + chunk("data", std::string(64, '\x07'));
    return riff(body);
}

TEST(AfWaveCorrupt, TableOfBrokenFilesIsRefusedOrBounded) {
    std::string good = simpleWave(std::string(16, '\0'));
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        int64 frames; // checked when ok
    } cases[] = {
        {"empty", "", false, 0},
        {"container only", "RIFF\x04\0\0\0WAVE"s, false, 0},
        {"not a wave", riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16))).replace(8, 4, "AVI "), false, 0},
        {"unknown first chunk", "JUNKxxxx" + good, false, 0},
        {"no data", riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16))), false, 0},
        {"no format", riff(chunk("data", "abcd")), false, 0},
        {"format cut", riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16).substr(0, 10)) + chunk("data", "abcd")), false,
         0},
        {"format size huge", riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16), true, 0x7FFFFFF0)), false, 0},
        {"zero channels", riff(chunk("fmt ", fmtPayload(1, 0, 44100, 16)) + chunk("data", "abcd")), false, 0},
        {"zero rate", riff(chunk("fmt ", fmtPayload(1, 1, 0, 16)) + chunk("data", "abcd")), false, 0},
        {"64-bit samples", riff(chunk("fmt ", fmtPayload(3, 1, 44100, 64, "", true)) + chunk("data", "abcdefgh")),
         false, 0},
        {"extension size beyond the chunk",
         riff(chunk("fmt ", fmtPayload(0xFFFE, 2, 44100, 16) + u16le(0x7000)) + chunk("data", "abcd")), true, 1},
        {"data size huge",
         riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", "abcdabcd", true, 0xFFFFFFF0)), true, 2},
        {"cut inside data", good.substr(0, good.size() - 6), true, 2},
        {"cut inside the data header", good.substr(0, 40), false, 0},
        {"ds64 with a huge table",
         riff(chunk("ds64", std::string(24, '\0') + u32le(0xFFFFFFFF) + std::string(24, '\0')) +
                  chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", "abcd"),
              "RF64"),
         true, 1},
        {"bext claiming 4 GB",
         riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", "abcd") +
              chunk("bext", "xx", true, 0xFFFFFFF0)),
         true, 1},
        {"iXML claiming 4 GB",
         riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", "abcd") +
              chunk("iXML", "<", true, 0xFFFFFFF0)),
         true, 1},
        {"strc claiming many slices",
         riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("acid", std::string(24, '\0')) +
              chunk("strc", u32le(0) + u32le(0x7FFFFFFF) + std::string(20, '\0')) + chunk("data", "abcd")),
         true, 1},
    };
    for (const Case& c : cases) {
        ParsedWave wave(c.bytes);
        EXPECT_EQ(wave.ok, c.ok) << c.name;
        if (c.ok && wave.ok) {
            EXPECT_EQ(wave.intValue(Keys::kFrameCount), c.frames) << c.name;
        }
    }
}

TEST(AfWaveCorrupt, EveryTruncationAndRandomDamageIsSafe) {
    std::string good = richWave();
    ParsedWave whole(good);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.intValue(Keys::kFrameCount), 16);
    for (size_t length = 0; length < good.size(); ++length) {
        ParsedWave wave(good.substr(0, length));
        if (wave.ok) {
            int64 frames = wave.intValue(Keys::kFrameCount);
            EXPECT_LE(wave.handler->getDataOffset() + frames * 4, static_cast<int64>(length)) << length;
        }
    }
    std::mt19937 random(1234);
    for (int32 round = 0; round < 400; ++round) {
        std::string damaged = good;
        for (int32 k = 0; k < 4; ++k)
            damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
        ParsedWave wave(damaged);
        if (wave.ok) {
            int64 frames = wave.intValue(Keys::kFrameCount);
            int64 frameSize = wave.intValue(Keys::kFrameSize);
            EXPECT_LE(wave.handler->getDataOffset() + frames * frameSize, static_cast<int64>(damaged.size()));
        }
    }
}

} // namespace
} // namespace Korvane::WaveTests

// The broadcast chunk: byte layout, reading into attributes, writing from them, and a chunk written by
// libsndfile (tests/data/make_bext_fixture.sh).
#include "base/audiofiles/bext/abroadcastchunkhandler.h"

#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sndfile.h>

namespace Korvane {
namespace {

using Handler = ABroadcastChunkHandler;
namespace Keys = AudioFileKeys;

std::u16string wideOf(const KrMedia::PAttributes& set, const char8* key) {
    const char16* text = set.getString16(key);
    return text ? std::u16string(text) : std::u16string();
}

// A fresh fixed part (version 2, loudness fields absent) as bytes.
std::vector<uint8> freshPayload(size_t size = Handler::kFixedSize) {
    std::vector<uint8> bytes(size, 0);
    bytes[346] = 2;
    for (int i = 0; i < 5; ++i) {
        bytes[412 + 2 * i] = 0xFF;
        bytes[413 + 2 * i] = 0x7F;
    }
    return bytes;
}

void put16(std::vector<uint8>& bytes, size_t at, int32 value) {
    bytes[at] = static_cast<uint8>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8>((value >> 8) & 0xFF);
}
void put32(std::vector<uint8>& bytes, size_t at, uint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8>((value >> (8 * i)) & 0xFF);
}
void putText(std::vector<uint8>& bytes, size_t at, const char* text) {
    std::memcpy(bytes.data() + at, text, std::strlen(text));
}

bool readPayload(KrMedia::PAttributes& set, std::vector<uint8>& bytes, int64 chunkSize = -1) {
    FMemoryStream stream(bytes.data(), static_cast<int64>(bytes.size()));
    Handler handler(&set);
    return handler.read(&stream, chunkSize < 0 ? static_cast<int64>(bytes.size()) : chunkSize);
}

std::vector<uint8> writePayload(KrMedia::PAttributes& set, int64 size = -1) {
    FMemoryStream stream;
    Handler handler(&set);
    EXPECT_TRUE(handler.write(&stream, size));
    return std::vector<uint8>(stream.getData(), stream.getData() + stream.getSize());
}

uint32 get32(const std::vector<uint8>& bytes, size_t at) {
    return static_cast<uint32>(bytes[at]) | (static_cast<uint32>(bytes[at + 1]) << 8) |
           (static_cast<uint32>(bytes[at + 2]) << 16) | (static_cast<uint32>(bytes[at + 3]) << 24);
}

TEST(AfBextWrite, EmptySetGivesFreshFixedPartAnd200BytesOfRoom) {
    KrMedia::PAttributes set;
    Handler handler(&set);
    EXPECT_EQ(handler.chunkSize(), 802);
    std::vector<uint8> bytes = writePayload(set);
    ASSERT_EQ(bytes.size(), 802u);
    std::vector<uint8> expected = freshPayload(802);
    EXPECT_EQ(bytes, expected);
}

TEST(AfBextWrite, FieldsLandAtTheirOffsets) {
    KrMedia::PAttributes set;
    set.setString16(Keys::kBWFDescription, u"Desc", 0);
    set.setString16(Keys::kAuthor, u"Author", 0);
    set.setString16(Keys::kBWFOrigRef, u"Ref", 2);
    CmTime when(CmDate(30, 6, 2015), 12, 34, 56);
    set.setInt(Keys::kRecordDate, when.getSeconds(), 2);
    set.setFloat(Keys::kOriginTime, 1.5, 2);
    set.setFloat(Keys::kSampleRate, 48000.0, 2);
    set.setString8(Keys::kMUID, "0a0B0c", 2);
    set.setFloat(BroadcastKeys::kLoudnessValue, -23.456, 2);
    set.setFloat(BroadcastKeys::kLoudnessRange, 12.346, 2);
    set.setFloat(BroadcastKeys::kMaxTruePeakLevel, -0.005, 2); // tie: away from zero
    set.setString16(Keys::kBWFCodingHistory, u"A=PCM\r\n", 2);

    std::vector<uint8> bytes = writePayload(set);
    ASSERT_EQ(bytes.size(), 802u);
    std::vector<uint8> expected = freshPayload(802);
    putText(expected, 0, "Desc");
    putText(expected, 256, "Author");
    putText(expected, 288, "Ref");
    putText(expected, 320, "2015:06:30");
    putText(expected, 330, "12:34:56");
    put32(expected, 338, 72000);
    expected[348] = 0x0A;
    expected[349] = 0x0B;
    expected[350] = 0x0C;
    put16(expected, 412, -2346);
    put16(expected, 414, 1235);
    put16(expected, 416, -1);
    putText(expected, 602, "A=PCM\r\n");
    EXPECT_EQ(bytes, expected);
}

TEST(AfBextWrite, LongTextsAreCutAtTheFieldWithoutSplittingACharacter) {
    KrMedia::PAttributes set;
    std::u16string description(300, u'x');
    set.setString16(Keys::kBWFDescription, description.c_str(), 0);
    std::u16string author(30, u'a');
    author += u"\u00e9\u00e9"; // 30 + 4 UTF-8 bytes: the second two-byte character does not fit
    set.setString16(Keys::kAuthor, author.c_str(), 0);
    std::vector<uint8> bytes = writePayload(set);
    ASSERT_EQ(bytes.size(), 802u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 256), std::string(256, 'x')); // no terminator
    EXPECT_EQ(bytes[256 + 30], 0xC3);
    EXPECT_EQ(bytes[256 + 31], 0xA9);
    EXPECT_EQ(bytes[288], 0); // originator reference untouched
}

TEST(AfBextWrite, CodingHistoryRoom) {
    KrMedia::PAttributes set;
    std::u16string history(250, u'h');
    set.setString16(Keys::kBWFCodingHistory, history.c_str(), 2);
    Handler handler(&set);
    EXPECT_EQ(handler.chunkSize(), 852);
    EXPECT_EQ(writePayload(set).size(), 852u);

    // A rewrite in place keeps the chunk's size and cuts the history to its room.
    std::vector<uint8> rewritten = writePayload(set, 700);
    ASSERT_EQ(rewritten.size(), 700u);
    EXPECT_EQ(std::string(rewritten.begin() + 602, rewritten.end()), std::string(98, 'h'));

    // An odd history gets an even room: the chunk stays word-aligned, the history ends in a zero byte.
    set.setString16(Keys::kBWFCodingHistory, std::u16string(251, u'h').c_str(), 2);
    EXPECT_EQ(handler.chunkSize(), 854);
    const std::vector<uint8> odd = writePayload(set);
    ASSERT_EQ(odd.size(), 854u);
    EXPECT_EQ(std::string(odd.begin() + 602, odd.end()), std::string(251, 'h') + std::string(1, '\0'));

    FMemoryStream stream;
    EXPECT_FALSE(handler.write(&stream, 601)); // smaller than the fixed part
    EXPECT_FALSE(handler.write(nullptr, -1));
}

TEST(AfBextWrite, MalformedMuidLeavesUmidZero) {
    for (const char* text : {"ABC", "0G", ""}) {
        KrMedia::PAttributes set;
        set.setString8(Keys::kMUID, text, 2);
        std::vector<uint8> bytes = writePayload(set);
        EXPECT_EQ(std::vector<uint8>(bytes.begin() + 348, bytes.begin() + 412), std::vector<uint8>(64, 0)) << text;
    }
    KrMedia::PAttributes set;
    set.setString8(Keys::kMUID, std::string(140, 'F').c_str(), 2); // 70 bytes: the first 64 fit
    std::vector<uint8> bytes = writePayload(set);
    EXPECT_EQ(std::vector<uint8>(bytes.begin() + 348, bytes.begin() + 412), std::vector<uint8>(64, 0xFF));
    EXPECT_EQ(bytes[412], 0xFF); // the loudness field after it is still "absent"
}

TEST(AfBextRead, LoudnessByVersion) {
    struct Case {
        int version;
        int32 field;
        bool present;
        double value;
    } cases[] = {{1, 0, false, 0},         {2, -2300, true, -23.0}, {2, 0x7FFF, false, 0},
                 {2, -9999, true, -99.99}, {2, -10000, false, 0},   {2, 9999, true, 99.99}};
    for (const Case& c : cases) {
        std::vector<uint8> bytes = freshPayload();
        put16(bytes, 346, c.version);
        for (int i = 0; i < 5; ++i)
            put16(bytes, 412 + 2 * i, c.field);
        KrMedia::PAttributes set;
        ASSERT_TRUE(readPayload(set, bytes));
        double value = 0;
        EXPECT_EQ(set.getFloat(BroadcastKeys::kLoudnessValue, value), c.present) << c.field;
        if (c.present) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
        // The range takes no negative value.
        EXPECT_EQ(set.has(BroadcastKeys::kLoudnessRange), c.present && c.field >= 0) << c.field;
    }
}

TEST(AfBextRead, RecordDate) {
    struct Case {
        const char* date;
        const char* time;
        bool present;
    } cases[] = {{"2015:06:30", "12:34:56", true},
                 {"2015:06:30", "", true},
                 {"15:06:30", "", true},
                 {"2015:13:30", "", false},
                 {"", "", false}};
    for (const Case& c : cases) {
        std::vector<uint8> bytes = freshPayload();
        putText(bytes, 320, c.date);
        putText(bytes, 330, c.time);
        KrMedia::PAttributes set;
        ASSERT_TRUE(readPayload(set, bytes));
        int64 seconds = 0;
        EXPECT_EQ(set.getInt(Keys::kRecordDate, seconds), c.present) << c.date;
    }
    std::vector<uint8> bytes = freshPayload();
    putText(bytes, 320, "2015:06:30");
    putText(bytes, 330, "12:34:56");
    KrMedia::PAttributes set;
    ASSERT_TRUE(readPayload(set, bytes));
    int64 seconds = 0;
    ASSERT_TRUE(set.getInt(Keys::kRecordDate, seconds));
    CmTime time(static_cast<uint32>(seconds));
    EXPECT_EQ(time.date().year(), 2015);
    EXPECT_EQ(time.date().month(), 6);
    EXPECT_EQ(time.date().day(), 30);
    EXPECT_EQ(time.hour(), 12);
    EXPECT_EQ(time.minute(), 34);
    EXPECT_EQ(time.second(), 56);

    // Year below 100 counts from 1900; a date without the colon pattern goes to the date parser.
    std::vector<uint8> old = freshPayload();
    putText(old, 320, "15:06:30");
    KrMedia::PAttributes oldSet;
    ASSERT_TRUE(readPayload(oldSet, old));
    ASSERT_TRUE(oldSet.getInt(Keys::kRecordDate, seconds));
    EXPECT_EQ(CmTime(static_cast<uint32>(seconds)).date().year(), 1915);

    std::vector<uint8> dashed = freshPayload();
    putText(dashed, 320, "2015-06-30");
    KrMedia::PAttributes dashedSet;
    ASSERT_TRUE(readPayload(dashedSet, dashed));
    String text;
    text.assign8("2015-06-30");
    CmDate parsed;
    bool parserAccepts = parsed.parse(text) && parsed.getDayNumber() != 0;
    EXPECT_EQ(dashedSet.getInt(Keys::kRecordDate, seconds), parserAccepts);
    if (parserAccepts) {
        EXPECT_EQ(CmTime(static_cast<uint32>(seconds)).date().getDayNumber(), parsed.getDayNumber());
    }
}

TEST(AfBextRead, TimeReferenceWithAndWithoutRate) {
    std::vector<uint8> bytes = freshPayload();
    put32(bytes, 338, 88200);
    KrMedia::PAttributes withRate;
    withRate.setFloat(Keys::kSampleRate, 44100.0, 2);
    ASSERT_TRUE(readPayload(withRate, bytes));
    double origin = 0;
    ASSERT_TRUE(withRate.getFloat(Keys::kOriginTime, origin));
    EXPECT_DOUBLE_EQ(origin, 2.0);
    EXPECT_FALSE(withRate.has(Keys::kOriginTimeSamples));

    KrMedia::PAttributes withoutRate;
    ASSERT_TRUE(readPayload(withoutRate, bytes));
    int64 samples = 0;
    ASSERT_TRUE(withoutRate.getInt(Keys::kOriginTimeSamples, samples));
    EXPECT_EQ(samples, 88200);
    EXPECT_FALSE(withoutRate.has(Keys::kOriginTime));

    // The high word counts too.
    std::vector<uint8> high = freshPayload();
    put32(high, 342, 1);
    KrMedia::PAttributes highSet;
    ASSERT_TRUE(readPayload(highSet, high));
    ASSERT_TRUE(highSet.getInt(Keys::kOriginTimeSamples, samples));
    EXPECT_EQ(samples, int64(1) << 32);
}

TEST(AfBextRead, UmidDigits) {
    struct Case {
        int byte;
        size_t digits;
    } cases[] = {{0, 0}, {5, 32}, {15, 32}, {16, 34}, {40, 82}, {63, 128}};
    for (const Case& c : cases) {
        std::vector<uint8> bytes = freshPayload();
        bytes[348 + c.byte] = 0xAB;
        KrMedia::PAttributes set;
        ASSERT_TRUE(readPayload(set, bytes));
        const char8* muid = set.getString8(Keys::kMUID);
        EXPECT_EQ(muid ? std::strlen(muid) : 0u, c.digits) << c.byte;
        if (muid) {
            EXPECT_EQ(std::string(muid + 2 * c.byte, 2), "AB");
        }
    }
}

TEST(AfBextRead, TruncatedOrOversizedChunksAreRefusedAndChangeNothing) {
    std::vector<uint8> bytes = freshPayload(700);
    putText(bytes, 0, "Desc");
    struct Case {
        int64 chunkSize;
        size_t streamBytes;
    } cases[] = {{601, 700},           {0, 700},   {-5, 700},
                 {602, 601},           {700, 650}, {Handler::kMaxHistorySize + Handler::kFixedSize + 1, 700},
                 {int64(1) << 62, 700}};
    for (const Case& c : cases) {
        FMemoryStream stream(bytes.data(), static_cast<int64>(c.streamBytes));
        KrMedia::PAttributes set;
        Handler handler(&set);
        EXPECT_FALSE(handler.read(&stream, c.chunkSize)) << c.chunkSize;
        EXPECT_EQ(set.countAttributes(), 0) << c.chunkSize;
    }
    KrMedia::PAttributes set;
    Handler handler(&set);
    EXPECT_FALSE(handler.read(nullptr, 602));
}

TEST(AfBextRead, WrittenChunkReadsBack) {
    KrMedia::PAttributes set;
    set.setString16(Keys::kBWFDescription, u"Caf\u00e9 take", 0);
    set.setString16(Keys::kAuthor, u"Author", 0);
    set.setString16(Keys::kBWFOrigRef, u"Ref", 2);
    set.setInt(Keys::kRecordDate, CmTime(CmDate(1, 2, 2020), 3, 4, 5).getSeconds(), 2);
    set.setFloat(Keys::kSampleRate, 48000.0, 2);
    set.setFloat(Keys::kOriginTime, 2.5, 2);
    set.setString8(Keys::kMUID, "00112233445566778899AABBCCDDEEFF", 2);
    set.setFloat(BroadcastKeys::kLoudnessValue, -23.0, 2);
    set.setString16(Keys::kBWFCodingHistory, u"A=PCM,F=48000\r\n", 2);
    std::vector<uint8> bytes = writePayload(set);

    KrMedia::PAttributes back;
    back.setFloat(Keys::kSampleRate, 48000.0, 2);
    ASSERT_TRUE(readPayload(back, bytes));
    EXPECT_EQ(wideOf(back, Keys::kBWFDescription), u"Caf\u00e9 take");
    EXPECT_EQ(wideOf(back, Keys::kAuthor), u"Author");
    EXPECT_EQ(wideOf(back, Keys::kBWFOrigRef), u"Ref");
    EXPECT_EQ(wideOf(back, Keys::kBWFCodingHistory), u"A=PCM,F=48000\r\n");
    int64 date = 0;
    ASSERT_TRUE(back.getInt(Keys::kRecordDate, date));
    EXPECT_EQ(date, static_cast<int64>(CmTime(CmDate(1, 2, 2020), 3, 4, 5).getSeconds()));
    double origin = 0, loudness = 0;
    ASSERT_TRUE(back.getFloat(Keys::kOriginTime, origin));
    EXPECT_DOUBLE_EQ(origin, 2.5);
    ASSERT_TRUE(back.getFloat(BroadcastKeys::kLoudnessValue, loudness));
    EXPECT_DOUBLE_EQ(loudness, -23.0);
    EXPECT_STREQ(back.getString8(Keys::kMUID), "00112233445566778899AABBCCDDEEFF");
    EXPECT_FALSE(back.has(BroadcastKeys::kLoudnessRange));
}

// --- libsndfile's broadcast chunk ---

std::vector<uint8> bextOfFixture() {
    std::ifstream in(std::string(KR_TEST_DATA_DIR) + "/bext/tests/data/bext_libsndfile.wav", std::ios::binary);
    std::vector<uint8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 12;
    while (at + 8 <= file.size()) {
        uint32 size = get32(file, at + 4);
        if (std::memcmp(file.data() + at, "bext", 4) == 0 && at + 8 + size <= file.size())
            return std::vector<uint8>(file.begin() + static_cast<long>(at + 8),
                                      file.begin() + static_cast<long>(at + 8 + size));
        at += 8 + size + (size & 1);
    }
    return {};
}

TEST(AfBextLibsndfile, ChunkWrittenByLibsndfileReads) {
    std::vector<uint8> bytes = bextOfFixture();
    ASSERT_EQ(bytes.size(), 690u);
    KrMedia::PAttributes set;
    set.setFloat(Keys::kSampleRate, 48000.0, 2);
    ASSERT_TRUE(readPayload(set, bytes));
    EXPECT_EQ(wideOf(set, Keys::kBWFDescription), u"Take 3, room tone");
    EXPECT_EQ(wideOf(set, Keys::kAuthor), u"Field Recorder");
    EXPECT_EQ(wideOf(set, Keys::kBWFOrigRef), u"REF-0042");
    EXPECT_EQ(wideOf(set, Keys::kBWFCodingHistory),
              u"A=PCM,F=48000,W=16,M=stereo,T=original\r\nA=PCM,F=48000,W=16,M=stereo,T=libsndfile-1.2.0\r\n");
    double value = 0;
    ASSERT_TRUE(set.getFloat(Keys::kOriginTime, value));
    EXPECT_DOUBLE_EQ(value, 2.0);
    struct Expected {
        const char8* key;
        double value;
    } loudness[] = {{BroadcastKeys::kLoudnessValue, -23.5},
                    {BroadcastKeys::kLoudnessRange, 7.25},
                    {BroadcastKeys::kMaxTruePeakLevel, -1.0},
                    {BroadcastKeys::kMaxMomentaryLoudness, -18.5},
                    {BroadcastKeys::kMaxShortTermLoudness, -20.0}};
    for (const Expected& e : loudness) {
        ASSERT_TRUE(set.getFloat(e.key, value)) << e.key;
        EXPECT_DOUBLE_EQ(value, e.value) << e.key;
    }
    int64 seconds = 0;
    ASSERT_TRUE(set.getInt(Keys::kRecordDate, seconds));
    EXPECT_EQ(seconds, static_cast<int64>(CmTime(CmDate(30, 6, 2015), 12, 34, 56).getSeconds()));
    EXPECT_FALSE(set.has(Keys::kMUID)); // libsndfile left the UMID zero

    // Written back from those attributes into a chunk of the same size, the bytes are libsndfile's.
    EXPECT_EQ(writePayload(set, 690), bytes);
}

void putChunk(std::string& file, const char* id, const std::vector<uint8>& payload) {
    file.append(id, 4);
    uint32 size = static_cast<uint32>(payload.size());
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((size >> (8 * i)) & 0xFF);
    file.append(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (payload.size() & 1) file += '\0';
}

// A chunk written here, in a wave file, as libsndfile reads it.
TEST(AfBextLibsndfile, ChunkWrittenHereReadsInLibsndfile) {
    KrMedia::PAttributes set;
    set.setString16(Keys::kBWFDescription, u"Written by the handler", 0);
    set.setString16(Keys::kAuthor, u"Orig", 0);
    set.setString16(Keys::kBWFOrigRef, u"REF-7", 2);
    set.setInt(Keys::kRecordDate, CmTime(CmDate(24, 12, 2021), 23, 59, 58).getSeconds(), 2);
    set.setFloat(Keys::kSampleRate, 48000.0, 2);
    set.setFloat(Keys::kOriginTime, 100000.0, 2); // 4 800 000 000 samples: the high word is used
    set.setString8(Keys::kMUID, "0102030405060708090A0B0C0D0E0F10", 2);
    set.setFloat(BroadcastKeys::kLoudnessValue, -23.5, 2);
    set.setFloat(BroadcastKeys::kMaxTruePeakLevel, -1.25, 2);
    set.setString16(Keys::kBWFCodingHistory, u"A=PCM,F=48000,W=16,M=stereo\r\n", 2);

    std::vector<uint8> format = {1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 2, 0, 4, 0, 16, 0};
    std::string body = "WAVE";
    putChunk(body, "fmt ", format);
    putChunk(body, "bext", writePayload(set));
    putChunk(body, "data", std::vector<uint8>(40, 0));
    std::string file = "RIFF";
    uint32 size = static_cast<uint32>(body.size());
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((size >> (8 * i)) & 0xFF);
    file += body;

    TestSupport::TemporaryFolder folder;
    const auto path = folder / "bext.wav";
    TestSupport::writeFile(path, file);
    SF_INFO info{};
    SNDFILE* sound = sf_open(path.string().c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    SF_BROADCAST_INFO_VAR(4096) bext{};
    EXPECT_EQ(sf_command(sound, SFC_GET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
    sf_close(sound);

    EXPECT_EQ(info.frames, 10);
    EXPECT_STREQ(bext.description, "Written by the handler");
    EXPECT_EQ(std::string(bext.originator, 4), "Orig");
    EXPECT_EQ(std::string(bext.originator_reference, 5), "REF-7");
    EXPECT_EQ(std::string(bext.origination_date, 10), "2021:12:24");
    EXPECT_EQ(std::string(bext.origination_time, 8), "23:59:58");
    uint64 reference = (static_cast<uint64>(bext.time_reference_high) << 32) | bext.time_reference_low;
    EXPECT_EQ(reference, 4800000000ull);
    EXPECT_EQ(bext.version, 2);
    EXPECT_EQ(static_cast<uint8>(bext.umid[0]), 1);
    EXPECT_EQ(static_cast<uint8>(bext.umid[15]), 16);
    EXPECT_EQ(bext.loudness_value, -2350);
    EXPECT_EQ(bext.loudness_range, 0x7FFF);
    EXPECT_EQ(bext.max_true_peak_level, -125);
    EXPECT_EQ(std::string(bext.coding_history), "A=PCM,F=48000,W=16,M=stereo\r\n");
}

} // namespace
} // namespace Korvane

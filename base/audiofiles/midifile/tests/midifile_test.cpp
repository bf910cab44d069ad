#include "base/audiofiles/midifile/tests/midifiletesthelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace Korvane::MidiFileTest {
namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8>;

struct Read {
    bool accepted = false;
    Lines lines;
    std::vector<int32> keys;
    std::vector<int32> ends;
};

Read readBytes(const Bytes& bytes) {
    IPtr<FMemoryStream> stream = streamOf(bytes);
    Recorder reader(stream.get());
    Read result;
    result.accepted = reader.readFile();
    result.lines = reader.lines;
    result.keys = reader.keys;
    result.ends = reader.ends;
    return result;
}

TEST(MidiFileReader, HeaderOfLengthEightIsSkippedPastItsExtraBytes) {
    Bytes bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0, 96, 0xAB, 0xCD};
    Bytes track = smf(0, 1, 96, {{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}});
    bytes.insert(bytes.end(), track.begin() + 14, track.end());
    IPtr<FMemoryStream> stream = streamOf(bytes);
    Recorder reader(stream.get());
    ASSERT_TRUE(reader.readFile());
    EXPECT_EQ(reader.division, 96);
    EXPECT_EQ(reader.lines, Lines({"0, Note_on_c, 0, 60, 100"}));
    EXPECT_EQ(reader.chunkId, 0x4D54726B);
}

TEST(MidiFileReader, SmpteDivision) {
    IPtr<FMemoryStream> stream = streamOf(smf(1, 0, 0xE728, {}));
    Recorder reader(stream.get());
    ASSERT_TRUE(reader.readFile());
    EXPECT_EQ(reader.format, 1);
    EXPECT_EQ(reader.timing, 1);
    EXPECT_EQ(reader.division, 40);
    EXPECT_EQ(reader.smpteRate, -25);
}

TEST(MidiFileReader, ReadsFromTheStreamPositionAtConstruction) {
    Bytes bytes = {1, 2, 3};
    Bytes file = smf(0, 1, 480, {{0x10, 0xC3, 5, 0x00, 0xFF, 0x2F, 0x00}});
    bytes.insert(bytes.end(), file.begin(), file.end());
    IPtr<FMemoryStream> stream = streamOf(bytes);
    stream->seek(3, FStreamer::kSeekSet);
    Recorder reader(stream.get());
    stream->seek(0, FStreamer::kSeekSet);
    ASSERT_TRUE(reader.readFile());
    EXPECT_EQ(reader.lines, Lines({"16, Program_c, 3, 5"}));
}

TEST(MidiFileReader, RunningStatus) {
    Read r = readBytes(smf(0, 1, 96, {{0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64, 0x05, 0xC2, 7, 0x03, 9}}));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.lines, Lines({"0, Note_on_c, 0, 60, 100", "0, Note_on_c, 0, 62, 100", "5, Program_c, 2, 7",
                              "8, Program_c, 2, 9"}));
    EXPECT_EQ(r.keys, std::vector<int32>({0}));
    // A data byte without running status is ignored.
    Read none = readBytes(smf(0, 1, 96, {{0x00, 0x3C, 0x64}}));
    EXPECT_TRUE(none.lines.empty());
}

TEST(MidiFileReader, TrackEnds) {
    Read open = readBytes(smf(0, 1, 96, {{0x00, 0x90, 60, 1}}));
    EXPECT_EQ(open.ends, std::vector<int32>({-1}));
    Read closed = readBytes(smf(0, 1, 96, {{0x00, 0x90, 60, 1, 0x81, 0x48, 0xFF, 0x2F, 0x00}}));
    EXPECT_EQ(closed.ends, std::vector<int32>({200}));
    // A conductor track asks for no track; an empty track with its end does.
    Read conductor = readBytes(
        smf(1, 2, 96,
            {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 3, 3, 24, 8, 0x00, 0xFF, 0x2F, 0x00},
             {0x00, 0xFF, 0x2F, 0x00}}));
    EXPECT_EQ(conductor.keys, std::vector<int32>({1}));
    EXPECT_EQ(conductor.lines, Lines({"0, Tempo, 500000", "0, Time_signature, 3, 3"}));
    EXPECT_EQ(conductor.ends, std::vector<int32>({0}));
}

TEST(MidiFileReader, TempoIsSecondsPerQuarter) {
    struct TempoRecorder : Recorder {
        using Recorder::Recorder;
        void onTempo(int32, float seconds) override { value = seconds; }
        float value = -1;
    };
    IPtr<FMemoryStream> stream = streamOf(smf(0, 1, 96, {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}));
    TempoRecorder reader(stream.get());
    ASSERT_TRUE(reader.readFile());
    EXPECT_EQ(reader.value, 0.5f);
}

TEST(MidiFileReader, MetaSysexNamesAndNibbles) {
    Bytes body = {0x00, 0xFF, 0x03, 0x04, 'L',  'e',  'a',  'd',  0x00, 0xFF, 0x03, 0x01, 'X',
                  0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7, 0x0A, 0xFF, 0x06, 0x02, 'M',  '1',  0x00,
                  0xFF, 0x01, 0x00, 0x00, 0xE1, 0x00, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    IPtr<FMemoryStream> stream = streamOf(smf(0, 1, 96, {body}));
    Recorder reader(stream.get());
    ASSERT_TRUE(reader.readFile());
    EXPECT_EQ(reader.lines, Lines({"0, System_exclusive, 3, 67, 18, 247", "10, Marker_t, \"M1\"", "10, Text_t, \"\"",
                                   "10, Pitch_bend_c, 1, 8192"}));
    EXPECT_EQ(reader.names, Lines({"Lead"}));
    EXPECT_EQ(wideToAscii(reader.sequenceName), "Lead");
    EXPECT_EQ(reader.nibbles(), 0xF | 0xE);
    EXPECT_EQ(reader.marker(), 1);

    // A marker the subclass does not take goes on as a meta event.
    IPtr<FMemoryStream> again = streamOf(smf(0, 1, 96, {body}));
    Recorder passing(again.get());
    passing.takeMarkers = false;
    ASSERT_TRUE(passing.readFile());
    EXPECT_EQ(passing.lines[1], "10, Marker_t, \"M1\"");
}

TEST(MidiFileReader, SysexLastByteBecomesEndMark) {
    Read r = readBytes(smf(0, 1, 96, {{0x00, 0xF0, 0x02, 0x7E, 0x01, 0x00, 0xF7, 0x01, 0x05}}));
    EXPECT_EQ(r.lines, Lines({"0, System_exclusive, 2, 126, 247", "0, System_exclusive, 1, 247"}));
}

// Damaged files: refused, or read up to the damage, without reading outside the bytes there.
TEST(MidiFileReader, DamagedFiles) {
    Bytes good = smf(1, 2, 96,
                     {{0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00},
                      {0x00, 0xFF, 0x01, 0x02, 'h', 'i', 0x00, 0xF0, 0x01, 0xF7, 0x00, 0xFF, 0x2F, 0x00}});
    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;
        size_t maxLines;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
    auto patched = [&](size_t at, std::initializer_list<uint8> values) {
        Bytes b = good;
        for (uint8 v : values)
            b.at(at++) = v;
        return b;
    };
    const Case cases[] = {
        {"empty", {}, false, 0},
        {"wrong magic", patched(0, {'R', 'I', 'F', 'F'}), false, 0},
        {"header length below six", patched(4, {0, 0, 0, 2}), false, 0},
        {"header cut in its fields", cut(11), false, 0},
        {"header only", cut(14), true, 0},
        {"first track cut in an event", cut(14 + 8 + 6), true, 1},
        {"first track cut in its chunk header", cut(18), true, 0},
        {"track length beyond the file", patched(18, {0x7F, 0xFF, 0xFF, 0xFF}), true, 8},
        {"meta length beyond the track", patched(14 + 8 + 12 + 8 + 3, {0x8F}), true, 2},
        {"huge meta length", patched(14 + 8 + 12 + 8 + 3, {0xFF}), true, 2},
        {"sysex length beyond the track", patched(14 + 8 + 12 + 8 + 8, {0xFF}), true, 3},
        {"delta of five bytes", patched(14 + 8 + 12 + 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), true, 2},
        {"unknown chunk in place of a track", patched(14 + 8 + 12, {'J', 'U', 'N', 'K'}), true, 2},
        {"many tracks claimed", patched(10, {0x7F, 0xFF}), true, 4},
        {"negative track count", patched(10, {0xFF, 0xFF}), true, 0},
        {"time signature with a huge power", smf(0, 1, 96, {{0x00, 0xFF, 0x58, 0x02, 4, 200}}), true, 0},
        {"short tempo", smf(0, 1, 96, {{0x00, 0xFF, 0x51, 0x02, 1, 2}}), true, 0},
    };
    for (const Case& c : cases) {
        Read r = readBytes(c.bytes);
        EXPECT_EQ(r.accepted, c.accepted) << c.name;
        EXPECT_LE(r.lines.size(), c.maxLines) << c.name << "\n" << ::testing::PrintToString(r.lines);
        for (const std::string& line : r.lines)
            EXPECT_EQ(line.find("without terminating zero"), std::string::npos) << c.name;
    }
    EXPECT_EQ(readBytes(good).lines.size(), 4u);
}

// --- Writer

Bytes written(const std::function<void(MidiFileWriter&)>& body, MidiFileHeader header = {}) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    MidiFileWriter writer(stream.get());
    if (header.division == 0) header.division = 96;
    EXPECT_TRUE(writer.writeHeader(header));
    EXPECT_TRUE(writer.beginTrack());
    body(writer);
    EXPECT_TRUE(writer.endTrack());
    EXPECT_TRUE(writer.finish());
    return contentOf(*stream);
}

Bytes trackData(const Bytes& file) {
    return Bytes(file.begin() + 22, file.end() - 4); // between the track header and the end-of-track event
}

TEST(MidiFileWriter, RunningStatusAndDeltas) {
    Bytes file = written([](MidiFileWriter& w) {
        EXPECT_TRUE(w.writeChannelEvent(0, 0x90, 60, 100));
        EXPECT_TRUE(w.writeChannelEvent(200, 0x90, 62, 100));
        EXPECT_TRUE(w.writeTimeSignature(200, 6, 8));
        EXPECT_TRUE(w.writeChannelEvent(200, 0x90, 64, 100));
        EXPECT_TRUE(w.writeChannelEvent(200, 0xC1, 3, 99));
    });
    EXPECT_EQ(trackData(file), Bytes({0x00, 0x90, 60, 100, 0x81, 0x48, 62, 100, 0x00, 0xFF, 0x58, 0x04,
                                      6,    3,    24, 8,   0x00, 0x90, 64, 100, 0x00, 0xC1, 3}));
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), Bytes({0x00, 0xFF, 0x2F, 0x00}));
    uint32 length = (uint32(file[18]) << 24) | (file[19] << 16) | (file[20] << 8) | file[21];
    EXPECT_EQ(length, file.size() - 22);
    EXPECT_EQ(file[10], 0);
    EXPECT_EQ(file[11], 1); // the final track count
}

TEST(MidiFileWriter, EventsOutOfOrderOrAfterTheEndAreLeftOut) {
    Bytes file = written([](MidiFileWriter& w) {
        w.setEndTime(100);
        EXPECT_TRUE(w.writeChannelEvent(50, 0x80, 60, 0));
        EXPECT_TRUE(w.writeChannelEvent(40, 0x80, 61, 0));
        EXPECT_TRUE(w.writeChannelEvent(101, 0x80, 62, 0));
        EXPECT_TRUE(w.writeTempo(100, 500000.f));
        EXPECT_FALSE(w.writeChannelEvent(100, 0xF0, 1, 2)); // not a channel status
    });
    EXPECT_EQ(trackData(file), Bytes({0x32, 0x80, 60, 0, 0x32, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
}

TEST(MidiFileWriter, CallsOutOfOrderWriteNothing) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    MidiFileWriter writer(stream.get());
    EXPECT_FALSE(writer.beginTrack());
    EXPECT_FALSE(writer.writeChannelEvent(0, 0x90, 1, 1));
    EXPECT_FALSE(writer.endTrack());
    EXPECT_EQ(stream->getSize(), 0);
    MidiFileHeader header;
    header.format = 1;
    header.division = 480;
    EXPECT_TRUE(writer.writeHeader(header));
    EXPECT_EQ(stream->getSize(), 14);
    header.format = 0;
    EXPECT_TRUE(writer.writeHeader(header)); // a second header changes nothing
    EXPECT_EQ(stream->getSize(), 14);
    EXPECT_EQ(writer.format, 1);
    EXPECT_TRUE(writer.beginTrack(u"Bass"));
    int64 size = stream->getSize();
    EXPECT_FALSE(writer.beginTrack());
    EXPECT_EQ(stream->getSize(), size);
    EXPECT_FALSE(writer.writeMetaEvent(0x01, 0, nullptr, 3));
    EXPECT_FALSE(writer.writeChannelEvent(0x10000000, 0x90, 1, 1)); // a delta beyond four bytes
    EXPECT_EQ(stream->getSize(), size);
    EXPECT_TRUE(writer.endTrack());
    EXPECT_FALSE(writer.endTrack());
    EXPECT_TRUE(writer.finish());
    MidiFileWriter none(nullptr);
    EXPECT_TRUE(none.writeHeader(header));
    EXPECT_FALSE(none.beginTrack());
}

TEST(MidiFileWriter, WrittenFileReadsBack) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    MidiFileWriter writer(stream.get());
    MidiFileHeader header;
    header.format = 1;
    header.trackCount = 99;
    header.timing = 1;
    header.division = 40;
    header.smpteRate = -25;
    ASSERT_TRUE(writer.writeHeader(header));
    ASSERT_TRUE(writer.beginTrack(u"Tempo"));
    ASSERT_TRUE(writer.writeTempo(0, 400000.f));
    ASSERT_TRUE(writer.writeTimeSignature(0, 7, 8));
    ASSERT_TRUE(writer.endTrack());
    ASSERT_TRUE(writer.beginTrack(u"Keys"));
    const uint8 text[] = {'a', 'b'};
    ASSERT_TRUE(writer.writeChannelEvent(10, 0xB2, 7, 90));
    ASSERT_TRUE(writer.writeMetaEvent(0x01, 5, text, 2));
    ASSERT_TRUE(writer.writeChannelEvent(20, 0xB2, 10, 64)); // its time counts from the meta event's time
    ASSERT_TRUE(writer.writeChannelEvent(20, 0xE2, 0, 64));
    ASSERT_TRUE(writer.endTrack());
    ASSERT_TRUE(writer.finish());

    stream->seek(0, FStreamer::kSeekSet);
    Recorder reader(stream.get());
    ASSERT_TRUE(reader.readFile());
    EXPECT_EQ(reader.trackCount, 2);
    EXPECT_EQ(reader.timing, 1);
    EXPECT_EQ(reader.division, 40);
    EXPECT_EQ(reader.smpteRate, -25);
    EXPECT_EQ(reader.lines, Lines({"0, Tempo, 400000", "0, Time_signature, 7, 3", "10, Control_c, 2, 7, 90",
                                   "15, Text_t, \"ab\"", "20, Control_c, 2, 10, 64", "20, Pitch_bend_c, 2, 8192"}));
    EXPECT_EQ(reader.names, Lines({"Keys"}));
    EXPECT_EQ(reader.ends, std::vector<int32>({20}));
}

TEST(MidiFileWriter, VariableLengths) {
    const std::pair<int32, Bytes> cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {200, {0x81, 0x48}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& [delta, expected] : cases) {
        Bytes file = written([&](MidiFileWriter& w) { EXPECT_TRUE(w.writeChannelEvent(delta, 0xD0, 1, 0)); });
        Bytes data = trackData(file);
        Bytes head(data.begin(), data.end() - 2);
        EXPECT_EQ(head, expected) << delta;
    }
}

} // namespace
} // namespace Korvane::MidiFileTest

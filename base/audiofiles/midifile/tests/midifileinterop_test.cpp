// Files made by csvmidi read here to the events and times midicsv reports, and files written here read by
// midicsv as written.
#include "base/audiofiles/midifile/tests/midifiletesthelpers.h"
#include "base/os/tests/programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace Korvane::MidiFileTest {
namespace {

using Lines = std::vector<std::string>;
using TestSupport::hasProgram;
using TestSupport::run;

class MidiFileInterop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hasProgram("csvmidi") || !hasProgram("midicsv")) GTEST_SKIP() << "midicsv is not installed";
        folder =
            std::filesystem::temp_directory_path() / ("midifile_interop_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    static std::string readText(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeText(const std::string& name, const std::string& text) {
        std::ofstream out(name, std::ios::binary);
        out << text;
    }
    static Lines linesOf(const std::string& text) {
        Lines lines;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path folder;
};

// The fields of a midicsv line (text in quotes kept whole; the texts used here hold no commas).
Lines fields(const std::string& line) {
    Lines out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) {
        size_t first = field.find_first_not_of(' ');
        out.push_back(first == std::string::npos ? std::string() : field.substr(first));
    }
    return out;
}

struct Expected {
    Lines events; // the lines the recorder should give
    Lines titles; // the Title_t texts
    Lines header; // format, track count, division as midicsv prints them
};

// The midicsv report in the recorder's form: without track numbers, file and track brackets and titles;
// time signatures with numerator and power of two only.
Expected fromMidicsv(const Lines& report) {
    Expected e;
    for (const std::string& line : report) {
        Lines f = fields(line);
        if (f.size() < 3) continue;
        const std::string& type = f[2];
        if (type == "Header") {
            e.header.assign(f.begin() + 3, f.end());
            continue;
        }
        if (type == "Start_track" || type == "End_track" || type == "End_of_file") continue;
        if (type == "Title_t") {
            e.titles.push_back(f[3].substr(1, f[3].size() - 2));
            continue;
        }
        size_t keep = type == "Time_signature" ? 5 : f.size();
        std::string out = f[1];
        for (size_t i = 2; i < keep; ++i)
            out += ", " + f[i];
        e.events.push_back(out);
    }
    return e;
}

struct CsvCase {
    const char* name;
    const char* csv;
    Lines namedTracks; // titles of the tracks that get a track handle
};

const CsvCase kCsvCases[] = {
    {"format 1, 480 ticks, tempo and signature changes, sysex and meta events",
     R"(0, 0, Header, 1, 3, 480
1, 0, Start_track
1, 0, Title_t, "Conductor"
1, 0, Tempo, 500000
1, 0, Time_signature, 4, 2, 24, 8
1, 960, Tempo, 333333
1, 1920, Time_signature, 6, 3, 24, 8
1, 1920, Marker_t, "Verse"
1, 3840, Tempo, 1000000
1, 3840, Time_signature, 3, 4, 24, 8
1, 3840, End_track
2, 0, Start_track
2, 0, Title_t, "Piano"
2, 0, Copyright_t, "none"
2, 0, Program_c, 0, 5
2, 0, Note_on_c, 0, 60, 100
2, 0, Note_on_c, 0, 64, 90
2, 0, Note_on_c, 0, 67, 80
2, 240, Note_off_c, 0, 60, 0
2, 240, Note_off_c, 0, 64, 0
2, 241, Note_off_c, 0, 67, 64
2, 300, System_exclusive, 5, 126, 127, 9, 1, 247
2, 400, Pitch_bend_c, 0, 9000
2, 400, Pitch_bend_c, 0, 0
2, 400, Pitch_bend_c, 0, 16383
2, 500, Control_c, 0, 7, 100
2, 500, Control_c, 0, 10, 0
2, 600, Text_t, "hello"
2, 650, Lyric_t, "la"
2, 700, Key_signature, -2, "minor"
2, 800, Channel_aftertouch_c, 0, 40
2, 900, Poly_aftertouch_c, 0, 60, 30
2, 20000, Sequencer_specific, 3, 0, 33, 9
2, 200000, Note_on_c, 0, 72, 1
2, 200001, End_track
3, 0, Start_track
3, 0, Title_t, "Drums"
3, 0, Instrument_name_t, "Kit"
3, 10, Note_on_c, 9, 36, 127
3, 10, Note_on_c, 9, 42, 70
3, 20, Note_off_c, 9, 36, 0
3, 20, Cue_point_t, "hit"
3, 30, Program_c, 15, 127
3, 31, Program_c, 15, 0
3, 40, End_track
0, 0, End_of_file
)",
     {"Piano", "Drums"}},
    {"format 0, 96 ticks",
     R"(0, 0, Header, 0, 1, 96
1, 0, Start_track
1, 0, Title_t, "Song"
1, 0, Tempo, 600000
1, 0, Time_signature, 2, 1, 24, 8
1, 0, Control_c, 3, 64, 127
1, 48, Note_on_c, 3, 50, 60
1, 96, Note_off_c, 3, 50, 60
1, 96, System_exclusive, 3, 67, 16, 247
1, 200, Marker_t, "End"
1, 200, End_track
0, 0, End_of_file
)",
     {"Song"}},
    {"format 0, 25 fps with 40 ticks per frame",
     R"(0, 0, Header, 0, 1, 59176
1, 0, Start_track
1, 0, Note_on_c, 1, 36, 127
1, 1000, Note_off_c, 1, 36, 0
1, 1000, End_track
0, 0, End_of_file
)",
     {}},
    {"format 1, 1 tick per quarter",
     R"(0, 0, Header, 1, 2, 1
1, 0, Start_track
1, 0, Tempo, 250000
1, 0, End_track
2, 0, Start_track
2, 1, Note_on_c, 0, 1, 2
2, 2, Note_on_c, 0, 1, 0
2, 3, End_track
0, 0, End_of_file
)",
     {}},
};

TEST_F(MidiFileInterop, FilesOfCsvmidiReadAsMidicsvReportsThem) {
    int n = 0;
    for (const CsvCase& c : kCsvCases) {
        SCOPED_TRACE(c.name);
        std::string csv = path("in" + std::to_string(n) + ".csv");
        std::string mid = path("in" + std::to_string(n) + ".mid");
        std::string report = path("report" + std::to_string(n) + ".csv");
        ++n;
        writeText(csv, c.csv);
        ASSERT_TRUE(run({"csvmidi", csv, mid}));
        ASSERT_TRUE(run({"midicsv", mid, report}));
        Expected expected = fromMidicsv(linesOf(readText(report)));
        ASSERT_FALSE(expected.events.empty());

        std::string bytes = readText(mid);
        IPtr<FMemoryStream> stream = streamOf(std::vector<uint8>(bytes.begin(), bytes.end()));
        Recorder reader(stream.get());
        ASSERT_TRUE(reader.readFile());
        EXPECT_EQ(reader.lines, expected.events);
        EXPECT_EQ(reader.names, c.namedTracks);
        ASSERT_EQ(expected.header.size(), 3u);
        uint16 word = reader.timing == 1 ? static_cast<uint16>((reader.smpteRate << 8) | reader.division | 0x8000)
                                         : static_cast<uint16>(reader.division);
        EXPECT_EQ(expected.header, Lines({std::to_string(reader.format), std::to_string(reader.trackCount),
                                          std::to_string(reader.timing == 1 ? int16(word) : int32(word))}));
        if (reader.format == 0) {
            EXPECT_EQ(wideToAscii(reader.sequenceName), expected.titles.empty() ? "" : expected.titles[0]);
        }
    }
}

TEST_F(MidiFileInterop, FilesWrittenHereReadInMidicsv) {
    struct WriteCase {
        const char* name;
        MidiFileHeader header;
        std::function<void(MidiFileWriter&)> body;
        const char* report;
    };
    MidiFileHeader metrical;
    metrical.format = 1;
    metrical.division = 480;
    MidiFileHeader smpte;
    smpte.format = 0;
    smpte.timing = 1;
    smpte.division = 80;
    smpte.smpteRate = -30;
    const WriteCase cases[] = {
        {"format 1 with tempo, signature and running status", metrical,
         [](MidiFileWriter& w) {
             EXPECT_TRUE(w.beginTrack(u"Tempo"));
             EXPECT_TRUE(w.writeTempo(0, 500000.f));
             EXPECT_TRUE(w.writeTimeSignature(0, 4, 4));
             EXPECT_TRUE(w.writeTempo(1920, 428571.4f));
             EXPECT_TRUE(w.writeTimeSignature(3840, 7, 8));
             EXPECT_TRUE(w.endTrack());
             EXPECT_TRUE(w.beginTrack(u"Strings"));
             EXPECT_TRUE(w.writeChannelEvent(0, 0xC4, 48, 0));
             EXPECT_TRUE(w.writeChannelEvent(0, 0x94, 60, 100));
             EXPECT_TRUE(w.writeChannelEvent(0, 0x94, 67, 100));
             EXPECT_TRUE(w.writeChannelEvent(480, 0x84, 60, 0));
             EXPECT_TRUE(w.writeChannelEvent(480, 0x84, 67, 10));
             const uint8 text[] = {'t', 'w', 'o'};
             EXPECT_TRUE(w.writeMetaEvent(0x01, 20, text, 3));
             EXPECT_TRUE(w.writeChannelEvent(600, 0xE4, 0x7F, 0x7F));
             EXPECT_TRUE(w.writeChannelEvent(700, 0xB4, 1, 2));
             EXPECT_TRUE(w.writeChannelEvent(800, 0xA4, 3, 4));
             EXPECT_TRUE(w.writeChannelEvent(900, 0xD4, 5, 0));
             EXPECT_TRUE(w.writeChannelEvent(100000, 0x94, 61, 1));
             EXPECT_TRUE(w.endTrack());
         },
         R"(0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Title_t, "Tempo"
1, 0, Tempo, 500000
1, 0, Time_signature, 4, 2, 24, 8
1, 1920, Tempo, 428571
1, 3840, Time_signature, 7, 3, 24, 8
1, 3840, End_track
2, 0, Start_track
2, 0, Title_t, "Strings"
2, 0, Program_c, 4, 48
2, 0, Note_on_c, 4, 60, 100
2, 0, Note_on_c, 4, 67, 100
2, 480, Note_off_c, 4, 60, 0
2, 480, Note_off_c, 4, 67, 10
2, 500, Text_t, "two"
2, 600, Pitch_bend_c, 4, 16383
2, 700, Control_c, 4, 1, 2
2, 800, Poly_aftertouch_c, 4, 3, 4
2, 900, Channel_aftertouch_c, 4, 5
2, 100000, Note_on_c, 4, 61, 1
2, 100000, End_track
0, 0, End_of_file
)"},
        {"format 0 with SMPTE timing", smpte,
         [](MidiFileWriter& w) {
             EXPECT_TRUE(w.beginTrack());
             EXPECT_TRUE(w.writeChannelEvent(5, 0x90, 40, 50));
             EXPECT_TRUE(w.writeChannelEvent(6, 0x90, 40, 0));
             EXPECT_TRUE(w.endTrack());
         },
         R"(0, 0, Header, 0, 1, -7600
1, 0, Start_track
1, 5, Note_on_c, 0, 40, 50
1, 6, Note_on_c, 0, 40, 0
1, 6, End_track
0, 0, End_of_file
)"},
    };
    int n = 0;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<FMemoryStream> stream(new FMemoryStream, false);
        MidiFileWriter writer(stream.get());
        ASSERT_TRUE(writer.writeHeader(c.header));
        c.body(writer);
        ASSERT_TRUE(writer.finish());
        std::vector<uint8> bytes = contentOf(*stream);
        std::string mid = path("out" + std::to_string(n) + ".mid");
        std::string report = path("out" + std::to_string(n) + ".csv");
        ++n;
        writeText(mid, std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(run({"midicsv", mid, report}));
        EXPECT_EQ(linesOf(readText(report)), linesOf(c.report));
    }
}

} // namespace
} // namespace Korvane::MidiFileTest

// Helpers shared by the MIDI file tests: a reader that records every callback as a line of text in the
// form midicsv prints its events (without the track number), and file helpers.
#pragma once

#include "base/audiofiles/midifile/midifile.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::MidiFileTest {

inline std::string wideToAscii(const char16* text) {
    std::string out;
    for (; text && *text; ++text)
        out += static_cast<char>(*text < 0x80 ? *text : '?');
    return out;
}

class Recorder : public MidiFileReader {
public:
    using MidiFileReader::MidiFileReader;

    void* getTrack(int32 key) override {
        keys.push_back(key);
        return &handleMark;
    }
    void setTrackName(void* /*track*/, const char16* name) override { names.push_back(wideToAscii(name)); }
    void endTrack(void* /*track*/, int32 time) override { ends.push_back(time); }
    void onChannelEvent(void* /*track*/, int32 time, uint8 status, uint8 data1, uint8 data2) override {
        int channel = status & 0x0F;
        std::string head = std::to_string(time) + ", ";
        std::string ch = std::to_string(channel) + ", ";
        switch (status >> 4) {
        case 0x8:
            add(head + "Note_off_c, " + ch + std::to_string(data1) + ", " + std::to_string(data2));
            break;
        case 0x9:
            add(head + "Note_on_c, " + ch + std::to_string(data1) + ", " + std::to_string(data2));
            break;
        case 0xA:
            add(head + "Poly_aftertouch_c, " + ch + std::to_string(data1) + ", " + std::to_string(data2));
            break;
        case 0xB:
            add(head + "Control_c, " + ch + std::to_string(data1) + ", " + std::to_string(data2));
            break;
        case 0xC:
            add(head + "Program_c, " + ch + std::to_string(data1));
            break;
        case 0xD:
            add(head + "Channel_aftertouch_c, " + ch + std::to_string(data1));
            break;
        case 0xE:
            add(head + "Pitch_bend_c, " + ch + std::to_string(data2 * 128 + data1));
            break;
        default:
            add(head + "Bad_status");
        }
    }
    void onSysex(void* /*track*/, int32 time, const uint8* bytes, int32 length) override {
        std::string line = std::to_string(time) + ", System_exclusive, " + std::to_string(length - 1);
        for (int32 i = 1; i < length; ++i)
            line += ", " + std::to_string(bytes[i]);
        if (length < 1 || bytes[0] != 0xF0) line += " (no leading F0)";
        add(line);
    }
    void onMetaEvent(void* /*track*/, int32 time, uint8 type, int32 length, const uint8* bytes) override {
        std::string head = std::to_string(time) + ", ";
        const char* textName = type == 0x01   ? "Text_t"
                               : type == 0x02 ? "Copyright_t"
                               : type == 0x04 ? "Instrument_name_t"
                               : type == 0x05 ? "Lyric_t"
                               : type == 0x06 ? "Marker_t"
                               : type == 0x07 ? "Cue_point_t"
                                              : nullptr;
        if (textName) {
            add(head + textName + ", \"" +
                std::string(reinterpret_cast<const char*>(bytes ? bytes : (const uint8*)""),
                            static_cast<size_t>(length)) +
                "\"");
        } else if (type == 0x59 && length == 2) {
            add(head + "Key_signature, " + std::to_string(static_cast<int8>(bytes[0])) + ", \"" +
                (bytes[1] ? "minor" : "major") + "\"");
        } else {
            std::string line = head + "Sequencer_specific, " + std::to_string(length);
            if (type != 0x7F) line = head + "Meta_" + std::to_string(type) + ", " + std::to_string(length);
            for (int32 i = 0; i < length; ++i)
                line += ", " + std::to_string(bytes[i]);
            add(line);
        }
        if (length > 0 && bytes[length] != 0) add("meta block without terminating zero");
    }
    void reserved1() override {}
    void onTempo(int32 time, float seconds) override {
        add(std::to_string(time) + ", Tempo, " + std::to_string(std::lround(static_cast<double>(seconds) * 1e6)));
    }
    void onTimeSignature(int32 time, int32 numerator, int32 denominator) override {
        int power = 0;
        while ((1 << power) < denominator)
            ++power;
        add(std::to_string(time) + ", Time_signature, " + std::to_string(numerator) + ", " + std::to_string(power));
    }
    bool onMarker(int32 time, uint8 type, int32 length, const uint8* bytes) override {
        if (!takeMarkers) return false;
        onMetaEvent(nullptr, time, type, length, bytes);
        return true;
    }
    void reserved2() override {}

    void add(const std::string& line) { lines.push_back(line); }
    int32 nibbles() const { return statusNibbles; }
    int32 marker() const { return markerSeen; }

    bool takeMarkers = true;
    int handleMark = 0;
    std::vector<std::string> lines;
    std::vector<std::string> names;
    std::vector<int32> keys;
    std::vector<int32> ends;
};

// The bytes in a memory stream of its own.
inline IPtr<FMemoryStream> streamOf(const std::vector<uint8>& bytes) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    if (!bytes.empty()) stream->writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    stream->seek(0, FStreamer::kSeekSet);
    return stream;
}

inline std::vector<uint8> contentOf(FMemoryStream& stream) {
    const uint8* data = stream.getData();
    return data ? std::vector<uint8>(data, data + stream.getSize()) : std::vector<uint8>();
}

// A file of one header chunk (format, track count, division word) followed by the given track bodies.
inline std::vector<uint8> smf(int16 format, int16 tracks, uint16 division,
                              const std::vector<std::vector<uint8>>& bodies) {
    std::vector<uint8> out = {'M',
                              'T',
                              'h',
                              'd',
                              0,
                              0,
                              0,
                              6,
                              uint8(format >> 8),
                              uint8(format),
                              uint8(tracks >> 8),
                              uint8(tracks),
                              uint8(division >> 8),
                              uint8(division)};
    for (const auto& body : bodies) {
        uint32 n = static_cast<uint32>(body.size());
        out.insert(out.end(), {'M', 'T', 'r', 'k', uint8(n >> 24), uint8(n >> 16), uint8(n >> 8), uint8(n)});
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

} // namespace Korvane::MidiFileTest

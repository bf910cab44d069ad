// A Standard MIDI file as a user's file arrives: the bytes in a memory stream, read by MidiFileReader.
// A file that is read is written again by MidiFileWriter (its channel events with data bytes, tempo and
// time-signature changes, markers and other meta events, a new track wherever the times go back) and read
// back: the second reading gives the same events at the same times.
#include "base/audiofiles/midifile/midifile.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 1 << 16;

void check(bool promise) {
    if (!promise) std::abort();
}

struct Event {
    Event(int32 time, int kind) : time(time), kind(kind) {}
    int32 time;
    int kind; // 0 channel, 1 tempo, 2 time signature, 3 meta
    uint8 status = 0, data1 = 0, data2 = 0;
    float seconds = 0;
    int32 numerator = 0, denominator = 0;
    uint8 type = 0;
    std::vector<uint8> bytes;
};

class Collector : public MidiFileReader {
public:
    using MidiFileReader::MidiFileReader;

    void* getTrack(int32) override { return this; }
    void setTrackName(void* track, const char16* name) override { check(track == this && name != nullptr); }
    void endTrack(void* track, int32) override { check(track == this); }
    void onChannelEvent(void* track, int32 time, uint8 status, uint8 data1, uint8 data2) override {
        check(track == this && status >= 0x80 && status <= 0xEF);
        if (time < 0 || data1 > 0x7F || data2 > 0x7F) return; // not something a writer can repeat
        Event e{time, 0};
        e.status = status;
        e.data1 = data1;
        e.data2 = data2;
        events.push_back(e);
    }
    void onSysex(void* track, int32, const uint8* bytes, int32 length) override {
        check(track == this && length >= 1 && bytes[0] == 0xF0);
        if (length > 1) check(bytes[length - 1] == 0xF7);
    }
    void onMetaEvent(void* track, int32 time, uint8 type, int32 length, const uint8* bytes) override {
        check(track == this || track == nullptr);
        check(length >= 0 && (length == 0 || bytes[length] == 0));
        if (type == 0x03 || type == 0x2F || type == 0x51 || type == 0x58) std::abort(); // handled by the reader
        addMeta(time, type, length, bytes);
    }
    void reserved1() override { std::abort(); }
    void onTempo(int32 time, float seconds) override {
        if (time < 0) return;
        Event e{time, 1};
        e.seconds = seconds;
        events.push_back(e);
    }
    void onTimeSignature(int32 time, int32 numerator, int32 denominator) override {
        check(denominator > 0 && (denominator & (denominator - 1)) == 0);
        if (time < 0) return;
        Event e{time, 2};
        e.numerator = numerator;
        e.denominator = denominator;
        events.push_back(e);
    }
    bool onMarker(int32 time, uint8 type, int32 length, const uint8* bytes) override {
        check(type == 0x06);
        addMeta(time, type, length, bytes);
        return true;
    }
    void reserved2() override { std::abort(); }

    void addMeta(int32 time, uint8 type, int32 length, const uint8* bytes) {
        if (time < 0) return;
        Event e{time, 3};
        e.type = type;
        if (length > 0) e.bytes.assign(bytes, bytes + length);
        events.push_back(e);
    }

    std::vector<Event> events;
};

bool same(const Event& a, const Event& b) {
    if (a.time != b.time || a.kind != b.kind) return false;
    switch (a.kind) {
    case 0:
        return a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2;
    case 1:
        return std::fabs(a.seconds - b.seconds) <= 2e-6f;
    case 2:
        return a.numerator == b.numerator && a.denominator == b.denominator;
    default:
        return a.type == b.type && a.bytes == b.bytes;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    IPtr<FMemoryStream> input(new FMemoryStream, false);
    if (size > 0) input->writeRaw(data, static_cast<int64>(size));
    input->seek(0, FStreamer::kSeekSet);
    Collector first(input.get());
    if (!first.readFile()) return 0;

    IPtr<FMemoryStream> output(new FMemoryStream, false);
    MidiFileWriter writer(output.get());
    MidiFileHeader header = first;
    check(writer.writeHeader(header));
    bool open = false;
    int32 last = 0;
    std::vector<Event> expected;
    for (const Event& e : first.events) {
        // A gap that one delta cannot hold (events between were left out): this event is left out too.
        if (open && e.time >= last && static_cast<int64>(e.time) - last > MidiFileWriter::kMaxVariableLength) continue;
        if (!open || e.time < last) {
            if (e.time > static_cast<int32>(MidiFileWriter::kMaxVariableLength)) continue;
            if (open) check(writer.endTrack());
            check(writer.beginTrack());
            open = true;
            last = 0;
        }
        switch (e.kind) {
        case 0:
            check(writer.writeChannelEvent(e.time, e.status, e.data1, e.data2));
            break;
        case 1:
            check(writer.writeTempo(e.time, static_cast<float>(std::lround(e.seconds * 1e6))));
            break;
        case 2:
            check(writer.writeTimeSignature(e.time, e.numerator, e.denominator));
            break;
        default:
            check(writer.writeMetaEvent(e.type, e.time - last, e.bytes.data(), static_cast<int32>(e.bytes.size())));
            break;
        }
        last = e.time;
        expected.push_back(e);
    }
    if (open) check(writer.endTrack());
    check(writer.finish());

    output->seek(0, FStreamer::kSeekSet);
    Collector second(output.get());
    check(second.readFile());
    check(second.format == first.format && second.timing == first.timing && second.division == first.division &&
          second.smpteRate == first.smpteRate);
    check(second.events.size() == expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        check(same(expected[i], second.events[i]));
    return 0;
}

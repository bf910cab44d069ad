// Standard MIDI files: a reader that hands every event of a file to callbacks, and a writer that writes a
// file event by event.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class FStream;

// The header of a file, shared by reader and writer and copied by subclasses as one block.
struct MidiFileHeader {
    int16 format = 0;              // 0, 1 or 2
    int16 trackCount = 0;          // tracks in the file
    char16 sequenceName[255] = {}; // the first track name of a format-0 file, zero-terminated
    int16 timing = 0;              // 0 ticks per quarter note, 1 SMPTE
    int16 division = 0;            // ticks per quarter note, or per SMPTE frame
    int16 smpteRate = 0;           // the negative SMPTE frame rate (-24, -25, -29, -30); 0 for metrical timing
    int32 chunkId = 0;             // identifier of the last chunk header read
};

// Reads a file from the stream's position at construction. Every event goes to a virtual callback with
// its time in ticks from the start of its track; a subclass builds its own sequence from them. Lengths
// and counts in the file are checked against the bytes there: an event that does not fit in its track or
// in the stream ends that track, and reading goes on with the next chunk.
class MidiFileReader : public MidiFileHeader {
public:
    // The stream is not owned and must outlive the reader.
    explicit MidiFileReader(FStream* stream);
    virtual ~MidiFileReader();

    // Called after the header chunk; false stops the read.
    virtual bool onHeader() { return true; }
    // Called after the last track.
    virtual void onEnd() {}
    // The target for the events of a track (the key is the track index, or the channel of the running
    // status after a running-status event).
    virtual void* getTrack(int32 key) = 0;
    virtual void setTrackName(void* track, const char16* name) = 0;
    // Time -1 when the track had no end-of-track event.
    virtual void endTrack(void* track, int32 time) = 0;
    virtual void onChannelEvent(void* track, int32 time, uint8 status, uint8 data1, uint8 data2) = 0;
    // The bytes start with 0xF0 and end with 0xF7.
    virtual void onSysex(void* track, int32 time, const uint8* bytes, int32 length) = 0;
    // The bytes are followed by a zero byte (null when the length is 0).
    virtual void onMetaEvent(void* track, int32 time, uint8 type, int32 length, const uint8* bytes) = 0;
    virtual void reserved1() = 0; // never called by the reader
    virtual void onTempo(int32 time, float secondsPerQuarter) = 0;
    virtual void onTimeSignature(int32 time, int32 numerator, int32 denominator) = 0;
    // False passes the marker on to onMetaEvent.
    virtual bool onMarker(int32 time, uint8 type, int32 length, const uint8* bytes) = 0;
    virtual void reserved2() = 0; // never called by the reader

    // True when the header was accepted; the tracks' failures show only in their events.
    bool readFile();

protected:
    FStream* stream;
    int64 startPosition;
    int32 statusNibbles = 0; // high nibbles of every event's first byte except meta events, OR-ed
    int32 markerSeen = 0;

private:
    void readTrack(int32 index, int64 length);
};

// Writes a file: writeHeader, then per track beginTrack, its events in time order and endTrack; finish
// writes the final track count into the header.
class MidiFileWriter : public MidiFileHeader {
public:
    // Delta times and lengths must stay below this (four variable-length bytes).
    static constexpr uint32 kMaxVariableLength = 0x0FFFFFFF;

    // The stream is not owned and must outlive the writer.
    explicit MidiFileWriter(FStream* stream);
    virtual ~MidiFileWriter();

    // True at once when the header was already written or there is no stream.
    bool writeHeader(const MidiFileHeader& header);
    // The name (optional) becomes a track-name event when it converts to the 8-bit code page.
    bool beginTrack(const char16* name = nullptr);
    // Events earlier than the last one or later than endTime are left out (true).
    bool writeChannelEvent(int32 time, uint8 status, uint8 data1, uint8 data2);
    bool writeTempo(int32 time, float microsecondsPerQuarter);
    bool writeTimeSignature(int32 time, int32 numerator, int32 denominator);
    // The delta is counted from the last event, and the event's time becomes the time of the last event.
    bool writeMetaEvent(uint8 type, int32 delta, const uint8* bytes, int32 length);
    bool endTrack();
    bool finish();

    void setTrackStartTime(int32 time) { trackStartTime = time; }
    void setEndTime(int32 time) { endTime = time; }

protected:
    FStream* stream;
    int32 trackDataStart = -1;
    int32 lastTime = -1;
    int32 trackStartTime = 0;
    int32 endTime = 0x7FFFFFFF;
    uint8 runningStatus = 0;
    int64 startPosition;

private:
    bool isTrackOpen() const { return trackDataStart >= 0; }
    // The delta of a timed event; false (nothing written) for a delta the format cannot hold.
    bool writeDeltaTo(int32 time, bool& skip);
    bool writeVariableLength(uint32 value);
    bool writeBytes(const void* bytes, int64 length);
};

} // namespace Korvane

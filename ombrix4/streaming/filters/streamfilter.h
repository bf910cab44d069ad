// Stream filters change the pitch and the playback speed of a streamed sample independently of each other.
// Two levels: one StreamFilter per sample stream and kind holds the per-sample preparation (for PSOLA the
// pitch marks of the whole sample); one VoiceStreamFilter per playing voice, taken from a pool of ready
// filters when the voice starts and given back when it stops, holds the per-voice engine and buffers.
//
// Threads: stream filters are made and prepared on the thread that opens the sample; createVoiceFilter,
// releaseVoiceFilter and every voice filter operation run on the audio thread of the voice and never
// allocate, free, lock or wait.
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;
using Korvane::uint8;

class SampleStream;
class SampleStreamReader;
class VoiceStreamFilter;

// Kind codes: what the sample stream asks for and what each stream filter reports.
enum StreamFilterKind : int32 {
    kStreamFilterProDirect = 0,
    kStreamFilterEffDirect = 1,
    kStreamFilterSoloist = 2, // and 3: the two soloist modes
    kStreamFilterSoloistAlt = 3,
    kStreamFilterPSOLA = 4,
    kStreamFilterKindCount = 5,
};

// Voice filter parameters (values are doubles).
enum VoiceFilterParameter : int32 {
    kParamPitchFactor = 0,
    kParamSpeedFactor = 1,
    kParamFormantShift = 2,
    kParamFormantKeyFollow = 3,
    kParamTransientDetection = 4,
    kParamTransientSize = 5,
    kParamTransientThreshold = 6,
    kVoiceFilterParameterCount = 7,
};

// The filter kind of the sample oscillator's pitch-mode value: 1 PSOLA, 2 efficient direct, 3 pro direct,
// 4 and 5 the soloist modes; -1 (no filter) for every other value.
int32 streamFilterKindOfPitchMode(int32 pitchMode);

class StreamFilter {
public:
    virtual ~StreamFilter() = default;
    virtual int32 getKind() = 0;
    // A ready voice filter attached to the reader, or none (the voice then plays without a filter).
    virtual VoiceStreamFilter* createVoiceFilter(SampleStreamReader* reader) = 0;
    virtual void releaseVoiceFilter(VoiceStreamFilter* filter) = 0;
    // Called once after creation; false makes the sample stream destroy the filter.
    virtual bool prepareStream() = 0;
    virtual bool setAnalysisData(const void* data, int32 size) = 0;
    virtual int32 getAnalysisDataSize() = 0;
    virtual bool getAnalysisData(void* buffer, int32 size) = 0;

    SampleStream* getStream() const { return stream; }

protected:
    explicit StreamFilter(SampleStream* stream) : stream(stream) {}
    SampleStream* stream; // the owning sample stream (not counted)
};

class VoiceStreamFilter {
public:
    virtual ~VoiceStreamFilter() = default;
    virtual StreamFilter* getStreamFilter() = 0;
    // Input frames to put before the next process; <= 0 on failure (negative: the voice ends).
    virtual int32 prepareBlock(int32 frames) = 0;
    virtual bool reset(int64 position) = 0;
    // Appends count interleaved frames; false, storing nothing, when they do not fit.
    virtual bool putInput(const float* frames, int32 count) = 0;
    virtual int32 getOutput(float* frames, int32 count) = 0;
    virtual int32 getAvailable() = 0;
    // -1 on failure, else frames written to output (0 without an output buffer).
    virtual int32 process(const float* input, int32 count, float* output) = 0;
    virtual void setParameter(int32 kind, double value) = 0;
    virtual double getParameter(int32 kind) = 0;
    virtual bool setStreamPosition(int64 position, int64 loopStart, int64 loopEnd);
    virtual bool setReverse(bool on);

    SampleStreamReader* getReader() const { return reader; }
    // Set when the filter is handed to a voice.
    void attach(SampleStreamReader* readerIn, StreamFilter* ownerIn) {
        reader = readerIn;
        owner = ownerIn;
    }

protected:
    SampleStreamReader* reader = nullptr;
    StreamFilter* owner = nullptr;
};

// The idle refill of the four voice filter pools (an "Idle" message to each); the user-interface thread's
// idle pass calls it.
void runVoiceFilterIdlePass();

// Creates and destroys the stream filters of the kinds above.
class StreamFilterFactory {
public:
    // Kinds 0 to 4 as listed; none for any other kind.
    static StreamFilter* create(int32 kind, SampleStream* stream);
    static void destroy(StreamFilter* filter);
};

} // namespace Ombrix

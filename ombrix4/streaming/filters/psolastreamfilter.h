// The PSOLA stream filter: the pitch-mark analysis of a whole sample (once per sample stream, shared by
// its voices) and the per-voice resynthesis.
#pragma once

#include "ombrix4/streaming/filters/streamfilter.h"
#include "ombrix4/streaming/filters/voicefilterpool.h"
#include "ombrix4/streaming/psola/psolasynthesis.h"

namespace Ombrix {

class PSOLAStreamFilter : public StreamFilter {
public:
    // Registers the pool bucket of the stream's channel count.
    explicit PSOLAStreamFilter(SampleStream* stream);
    ~PSOLAStreamFilter() override;

    int32 getKind() override { return kStreamFilterPSOLA; }
    VoiceStreamFilter* createVoiceFilter(SampleStreamReader* reader) override;
    void releaseVoiceFilter(VoiceStreamFilter* filter) override;
    // Runs the analysis on the calling thread; false when marks are held already or cannot be made.
    bool prepareStream() override;
    // Outside data (a stored state): checked whole before anything is kept.
    bool setAnalysisData(const void* data, int32 size) override;
    int32 getAnalysisDataSize() override;
    bool getAnalysisData(void* buffer, int32 size) override;

    CPitchMarks* getPitchMarks() const { return marks; }
    FilterKey poolKey() const;

    static constexpr int32 kReadFrames = 4096;
    static constexpr int32 kRequestFrames = 16384000;

private:
    CPitchMarks* marks = nullptr;
};

class VoicePSOLAStreamFilter : public VoiceStreamFilter {
public:
    static constexpr double kDefaults[kVoiceFilterParameterCount] = {1.0, 1.0, 0.0, 0.0, 0.0, 1024.0, 0.7};

    // Built by the pool with its key; the mode and the sample rate are not used.
    VoicePSOLAStreamFilter(int32 channels, float sampleRate, int32 mode);

    StreamFilter* getStreamFilter() override { return owner; }
    int32 prepareBlock(int32 frames) override;
    bool reset(int64 position) override;
    bool putInput(const float* frames, int32 count) override;
    int32 getOutput(float* frames, int32 count) override;
    int32 getAvailable() override;
    int32 process(const float* input, int32 count, float* output) override;
    void setParameter(int32 kind, double value) override;
    double getParameter(int32 kind) override;
    bool setStreamPosition(int64 position, int64 loopStart, int64 loopEnd) override;
    bool setReverse(bool on) override;

    // The attach step of createVoiceFilter: marks, reset, defaults.
    void attachTo(SampleStreamReader* reader, PSOLAStreamFilter* owner);
    CPSOLASynthesis& getSynthesis() { return synthesis; }
    bool isDirty() const { return dirty; }

private:
    void applyParameters();

    CPSOLASynthesis synthesis;
    int32 remainingOutput = 0;
    double parameters[kVoiceFilterParameterCount];
    bool dirty = true;
};

} // namespace Ombrix

// The time-stretch stream filters and their voice filters: the soloist kinds (2 and 3), the efficient
// direct kind (1) and the pro direct kind (0), each voice filter holding one TimeStretchEngine with
// de-interleaved input and output buffers.
#pragma once

#include "ombrix4/streaming/filters/streamfilter.h"
#include "ombrix4/streaming/filters/voicefilterpool.h"
#include "ombrix4/streaming/timestretch/timestretchengine.h"

#include <memory>

namespace Ombrix {

// --- stream filters ---

class ElastiqueStreamFilter : public StreamFilter {
public:
    ElastiqueStreamFilter(SampleStream* stream, int32 mode);
    int32 getKind() override { return mode; }
    VoiceStreamFilter* createVoiceFilter(SampleStreamReader* reader) override;
    void releaseVoiceFilter(VoiceStreamFilter* filter) override;
    bool prepareStream() override { return true; }
    bool setAnalysisData(const void*, int32) override { return true; }
    int32 getAnalysisDataSize() override { return 0; }
    bool getAnalysisData(void*, int32) override { return true; }
    int32 getMode() const { return mode; }
    FilterKey poolKey() const;

private:
    int32 mode;
};

class ElastiqueEffDirectStreamFilter : public StreamFilter {
public:
    explicit ElastiqueEffDirectStreamFilter(SampleStream* stream);
    int32 getKind() override { return kStreamFilterEffDirect; }
    VoiceStreamFilter* createVoiceFilter(SampleStreamReader* reader) override;
    void releaseVoiceFilter(VoiceStreamFilter* filter) override;
    bool prepareStream() override { return true; }
    bool setAnalysisData(const void*, int32) override { return true; }
    int32 getAnalysisDataSize() override { return 0; }
    bool getAnalysisData(void*, int32) override { return true; }
    FilterKey poolKey() const;
};

class ElastiqueProDirectStreamFilter : public StreamFilter {
public:
    explicit ElastiqueProDirectStreamFilter(SampleStream* stream);
    int32 getKind() override { return kStreamFilterProDirect; }
    VoiceStreamFilter* createVoiceFilter(SampleStreamReader* reader) override;
    void releaseVoiceFilter(VoiceStreamFilter* filter) override;
    bool prepareStream() override { return true; }
    bool setAnalysisData(const void*, int32) override { return true; }
    int32 getAnalysisDataSize() override { return 0; }
    bool getAnalysisData(void*, int32) override { return true; }
    FilterKey poolKey() const;
};

// --- voice filters ---

// What the three voice filters share: the engine, the de-interleaved buffers and the interleaved
// input and output.
class TimeStretchVoiceFilterBase : public VoiceStreamFilter {
public:
    static constexpr int32 kMaxChannels = 6;

    StreamFilter* getStreamFilter() override { return owner; }
    bool putInput(const float* frames, int32 count) override;
    int32 getOutput(float* frames, int32 count) override;
    int32 getAvailable() override;
    void setParameter(int32 kind, double value) override;
    double getParameter(int32 kind) override;

    bool hasEngine() const { return engine != nullptr; }
    TimeStretchEngine* getEngine() const { return engine.get(); }
    int32 getInputCapacity() const { return inputCapacity; }
    bool isDirty() const { return dirty; }

protected:
    // channels: the key's; processed: the channels the engine gets; parameters: the kinds honoured.
    TimeStretchVoiceFilterBase(int32 channels, int32 processed, int32 outputCapacity, int32 parameterCount);
    // Makes the buffers once the engine exists.
    void allocateBuffers(int32 capacity);
    void clearBuffers();
    float* const* inputs() { return inputBuffers; }
    float* const* outputs() { return outputBuffers; }

    std::unique_ptr<TimeStretchEngine> engine;
    double parameters[4] = {1.0, 1.0, 0.0, 0.0};
    int32 parameterCount;
    bool dirty = true;
    int32 channels;  // interleaved channels of the voice's frames (at most 6)
    int32 processed; // channels that go through the engine
    int32 outputCapacity;
    int32 outputAvailable = 0;
    int32 readPosition = 0;
    int32 inputCapacity = 0;
    int32 inputFill = 0;
    std::unique_ptr<float[]> storage;
    float* inputBuffers[kMaxChannels] = {};
    float* outputBuffers[kMaxChannels] = {};
};

class VoiceElastiqueStreamFilter : public TimeStretchVoiceFilterBase {
public:
    static constexpr int32 kBlockSize = 256;
    VoiceElastiqueStreamFilter(int32 channels, float sampleRate, int32 mode);
    int32 prepareBlock(int32 frames) override;
    bool reset(int64 position) override;
    int32 process(const float* input, int32 count, float* output) override;
    int32 getMode() const { return mode; }

private:
    void applyParameters();
    int32 mode;
    int32 outputPerProcess = kBlockSize;
};

// The direct kinds: state 0 first block, 1 running, 2 finished.
class DirectVoiceFilterBase : public TimeStretchVoiceFilterBase {
public:
    static constexpr int32 kInputCapacity = 65536;
    static constexpr int32 kOutputCapacity = 8192;
    int32 prepareBlock(int32 frames) override;
    bool reset(int64 position) override;
    int32 getState() const { return state; }
    int32 getDrainBudget() const { return drainBudget; }

protected:
    DirectVoiceFilterBase(int32 channels, int32 processed, int32 parameterCount);
    void prime();
    virtual void applyParameters() = 0;
    int32 state = 0;
    int32 drainBudget = 0;
};

class VoiceElastiqueEffDirectStreamFilter : public DirectVoiceFilterBase {
public:
    VoiceElastiqueEffDirectStreamFilter(int32 channels, float sampleRate, int32 mode);
    int32 process(const float* input, int32 count, float* output) override;

private:
    void applyParameters() override;
};

class VoiceElastiqueProDirectStreamFilter : public DirectVoiceFilterBase {
public:
    VoiceElastiqueProDirectStreamFilter(int32 channels, float sampleRate, int32 mode);
    int32 process(const float* input, int32 count, float* output) override;

private:
    void applyParameters() override;
};

} // namespace Ombrix

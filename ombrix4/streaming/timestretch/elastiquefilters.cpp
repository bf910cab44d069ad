#include "ombrix4/streaming/timestretch/elastiquefilters.h"

#include "ombrix4/streaming/samplestream/samplestream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ombrix {

namespace {

using SoloistPool = VoiceStreamFilterPool<VoiceElastiqueStreamFilter>;
using EffPool = VoiceStreamFilterPool<VoiceElastiqueEffDirectStreamFilter>;
using ProPool = VoiceStreamFilterPool<VoiceElastiqueProDirectStreamFilter>;

FilterKey keyOf(SampleStream* stream, int32 mode) {
    return stream ? FilterKey{stream->getChannelCount(), mode, stream->getSampleRate()} : FilterKey{};
}

// The stretch (1 / speed) kept inside [low, high] for its product with the pitch; the pitch is never
// changed.
double limitedStretch(double speed, double pitch, double low, double high) {
    double stretch = 1.0 / speed;
    if (stretch * pitch < low)
        stretch = low / pitch;
    else if (stretch * pitch > high)
        stretch = high / pitch;
    return stretch;
}

double formantFactor(const double* parameters, double pitch) {
    return std::pow(2.0, parameters[kParamFormantShift]) * std::pow(pitch, parameters[kParamFormantKeyFollow]);
}

template <class T>
VoiceStreamFilter* handOut(VoiceStreamFilterPool<T>& pool, const FilterKey& key, SampleStreamReader* reader,
                           StreamFilter* owner) {
    T* filter = pool.acquire(key);
    if (filter) {
        filter->attach(reader, owner);
        filter->reset(0);
    }
    return filter;
}

} // namespace

// --- stream filters ---

ElastiqueStreamFilter::ElastiqueStreamFilter(SampleStream* streamIn, int32 modeIn)
    : StreamFilter(streamIn), mode(modeIn) {
    SoloistPool::instance().registerKey(poolKey());
}
FilterKey ElastiqueStreamFilter::poolKey() const {
    return keyOf(stream, mode);
}
VoiceStreamFilter* ElastiqueStreamFilter::createVoiceFilter(SampleStreamReader* reader) {
    return handOut(SoloistPool::instance(), poolKey(), reader, this);
}
void ElastiqueStreamFilter::releaseVoiceFilter(VoiceStreamFilter* filter) {
    if (filter && filter->getStreamFilter())
        SoloistPool::instance().release(static_cast<VoiceElastiqueStreamFilter*>(filter), poolKey());
}

ElastiqueEffDirectStreamFilter::ElastiqueEffDirectStreamFilter(SampleStream* streamIn) : StreamFilter(streamIn) {
    EffPool::instance().registerKey(poolKey());
}
FilterKey ElastiqueEffDirectStreamFilter::poolKey() const {
    return keyOf(stream, 0);
}
VoiceStreamFilter* ElastiqueEffDirectStreamFilter::createVoiceFilter(SampleStreamReader* reader) {
    return handOut(EffPool::instance(), poolKey(), reader, this);
}
void ElastiqueEffDirectStreamFilter::releaseVoiceFilter(VoiceStreamFilter* filter) {
    if (filter && filter->getStreamFilter())
        EffPool::instance().release(static_cast<VoiceElastiqueEffDirectStreamFilter*>(filter), poolKey());
}

ElastiqueProDirectStreamFilter::ElastiqueProDirectStreamFilter(SampleStream* streamIn) : StreamFilter(streamIn) {
    ProPool::instance().registerKey(poolKey());
}
FilterKey ElastiqueProDirectStreamFilter::poolKey() const {
    return keyOf(stream, 0);
}
VoiceStreamFilter* ElastiqueProDirectStreamFilter::createVoiceFilter(SampleStreamReader* reader) {
    return handOut(ProPool::instance(), poolKey(), reader, this);
}
void ElastiqueProDirectStreamFilter::releaseVoiceFilter(VoiceStreamFilter* filter) {
    if (filter && filter->getStreamFilter())
        ProPool::instance().release(static_cast<VoiceElastiqueProDirectStreamFilter*>(filter), poolKey());
}

// --- shared voice filter parts ---

TimeStretchVoiceFilterBase::TimeStretchVoiceFilterBase(int32 channelsIn, int32 processedIn, int32 outputCapacityIn,
                                                       int32 parameterCountIn)
    : parameterCount(parameterCountIn), channels(std::clamp(channelsIn, 1, kMaxChannels)),
      processed(std::clamp(processedIn, 1, kMaxChannels)), outputCapacity(outputCapacityIn) {}

void TimeStretchVoiceFilterBase::allocateBuffers(int32 capacity) {
    inputCapacity = capacity;
    const size_t perChannel = static_cast<size_t>(capacity) + static_cast<size_t>(outputCapacity);
    storage.reset(new float[perChannel * processed]());
    for (int32 c = 0; c < processed; ++c) {
        inputBuffers[c] = storage.get() + perChannel * c;
        outputBuffers[c] = inputBuffers[c] + capacity;
    }
}

void TimeStretchVoiceFilterBase::clearBuffers() {
    outputAvailable = 0;
    readPosition = 0;
    inputFill = 0;
}

bool TimeStretchVoiceFilterBase::putInput(const float* frames, int32 count) {
    if (!engine || count < 0 || inputFill + count > inputCapacity) return false;
    for (int32 i = 0; i < count; ++i) {
        const float* frame = frames + static_cast<size_t>(i) * channels;
        for (int32 c = 0; c < processed; ++c)
            inputBuffers[c][inputFill + i] = frame[c];
    }
    inputFill += count;
    return true;
}

int32 TimeStretchVoiceFilterBase::getOutput(float* frames, int32 count) {
    if (!engine) return 0;
    const int32 n = std::clamp(outputAvailable - readPosition, 0, std::max(count, 0));
    for (int32 i = 0; i < n; ++i) {
        float* frame = frames + static_cast<size_t>(i) * channels;
        for (int32 c = 0; c < channels; ++c)
            frame[c] = c < processed ? outputBuffers[c][readPosition + i] : 0.0f;
    }
    readPosition += n;
    return n;
}

int32 TimeStretchVoiceFilterBase::getAvailable() {
    return engine ? outputAvailable - readPosition : 0;
}

void TimeStretchVoiceFilterBase::setParameter(int32 kind, double value) {
    if (kind < 0 || kind >= parameterCount || parameters[kind] == value) return;
    parameters[kind] = value;
    dirty = true;
}

double TimeStretchVoiceFilterBase::getParameter(int32 kind) {
    return kind >= 0 && kind < parameterCount ? parameters[kind] : 0.0;
}

// --- soloist ---

VoiceElastiqueStreamFilter::VoiceElastiqueStreamFilter(int32 channelsIn, float sampleRate, int32 modeIn)
    : TimeStretchVoiceFilterBase(channelsIn, std::min(channelsIn, kMaxChannels), kBlockSize, 4), mode(modeIn) {
    engine = TimeStretchEngine::create(processed, sampleRate,
                                       mode == kStreamFilterSoloistAlt ? TimeStretchEngine::kSoloLong
                                                                       : TimeStretchEngine::kSolo);
    // The library names no largest input per process: the capacity the kit uses when it answers unknown.
    if (engine) allocateBuffers(65536);
}

void VoiceElastiqueStreamFilter::applyParameters() {
    const double speed = std::clamp(parameters[kParamSpeedFactor], 0.1, 10.0);
    const double pitch = std::clamp(parameters[kParamPitchFactor], 0.25, 4.0);
    engine->setStretch(static_cast<float>(limitedStretch(speed, pitch, 0.1, 10.0)));
    engine->setPitch(static_cast<float>(pitch));
    engine->setFormantFactor(static_cast<float>(formantFactor(parameters, pitch)));
}

int32 VoiceElastiqueStreamFilter::prepareBlock(int32) {
    if (!engine) return 0;
    if (dirty) {
        applyParameters();
        dirty = false;
    }
    outputPerProcess = kBlockSize;
    // A step delivers one block: while the engine holds a block already, it asks for no input, so that
    // its output never piles up behind the voice.
    if (engine->available() >= outputPerProcess) return 0;
    return std::min(engine->framesNeeded(), inputCapacity);
}

bool VoiceElastiqueStreamFilter::reset(int64) {
    clearBuffers();
    dirty = true;
    if (!engine) return false;
    engine->reset();
    return true;
}

int32 VoiceElastiqueStreamFilter::process(const float* input, int32 count, float* output) {
    if (!engine) return -1;
    if (input && !putInput(input, count)) return -1;
    engine->process(inputs(), inputFill);
    inputFill = 0;
    outputAvailable = engine->fetch(outputs(), outputPerProcess);
    readPosition = 0;
    return output ? getOutput(output, outputAvailable) : 0;
}

// --- direct kinds ---

DirectVoiceFilterBase::DirectVoiceFilterBase(int32 channelsIn, int32 processedIn, int32 parameterCountIn)
    : TimeStretchVoiceFilterBase(channelsIn, processedIn, kOutputCapacity, parameterCountIn) {}

// Runs the engine once with a ramp so that its first real block does not pay for its start; the output
// is thrown away.
void DirectVoiceFilterBase::prime() {
    engine->reset();
    engine->setStretch(3.0);
    engine->setPitch(1.5);
    const int32 first = std::min(engine->framesNeeded(), inputCapacity);
    for (int32 c = 0; c < processed; ++c)
        for (int32 i = 0; i < first; ++i)
            inputBuffers[c][i] = static_cast<float>(i - first / 2) / static_cast<float>(std::max(first, 1));
    engine->process(inputs(), first);
    engine->fetch(outputs(), outputCapacity);
    const int32 split = std::min(engine->framesNeeded(), inputCapacity);
    for (int32 c = 0; c < processed; ++c)
        for (int32 i = 0; i < split; ++i)
            inputBuffers[c][i] = static_cast<float>(i - split / 2) / static_cast<float>(std::max(split, 1));
    engine->process(inputs(), split);
    engine->fetch(outputs(), outputCapacity);
}

int32 DirectVoiceFilterBase::prepareBlock(int32) {
    if (!engine) return 0;
    if (dirty) {
        applyParameters();
        dirty = false;
    }
    const int32 needed = std::min(engine->framesNeeded(), inputCapacity);
    if (state == 0) drainBudget = needed;
    return needed;
}

bool DirectVoiceFilterBase::reset(int64) {
    clearBuffers();
    dirty = true;
    state = 0;
    if (!engine) return false;
    engine->reset();
    return true;
}

VoiceElastiqueEffDirectStreamFilter::VoiceElastiqueEffDirectStreamFilter(int32 channelsIn, float sampleRate, int32)
    : DirectVoiceFilterBase(channelsIn, std::min(std::min(channelsIn, kMaxChannels), 2), 2) {
    engine = TimeStretchEngine::create(processed, sampleRate, TimeStretchEngine::kFaster);
    if (!engine) return;
    allocateBuffers(kInputCapacity);
    applyParameters();
    prime();
}

void VoiceElastiqueEffDirectStreamFilter::applyParameters() {
    const double speed = std::clamp(parameters[kParamSpeedFactor], 0.125, 8.0);
    const double pitch = std::clamp(parameters[kParamPitchFactor], 0.25, 4.0);
    engine->setStretch(static_cast<float>(limitedStretch(speed, pitch, 0.1251, 7.999)));
    engine->setPitch(static_cast<float>(pitch));
}

int32 VoiceElastiqueEffDirectStreamFilter::process(const float* input, int32 count, float* output) {
    if (!engine) return -1;
    if (input && !putInput(input, count)) return -1;
    if (state == 2) return -1;
    const bool hadInput = inputFill > 0;
    engine->process(inputs(), inputFill);
    int32 e = engine->fetch(outputs(), outputCapacity);
    if (state == 0) {
        state = 1;
    } else if (!hadInput) {
        e = std::min(e, drainBudget);
        drainBudget -= e;
        if (drainBudget <= 0) state = 2;
    }
    inputFill = 0;
    outputAvailable = e;
    readPosition = 0;
    return output ? getOutput(output, e) : 0;
}

VoiceElastiqueProDirectStreamFilter::VoiceElastiqueProDirectStreamFilter(int32 channelsIn, float sampleRate, int32)
    : DirectVoiceFilterBase(channelsIn, std::min(channelsIn, kMaxChannels), 4) {
    engine = TimeStretchEngine::create(processed, sampleRate, TimeStretchEngine::kFiner);
    if (!engine) return;
    allocateBuffers(kInputCapacity);
    applyParameters();
    prime();
}

void VoiceElastiqueProDirectStreamFilter::applyParameters() {
    const double speed = std::clamp(parameters[kParamSpeedFactor], 0.1, 10.0);
    const double pitch = std::clamp(parameters[kParamPitchFactor], 0.25, 4.0);
    engine->setStretch(static_cast<float>(limitedStretch(speed, pitch, 0.1001, 9.999)));
    engine->setPitch(static_cast<float>(pitch));
    engine->setFormantFactor(static_cast<float>(formantFactor(parameters, pitch)));
}

int32 VoiceElastiqueProDirectStreamFilter::process(const float* input, int32 count, float* output) {
    if (!engine) return -1;
    if (input && !putInput(input, count)) return -1;
    int32 e;
    if (state == 2) {
        // Finished input: whatever the engine holds, up to what is left of the drain budget.
        engine->finish();
        e = std::min(engine->fetch(outputs(), outputCapacity), drainBudget);
        drainBudget -= std::max(e, 0);
        if (e <= 0) return -1;
    } else {
        engine->process(inputs(), inputFill);
        e = engine->fetch(outputs(), outputCapacity);
        state = 1;
    }
    inputFill = 0;
    outputAvailable = e;
    readPosition = 0;
    return output ? getOutput(output, e) : 0;
}

} // namespace Ombrix

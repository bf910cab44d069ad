#include "ombrix4/streaming/timestretch/timestretchengine.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Ombrix {

using RubberBand::RubberBandStretcher;

namespace {

RubberBandStretcher::Options optionsOf(TimeStretchEngine::Flavour flavour) {
    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime |
                                           RubberBandStretcher::OptionThreadingNever |
                                           RubberBandStretcher::OptionPitchHighConsistency;
    switch (flavour) {
    case TimeStretchEngine::kFiner:
        return options | RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionFormantPreserved;
    case TimeStretchEngine::kFaster:
        return options | RubberBandStretcher::OptionEngineFaster;
    case TimeStretchEngine::kSolo:
        return options | RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionTransientsSmooth |
               RubberBandStretcher::OptionDetectorSoft;
    case TimeStretchEngine::kSoloLong:
        return options | RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionTransientsSmooth |
               RubberBandStretcher::OptionDetectorSoft | RubberBandStretcher::OptionWindowLong;
    }
    return options;
}

} // namespace

std::unique_ptr<TimeStretchEngine> TimeStretchEngine::create(int32 channels, float sampleRate, Flavour flavour) {
    if (channels < 1 || channels > kMaxChannels || !(sampleRate >= kMinRate) || sampleRate > kMaxRate) return {};
    try {
        std::unique_ptr<TimeStretchEngine> engine(new TimeStretchEngine(channels, sampleRate, flavour));
        engine->reset();
        return engine;
    } catch (const std::exception&) {
        return {};
    }
}

TimeStretchEngine::TimeStretchEngine(int32 channelsIn, float sampleRate, Flavour flavourIn)
    : channels(channelsIn), flavour(flavourIn),
      stretcher(std::make_unique<RubberBandStretcher>(static_cast<size_t>(sampleRate), static_cast<size_t>(channelsIn),
                                                      optionsOf(flavourIn))),
      scratch(new float[static_cast<size_t>(kChunk) * channelsIn]()), scratchChannels(new float*[channelsIn]) {
    for (int32 c = 0; c < channels; ++c)
        scratchChannels[c] = scratch.get() + static_cast<size_t>(c) * kChunk;
    stretcher->setMaxProcessSize(kChunk);
}

TimeStretchEngine::~TimeStretchEngine() = default;

void TimeStretchEngine::reset() {
    stretcher->reset();
    finished = false;
    // The padding the library asks for goes in as silence, and the delay it reports comes out dropped.
    std::memset(scratch.get(), 0, sizeof(float) * static_cast<size_t>(kChunk) * channels);
    int32 pad = static_cast<int32>(stretcher->getPreferredStartPad());
    while (pad > 0) {
        const int32 n = std::min(pad, kChunk);
        stretcher->process(scratchChannels.get(), static_cast<size_t>(n), false);
        pad -= n;
    }
    toDrop = static_cast<int32>(stretcher->getStartDelay());
}

void TimeStretchEngine::setStretch(double stretch) {
    stretcher->setTimeRatio(stretch);
}
void TimeStretchEngine::setPitch(double pitch) {
    stretcher->setPitchScale(pitch);
}
void TimeStretchEngine::setFormantFactor(double factor) {
    if (flavour == kFiner && factor > 0.0) stretcher->setFormantScale(1.0 / factor);
}
double TimeStretchEngine::getStretch() const {
    return stretcher->getTimeRatio();
}
double TimeStretchEngine::getPitch() const {
    return stretcher->getPitchScale();
}

int32 TimeStretchEngine::framesNeeded() const {
    return finished ? 0 : static_cast<int32>(stretcher->getSamplesRequired());
}

void TimeStretchEngine::process(const float* const* input, int32 frames) {
    if (finished) return;
    const float* at[kMaxChannels];
    for (int32 done = 0; done < frames;) {
        const int32 n = std::min(frames - done, kChunk);
        for (int32 c = 0; c < channels; ++c)
            at[c] = input[c] + done;
        stretcher->process(at, static_cast<size_t>(n), false);
        done += n;
    }
}

void TimeStretchEngine::finish() {
    if (finished) return;
    stretcher->process(scratchChannels.get(), 0, true);
    finished = true;
}

void TimeStretchEngine::dropStartDelay() {
    while (toDrop > 0) {
        const int32 ready = std::max(stretcher->available(), 0);
        const int32 n = std::min({ready, toDrop, kChunk});
        if (n <= 0) return;
        stretcher->retrieve(scratchChannels.get(), static_cast<size_t>(n));
        toDrop -= n;
    }
}

int32 TimeStretchEngine::available() const {
    const int32 ready = std::max(stretcher->available(), 0);
    return std::max(ready - toDrop, 0);
}

int32 TimeStretchEngine::fetch(float* const* output, int32 maxFrames) {
    dropStartDelay();
    if (toDrop > 0) return 0;
    const int32 n = std::min(std::max(stretcher->available(), 0), maxFrames);
    if (n <= 0) return 0;
    return static_cast<int32>(stretcher->retrieve(output, static_cast<size_t>(n)));
}

} // namespace Ombrix

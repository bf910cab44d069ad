// The time-stretch and pitch-shift engine behind the three time-stretch voice filters: the Rubber Band
// library in its real-time mode, with the operations the voice filters need (stretch and pitch set
// independently, formant factor, input demand, reset, flush). Everything is allocated at construction;
// reset feeds the library's preferred start padding and drops its start delay, so that output begins with
// the first input frame.
#pragma once

#include "base/core/object/ftypes.h"

#include <memory>

namespace RubberBand {
class RubberBandStretcher;
}

namespace Ombrix {

using Korvane::int32;

class TimeStretchEngine {
public:
    // Engine flavours: the finer engine (formant factor honoured), the faster engine, and the faster
    // engine tuned for single voices (smooth transients, soft detector), with a standard or a long window.
    enum Flavour : int32 { kFiner = 0, kFaster = 1, kSolo = 2, kSoloLong = 3 };
    static constexpr int32 kMaxChannels = 48;
    static constexpr float kMinRate = 8000.0f;
    static constexpr float kMaxRate = 384000.0f;

    // None when the channel count or the rate is outside the ranges above, or the library refuses.
    static std::unique_ptr<TimeStretchEngine> create(int32 channels, float sampleRate, Flavour flavour);
    ~TimeStretchEngine();
    TimeStretchEngine(const TimeStretchEngine&) = delete;
    TimeStretchEngine& operator=(const TimeStretchEngine&) = delete;

    // Clears everything buffered and primes the engine for a new start.
    void reset();
    // Output length over input length.
    void setStretch(double stretch);
    void setPitch(double pitch);
    // The formant envelope's factor relative to the input (1 = formants follow the pitch, the pitch factor
    // = formants kept); the faster flavours ignore it.
    void setFormantFactor(double factor);
    double getStretch() const;
    double getPitch() const;

    // Input frames the next process wants.
    int32 framesNeeded() const;
    // Takes frames of the channel buffers.
    void process(const float* const* input, int32 frames);
    // Ends the input: whatever is held is processed.
    void finish();
    // Up to maxFrames output frames into the channel buffers; the frames written.
    int32 fetch(float* const* output, int32 maxFrames);
    int32 available() const;
    int32 getChannels() const { return channels; }

private:
    TimeStretchEngine(int32 channels, float sampleRate, Flavour flavour);
    void dropStartDelay();

    static constexpr int32 kChunk = 1024;
    int32 channels;
    Flavour flavour;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    std::unique_ptr<float[]> scratch; // kChunk frames per channel: zeros to prime, output to drop
    std::unique_ptr<float*[]> scratchChannels;
    int32 toDrop = 0;
    bool finished = false;
};

} // namespace Ombrix

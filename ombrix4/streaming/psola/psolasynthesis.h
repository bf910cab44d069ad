// Pitch-synchronous overlap-add resynthesis of one voice. The voice streams the sample's frames in; each
// grain is a windowed stretch of input around one pitch mark (the period before it and at least the
// period after it), placed at an output spacing of the input span divided by the pitch factor. The
// analysis position that picks the next mark advances by the output advance times the speed factor, so
// marks are repeated (slower) or skipped (faster); a formant factor other than the pitch factor resamples
// each grain; optionally a mark with a high transient measure starts a hold played at unchanged speed.
//
// Nothing is allocated after construction: the input buffer and the output ring hold 32768 frames each.
// One voice on one audio thread uses a synthesis; the marks are shared read-only.
#pragma once

#include "ombrix4/streaming/psola/pitchmarks.h"

#include <cstdint>

namespace Ombrix {

class CPSOLASynthesis {
public:
    static constexpr int32 kCapacity = 32768;   // frames of the input buffer and of the output ring
    static constexpr int32 kGuardFrames = 2048; // zeroed frames in front of index 0 of both buffers
    static constexpr int32 kWindowSize = 8192;
    static constexpr int32 kMarksUsedUp = -1;

    // marks may be null; channels >= 1.
    CPSOLASynthesis(CPitchMarks* marks, int32 blockSize, int32 channels);
    ~CPSOLASynthesis();
    CPSOLASynthesis(const CPSOLASynthesis&) = delete;
    CPSOLASynthesis& operator=(const CPSOLASynthesis&) = delete;

    // False when the buffers could not be allocated (every operation then fails).
    bool isValid() const { return input != nullptr && ring != nullptr; }

    void setMarks(CPitchMarks* marks);
    CPitchMarks* getMarks() const { return marks; }
    void reset();
    void setPitch(float pitch);
    void setSpeed(float speed);
    void setFormant(float formant);
    void setTransientDetection(bool on);
    void setTransientSize(int32 size);
    void setTransientThreshold(float threshold);
    void setReverse(bool on);

    int32 setStreamPosition(int32 position, int32 loopStart, int32 loopEnd);
    // The chosen mark's position, or -1.
    int32 seek(int32 position);
    int32 putInput(const float* frames, int32 count);
    int32 getInputDemand(int32 blockSize);
    int32 process();
    int32 getOutput(float* frames, int32 count);
    int32 getWritten() const { return static_cast<int32>(grain.written - readCounter); }
    int32 getFinished() const { return static_cast<int32>(grain.finished - readCounter); }

    int32 getChannels() const { return channels; }
    float getPitch() const { return pitch; }
    float getGrainGain() const { return gain; }
    float getLengthening() const { return lengthening; }
    double getAnalysisPosition() const { return grain.analysisPosition; }
    int32 getInputStart() const { return inputStart; }
    int32 getInputFill() const { return inputFill; }
    int32 getInputCentre() const { return grain.inputCentre; }
    int32 getCurrentMark() const { return grain.mark; }

    // The shared rising half of the Hann window.
    static const float* window();

private:
    // The grain state a round changes; the input demand runs rounds on a copy.
    struct Grain {
        double analysisPosition = 0.0;
        int64_t outputCentre = 0; // M
        int32 inputCentre = 0;    // P
        int32 leftLength = 0;     // L
        int32 lastPeriod = 0;
        int32 mark = 0;
        int32 previousMark = 0;
        int32 repeatCount = 1;
        bool hold = false;
        int32 holdEnd = 0; // N
        int64_t finished = 0;
        int64_t written = 0;
    };

    int32 markCount() const { return count; }
    int32 recordPosition(int32 j) const { return records[j].position; }
    int32 markPosition(int32 r) const;
    int32 markPeriod(int32 r) const;
    float markTransient(int32 r) const;
    int32 lookup(int64_t u, int32 scanStart) const;
    int32 binarySearch(int64_t u) const;
    // One grain; kMarksUsedUp when no usable mark is left. Simulation writes nothing and measures the
    // input the grain reaches instead.
    int32 round(Grain& g, bool simulate, int64_t& reach);
    void placeGrain(Grain& g, int32 span, bool simulate, int64_t& reach);
    void discardInput(int32 k, int32 keep);

    CPitchMarks* marks = nullptr;
    const PitchMarkRecord* records = nullptr;
    int32 count = 0;

    float pitch = 1.0f, inversePitch = 1.0f, speed = 1.0f, formant = 1.0f, inverseFormant = 1.0f;
    float lengthening = 1.0f, gain = 0.99f;
    bool detection = false, reverse = false;
    float threshold = 0.7f;
    int32 transientSize = 1024;

    int32 channels;
    float* inputStorage = nullptr;
    float* input = nullptr;
    int32 inputStart = 0;
    int32 inputFill = 0;
    float* ringStorage = nullptr;
    float* ring = nullptr;
    int64_t readCounter = 0;
    int32 blockSize;
    Grain grain;
    int32 offset = 0;
    int32 loopStart = 0, loopEnd = 0;
};

} // namespace Ombrix

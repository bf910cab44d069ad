// Audio processing of a plug-in component: speaker arrangements, the processing set-up and the
// per-block processing data.
#pragma once

#include "base/core/object/funknown.h"

#include <cstddef>

namespace Korvane::Qev {

class IParameterChanges;
class IEventList;

// A set of speaker bits; an audio bus has one channel per set bit.
using SpeakerArrangement = uint64;
// One speaker: a single bit of an arrangement.
using Speaker = uint64;

// Common arrangements.
namespace SpeakerArr {
constexpr SpeakerArrangement kEmpty = 0;
constexpr SpeakerArrangement kMono = 1;
constexpr SpeakerArrangement kStereo = 3;
} // namespace SpeakerArr

// Sample formats of the processing set-up.
enum SymbolicSampleSizes : int32 {
    kSample32 = 0, // 32-bit floating point
    kSample64 = 1, // 64-bit floating point
};

// The processing set-up the host passes before activating the processor. Fixed layout of 24 bytes.
struct ProcessSetup {
    int32 mode;    // processing mode
    int32 splsize; // sample size (SymbolicSampleSizes)
    int32 splblk;  // largest number of samples per process call
    int32 padding;
    double rate; // sample rate in Hz
};
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, rate) == 16);

// The channel buffers of one audio bus for one block.
struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags; // bit n set: channel n is silent
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

// Frame rate of the time code.
struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags; // bit 0: pull-down, bit 1: drop frame
};

// Transport and time information of one block. Fixed layout of 112 bytes.
struct ProcessContext {
    // Bits of state.
    enum StateBits : uint32 { kPlaying = 1u << 1 };

    uint32 state;
    uint32 padding0;
    double sampleRate;
    int64 projectTimeSamples;    // position of the block's first sample
    int64 systemTime;            // system time in nanoseconds
    int64 continuousTimeSamples; // running count of samples, not reset by the transport
    double projectTimeMusic;     // musical position in quarter notes
    double barPositionMusic;     // start of the current bar in quarter notes
    double cycleStartMusic;      // cycle start in quarter notes
    double cycleEndMusic;        // cycle end in quarter notes
    double tempo;                // quarter notes per minute
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    int32 reserved;
    int32 smpteOffsetSubframes; // time-code offset
    FrameRate frameRate;
    int32 samplesToNextClock; // distance to the next MIDI clock
    int32 padding1;
};
static_assert(sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, frameRate) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104);

// Everything a processor gets for one block. The arrays and lists belong to the host.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// The audio processor interface. The slot order is shared with modules built apart and must not change.
class IAudioProcessor : public FUnknown {
public:
    static constexpr FUID iid{0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D};

    // Proposes arrangements for the audio buses, in bus order.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(int32 dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(bool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;

protected:
    ~IAudioProcessor() = default;
};

} // namespace Korvane::Qev

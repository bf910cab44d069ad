// Block-wise sample-rate conversion: linear interpolation or a Kaiser-windowed sinc table.
#pragma once

#include "base/core/object/cmobject.h"

#include <vector>

namespace Korvane {

// Converts a stream of interleaved frames from one rate to another one block at a time, keeping the state
// that joins consecutive blocks without a seam. Quality 0 or below interpolates linearly; above 0 a
// band-limited interpolator evaluates a windowed sinc from a table (64 zero crossings per wing).
// Calling order: construct; setChannelCount whenever the layout changes (it restarts the stream);
// setRates whenever a rate changes; one process call per block; the last block with endOfStream set.
// Output frame k lies at input position k * ratio; the sinc mode holds back the last zeroCrossings input
// frames of each call until the next call or the end-of-stream call.
class ALSampleRateConverter : public CmObject {
public:
    KR_DECLARE_CLASS(ALSampleRateConverter, CmObject)

    ALSampleRateConverter(int32 channels, double inputRate, double outputRate, int32 quality);
    ALSampleRateConverter(const ALSampleRateConverter& other);
    ALSampleRateConverter& operator=(const ALSampleRateConverter&) = delete;
    ~ALSampleRateConverter() override;

    // A copy with every setting and the whole stream state, owning copies of the arrays.
    CmObject* clone() const override;

    // Stores both rates; the stream state stays, so the change takes effect from the next output on.
    void setRates(double inputRate, double outputRate);
    // ratio = inputRate / outputRate when both differ from 0 and the quotient lies in 0.01 ... 100, else 0
    // (the converter then answers 0 frames). Rebuilds the sinc table when the ratio changed.
    void updateRatio();
    // Replaces the per-channel state when the count changes and restarts the stream in every case.
    void setChannelCount(int32 count);
    // Above 0: sinc with 16 * 2^(quality - 1) zero crossings; 0 or below: linear. Restarts the stream.
    void setQuality(int32 quality);

    // Interleaved float frames; answers the output frames. channels must equal the channel count (a
    // different count restarts the stream with it). With endOfStream the held-back frames are delivered.
    int32 process(const float* input, float* output, int32 inputFrames, int32 channels, bool endOfStream);
    // Signed 16-bit frames. Linear mode takes one or two channels; more switch the converter to the sinc
    // mode with quality 1 for good.
    int32 processInt16(const int16* input, int16* output, int32 inputFrames, int32 channels, bool endOfStream);
    // Unsigned 8-bit frames, always linear, one or two channels (else 0 frames).
    int32 processUInt8(const uint8* input, uint8* output, int32 inputFrames, int32 channels);

    // Output frames to provide for inputFrames: with sincMode (inputFrames + 64) * outputRate / inputRate
    // + 20, else (inputFrames + 10) * outputRate / inputRate, truncated.
    static int32 estimateOutputFrames(int32 inputFrames, double inputRate, double outputRate, bool sincMode);
    // inputRate / outputRate * outputFrames, truncated.
    static int32 inputFramesFor(int32 outputFrames, double inputRate, double outputRate);
    // outputRate / inputRate * inputFrames, truncated.
    static int32 outputFramesFor(int32 inputFrames, double inputRate, double outputRate);
    int32 maxOutputFrames(int32 inputFrames) const;

    double getInputRate() const { return inputRate; }
    double getOutputRate() const { return outputRate; }
    double getRatio() const { return ratio; }
    int32 getChannelCount() const { return channelCount; }
    int32 getQuality() const { return quality; }
    int32 getZeroCrossings() const { return zeroCrossings; }
    uint32 getHistoryCapacity() const { return historyCapacity; }
    int64 getInputFramesTotal() const { return inputFramesTotal; }
    int64 getOutputFramesTotal() const { return outputFramesTotal; }
    bool isSincMode() const { return quality > 0; }
    // One wing of the filter (zeroCrossings * 512 + 1 entries); empty in linear mode.
    const std::vector<float>& getFilterTable() const { return filterTable; }

    static constexpr int32 kPhasesPerCrossing = 512;

private:
    void resetState();
    bool allocateHistories();
    void buildFilterTable();
    template <typename T> int32 processSinc(const T* input, T* output, int32 inputFrames, bool endOfStream);
    template <typename T> int32 processLinear(const T* input, T* output, int32 inputFrames);

    double inputRate = 0.0;
    double outputRate = 0.0;
    double ratio = 0.0;
    double linearPhase = 1.0;
    std::vector<float> heldFrame;
    int32 channelCount = 0;
    int32 pendingOutput = 0;
    int32 phasesPerCrossing = kPhasesPerCrossing;
    double kaiserBeta = 8.96;
    int32 quality = 0;
    double sincPhase = 0.0;
    double sincStep = 0.0;
    bool firstBlock = true;
    std::vector<float> filterTable;
    std::vector<float> filterDeltas;
    std::vector<std::vector<float>> history;
    std::vector<uint32> historyCursor;
    int64 inputFramesTotal = 0;
    int64 outputFramesTotal = 0;
    uint32 historyCapacity = 65536;
    int32 zeroCrossings = 16;
    // Frames computed but not yet written by the linear mode (so input and output may share a buffer).
    std::vector<double> scratch;
    // The linear read position split into a whole frame offset and a fraction, so that the fraction
    // advances identically however the stream is cut into blocks (valid once a linear call has run).
    int32 linearWhole = 0;
    double linearFraction = 0.0;
    bool linearSplit = false;
    // Frames a first call brought that were too few to start the sinc (kept until the next call).
    int32 primedFrames = 0;
};

} // namespace Korvane

// One audio bus of the processor tree: a mixing point that sums what flows into it (zones, layers, slots,
// sends, other buses), runs its chain of insert effects over the sum in place, and mixes the result with
// volume, pan, mute, solo and bypass into its destination: the input of its target bus or a host output.
// Aux buses (bus type 1 to 4) are the destinations of sends, which find them by their order among the aux
// buses of a container.
//
// The insert list and the target bus are edited on the editing side and taken over by the audio thread once
// per block (takePosted). Each core in use writes into its own input buffer set; the bus runs on one thread
// after all sources have finished and gathers the sets first.
#pragma once

#include "base/core/lockfree/exchangeslot.h"
#include "ombrix4/engine/core/engine.h"
#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/core/publishedarray.h"

#include <memory>
#include <vector>

namespace Ombrix {

class ModuleParameterTable;
class ParameterType;

class BusProcessor : public QevModuleProcessor {
public:
    enum ParamId : uint32 {
        kVolume = 10,
        kPan = 11,
        kMute = 12,
        kSolo = 13,
        kFaderPos = 14,
        kUseSlotGain = 15,
        kVULevel0 = 16, // to 23
        kBypassMask = 24,
        kVUPeakLevel0 = 25, // to 32
        kVUPeakReset = 33,
        kBusType = 34,
    };
    static constexpr int32 kChannels = 6;
    static constexpr int32 kBufferLength = 1024;
    // Bypass group every aux bus belongs to.
    static constexpr int32 kAuxBypassBit = 4;

    BusProcessor();
    ~BusProcessor() override;

    // Plug-in kit side.
    tresult initialize(Korvane::FUnknown* context) override;
    tresult terminate() override;
    tresult setupProcessing(Korvane::Qev::ProcessSetup& setup) override;

    // Module side.
    int32 setZoneManager(ZoneManager* manager) override;
    int32 connectBuffers(const ConnectionRecord& connection) override;
    void preProcess(EngineProcessData& data) override;
    int32 process(EngineProcessData& data) override;
    void postProcess(EngineProcessData& data) override;
    void disposeRetired() override;
    void takePosted() override;
    void setParameter(uint32 id, double value) override;
    double getParameter(uint32 id) override;
    const ModuleParameterTable* getParameterTable() override;

    // Operations the bus adds, in this order.
    virtual int32 getInsertCount() const;
    virtual int32 getProcessingInsertCount() const;
    virtual QevModuleProcessor* getInsert(int32 index) const;
    virtual QevModuleProcessor* getProcessingInsert(int32 index) const;
    virtual bool insertInsert(int32 index, QevModuleProcessor* effect);
    virtual bool removeInsert(int32 index);
    void setArrangements(Korvane::Qev::SpeakerArrangement input, Korvane::Qev::SpeakerArrangement output) override;

    // Editing side: where the output goes (null: a host output). A target posted earlier but not yet taken
    // over is released.
    void setTargetBus(BusProcessor* bus);
    // Audio thread's view of the target bus.
    BusProcessor* getTargetBus() const { return targetSlot.get(); }
    BusProcessor* getLatestTargetBus() const { return targetSlot.latest(); }

    // The input buffer set of a core index (sources write into it; null outside the sets made).
    Korvane::Qev::AudioBusBuffers* getInputSet(int32 index);
    int32 getInputSetCount() const { return static_cast<int32>(inputSets.size()); }
    // The number of cores the bus makes input sets for (1 until multi-core processing sets it; takes effect
    // at the next initialize or processing set-up).
    void setCoreCount(int32 n) { coreCount = n < 1 ? 1 : n; }
    int32 getCoreCount() const { return coreCount; }
    // The host output written when the bus has neither a target bus nor a connected output bus.
    void setHostOutput(int32 index) { hostOutput = index < 0 ? 0 : index; }
    // Set by the instance processor when it keeps the bus in its own container.
    void setInstanceLevel(bool on) { instanceLevel = on; }
    bool isInstanceLevel() const { return instanceLevel; }

    // The bus's bypass bits: its BypassMask, plus the aux group for an aux bus.
    int32 getBypassBits() const { return busBypassMask | (busType != 0 ? kAuxBypassBit : 0); }
    int32 getBusType() const { return busType; }
    bool isAux() const { return (getBypassBits() & kAuxBypassBit) != 0; }

    // Read-outs.
    float getVolumeGain() const { return volumeGain; }
    float getCurrentGain() const { return currentGain; }
    float getPan() const { return pan; }
    float getCurrentPan() const { return currentPan; }
    int32 getLastActiveInsert() const { return lastActiveInsert; }
    uint64 getActiveMeters() const { return activeMeters; }
    uint64 getSilenceAfterInserts() const { return silenceAfterInserts; }
    float getLevel(int32 channel) const { return channel >= 0 && channel < kChannels ? levels[channel] : 0.0f; }
    float getPeak(int32 channel) const { return channel >= 0 && channel < kChannels ? peaks[channel] : 0.0f; }
    int32 getMeterCountdown() const { return meterCountdown; }

    // The pan law's factors for channels 0 and 1 at a pan of -1 (left) to +1 (right): both 1 at the centre,
    // √2 and 0 at full left.
    static void panFactors(float p, float& left, float& right);
    // The n-th bus (from 0) of a list in routing order whose bypass bits include the aux group, or null.
    static BusProcessor* findAuxBus(BusProcessor* const* buses, int32 count, int32 n);
    static const ParameterType* getBusParameterType(uint32 id);

private:
    struct InputSet {
        Korvane::Qev::AudioBusBuffers bus{};
        float* channels[kChannels] = {};
        std::vector<float> storage;
        InputSet();
    };

    void sizeInputSets();
    Korvane::Qev::AudioBusBuffers* gatherInput(int32 offset, int32 length);
    Korvane::Qev::AudioBusBuffers* destinationOf(EngineProcessData& data);
    void mix(Korvane::Qev::AudioBusBuffers* input, Korvane::Qev::AudioBusBuffers* output, int32 offset, int32 length,
             float slotPan, float gain, float rampStep);
    void metersFall(int32 length);
    void findLastActiveInsert(int32 mask);
    void markStructureChanged();
    float sampleRate() const;

    PublishedArray<QevModuleProcessor> inserts;
    std::vector<std::unique_ptr<InputSet>> inputSets;
    Korvane::ExchangeSlot<BusProcessor, ReleaseProcessor> targetSlot;
    float volumeGain = 1.0f;
    float currentGain = 1.0f;
    float pan = 0.0f;
    float currentPan = 0.0f;
    int32 lastActiveInsert = -1;
    bool instanceLevel = false;
    float levels[kChannels] = {};
    float peaks[kChannels] = {};
    int32 peakHold[kChannels] = {};
    uint64 activeMeters = 0;
    int32 meterCountdown = -1;
    uint64 silenceAfterInserts = 0;
    float decayFactor = 1.0f;
    int32 decayBlockLength = -1;
    int32 busBypassMask = 0;
    int32 maskSeen = -1;
    bool useSlotGain = false;
    bool insertListChanged = false;
    int32 busType = 0;
    int32 coreCount = 1;
    int32 hostOutput = 0;
};

} // namespace Ombrix

// The root of the processor tree of one instrument instance. The engine hands it every block (pre-process,
// process, post-process); it keeps the instance's slots in a list posted to the audio thread, runs them in
// slot order up to the last one with content, and applies the instance parameters (master volume, tune,
// latch and hold reset, note-on velocity for note-off, NRPN, eco mode, bus bypass mask).
#pragma once

#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/core/publishedarray.h"
#include "ombrix4/engine/parameters/parametertype.h"

#include <atomic>

namespace Ombrix {

class SlotProcessor;
class VoiceDataPool;
class VoiceResourceLimiter;
class AllocDataPool;

// What one level of the tree contributes to the pitch of everything below it.
struct PitchContext {
    double ratio = 1.0;
    int32 word = 0;
    int32 mode = 0;
    double offset = 0.0;
    double factor = 1.0;

    // Multiplies the ratios and factors, adds the offsets and takes over the parent's mode word.
    void combineWith(const PitchContext& parent) {
        ratio *= parent.ratio;
        offset += parent.offset;
        factor *= parent.factor;
        mode = parent.mode;
    }
};

class InstanceProcessor : public ModuleProcessor {
public:
    enum ParamId : uint32 {
        kVolume = 10,
        kTune = 11,
        kMaxVoices = 20,
        kMaxCPU = 21,
        kZoneSoloCount = 22,
        kLayerSoloCount = 23,
        kSlotSoloCount = 24,
        kEcoMode = 25,
        kVoiceFadeOut = 26,
        kLatchResetController = 27,
        kHoldReset = 28,
        kNoteOnVelToNoteOff = 29,
        kEnableNRPN = 30,
        kMidiReset = 98,
        kBypass = 99,
        kBypassMask = 100,
        kRAMSaveData = 101,
    };
    static constexpr int32 kMaxMultiCoreSlots = 128;

    InstanceProcessor();
    ~InstanceProcessor() override;

    void preProcess(EngineProcessData& data) override;
    int32 process(EngineProcessData& data) override;
    void postProcess(EngineProcessData& data) override;
    void takePosted() override;
    void disposeRetired() override;
    bool wantsMultiCore() override { return lastActiveSlot.load(std::memory_order_relaxed) > 0; }
    void setParameter(uint32 id, double value) override;
    void collectTreeChildren(std::vector<ModuleProcessor*>& children, bool recursive) override;
    // The 17 instance parameters (identifier, title, attribute name, type, default, flags).
    const ModuleParameterTable* getParameterTable() override;

    // Editing side.
    bool insertSlot(int32 index, SlotProcessor* slot);
    bool removeSlot(int32 index);
    bool moveSlot(int32 from, int32 to);
    int32 getSlotCount() const { return slots.getCount(); }
    SlotProcessor* getSlot(int32 index) const { return slots.getLatest(index); }
    int32 getProcessingSlotCount() const { return slots.getProcessingCount(); }
    SlotProcessor* getProcessingSlot(int32 index) const { return slots.getProcessing(index); }

    // The host output a bus without a target bus writes to.
    int32 outputBusOf(int32 busIndex) const { return allBusesToMainOutput ? 0 : busIndex; }
    void setAllBusesToMainOutput(bool on) { allBusesToMainOutput = on; }

    // Slots report their solo changes here.
    void changeSoloedSlotCount(int32 delta) { soloedSlots.fetch_add(delta, std::memory_order_relaxed); }
    int32 getSoloedSlotCount() const { return soloedSlots.load(std::memory_order_relaxed); }
    int32 getLastActiveSlot() const { return lastActiveSlot.load(std::memory_order_relaxed); }

    float getVolumeGain() const { return volumeGain; }
    double getTuneCents() const { return tuneCents; }
    double getTuneRatio() const { return tuneRatio; }
    int32 getBypassMask() const { return bypassMask; }
    const PitchContext& getPitchContext() const { return pitch; }

    // The type of an instance parameter; null for any other identifier.
    static const ParameterType* getInstanceParameterType(uint32 id);

    // The instance's voice resources, shared with every slot's voice-manager tree.
    VoiceDataPool* getVoiceDataPool() const { return voicePool; }
    VoiceResourceLimiter* getVoiceResourceLimiter() const { return voiceLimiter; }
    AllocDataPool* getAllocDataPool() const { return allocPool; }
    int32 getVoicesInUse() const;
    void resetVoicePeak();

private:
    int32 processContent(EngineProcessData& data);

    PublishedArray<SlotProcessor> slots;
    VoiceDataPool* voicePool;
    VoiceResourceLimiter* voiceLimiter;
    AllocDataPool* allocPool;
    PitchContext pitch;
    float volumeGain = 1.0f;
    float volumeValue = 1.0f;
    // Written by the editing side and the idle pass, read by the audio thread.
    std::atomic<int32> lastActiveSlot{0};
    std::atomic<int32> soloedSlots{0};
    double tuneCents = 0.0;
    double tuneRatio = 1.0;
    int32 bypassMask = 0;
    int32 latchResetController = -1;
    bool holdResetRequest = false;
    bool ecoMode = false;
    bool noteOffVelocityFromNoteOn = false;
    bool nrpnEnabled = false;
    bool allBusesToMainOutput = false;
};

} // namespace Ombrix
